#include "shell/window/program.h"

#include <QFile>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/window/main_dialog.h"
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
    paths.push_back(QFile::encodeName(path).toStdString());
  }
  return paths;
}

int RunProgram(WindowDialogs& dialogs, const std::vector<std::string>& paths) {
  std::string settings = SettingsPath();
  MainDialog window(dialogs, settings);
  window.AddPaths(paths);
  const char* convertAndQuit = std::getenv(kConvertAndQuit);
  if (convertAndQuit && *convertAndQuit) {
    QTimer::singleShot(0, &window, [&window] {
      window.ConvertNow();
      std::printf("%s\nbatch: %llu ms\n", window.StatusText().c_str(),
                  static_cast<unsigned long long>(window.LastBatchTime()));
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
