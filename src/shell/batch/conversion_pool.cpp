#include "shell/batch/conversion_pool.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "convert/convert_file.h"
#include "core/context.h"
#include "core/event_store.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace {

// The report of one conversion. The converter appends through a plain function and
// cannot take an exception: a text that finds no memory is dropped and the loss noted.
struct KeptReport {
  std::string* Text;
  bool Lost;
};

void KeepReport(void* user, const char* text) {
  auto* kept = static_cast<KeptReport*>(user);
  if (kept->Lost) return;
  try {
    *kept->Text += text;
  } catch (const std::bad_alloc&) {
    kept->Lost = true;
  }
}

void RunPooledConversion(PooledConversion* c) {
  c->Result = ConvertKept(c->Source.c_str(), c->Document.c_str(), c->Options.c_str(),
                          OutputKinds::FilesOnly, &c->Report, c->Tally,
                          c->Folder.Fd() >= 0 ? c->Folder.Fd() : AT_FDCWD, &c->OutOfMemory);
}

// A conversion tried again starts from nothing.
void Clear(PooledConversion* c) {
  std::string().swap(c->Report);
  std::memset(c->Tally, 0, sizeof c->Tally);
  c->Result = 0;
  c->OutOfMemory = false;
}

}  // namespace

uint16_t ConvertKept(const char* source, const char* destination, const char* options,
                     OutputKinds kinds, std::string* report, uint32_t* tally, int folder,
                     bool* outOfMemory) {
  ReportSink sink;
  void* user;
  GetReportSink(&sink, &user);
  KeptReport kept{report, false};
  SetReportSink(KeepReport, &kept);
  // A conversion that fails before the converter runs would otherwise show the tally of
  // the thread's last one.
  std::memset(pP->ElementTally, 0, sizeof pP->ElementTally);
  uint16_t result = ConvertFile(source, destination, options, 0, kinds, folder);
  std::memcpy(tally, pP->ElementTally, sizeof pP->ElementTally);
  SetReportSink(sink, user);
  if (kept.Lost) {
    if (outOfMemory) *outOfMemory = true;
    std::string().swap(*report);
    // The conversion's memory is given back by now: the line most likely fits.
    try {
      int n = std::snprintf(nullptr, 0, kNoMemoryFormat, source);
      report->resize(static_cast<size_t>(n) + 1);
      std::snprintf(report->data(), report->size(), kNoMemoryFormat, source);
      report->pop_back();
    } catch (const std::bad_alloc&) {
      report->clear();
    }
    result = 1;
  }
  return result;
}

namespace {

// The stack of a conversion thread: ample for a conversion, and a small part of what a
// process limited in memory may take, where the system's default (8 MiB) for each of
// many threads could leave no room for the conversions themselves.
constexpr size_t kWorkerStack = size_t{512} << 10;

// Under a limit on the address space, the threads' stacks take at most an eighth of it:
// the conversions of one thread must still find the room that one thread alone would.
// Windows sets no such limit.
unsigned ThreadsTheAddressSpaceAllows(unsigned threads) {
#ifdef _WIN32
  return threads;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return threads;
  rlim_t most = limit.rlim_cur / 8 / kWorkerStack;
  return most < threads ? static_cast<unsigned>(most) : threads;
#endif
}

// How long a free thread looks for the next file before it sleeps.
constexpr long kAwakeMicroseconds = 50;

// A conversion alone out of descriptors: the tries after a pause, and the pause.
constexpr int kPausedTries = 5;
constexpr long kPauseNanoseconds = 5 * 1000 * 1000;

// While it lives, the threads started get stacks of kWorkerStack (where the threads'
// default can be set: glibc).
class SmallStacks {
 public:
#ifdef __GLIBC__
  SmallStacks() {
    saved_ = pthread_getattr_default_np(&before_) == 0;
    pthread_attr_t small;
    if (saved_ && pthread_attr_init(&small) == 0) {
      if (pthread_attr_setstacksize(&small, kWorkerStack) == 0) pthread_setattr_default_np(&small);
      pthread_attr_destroy(&small);
    }
  }
  ~SmallStacks() {
    if (!saved_) return;
    pthread_setattr_default_np(&before_);
    pthread_attr_destroy(&before_);
  }
  SmallStacks(const SmallStacks&) = delete;
  SmallStacks& operator=(const SmallStacks&) = delete;

