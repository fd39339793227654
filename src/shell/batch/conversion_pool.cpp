#include "shell/batch/conversion_pool.h"

#include <cstring>
#include <system_error>

#include "convert/convert_file.h"
#include "core/context.h"
#include "core/report.h"

namespace lorvane {

namespace {

void KeepReport(void* user, const char* text) {
  *static_cast<std::string*>(user) += text;
}

void RunPooledConversion(PooledConversion* c) {
  c->Result = ConvertKept(c->Source.c_str(), c->Document.c_str(), c->Options.c_str(),
                          OutputKinds::FilesOnly, &c->Report, c->Tally);
}

}  // namespace

uint16_t ConvertKept(const char* source, const char* destination, const char* options,
                     OutputKinds kinds, std::string* report, uint32_t* tally) {
  ReportSink sink;
  void* user;
  GetReportSink(&sink, &user);
  SetReportSink(KeepReport, report);
  // A conversion that fails before the converter runs would otherwise show the tally of
  // the thread's last one.
  std::memset(pP->ElementTally, 0, sizeof pP->ElementTally);
  uint16_t result = ConvertFile(source, destination, options, 0, kinds);
  std::memcpy(tally, pP->ElementTally, sizeof pP->ElementTally);
  SetReportSink(sink, user);
  return result;
}

ConversionPool::ConversionPool(unsigned threads, size_t window) : window_(window > 0 ? window : 1) {
  if (threads <= 1) return;
  try {
    watch_ = std::make_unique<TerminationWatch>();
  } catch (const std::system_error&) {
    return;  // no thread to take the signals: everything on the calling thread
  }
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] {
        TerminationWatch::HoldInThisThread();
        Work();
      });
    } catch (const std::system_error&) {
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

void ConversionPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (nextToTake_ < firstTicket_) nextToTake_ = firstTicket_;
    while (nextToTake_ - firstTicket_ < steps_.size() &&
           !steps_[nextToTake_ - firstTicket_].IsConversion) {
      ++nextToTake_;
    }
    if (nextToTake_ - firstTicket_ >= steps_.size()) {
      if (stopping_) return;
      work_.wait(lock);
      continue;
    }
    // A step stays where it is until it is done: the deque moves no element on either end.
    Step& step = steps_[nextToTake_ - firstTicket_];
    ++nextToTake_;
    lock.unlock();
    RunPooledConversion(&step.Conversion);
    lock.lock();
    step.Done = true;
    done_.notify_all();
  }
}

void ConversionPool::HandOnReady(std::unique_lock<std::mutex>* lock) {
  while (!steps_.empty() && steps_.front().Done) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    ++firstTicket_;
    handedOnWrote_.push_back(step.IsConversion && step.Conversion.Result == 0);
    lock->unlock();
    if (step.IsConversion) {
      step.OnConversion(step.Conversion);
    } else {
      step.OnStep();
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

uint64_t ConversionPool::Convert(const std::string& source, const std::string& document,
                                 const std::string& options, DeliverConversion deliver) {
  std::unique_lock<std::mutex> lock(mutex_);
  MakeRoom(&lock);
  Step step{true, false, {}, std::move(deliver), {}};
  step.Conversion.Source = source;
  step.Conversion.Document = document;
  step.Conversion.Options = options;
  steps_.push_back(std::move(step));
  uint64_t ticket = firstTicket_ + steps_.size() - 1;
  if (workers_.empty()) {
    Step& queued = steps_.back();
    lock.unlock();
    RunPooledConversion(&queued.Conversion);
    lock.lock();
    queued.Done = true;
  } else {
    work_.notify_one();
  }
  HandOnReady(&lock);
  return ticket;
}

void ConversionPool::Then(DeliverStep deliver) {
  std::unique_lock<std::mutex> lock(mutex_);
  MakeRoom(&lock);
  steps_.push_back(Step{false, true, {}, {}, std::move(deliver)});
  HandOnReady(&lock);
}

bool ConversionPool::Wrote(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ticket < firstTicket_) return handedOnWrote_[ticket];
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

void ConversionPool::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!steps_.empty()) HandOnFront(&lock);
}

}  // namespace lorvane
