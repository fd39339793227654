/*
 * Runs the window on one settings path, read while it is built and written after its loop ends,
 * however the user closed it.
 */
#include "shell/window/program.h"

#include <string>

#include "shell/window/main_dialog.h"
#include "shell/window/settings.h"

namespace lorvane {

int RunProgram(WindowDialogs& dialogs, const std::vector<std::string>& paths) {
  std::string settings = SettingsPath();
  MainDialog window(dialogs, settings);
  window.AddPaths(paths);
  window.exec();
  WriteSettings(settings, window.DestDir(), window.SourceDir(), window.TickedOptions());
  return 0;
}

}  // namespace lorvane
