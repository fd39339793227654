#include "shell/batch/batch_run.h"

#include "core/job.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// Queued steps per conversion thread: the walk may run this far ahead of the oldest
// conversion still going.
constexpr size_t kStepsPerThread = 32;

bool IsRelative(const std::string& path) {
  return path.empty() || path[0] != kSeparator;
}

}  // namespace

BatchRun::Sink BatchRun::ReportSinkNow() {
  Sink sink;
  GetReportSink(&sink.Write, &sink.User);
  return sink;
}

BatchRun::Sink BatchRun::DiagnosticSinkNow() {
  Sink sink;
  GetDiagnosticSink(&sink.Write, &sink.User);
  return sink;
}

BatchRun::BatchRun(const char* options, const Progress& progress, unsigned threads,
                   BatchOutput* output)
    : options_(options ? options : ""),
      progress_(progress),
      report_(ReportSinkNow()),
      diagnostics_(DiagnosticSinkNow()),
      text_(report_.Write, report_.User, diagnostics_.Write, diagnostics_.User),
      output_(output ? output : &text_),
      pool_(threads, kStepsPerThread * (threads > 1 ? threads : 1)) {
  SetReportSink(HoldReport, this);
  SetDiagnosticSink(HoldPassedOver, this);
}

BatchRun::~BatchRun() {
  (void)Finish();
}

void BatchRun::HoldReport(void* user, const char* text) {
  static_cast<BatchRun*>(user)->held_ += text;
}

void BatchRun::HoldPassedOver(void* user, const char* text) {
  auto* run = static_cast<BatchRun*>(user);
  run->HandOnHeldReport();
  std::string message = text;
  run->pool_.Then([run, message] { run->output_->PassedOver(message); });
}

void BatchRun::HandOnHeldReport() {
  if (held_.empty()) return;
  std::string text;
  text.swap(held_);
  pool_.Then([this, text] { output_->Report(text); });
}

uint16_t BatchRun::ConvertFile(const std::string& source, const std::string& document,
                               size_t maxLength, bool okLine) {
  WroteDocument asked = [this](uint64_t ticket) { return pool_.Wrote(ticket); };
  std::string chosen;
  if (!names_.Choose(source, document, maxLength, asked, &chosen)) {
    DiagnosticPrintf("Pathname too long : %s\n", chosen.c_str());
    ++tally_.Refused;
    return kProgressGoOn;
  }
  uint16_t answer = AskProgress(progress_, kProgressFile, chosen.c_str());
  if (answer != kProgressGoOn) return answer;
  HandOnHeldReport();
  bool renamed = chosen != document;
  uint64_t ticket =
      pool_.Convert(source, chosen, options_, [this, renamed, okLine](const PooledConversion& c) {
        bool wrote = c.Result == 0;
        std::string report = c.Report;
        if (wrote) {
          ++tally_.Converted;
          if (okLine) report += c.Document + " OK\r\n";
          if (renamed) {
            ++tally_.Renamed;
            report += c.Source + kNameTakenNotice + c.Document + "\r\n";
          }
        } else {
          ++tally_.Failed;
        }
        output_->File(
            {c.Source, wrote ? &c.Document : nullptr, c.Result, renamed && wrote, report, c.Tally});
      });
  names_.Claim(source, chosen, ticket, asked);
  if (IsRelative(source) || IsRelative(chosen)) relativeInFlight_ = true;
  return kProgressGoOn;
}

void BatchRun::EndTree(const std::string& entry, uint16_t result) {
  if (result == ResHalted) {
    Halt();
    return;
  }
  if (result != 0) {
    std::string text;
    text.swap(held_);
    pool_.Then([this, entry, text] { output_->Tree(entry, false, text); });
    return;
  }
  HandOnHeldReport();
  pool_.Then([this, entry] { output_->Tree(entry, true, "\r\n" + entry + " OK\r\n"); });
}

void BatchRun::RefuseTree(const std::string& entry, const std::string& text) {
  HandOnHeldReport();
  pool_.Then([this, entry, text] { output_->Tree(entry, false, text); });
}

void BatchRun::Halt() {
  HandOnHeldReport();
  tally_.Halted = true;
  pool_.Then([this] { output_->Report("*** Halted by user ***\r\n"); });
}

void BatchRun::BeforeDirectoryChange() {
  if (!relativeInFlight_) return;
  pool_.WaitForConversions();
  relativeInFlight_ = false;
}

BatchTally BatchRun::Finish() {
  if (!finished_) {
    finished_ = true;
    HandOnHeldReport();
    pool_.Finish();
    SetReportSink(report_.Write, report_.User);
    SetDiagnosticSink(diagnostics_.Write, diagnostics_.User);
  }
  return tally_;
}

}  // namespace lorvane
