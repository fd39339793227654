// lorvane: the desktop window of the converter. Files and folders given as arguments
// (as a file manager's "Open with" gives them, as paths or as file URIs) are in the list
// when the window opens.
#include <QApplication>
#include <QIcon>
#include <QStringList>

#include "shell/window/program.h"
#include "shell/window/qt_dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lorvane"));
  QApplication::setDesktopFileName(QStringLiteral("lorvane"));
  // The installed icon; run from the build tree, the window has the platform's own.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lorvane")));
  // Qt has taken its own options out of the arguments by now.
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  lorvane::QtDialogs dialogs;
  return lorvane::RunProgram(dialogs, lorvane::PathsOfArguments(arguments));
}
