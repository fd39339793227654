/*
 * Installs a capture object as the report sink, runs one translation over the caller's bytes and
 * gathers report, result and document into one value. The capture has to be alive for the whole of
 * TranslateJob, because the sink holds a raw pointer to it.
 */
#include "conversion.h"

#include "convert/translate.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane::test {

ReportCapture::ReportCapture() {
  SetReportSink(&ReportCapture::Append, this);
}

ReportCapture::~ReportCapture() {
  SetReportSink(nullptr, nullptr);
}

void ReportCapture::Append(void* user, const char* text) {
  static_cast<ReportCapture*>(user)->text_ += text;
}

Conversion Convert(const std::vector<uint8_t>& source, uint32_t options, const char* srcName,
                   uint32_t effMask) {
  ReportCapture capture;
  ConversionJob job{};
  job.InBuf = source.data();
  job.InSz = static_cast<uint32_t>(source.size());
  job.SrcName = srcName;
  job.EffMask = effMask;
  job.Options = options | OptReport;
  Conversion out;
  out.Result = TranslateJob(&job);
  // A job that leaves no output buffer yields an empty Document.
  if (job.OutBuf) {
    out.Document.assign(job.OutBuf, job.OutBuf + job.OutSz);
    FreeMem(job.OutBuf);
  }
  out.Report = capture.Text();
  return out;
}

}  // namespace lorvane::test
