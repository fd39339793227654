// The window's settings: the destination folder, the last source folder and the two
// options, kept in "lorvane.ini" in the user's configuration folder.
#pragma once

#include <cstddef>
#include <string>

#include "convert/convert_file.h"

namespace lorvane {

inline constexpr const char* kSettingsFileName = "lorvane.ini";
inline constexpr const char* kSettingsSection = "lorvane";
inline constexpr const char* kDestDirKey = "szDestDir";
inline constexpr const char* kSourceDirKey = "szSourceDir";
inline constexpr const char* kDrumsTabKey = "bDrumsTab";
inline constexpr const char* kSv262Key = "bSv262";

// Both folders are read with room for this many characters, terminator included: every
// folder the window can hold comes back as it was written.
inline constexpr size_t kSettingRoom = kMaxPath + 1;

// The two check boxes, "1" for ticked and "0" for unticked in the file; any other value,
// and a missing key, is unticked.
struct SavedOptions {
  bool DrumsTab;
  bool Sv262;
};

// The settings file: "lorvane.ini" in $XDG_CONFIG_HOME when that is an absolute path,
// else in ~/.config. Empty when there is no home folder to put it in.
std::string SettingsPath();

// Reads both folders into `destDir` and `sourceDir` (each with room for kSettingRoom
// characters or more) and the options; a folder that is missing, or does not fit, is
// read as empty.
void ReadSettings(const std::string& path, char* destDir, char* sourceDir, SavedOptions* options);

// Writes "szDestDir", "szSourceDir", "bDrumsTab" and "bSv262" in this order, creating the
// configuration folder when it is missing; the other sections and keys of the file are
// kept. Not checked: a setting that cannot be saved is simply not there at the next start.
void WriteSettings(const std::string& path, const char* destDir, const char* sourceDir,
                   const SavedOptions& options = {false, false});

}  // namespace lorvane