 private:
  pthread_attr_t before_;
  bool saved_;
#else
  SmallStacks() {}
#endif
};

}  // namespace

ConversionPool::ConversionPool(unsigned threads, size_t window) : window_(window > 0 ? window : 1) {
  threads = ThreadsTheAddressSpaceAllows(threads);
  if (threads <= 1) return;
  SmallStacks stacks;
  try {
    watch_ = std::make_unique<TerminationWatch>();
    workers_.reserve(threads);
    busy_.reserve(threads);
  } catch (const std::exception&) {
    watch_.reset();
    return;  // no thread to take the signals: everything on the calling thread
  }
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] {
        TerminationWatch::HoldInThisThread();
        // The converter's records of this thread are set up now, while memory is at
        // hand: set up in the middle of a conversion that found none, their failure
        // would end the process.
        FreeKeptBlocks();
        Work();
        // Given back by the thread itself: the end of a thread frees its thread-local
        // storage in no order that the system promises (with mingw, before the
        // destructors that would free them run).
        FreeKeptBlocks();
      });
    } catch (const std::exception&) {
      break;  // as many as the system gives; none: on the calling thread
    }
  }
  if (workers_.empty()) watch_.reset();
}

ConversionPool::~ConversionPool() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
  watch_.reset();
}

bool ConversionPool::Busy(uint64_t key) const {
  return std::find(busy_.begin(), busy_.end(), key) != busy_.end();
}

ConversionPool::Step* ConversionPool::TakeNext() {
  auto first = runs_.end();
  for (auto run = runs_.begin(); run != runs_.end();) {
    while (run->Next < run->End &&
           (run->Next < firstTicket_ || steps_[run->Next - firstTicket_].Taken)) {
      ++run->Next;
    }
    if (run->Next == run->End) {
      run = runs_.erase(run);
      continue;
    }
    if (!Busy(run->Key)) {
      first = run;
      break;
    }
    if (first == runs_.end()) first = run;
    ++run;
  }
  // Every folder within reach being written into already, the first conversion is
  // taken all the same: a folder of many files is still converted on every thread.
  if (first == runs_.end()) return nullptr;
  Step* step = &steps_[first->Next++ - firstTicket_];
  step->Taken = true;
  return step;
}

void ConversionPool::Convert(Step* step, std::unique_lock<std::mutex>* lock) {
  uint64_t key = step->Conversion.FolderKey;
  busy_.push_back(key);  // room for every thread was reserved
  ++converting_;
  lock->unlock();
  int pausedTries = 0;
  for (;;) {
    (void)TakeDescriptorShortage();
    (void)TakeRefusedAllocation();
    try {
      RunPooledConversion(&step->Conversion);
    } catch (const std::bad_alloc&) {
      step->Conversion.Result = 1;
      step->Conversion.OutOfMemory = true;
    }
    bool noMemory = TakeRefusedAllocation() || step->Conversion.OutOfMemory;
    bool noDescriptor = TakeDescriptorShortage();
    if (noDescriptor) descriptorsRanOut_ = true;
    if (pausedTries > 0 && step->Conversion.Result == 0) pausesHelp_ = true;
    if (step->Conversion.Result == 0 || !(noMemory || noDescriptor)) break;
    if (noMemory) {
      FreeKeptBlocks();
      lock->lock();
      ++giveBackAsked_;
      gaveBack_ = 0;
      work_.notify_all();
      lock->unlock();
    }
    // Out of descriptors or memory: tried again once another conversion gave some back.
    // When no other holds any, the file fails as it would one file after another.
    lock->lock();
    if (converting_ <= 1) {
      lock->unlock();
      // The walk may hold a descriptor for a moment, as it would between two files of a
      // batch on one thread: tried again after a pause, a few times, for as long as
      // pausing helps at all.
      if (!noDescriptor || !pausesHelp_.load()) break;
      if (++pausedTries > kPausedTries) {
        pausesHelp_ = false;
        break;
      }
      const timespec pause{0, kPauseNanoseconds};
      nanosleep(&pause, nullptr);
      Clear(&step->Conversion);
      continue;
    }
    --converting_;
    uint64_t seen = ++givenBack_;
    done_.notify_all();
    done_.wait(*lock, [&] { return givenBack_ != seen || converting_ == 0; });
    ++converting_;
    lock->unlock();
    Clear(&step->Conversion);
  }
  lock->lock();
  --converting_;
  ++givenBack_;
  busy_.erase(std::find(busy_.begin(), busy_.end(), key));
  step->Done = true;
  done_.notify_all();
}

void ConversionPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t gaveBackFor = 0;
  bool looked = false;  // for a step while awake, since the last one
  for (;;) {
    if (gaveBackFor != giveBackAsked_) {
      gaveBackFor = giveBackAsked_;
      lock.unlock();
      FreeKeptBlocks();
      lock.lock();
      if (gaveBackFor == giveBackAsked_) ++gaveBack_;
      done_.notify_all();
      continue;
    }
    // A step stays where it is until it is handed on: the deque moves no element on
    // either end.
    Step* step = TakeNext();
    if (!step) {
      if (stopping_) return;
      // Awake a while first; then, all looked at again, asleep.
      if (!looked) {
        looked = true;
        (void)AwaitWithoutSleeping(&lock);
        continue;
      }
      looked = false;
      work_.wait(lock);
      continue;
    }
    looked = false;
    Convert(step, &lock);
  }
}

bool ConversionPool::AwaitWithoutSleeping(std::unique_lock<std::mutex>* lock) {
  // A thread that sleeps must be woken by the walk, which costs the walk more than the
  // next file is worth: a free thread first looks for one a little while, giving its
  // core to the others meanwhile.
  uint64_t seen = pushed_.load(std::memory_order_relaxed);
  lock->unlock();
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kAwakeMicroseconds);
  bool pushed = false;
  while (!(pushed = pushed_.load(std::memory_order_relaxed) != seen) &&
         std::chrono::steady_clock::now() < until) {
    sched_yield();
  }
  lock->lock();
  return pushed;
}

void ConversionPool::RecordWrote(uint64_t ticket, bool wrote) noexcept {
  // Where no memory can hold the answer, the document counts as written: its name is
  // then never given to another file of the batch.
  try {
    while (handedOnWrote_.size() < ticket) handedOnWrote_.push_back(true);
    if (handedOnWrote_.size() == ticket) handedOnWrote_.push_back(wrote);
  } catch (const std::bad_alloc&) {
  }
}

void ConversionPool::HandOnReady(std::unique_lock<std::mutex>* lock) {
  while (!steps_.empty() && steps_.front().Done) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    uint64_t ticket = firstTicket_++;
    const PooledConversion& c = step.Conversion;
    RecordWrote(ticket, step.IsConversion && c.Result == 0);
    lock->unlock();
    try {
      if (step.IsConversion) {
        step.OnConversion(step.Conversion);
      } else {
        step.OnStep();
      }
    } catch (const std::bad_alloc&) {
      // What could not be said for want of memory is lost; the batch goes on.
    }
    lock->lock();
  }
}

void ConversionPool::HandOnFront(std::unique_lock<std::mutex>* lock) {
  done_.wait(*lock, [this] { return steps_.front().Done; });
  HandOnReady(lock);
}

