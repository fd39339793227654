/*
 * Implements the window's questions to the user with Qt's modal dialogs, each built for one call
 * and gone when it returns. Paths and texts go in as std::string and become QString, and a choice
 * comes back cleaned and in native form. The file and folder choosers return false on cancel or an
 * empty selection and leave the caller's output untouched, so that output counts only after true.
 */
#include "shell/window/qt_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "shell/window/native_path.h"

namespace lorvane {

namespace {

QString PathText(const std::string& path) {
  return QtPath(path);
}

std::string PathBytes(const QString& path) {
  return NativePath(path);
}

}  // namespace

std::string QtNameFilter(const std::string& name, const std::string& pattern) {
  std::string patterns = pattern;
  for (char& c : patterns) {
    // Qt separates patterns by blanks: "Tabs" with "*.gp3;*.gp4" gives "Tabs (*.gp3 *.gp4)".
    if (c == ';') c = ' ';
  }
  return name + " (" + patterns + ")";
}

bool QtDialogs::OpenFiles(QWidget* owner, const OpenFileRequest& request,
                          std::vector<std::string>* result) {
  // The desktop's own dialog where it has one, with its bookmarks and recent folders.
  QFileDialog dialog(owner, QString::fromStdString(request.Title));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // Lets several existing files be picked at once, hence the loop over the selection below.
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(
      QString::fromStdString(QtNameFilter(request.FilterName, request.FilterPattern)));
  // With no start folder given, the choice of where to open is left to Qt.
  if (!request.StartDir.empty()) dialog.setDirectory(PathText(request.StartDir));
  if (dialog.exec() != QDialog::Accepted) return false;
  std::vector<std::string> paths;
  for (const QString& path : dialog.selectedFiles())
    paths.push_back(PathBytes(QDir::cleanPath(path)));
  if (paths.empty()) return false;
  *result = OpenFileResultOf(paths);
  return true;
}

bool QtDialogs::BrowseForFolder(QWidget* owner, const std::string& title, const std::string& folder,
                                std::string* chosen) {
  QFileDialog dialog(owner, QString::fromStdString(title));
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Opening in the folder chooses it as it stands: accepting at once takes it.
  if (!folder.empty()) dialog.setDirectory(PathText(folder));
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList selected = dialog.selectedFiles();
  if (selected.isEmpty()) return false;
  *chosen = PathBytes(QDir::cleanPath(QDir(selected.front()).absolutePath()));
  return true;
}

bool QtDialogs::SaveFile(QWidget* owner, const std::string& title, const std::string& suggested,
                         std::string* chosen) {
  QFileDialog dialog(owner, QString::fromStdString(title));
  // A name that does not exist yet must be accepted here, which the existing-file modes would
  // refuse.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!suggested.empty()) dialog.selectFile(PathText(suggested));
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList selected = dialog.selectedFiles();
  if (selected.isEmpty()) return false;
  *chosen = PathBytes(QDir::cleanPath(selected.front()));
  return true;
}

bool QtDialogs::AskYesNo(QWidget* owner, const std::string& title, const std::string& question) {
  // No is the default button, so a stray Enter declines. Closing the box is not a Yes either and
  // returns false.
  return QMessageBox::question(owner, QString::fromStdString(title),
                               QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

bool QtDialogs::ShowFolder(const std::string& folder) {
  // Building the URL from a local path keeps a "#" or "%" in a folder name part of the path. The
  // result tells whether the request was handed over, not what the file manager then did.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(folder)));
}

}  // namespace lorvane
