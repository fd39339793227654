// The window's settings: the destination folder, the last source folder and the two
// options, kept in "lorvane.ini" in the user's configuration folder; and, in a section of
// its own, the list of entries.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/convert_file.h"

namespace lorvane {

inline constexpr const char* kSettingsFileName = "lorvane.ini";
inline constexpr const char* kSettingsSection = "lorvane";
inline constexpr const char* kDestDirKey = "szDestDir";
inline constexpr const char* kSourceDirKey = "szSourceDir";
inline constexpr const char* kDrumsTabKey = "bDrumsTab";
inline constexpr const char* kSv262Key = "bSv262";
// The list: "szEntry1", "szEntry2", ... in the order of the list.
inline constexpr const char* kEntriesSection = "entries";
inline constexpr const char* kEntryKeyPrefix = "szEntry";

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
// else in ~/.config; on Windows in %APPDATA% (SettingsFolder). Empty when there is no
// folder to put it in.
std::string SettingsPath();

// Reads both folders into `destDir` and `sourceDir` (each with room for kSettingRoom
// characters or more) and the options; a folder that is missing, or does not fit, is
// read as empty.
void ReadSettings(const std::string& path, char* destDir, char* sourceDir, SavedOptions* options);

// The list of entries kept, in order; an entry longer than the longest path is left out.
std::vector<std::string> ReadEntries(const std::string& path);

// Writes "szDestDir", "szSourceDir", "bDrumsTab" and "bSv262" in this order, creating the
// configuration folder when it is missing; the other sections and keys of the file are
// kept. Not checked: a setting that cannot be saved is simply not there at the next start.
void WriteSettings(const std::string& path, const char* destDir, const char* sourceDir,
                   const SavedOptions& options = {false, false});

// Keeps the list of entries in its own section, replacing the one kept before; an empty
// list leaves no section. An entry that holds a line break, which one line cannot carry,
// is left out. Not checked, as WriteSettings.
void WriteEntries(const std::string& path, const std::vector<std::string>& entries);

}  // namespace lorvane
