// A batch run for the window on a thread of its own: the thread walks, names, converts
// and hands on as any batch does, and only adds what it says to what waits to be shown,
// under a lock; the window takes all that waits when it refreshes and shows it on its own
// thread, so that showing costs the batch no more than handing it over. Beside the batch,
// the files it will convert are counted for a total.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/batch/batch_output.h"
#include "shell/batch/progress.h"
#include "shell/window/results_model.h"

namespace lorvane {

class FileCount;

class RunningBatch {
 public:
  // What the batch says, in its order: the report, and the messages apart from it.
  struct Piece {
    bool Aside;
    std::string Text;
  };

  // What the batch did since the window last took it.
  struct Taken {
    std::vector<Piece> Pieces;
    std::vector<ResultRow> Rows;
    std::string Status;  // the file announced last, as the status line shows it; none yet
    uint64_t Done = 0;   // files handed on so far, converted or failed
  };

  // `showStep` runs on the thread of `window` to show what the batch did. With
  // `everyStep` the batch waits after each step until it has run and the window has
  // taken the input given meanwhile, so that every step is shown and acted on in turn.
  RunningBatch(QObject* window, bool everyStep, std::function<void()> showStep);
  ~RunningBatch();
  RunningBatch(const RunningBatch&) = delete;
  RunningBatch& operator=(const RunningBatch&) = delete;

  // Starts the count and the batch over the entries into `dest`, with the option
  // string; `ended` runs on the window's thread once the batch has ended. False when
  // no thread could be started for it.
  [[nodiscard]] bool Start(const std::vector<std::string>& entries, const std::string& dest,
                           const std::string& options, std::function<void()> ended);

  // Waits for the batch's thread to end; then Tally() is the batch's.
  void Wait();
  BatchTally Tally() const { return tally_; }

  // Everything that waits to be shown.
  Taken Take();

  // The batch halts before its next file.
  void AskStop() { stopAsked_.store(true); }
  bool StopAsked() const { return stopAsked_.load(); }
  bool EveryStep() const { return everyStep_; }

  // The files the batch will convert, once the count is whole.
  std::optional<uint64_t> Total() const;

 private:
  class Output;

  void Add(const std::function<void(Taken&)>& change);
  void HandOver();
  static uint16_t Answer(void* user, uint16_t kind, const char* text);

  QPointer<QObject> window_;
  const bool everyStep_;
  std::function<void()> showStep_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<FileCount> count_;
  std::atomic<bool> stopAsked_{false};
  int announced_ = 0;  // the progress counter; the batch's thread alone

  std::mutex lock_;
  Taken waiting_;
  uint64_t handedOver_ = 0;
  uint64_t shown_ = 0;
  std::condition_variable shownStep_;

  // The batch's own copies, which its thread reads.
  std::vector<std::string> entries_;
  std::string dest_;
  std::string options_;
  BatchTally tally_{};
  std::thread thread_;
};

}  // namespace lorvane