void ConversionPool::MakeRoom(std::unique_lock<std::mutex>* lock) {
  while (steps_.size() >= window_) HandOnFront(lock);
}

void ConversionPool::Push(Step step) {
  pushed_.fetch_add(1, std::memory_order_relaxed);
  uint64_t ticket = firstTicket_ + steps_.size();
  if (!step.IsConversion || step.Taken) {
    steps_.push_back(std::move(step));
    return;
  }
  uint64_t key = step.Conversion.FolderKey;
  bool extends = !runs_.empty() && runs_.back().Key == key;
  std::list<Run> fresh;
  if (!extends) fresh.push_back(Run{key, ticket, ticket + 1});
  steps_.push_back(std::move(step));
  if (extends) {
    runs_.back().End = ticket + 1;
  } else {
    runs_.splice(runs_.end(), fresh);
  }
}

uint64_t ConversionPool::Convert(const std::string& source, const std::string& document,
                                 const std::string& options, DeliverConversion deliver,
                                 const SharedFolder& folder) {
  Step step{true, false, false, {}, std::move(deliver), {}};
  step.Conversion.Source = source;
  step.Conversion.Document = document;
  step.Conversion.Options = options;
  step.Conversion.Folder = folder;
  if (folder.Fd() >= 0) {
    step.Conversion.FolderKey = static_cast<uint64_t>(folder.Fd()) << 1 | 1;
  } else {
    size_t name = static_cast<size_t>(LastPart(document.c_str()) - document.c_str());
    step.Conversion.FolderKey =
        std::hash<std::string>{}(document.substr(0, name > 0 ? name - 1 : 0)) << 1;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  MakeRoom(&lock);
  if (workers_.empty()) {
    // Converted as it comes, before it is queued: nothing waits to be handed on before it.
    step.Taken = true;
    lock.unlock();
    (void)TakeDescriptorShortage();
    try {
      RunPooledConversion(&step.Conversion);
    } catch (const std::bad_alloc&) {
      step.Conversion.Result = 1;
      step.Conversion.OutOfMemory = true;
    }
    step.Done = true;
    lock.lock();
  }
  uint64_t ticket = firstTicket_ + steps_.size();
  Push(std::move(step));
  if (!workers_.empty()) work_.notify_one();
  HandOnReady(&lock);
  return ticket;
}

void ConversionPool::Then(DeliverStep deliver) {
  Step step{false, true, true, {}, {}, std::move(deliver)};
  std::unique_lock<std::mutex> lock(mutex_);
  MakeRoom(&lock);
  Push(std::move(step));
  HandOnReady(&lock);
}

bool ConversionPool::Wrote(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ticket < firstTicket_) return ticket >= handedOnWrote_.size() || handedOnWrote_[ticket];
  done_.wait(lock, [&] { return steps_[ticket - firstTicket_].Done; });
  return steps_[ticket - firstTicket_].Conversion.Result == 0;
}

void ConversionPool::WaitForConversions() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] {
    for (const Step& s : steps_) {
      if (!s.Done) return false;
    }
    return true;
  });
  HandOnReady(&lock);
}

bool ConversionPool::WaitForDescriptors() {
  descriptorsRanOut_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!steps_.empty()) {
    while (!steps_.empty()) HandOnFront(&lock);
    return true;
  }
  if (converting_ == 0) return false;
  uint64_t seen = givenBack_;
  done_.wait(lock, [&] { return givenBack_ != seen; });
  return true;
}

void ConversionPool::GiveBackKeptMemory() {
  FreeKeptBlocks();
  if (workers_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t asked = ++giveBackAsked_;
  gaveBack_ = 0;
  work_.notify_all();
  done_.wait(lock, [&] { return giveBackAsked_ != asked || gaveBack_ == workers_.size(); });
}

void ConversionPool::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!steps_.empty()) HandOnFront(&lock);
}

}  // namespace lorvane
