// The program: the main window from start to end, and its settings.
#pragma once

#include <string>
#include <vector>

#include "shell/window/dialogs.h"

namespace lorvane {

// Runs the main window as a modal dialog with no owner until it ends, then writes the
// settings (always, changed or not). The files and folders of `paths` (the program's
// arguments) are in the list when the window opens, as if dropped on it. Needs a
// QApplication. Returns the exit code, 0.
int RunProgram(WindowDialogs& dialogs, const std::vector<std::string>& paths = {});

}  // namespace lorvane
