/*
 * Carries text and paths between UTF-8 strings and QString, and trims folder paths, asking the
 * root test first.
 */
#include "shell/window/native_path.h"

#include <QByteArray>
#include <QDir>

#include "convert/convert_file.h"

namespace lorvane {

QString TextOf(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8Of(const QString& text) {
  return text.toStdString();
}

std::string NativePath(const QString& path) {
  return QDir::toNativeSeparators(path).toStdString();
}

QString QtPath(std::string_view path) {
  return QDir::fromNativeSeparators(TextOf(path));
}

bool IsRootFolder(std::string_view folder) {
  if (folder.size() == 1) return IsSeparator(folder[0]);
#ifdef _WIN32
  // An empty path gets past the size test above, so its first character is read only after this
  // check.
  const char drive = folder.empty() ? '\0' : folder[0];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  // "C:\" passes; "C:" and "C:\Music\" fail on length.
  return folder.size() == 3 && letter && folder[1] == ':' && IsSeparator(folder[2]);
#else
  return false;
#endif
}

std::string WithoutSeparator(std::string folder) {
  // Takes off one separator at most: "/music//" becomes "/music/".
  if (!folder.empty() && IsSeparator(folder.back()) && !IsRootFolder(folder)) folder.pop_back();
  return folder;
}

}  // namespace lorvane
