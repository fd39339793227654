// One batch while it runs: the conversions in flight, the document names it has given,
// its tally, and the order in which everything it says is handed on. Whatever the
// number of conversions at once, the output is that of a batch that converts one file
// after another: each file is announced, named and queued in walk order, and what the
// batch and its conversions write reaches the output in that order. A file whose work
// finds no memory fails with its line, and the batch goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/batch/batch_output.h"
#include "shell/batch/conversion_pool.h"
#include "shell/batch/document_names.h"
#include "shell/batch/file_system.h"
#include "shell/batch/progress.h"

namespace lorvane {

class BatchRun {
 public:
  // `threads` conversions at once (1: each on the calling thread, as it comes). What
  // the batch says goes to `output`; none: the report to the calling thread's report
  // sink, the messages about entries passed over to the diagnostics. While the run
  // lives, what the calling thread writes to the report or the diagnostics is held
  // and handed on in its turn.
  BatchRun(const char* options, const Progress& progress, unsigned threads, BatchOutput* output);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  [[nodiscard]] const char* Options() const { return options_.c_str(); }
  [[nodiscard]] const Progress& Answers() const { return progress_; }
  [[nodiscard]] BatchTally* Tally() { return &tally_; }

  // Announces `source` with the name of its document and queues its conversion. The
  // name is `document`, or the one the batch gives it when another of its sources wrote
  // that one; a name longer than `maxLength` passes the file over. With `okLine` a
  // converted file's report gets the line "<document> OK". The document is made in
  // `folder` when it holds one. Returns the progress callback's answer: anything but
  // kProgressGoOn leaves the file unconverted.
  uint16_t ConvertFile(const char* source, const char* document, size_t maxLength, bool okLine,
                       const SharedFolder& folder = {});

  // A tree entry ended with ConvertTree's `result`: 0 gets its "OK" line, ResHalted the
  // halt, anything else the text that refused it.
  void EndTree(const char* entry, uint16_t result);

  // A tree entry refused before its walk with the line "<entry> `why`", after an empty one.
  void RefuseTree(const char* entry, const char* why);

  // The batch halts: "*** Halted by user ***".
  void Halt();

  // To be called before the current directory moves: files named relative to it must
  // have been converted by then.
  void BeforeDirectoryChange();

  // For the walk, which found no descriptor free: waits until the queue or a conversion
  // gives some back. False when none holds any.
  [[nodiscard]] bool WaitForDescriptors() { return pool_.WaitForDescriptors(); }

  // To be called before the walk opens another folder. Once descriptors ran out, or the
  // folders held open reach their share of the descriptors, the files queued are
  // converted first, so that the queue holds no more folders open than one file after
  // another would.
  void BeforeFolderOpens();

  // For the walk, which found no memory: hands everything queued on and has every
  // thread give back what it keeps, so that it may try again. `run` is the BatchRun.
  static void GiveMemoryBack(void* run);

  // Hands everything on and gives the calling thread its sinks back; the tally.
  BatchTally Finish();

 private:
  static void HoldReport(void* user, const char* text);
  static void HoldPassedOver(void* user, const char* text);
  void HandOnHeldReport();
  uint16_t Queue(const char* source, const char* document, size_t maxLength, bool okLine,
                 const SharedFolder& folder);
  void Deliver(const PooledConversion& c, bool renamed, bool okLine) noexcept;
  void DeliverWithoutMemory(const char* source, const char* document,
                            const uint32_t* tally) noexcept;
  void DrainForMemory() noexcept;
  template <typename Say>
  void SayOrDrain(const Say& say) noexcept;

  struct Sink {
    ReportSink Write;
    void* User;
  };
  static Sink ReportSinkNow();
  static Sink DiagnosticSinkNow();

  std::string options_;
  Progress progress_;
  BatchTally tally_{};
  Sink report_;  // the calling thread's, given back at the end
  Sink diagnostics_;
  TextOutput text_;
  BatchOutput* output_;
  std::string held_;  // report text the calling thread wrote, not yet queued
  // Room taken beforehand for the line of a file that finds no memory, and its source.
  std::string noMemorySource_;
  std::string noMemoryLine_;
  long mostFolders_;  // folders the queue may hold open at once
  bool relativeInFlight_ = false;
  bool finished_ = false;
  DocumentNames names_;
  ConversionPool pool_;  // last: it goes first, handing on what it still holds
};

}  // namespace lorvane
