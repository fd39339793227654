// The window's settings: the destination folder and the last source folder, kept in
// "lorvane.ini" in the user's configuration folder.
#pragma once

#include <cstddef>
#include <string>

namespace lorvane {

inline constexpr const char* kSettingsFileName = "lorvane.ini";
inline constexpr const char* kSettingsSection = "lorvane";
inline constexpr const char* kDestDirKey = "szDestDir";
inline constexpr const char* kSourceDirKey = "szSourceDir";

// Both values are read with room for this many characters, terminator included.
inline constexpr size_t kSettingRoom = 255;

// The settings file: "lorvane.ini" in $XDG_CONFIG_HOME when that is an absolute path,
// else in ~/.config. Empty when there is no home folder to put it in.
std::string SettingsPath();

// Reads both folders into `destDir` and `sourceDir` (each with room for kSettingRoom
// characters or more); a folder that is missing, or does not fit, is read as empty.
void ReadSettings(const std::string& path, char* destDir, char* sourceDir);

// Writes "szDestDir" and then "szSourceDir", creating the configuration folder when it
// is missing; the other sections and keys of the file are kept. Not checked: a folder
// that cannot be saved is simply not there at the next start.
void WriteSettings(const std::string& path, const char* destDir, const char* sourceDir);

}  // namespace lorvane
