// Texts and paths between lorvane and Qt. lorvane's are UTF-8, its paths joined with the
// system's separator (kSeparator); Qt's dialogs, drops and file infos give '/' on every
// system ("C:/Music/song.gp4" on Windows), which the window turns into the system's own
// before a path reaches the list, the batch or the settings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace lorvane {

// A text of lorvane (a path, a report line, a message) as Qt shows it.
QString TextOf(std::string_view utf8);

// A text of Qt's as lorvane holds it, unchanged.
std::string Utf8Of(const QString& text);

// A path of Qt's as lorvane holds it: with the system's separators.
std::string NativePath(const QString& path);

// A path of lorvane's in the form Qt's dialogs take apart (with '/').
QString QtPath(std::string_view path);

// Whether a folder's path is a root, which keeps its separator: "/" (on Windows "\" and a
// drive's "C:\").
bool IsRootFolder(std::string_view folder);

// A folder's path as a folder dialog is given it: without its separator, but for a root.
std::string WithoutSeparator(std::string folder);

}  // namespace lorvane
