#include "convert/file_io.h"
#include "shell/batch/termination.h"

namespace lorvane {

// The console's handler waits for every save of every thread, whichever thread saves:
// the watch only makes sure it is in place before the threads start.
TerminationWatch::TerminationWatch() {
  WatchConsoleControls();
}

TerminationWatch::~TerminationWatch() = default;

void TerminationWatch::HoldInThisThread() {}

}  // namespace lorvane
