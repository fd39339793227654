/*
 * Maps the window's settings and its list of entries to keys of one profile file. The path from
 * SettingsPath goes to the readers and writers; when it is empty, the readers give defaults and
 * the writers do nothing. Writers first make the folders above the file.
 */
#include "shell/window/settings.h"

#include <cstring>

#include "shell/window/profile.h"
#include "shell/window/settings_file.h"

namespace lorvane {

namespace {

constexpr const char* kTicked = "1";
constexpr const char* kUnticked = "0";

bool ReadTicked(const std::string& path, const char* key) {
  // Room for one character and the terminator, which is all that "1" needs.
  char value[2];
  ReadProfileString(path, kSettingsSection, key, value, sizeof value);
  return std::strcmp(value, kTicked) == 0;
}

}  // namespace

std::string SettingsPath() {
  std::string folder = SettingsFolder();
  if (folder.empty()) return "";
  if (!IsSeparator(folder.back())) folder += kSeparator;
  return folder + kSettingsFileName;
}

void ReadSettings(const std::string& path, char* destDir, char* sourceDir, SavedOptions* options) {
  // Set before the path is looked at, so that the caller gets defaults even without a file.
  destDir[0] = '\0';
  sourceDir[0] = '\0';
  *options = {false, false};
  if (path.empty()) return;
  ReadProfileString(path, kSettingsSection, kDestDirKey, destDir, kSettingRoom);
  ReadProfileString(path, kSettingsSection, kSourceDirKey, sourceDir, kSettingRoom);
  options->DrumsTab = ReadTicked(path, kDrumsTabKey);
  options->Sv262 = ReadTicked(path, kSv262Key);
}

std::vector<std::string> ReadEntries(const std::string& path) {
  std::vector<std::string> entries;
  if (path.empty()) return entries;
  const std::string prefix = kEntryKeyPrefix;
  for (const auto& [key, value] : ReadProfileSection(path, kEntriesSection)) {
    // Only the prefix of the key is tested; the number after it is not read, so the order is the
    // one in which the section gives its keys.
    if (key.compare(0, prefix.size(), prefix) != 0 || value.empty() || value.size() > kMaxPath) {
      continue;
    }
    entries.push_back(value);
  }
  return entries;
}

void WriteEntries(const std::string& path, const std::vector<std::string>& entries) {
  if (path.empty()) return;
  ProfileKeys keys;
  for (const std::string& entry : entries) {
    if (entry.find_first_of("\r\n") != std::string::npos) continue;
    // Numbered by the keys kept so far, so a skipped entry leaves no gap: when the second of three
    // is skipped, the third becomes "szEntry2".
    keys.emplace_back(kEntryKeyPrefix + std::to_string(keys.size() + 1), entry);
  }
  MakeFoldersAbove(path);
  (void)WriteProfileSection(path, kEntriesSection, keys);
}

void WriteSettings(const std::string& path, const char* destDir, const char* sourceDir,
                   const SavedOptions& options) {
  if (path.empty()) return;
  MakeFoldersAbove(path);
  (void)WriteProfileString(path, kSettingsSection, kDestDirKey, destDir);
  (void)WriteProfileString(path, kSettingsSection, kSourceDirKey, sourceDir);
  (void)WriteProfileString(path, kSettingsSection, kDrumsTabKey,
                           options.DrumsTab ? kTicked : kUnticked);
  (void)WriteProfileString(path, kSettingsSection, kSv262Key, options.Sv262 ? kTicked : kUnticked);
}

}  // namespace lorvane
