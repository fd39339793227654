// The conversions of a batch on several threads at once, with everything the batch says
// about them handed on in the order in which it was queued: the report of a one-thread
// batch, byte for byte, whichever conversion ends first. A window of queued steps keeps
// the memory bounded, however far the walk of a tree runs ahead; within it, a free
// thread takes the first conversion whose folder no other thread is writing into, so
// that the threads do not queue up on one folder's locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/file_io.h"
#include "core/tally.h"
#include "shell/batch/file_system.h"
#include "shell/batch/termination.h"

namespace lorvane {

// What one conversion of the pool did.
struct PooledConversion {
  std::string Source;
  std::string Document;
  std::string Options;
  SharedFolder Folder;       // the document's folder, held open; none: the document by its path
  uint64_t FolderKey = 0;    // the same for conversions that write into one folder
  uint16_t Result = 0;       // as ConvertFile returned it
  bool OutOfMemory = false;  // its work could not get memory: it failed, whatever Result says
  std::string Report;        // what the conversion wrote to the report
  uint32_t Tally[kTallyRows] = {};  // the element tally, when the converter ran
};

class ConversionPool {
 public:
  using DeliverConversion = std::function<void(const PooledConversion&)>;
  using DeliverStep = std::function<void()>;

  // `threads` conversions at once; with 1 (or when no thread can be started) every
  // conversion runs on the calling thread as it is queued, and is handed on at once.
  // At most `window` steps wait to be handed on.
  ConversionPool(unsigned threads, size_t window);
  ~ConversionPool();
  ConversionPool(const ConversionPool&) = delete;
  ConversionPool& operator=(const ConversionPool&) = delete;

  // Queues the conversion of `source` into `document` (made in `folder` when it holds
  // one); `deliver` gets what became of it, on the calling thread, in its turn. Returns
  // the conversion's ticket. Throws std::bad_alloc, having queued nothing, when no
  // memory can hold the step.
  uint64_t Convert(const std::string& source, const std::string& document,
                   const std::string& options, DeliverConversion deliver,
                   const SharedFolder& folder = {});

  // Queues a step that has nothing to convert: `deliver` runs in its turn. Throws
  // std::bad_alloc, having queued nothing, as Convert does.
  void Then(DeliverStep deliver);

  // Whether the conversion with `ticket` wrote its document (result 0); waits for it to
  // end.
  [[nodiscard]] bool Wrote(uint64_t ticket);

  // Waits for every conversion queued so far to end; what is ready is handed on.
  void WaitForConversions();

  // For the calling thread, which found no descriptor free: hands everything queued
  // on, which gives back the folders its steps held, or else waits until a conversion
  // that holds some gives them back. False at once when nothing was queued and none is
  // converting.
  [[nodiscard]] bool WaitForDescriptors();

  // Whether descriptors ran out anywhere in this pool's batch: from then on the queue
  // should hold no more folders than one file after another would.
  [[nodiscard]] bool DescriptorsRanOut() const { return descriptorsRanOut_.load(); }

  // Hands everything on, waiting for what is still converting.
  void Finish();

  // For the calling thread, which found no memory once Finish had handed everything
  // on: has every thread give back the memory the converter keeps for its next file,
  // and waits until they have.
  void GiveBackKeptMemory();

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }

 private:
  struct Step {
    bool IsConversion;
    bool Taken;  // a thread took it, or it has nothing to convert
    bool Done;   // converted (or nothing to convert)
    PooledConversion Conversion;
    DeliverConversion OnConversion;
    DeliverStep OnStep;
  };
  // Queued conversions of one folder, one after another in the queue: the steps with
  // tickets from Next to End (steps of other kinds among them), Next the first that may
  // not have been taken yet.
  struct Run {
    uint64_t Key;
    uint64_t Next;
    uint64_t End;
  };

  void Work();
  bool AwaitWithoutSleeping(std::unique_lock<std::mutex>* lock);
  Step* TakeNext();
  void Convert(Step* step, std::unique_lock<std::mutex>* lock);
  bool Busy(uint64_t key) const;
  void Push(Step step);
  void HandOnReady(std::unique_lock<std::mutex>* lock);
  void HandOnFront(std::unique_lock<std::mutex>* lock);
  void MakeRoom(std::unique_lock<std::mutex>* lock);
  void RecordWrote(uint64_t ticket, bool wrote) noexcept;

  size_t window_;
  std::mutex mutex_;
  std::condition_variable work_;  // a step to convert, or the end
  std::condition_variable done_;  // a conversion ended, or gave back its descriptors
  std::deque<Step> steps_;        // queued, not yet handed on, in order
  std::list<Run> runs_;           // of the steps queued, those with a conversion not yet taken
  uint64_t firstTicket_ = 0;      // ticket of steps_.front()
  std::vector<uint64_t> busy_;    // the folder keys of the conversions in progress
  unsigned converting_ = 0;       // conversions in progress that hold descriptors
  uint64_t givenBack_ = 0;        // times a conversion gave its descriptors back
  // Asked of every thread after a shortage of memory: give back what the converter keeps
  // for its next file before converting again. The times asked, and the threads that
  // have done so since the last time.
  uint64_t giveBackAsked_ = 0;
  unsigned gaveBack_ = 0;
  bool stopping_ = false;
  std::atomic<bool> descriptorsRanOut_{false};
  std::atomic<bool> pausesHelp_{true};  // a conversion alone out of descriptors may wait
  std::atomic<uint64_t> pushed_{0};     // steps queued so far, for the threads awake
  std::vector<bool> handedOnWrote_;     // by ticket: a conversion handed on that wrote its document
  std::unique_ptr<TerminationWatch> watch_;  // with workers
  std::vector<std::thread> workers_;
};

// Converts as ConvertFile does, on the calling thread, with what the conversion writes to
// the report kept in `report` rather than sent on, and its element tally in `tally` (all
// 0 when the converter did not run); the document is made in `folder` when it is a
// folder held open. When the report could not be kept for want of memory, it is emptied,
// the result is 1 and `outOfMemory` (when given) is set.
uint16_t ConvertKept(const char* source, const char* destination, const char* options,
                     OutputKinds kinds, std::string* report, uint32_t* tally, int folder = AT_FDCWD,
                     bool* outOfMemory = nullptr);

// The report line of a file whose work could not get memory.
inline constexpr const char* kNoMemoryFormat = "Can't allocate memory for %s\n";

}  // namespace lorvane
