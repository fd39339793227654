#include "shell/window/program.h"

#include <string>

#include "shell/window/main_dialog.h"
#include "shell/window/settings.h"

namespace lorvane {

int RunProgram(WindowDialogs& dialogs) {
  std::string settings = SettingsPath();
  MainDialog window(dialogs, settings);
  window.exec();
  WriteSettings(settings, window.DestDir(), window.SourceDir());
  return 0;
}

}  // namespace lorvane
