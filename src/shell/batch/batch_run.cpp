#include "shell/batch/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/job.h"
#include "shell/batch/diagnostics.h"

namespace lorvane {

namespace {

// Queued steps per conversion thread: the walk may run this far ahead of the oldest
// conversion still going. Far enough for each thread to find a folder of its own, in
// trees of folders of a hundred files or so.
constexpr size_t kStepsPerThread = 256;
constexpr size_t kMostSteps = 16384;

// The share of the descriptors the folders held open by the queue may take: the rest is
// for the conversions and the walk.
constexpr long kDescriptorsPerFolder = 16;

// The longest source the line of a file without memory names whole.
constexpr size_t kNoMemorySourceRoom = kCurrentDirRoom;

bool IsRelative(const char* path) {
  return !IsAbsolutePath(path);
}

const uint32_t kNoTally[kTallyRows] = {};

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
      mostFolders_(std::max(1L, DescriptorLimit() / kDescriptorsPerFolder)),
      pool_(threads, std::min(kStepsPerThread * (threads > 1 ? threads : 1), kMostSteps)) {
  noMemorySource_.reserve(kNoMemorySourceRoom);
  noMemoryLine_.reserve(kNoMemorySourceRoom + std::strlen(kNoMemoryFormat));
  SetReportSink(HoldReport, this);
  SetDiagnosticSink(HoldPassedOver, this);
}

BatchRun::~BatchRun() {
  (void)Finish();
}

void BatchRun::DrainForMemory() noexcept {
  // Everything queued is handed on first, in its order, which gives back the memory it
  // held; then what the calling thread wrote meanwhile.
  pool_.Finish();
  if (!held_.empty()) {
    try {
      output_->Report(held_);
    } catch (const std::bad_alloc&) {
    }
    held_.clear();
  }
}

template <typename Say>
void BatchRun::SayOrDrain(const Say& say) noexcept {
  try {
    say();
    return;
  } catch (const std::bad_alloc&) {
  }
  DrainForMemory();
  try {
    say();
  } catch (const std::bad_alloc&) {
    // Not even then: what it had to say is lost, and the batch goes on.
  }
}

void BatchRun::HoldReport(void* user, const char* text) {
  auto* run = static_cast<BatchRun*>(user);
  try {
    run->held_ += text;
  } catch (const std::bad_alloc&) {
    run->DrainForMemory();
    try {
      run->output_->Report(text);
    } catch (const std::bad_alloc&) {
    }
  }
}

void BatchRun::HoldPassedOver(void* user, const char* text) {
  auto* run = static_cast<BatchRun*>(user);
  run->SayOrDrain([run, text] {
    run->HandOnHeldReport();
    run->pool_.Then([run, message = std::string(text)] { run->output_->PassedOver(message); });
  });
}

void BatchRun::HandOnHeldReport() {
  if (held_.empty()) return;
  // Cleared only once queued, so that a step that finds no memory loses nothing.
  pool_.Then([this, text = held_] { output_->Report(text); });
  held_.clear();
}

void BatchRun::DeliverWithoutMemory(const char* source, const char* document,
                                    const uint32_t* tally) noexcept {
  ++tally_.Failed;
  (void)AskProgress(progress_, kProgressReport, document);
  // Within the room taken beforehand, so that nothing here needs memory.
  size_t length = std::min(std::strlen(source), kNoMemorySourceRoom);
  noMemorySource_.assign(source, length);
  char line[kNoMemorySourceRoom + 64];
  int n = std::snprintf(line, sizeof line, kNoMemoryFormat, noMemorySource_.c_str());
  noMemoryLine_.assign(line, std::min(static_cast<size_t>(n > 0 ? n : 0), sizeof line - 1));
  try {
    output_->File({noMemorySource_, nullptr, 1, false, noMemoryLine_, tally});
  } catch (const std::bad_alloc&) {
  }
}

void BatchRun::Deliver(const PooledConversion& c, bool renamed, bool okLine) noexcept {
  bool wrote = c.Result == 0 && !c.OutOfMemory;
  std::string report;
  bool built = false;
  if (!c.OutOfMemory) {
    try {
      report = c.Report;
      if (wrote && okLine) report += c.Document + " OK\r\n";
      if (wrote && renamed) {
        report += c.Source + kNameTakenNotice + c.Document + "\r\n";
      }
      built = true;
    } catch (const std::bad_alloc&) {
      // Its report cannot be put together: the file fails for want of memory.
    }
  }
  if (!built) {
    DeliverWithoutMemory(c.Source.c_str(), c.Document.c_str(), c.Tally);
    return;
  }
  (void)AskProgress(progress_, kProgressReport, c.Document.c_str());
  if (wrote) {
    ++tally_.Converted;
    if (renamed) ++tally_.Renamed;
  } else {
    ++tally_.Failed;
  }
  try {
    output_->File(
        {c.Source, wrote ? &c.Document : nullptr, c.Result, renamed && wrote, report, c.Tally});
  } catch (const std::bad_alloc&) {
  }
}

uint16_t BatchRun::Queue(const char* source, const char* document, size_t maxLength, bool okLine,
                         const SharedFolder& folder) {
  WroteDocument asked = [this](uint64_t ticket) { return pool_.Wrote(ticket); };
  std::string chosen;
  const std::string sourceText = source;
  DocumentNames::PendingClaim claim;
  if (!names_.Choose(sourceText, document, maxLength, asked, &chosen, &claim)) {
    DiagnosticPrintf("Pathname too long : %s\n", chosen.c_str());
    ++tally_.Refused;
    return kProgressGoOn;
  }
  uint16_t answer = AskProgress(progress_, kProgressFile, chosen.c_str());
  if (answer != kProgressGoOn) return answer;
  HandOnHeldReport();
  bool renamed = chosen != document;
  names_.Prepare(&claim);
  uint64_t ticket = pool_.Convert(
      sourceText, chosen, options_,
      [this, renamed, okLine](const PooledConversion& c) { Deliver(c, renamed, okLine); }, folder);
  names_.Commit(std::move(claim), ticket, asked);
  if (IsRelative(source) || IsRelative(chosen.c_str())) relativeInFlight_ = true;
  return kProgressGoOn;
}

uint16_t BatchRun::ConvertFile(const char* source, const char* document, size_t maxLength,
                               bool okLine, const SharedFolder& folder) {
  try {
    return Queue(source, document, maxLength, okLine, folder);
  } catch (const std::bad_alloc&) {
  }
  // Tried again once everything queued has given its memory back, as one file after
  // another would have it; only then does the file fail for want of memory.
  GiveMemoryBack(this);
  try {
    return Queue(source, document, maxLength, okLine, folder);
  } catch (const std::bad_alloc&) {
  }
  DeliverWithoutMemory(source, document, kNoTally);
  return kProgressGoOn;
}

void BatchRun::EndTree(const char* entry, uint16_t result) {
  if (result == ResHalted) {
    Halt();
    return;
  }
  if (result != 0) {
    SayOrDrain([this, entry] {
      pool_.Then(
          [this, name = std::string(entry), text = held_] { output_->Tree(name, false, text); });
      held_.clear();
    });
    return;
  }
  SayOrDrain([this, entry] {
    HandOnHeldReport();
    // Put together now: what is handed on later must need no memory of its own.
    std::string text = std::string("\r\n") + entry + " OK\r\n";
    pool_.Then([this, name = std::string(entry), text] { output_->Tree(name, true, text); });
  });
}

void BatchRun::RefuseTree(const char* entry, const char* why) {
  SayOrDrain([this, entry, why] {
    HandOnHeldReport();
    pool_.Then(
        [this, name = std::string(entry), text = std::string("\r\n") + entry + " " + why + "\r\n"] {
          output_->Tree(name, false, text);
        });
  });
}

void BatchRun::Halt() {
  tally_.Halted = true;
  SayOrDrain([this] {
    HandOnHeldReport();
    pool_.Then([this] { output_->Report("*** Halted by user ***\r\n"); });
  });
}

void BatchRun::GiveMemoryBack(void* run) {
  auto* self = static_cast<BatchRun*>(run);
  self->DrainForMemory();
  self->pool_.GiveBackKeptMemory();
}

void BatchRun::BeforeFolderOpens() {
  if (pool_.DescriptorsRanOut() || SharedFolder::HeldNow() >= mostFolders_) pool_.Finish();
}

void BatchRun::BeforeDirectoryChange() {
  if (!relativeInFlight_) return;
  pool_.WaitForConversions();
  relativeInFlight_ = false;
}

BatchTally BatchRun::Finish() {
  if (!finished_) {
    finished_ = true;
    SayOrDrain([this] { HandOnHeldReport(); });
    pool_.Finish();
    SetReportSink(report_.Write, report_.User);
    SetDiagnosticSink(diagnostics_.Write, diagnostics_.User);
  }
  return tally_;
}

}  // namespace lorvane
