// The settings file's calls to the system: the folder it goes in, and the file read
// whole and replaced whole. POSIX (settings_file.cpp) or Win32 (settings_file_win.cpp,
// through the wide calls), chosen by CMake; paths are UTF-8.
#pragma once

#include <string>

namespace lorvane {

// The environment variable that names the folder of the settings file.
#ifdef _WIN32
inline constexpr const char* kSettingsFolderVariable = "APPDATA";
#else
inline constexpr const char* kSettingsFolderVariable = "XDG_CONFIG_HOME";
#endif

// The folder of the settings file: kSettingsFolderVariable when it holds an absolute
// path, else ~/.config (on Windows the user's roaming application data, as the system
// names it). Empty when there is none.
std::string SettingsFolder();

// Makes the folder of the file at `path` and each folder above it that is missing.
void MakeFoldersAbove(const std::string& path);

enum class FileRead { Read, Missing, Failed };

// Reads the whole file into `text` (empty unless Read).
FileRead ReadWholeFile(const std::string& path, std::string* text);

// Writes `text` through a new file in the same folder that then takes the file's place,
// so that a failed write leaves the old file; a link is followed so that the file it
// leads to is the one replaced, which keeps its permissions. False when it cannot.
[[nodiscard]] bool ReplaceWholeFile(const std::string& path, const std::string& text);

}  // namespace lorvane
