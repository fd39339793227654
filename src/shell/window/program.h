// The program: the main window from start to end, and its settings.
#pragma once

#include "shell/window/dialogs.h"

namespace lorvane {

// Runs the main window as a modal dialog with no owner until it ends, then writes the
// settings (always, changed or not). Needs a QApplication. Returns the exit code, 0.
int RunProgram(WindowDialogs& dialogs);

}  // namespace lorvane
