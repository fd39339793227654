// Whole conversions of arbitrary bytes. The first byte gives the option bits, the rest
// is the source. Every document the converter hands back must pass the inspector, walk
// to its end and render as tablature whose systems fit their width; a failed conversion must hand
// back nothing and, with the report on, say so in a failure report that names the source; and
// converting the same bytes again, right after, must give the same result, report and document
// (nothing of the conversion before may show through).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/translate.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"
#include "svf/inspector.h"
#include "svf/tab_text.h"

namespace {

void TakeReport(void* user, const char* text) {
  *static_cast<std::string*>(user) += text;
}

[[noreturn]] void Fault(const char* what, const char* detail) {
  std::fprintf(stderr, "translate_fuzz: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  std::abort();
}

// Decodes the document whole: the inspector's checks, then every record and pair.
void CheckDocument(const uint8_t* bytes, uint32_t size) {
  static lorvane::SvfDocument doc;
  char message[lorvane::kInspectMessageSize];
  if (lorvane::InspectDocument(bytes, size, &doc, message))
    Fault("the inspector rejects the document", message);
  lorvane::SvfWalk walk{};
  lorvane::SvfRecord rec;
  uint32_t records = 0;
  while (lorvane::NextRecord(doc, &walk, &rec)) ++records;
  if (records != doc.RecordCount) Fault("the record walk missed records", nullptr);
  for (uint32_t i = 0; i < doc.RepPairs; ++i) {
    uint32_t first, last;
    lorvane::PlayPairAt(doc, i, &first, &last);
  }
  for (const lorvane::TabTrack& t : lorvane::RenderTab(doc, lorvane::kTabMinWidth)) {
    for (const lorvane::TabSystem& s : t.Systems) {
      for (const lorvane::TabLine& l : s.Lines) {
        if (l.Text.size() > lorvane::kTabMinWidth)
          Fault("a tab line passes its width", l.Text.c_str());
      }
    }
  }
}

struct Outcome {
  uint16_t Result;
  std::string Report;
  std::vector<uint8_t> Document;
};

Outcome Run(const uint8_t* data, size_t size) {
  Outcome out;
  lorvane::SetReportSink(&TakeReport, &out.Report);
  lorvane::ConversionJob job{};
  job.InBuf = data + 1;
  job.InSz = static_cast<uint32_t>(size - 1);
  job.SrcName = "fuzz.gp4";
  job.Options = data[0];
  out.Result = lorvane::TranslateJob(&job);
  lorvane::SetReportSink(nullptr, nullptr);
  if (out.Result != 0) {
    if (job.OutBuf || job.OutSz) Fault("a failed conversion handed back a document", nullptr);
    if ((job.Options & lorvane::OptReport) &&
        out.Report.find(" in fuzz.gp4\r\n") == std::string::npos) {
      Fault("a failed conversion was not reported", out.Report.c_str());
    }
    return out;
  }
  if (!job.OutBuf || job.OutSz == 0) Fault("a conversion succeeded without a document", nullptr);
  out.Document.assign(job.OutBuf, job.OutBuf + job.OutSz);
  lorvane::FreeMem(job.OutBuf);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size - 1 > UINT32_MAX) return 0;
  Outcome first = Run(data, size);
  if (first.Result == 0)
    CheckDocument(first.Document.data(), static_cast<uint32_t>(first.Document.size()));
  Outcome again = Run(data, size);
  if (again.Result != first.Result || again.Report != first.Report ||
      again.Document != first.Document) {
    Fault("the same bytes converted twice gave two outcomes", nullptr);
  }
  return 0;
}

// The allocator's own limits: every size the converter asks for is bounded by its input,
// so a request the allocator cannot meet is a fault and ends the run.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=1";
}
