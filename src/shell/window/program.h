// The program: the main window from start to end, and its settings.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "shell/window/dialogs.h"

namespace lorvane {

// The environment variable that, set to anything but nothing, makes the window convert
// its list as soon as it opens and end once the batch has ended, printing on standard
// output the status line's summary, the batch's time in milliseconds ("batch: 412 ms")
// and the most memory the process held ("peak resident: 96 MB"): for timing the window
// beside the command line.
inline constexpr const char* kConvertAndQuit = "LORVANE_CONVERT_AND_QUIT";

// The paths of the program's arguments: a file URI ("file:///home/u/song.gp5", as some
// desktops hand them on) becomes the local path it names; anything else is a path.
std::vector<std::string> PathsOfArguments(const QStringList& arguments);

// Runs the main window as a modal dialog with no owner until it ends, then writes the
// settings and the list (always, changed or not). The list kept from the last time comes
// first, then the files and folders of `paths` (the program's arguments), as if dropped
// on it. Needs a QApplication. Returns the exit code, 0.
int RunProgram(WindowDialogs& dialogs, const std::vector<std::string>& paths = {});

}  // namespace lorvane
