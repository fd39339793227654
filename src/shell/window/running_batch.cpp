/*
 * Runs a batch on a thread of its own and passes its results to the window. The batch calls Output
 * and Answer, which put pieces, rows and a status into waiting_ under lock_; Take empties it for
 * the window. When every step is to be shown, HandOver then holds the batch until the window has
 * caught up. Start is called once, before Wait, and the tally is settled only after Wait returns.
 */
#include "shell/window/running_batch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <system_error>

#include "core/job.h"
#include "shell/batch/batch.h"
#include "shell/batch/batch_count.h"
#include "shell/batch/file_system.h"

namespace lorvane {

// What the batch hands on, kept to be shown: the report and the messages in their
// order, a row of results for each file and for what was passed over.
class RunningBatch::Output : public BatchOutput {
 public:
  explicit Output(RunningBatch* batch) : batch_(batch) {}

  void File(const FileOutcome& file) override {
    // Built before Add takes the lock, so that the window is not kept waiting for it.
    ResultRow row = RowOfFile(file);
    batch_->Add([&](Taken& w) {
      ++w.Done;
      Say(&w, false, file.Report);
      w.Rows.push_back(std::move(row));
    });
  }
  void Tree(const std::string& entry, bool ok, const std::string& text) override {
    std::vector<ResultRow> rows;
    if (!ok && !text.empty()) rows.push_back(RowOfRefusedTree(entry, text));
    Hand(false, text, std::move(rows));
  }
  void Report(const std::string& text) override { Hand(false, text, RowsOfReport(text)); }
  void PassedOver(const std::string& text) override { Hand(true, text, {RowOfPassedOver(text)}); }

 private:
  void Hand(bool aside, const std::string& text, std::vector<ResultRow> rows) {
    batch_->Add([&](Taken& w) {
      Say(&w, aside, text);
      for (ResultRow& r : rows) w.Rows.push_back(std::move(r));
    });
  }

  static void Say(Taken* w, bool aside, const std::string& text) {
    if (text.empty()) return;
    // Text of the same kind joins the last piece, which keeps the order with few pieces: report
    // "a", report "b", aside "c" become "ab" and "c".
    if (w->Pieces.empty() || w->Pieces.back().Aside != aside) {
      w->Pieces.push_back({aside, text});
    } else {
      w->Pieces.back().Text += text;
    }
  }

  RunningBatch* batch_;
};

RunningBatch::RunningBatch(QObject* window, bool everyStep, std::function<void()> showStep)
    : window_(window),
      everyStep_(everyStep),
      showStep_(std::move(showStep)),
      output_(std::make_unique<Output>(this)) {}

// The window lets the batch end before it lets it go.
RunningBatch::~RunningBatch() {
  // Destroying a std::thread that is still joinable would end the program.
  Wait();
}

bool RunningBatch::Start(const std::vector<std::string>& entries, const std::string& dest,
                         const std::string& options, std::function<void()> ended) {
  entries_ = entries;
  dest_ = dest;
  options_ = options;
  // The count takes whole paths: the batch moves the current directory as it walks.
  std::vector<std::string> whole;
  char full[kCurrentDirRoom];
  for (const std::string& entry : entries) {
    whole.push_back(FullPath(entry.c_str(), full, sizeof full) ? full : entry);
  }
  count_ =
      std::make_unique<FileCount>(whole, FullPath(dest.c_str(), full, sizeof full) ? full : "");
  try {
    // Start returns while this thread runs, so it reads the members and not the parameters; the
    // pointers in `list` stay valid as long as entries_ is left unchanged.
    thread_ = std::thread([this, ended = std::move(ended)] {
      std::vector<const char*> list;
      for (const std::string& entry : entries_) list.push_back(entry.c_str());
      // As many files at once as there are cores; the report and the documents are those
      // of one file after another.
      BatchSettings settings;
      settings.Threads = CoreCount();
      settings.Output = output_.get();
      tally_ = RunBatch(list.data(), list.size(), dest_.c_str(), options_.c_str(),
                        Progress{&RunningBatch::Answer, this}, settings);
      QMetaObject::invokeMethod(window_.data(), ended, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // std::thread throws this when the system gives no thread; thread_ then stays unjoinable and
    // Wait returns at once.
    return false;
  }
  return true;
}

void RunningBatch::Wait() {
  if (thread_.joinable()) thread_.join();
}

RunningBatch::Taken RunningBatch::Take() {
  Taken taken;
  std::lock_guard<std::mutex> hold(lock_);
  // Pieces and rows are moved out, but Status and Done are copied because they run on: 3 files, a
  // Take and 2 more files give Done 3, then 5.
  std::swap(taken.Pieces, waiting_.Pieces);
  std::swap(taken.Rows, waiting_.Rows);
  taken.Status = waiting_.Status;
  taken.Done = waiting_.Done;
  return taken;
}

std::optional<uint64_t> RunningBatch::Total() const {
  if (!count_ || !count_->Finished()) return std::nullopt;
  return count_->Files();
}

void RunningBatch::Add(const std::function<void(Taken&)>& change) {
  {
    // The inner scope releases the lock before HandOver, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(lock_);
    change(waiting_);
  }
  HandOver();
}

void RunningBatch::HandOver() {
  if (!everyStep_) return;
  // The wait below releases lock_, so showStep_ can call Take meanwhile. The wait ends only when
  // the queued call has run, so the window's thread must be processing events while the batch
  // runs.
  std::unique_lock<std::mutex> hold(lock_);
  uint64_t asked = ++handedOver_;
  QMetaObject::invokeMethod(
      window_.data(),
      [this, asked] {
        showStep_();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::lock_guard<std::mutex> shown(lock_);
        shown_ = asked;
        shownStep_.notify_all();
      },
      Qt::QueuedConnection);
  shownStep_.wait(hold, [&] { return shown_ >= asked; });
}

// On the batch's thread.
uint16_t RunningBatch::Answer(void* user, uint16_t kind, const char* text) {
  auto* self = static_cast<RunningBatch*>(user);
  if (self->StopAsked()) return ResHalted;
  if (kind == kProgressFile) {
    std::string status = " " + std::to_string(++self->announced_) + '\t' + text;
    std::lock_guard<std::mutex> hold(self->lock_);
    self->waiting_.Status.swap(status);
  }
  self->HandOver();
  // Asked again because the window may have taken a stop while HandOver waited.
  return self->StopAsked() ? ResHalted : kProgressGoOn;
}

}  // namespace lorvane
