/*
 * Turns command-line arguments into native paths, then runs the main window from start to finish.
 * The paths join the window's list before the modal loop begins, and the settings and entries are
 * written from the window's state after that loop returns, while the window object still exists.
 * When the environment asks for a timed run, a zero-delay timer converts, prints and closes from
 * inside the loop.
 */
#include "shell/window/program.h"

#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/window/main_dialog.h"
#include "shell/window/native_path.h"
#include "shell/window/settings.h"

namespace lorvane {

std::vector<std::string> PathsOfArguments(const QStringList& arguments) {
  std::vector<std::string> paths;
  for (const QString& argument : arguments) {
    QString path = argument;
    if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
      QUrl url(argument);
      if (url.isValid() && url.isLocalFile()) path = url.toLocalFile();
    }
    paths.push_back(NativePath(path));
  }
  return paths;
}

namespace {

// The most memory the process has held resident, as the system counts it ("183 MB"), or
// nothing where the system does not tell.
std::string PeakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    unsigned long kilobytes = std::strtoul(line.c_str() + 6, nullptr, 10);
    // Rounds kilobytes to the nearest megabyte: 98815 gives 96 and 98816 gives 97.
    return std::to_string((kilobytes + 512) / 1024) + " MB";
  }
  return "";
}

}  // namespace

int RunProgram(WindowDialogs& dialogs, const std::vector<std::string>& paths) {
  std::string settings = SettingsPath();
  MainDialog window(dialogs, settings);
  window.AddPaths(paths);
  const char* convertAndQuit = std::getenv(kConvertAndQuit);
  if (convertAndQuit && *convertAndQuit) {
    QTimer::singleShot(0, &window, [&window] {
      window.ConvertNow();
      std::printf("%s\nbatch: %llu ms\npeak resident: %s\n", window.StatusText().c_str(),
                  static_cast<unsigned long long>(window.LastBatchTime()), PeakResident().c_str());
      std::fflush(stdout);
      window.close();
    });
  }
  window.exec();
  WriteSettings(settings, window.DestDir(), window.SourceDir(), window.TickedOptions());
  WriteEntries(settings, window.Entries());
  return 0;
}

}  // namespace lorvane
