// lorvane: the desktop window of the converter.
#include <QApplication>
#include <QIcon>

#include "shell/window/program.h"
#include "shell/window/qt_dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lorvane"));
  QApplication::setDesktopFileName(QStringLiteral("lorvane"));
  // The installed icon; run from the build tree, the window has the platform's own.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lorvane")));
  lorvane::QtDialogs dialogs;
  return lorvane::RunProgram(dialogs);
}
