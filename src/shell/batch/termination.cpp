#include "shell/batch/termination.h"

#include <pthread.h>
#include <time.h>

#include "convert/file_io.h"

namespace lorvane {

namespace {

// How often the watch looks whether it is to end.
constexpr long kWatchNanoseconds = 10 * 1000 * 1000;

}  // namespace

TerminationWatch::TerminationWatch() {
  sigset_t held;
  TerminationSignals(&held);
  // The watch's own thread starts with every signal held, as it takes them by waiting.
  pthread_sigmask(SIG_BLOCK, &held, &before_);
  watcher_ = std::thread([this] { Watch(); });
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  if (!sigismember(&before_, SIGPIPE)) pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

TerminationWatch::~TerminationWatch() {
  stopping_.store(true);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void TerminationWatch::HoldInThisThread() {
  sigset_t held;
  TerminationSignals(&held);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void TerminationWatch::Watch() {
  sigset_t held;
  TerminationSignals(&held);
  const timespec wait{0, kWatchNanoseconds};
  while (!stopping_.load()) {
    int sig = sigtimedwait(&held, nullptr, &wait);
    if (sig <= 0) continue;
    // Delivered here, once no save holds a temporary name: the process ends as the signal
    // says (or its handler runs, and the saves go on).
    StopSaves();
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
    ResumeSaves();
  }
}

}  // namespace lorvane
