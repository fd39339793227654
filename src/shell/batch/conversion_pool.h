// The conversions of a batch on several threads at once, with everything the batch says
// about them handed on in the order in which it was queued: the report of a one-thread
// batch, byte for byte, whichever conversion ends first. A window of queued steps keeps
// the memory bounded, however far the walk of a tree runs ahead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/file_io.h"
#include "core/tally.h"
#include "shell/batch/termination.h"

namespace lorvane {

// What one conversion of the pool did.
struct PooledConversion {
  std::string Source;
  std::string Document;
  std::string Options;
  uint16_t Result = 0;              // as ConvertFile returned it
  std::string Report;               // what the conversion wrote to the report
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

  // Queues the conversion of `source` into `document`; `deliver` gets what became of it,
  // on the calling thread, in its turn. Returns the conversion's ticket.
  uint64_t Convert(const std::string& source, const std::string& document,
                   const std::string& options, DeliverConversion deliver);

  // Queues a step that has nothing to convert: `deliver` runs in its turn.
  void Then(DeliverStep deliver);

  // Whether the conversion with `ticket` wrote its document (result 0); waits for it to
  // end.
  [[nodiscard]] bool Wrote(uint64_t ticket);

  // Waits for every conversion queued so far to end; what is ready is handed on.
  void WaitForConversions();

  // Hands everything on, waiting for what is still converting.
  void Finish();

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }

 private:
  struct Step {
    bool IsConversion;
    bool Done;  // converted (or nothing to convert)
    PooledConversion Conversion;
    DeliverConversion OnConversion;
    DeliverStep OnStep;
  };

  void Work();
  void HandOnReady(std::unique_lock<std::mutex>* lock);
  void HandOnFront(std::unique_lock<std::mutex>* lock);
  void MakeRoom(std::unique_lock<std::mutex>* lock);

  size_t window_;
  std::mutex mutex_;
  std::condition_variable work_;  // a step to convert, or the end
  std::condition_variable done_;  // a conversion ended
  std::deque<Step> steps_;        // queued, not yet handed on, in order
  uint64_t firstTicket_ = 0;      // ticket of steps_.front()
  uint64_t nextToTake_ = 0;       // ticket of the next step a worker looks at
  bool stopping_ = false;
  std::vector<bool> handedOnWrote_;  // by ticket: a conversion handed on that wrote its document
  std::unique_ptr<TerminationWatch> watch_;  // with workers
  std::vector<std::thread> workers_;
};

// Converts as ConvertFile does, on the calling thread, with what the conversion writes to
// the report kept in `report` rather than sent on, and its element tally in `tally` (all
// 0 when the converter did not run).
uint16_t ConvertKept(const char* source, const char* destination, const char* options,
                     OutputKinds kinds, std::string* report, uint32_t* tally);

}  // namespace lorvane
