// A termination signal (SIGINT, SIGTERM, ...) while several threads convert: it ends the
// process only once no document holds a temporary name. One thread saving alone holds
// the signals itself while it does; with several, the signal could reach any of them,
// so while a watch lives the threads hold them throughout and the watch takes them.
// On Windows (termination_win.cpp) Ctrl+C, Ctrl+Break and the closing of the console come
// to a handler on a thread of its own, which waits for the saves.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace lorvane {

class TerminationWatch {
 public:
  // The calling thread holds the signals back (all but SIGPIPE, which a write of its own
  // raises and which must end it as before); threads it starts while the watch lives
  // hold them all.
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // For the threads the watch's creator starts: every termination signal held back.
  static void HoldInThisThread();

 private:
#ifndef _WIN32
  void Watch();

  sigset_t before_;
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
#endif
};

}  // namespace lorvane
