#include "shell/window/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/window/profile.h"

namespace lorvane {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "";
}

// The folder of the settings file and each folder above it, as the user alone may use
// a configuration folder that did not exist.
void MakeFolders(const std::string& file) {
  size_t last = file.rfind('/');
  if (last == std::string::npos || last == 0) return;
  std::string folder = file.substr(0, last);
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (at == std::string::npos) return;
  }
}

constexpr const char* kTicked = "1";
constexpr const char* kUnticked = "0";

bool ReadTicked(const std::string& path, const char* key) {
  char value[2];
  ReadProfileString(path, kSettingsSection, key, value, sizeof value);
  return std::strcmp(value, kTicked) == 0;
}

}  // namespace

std::string SettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && config[0] == '/') {
    folder = config;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return "";
    folder = home + (home.back() == '/' ? "" : "/") + ".config";
  }
  if (folder.back() != '/') folder += '/';
  return folder + kSettingsFileName;
}

void ReadSettings(const std::string& path, char* destDir, char* sourceDir, SavedOptions* options) {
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
    keys.emplace_back(kEntryKeyPrefix + std::to_string(keys.size() + 1), entry);
  }
  MakeFolders(path);
  (void)WriteProfileSection(path, kEntriesSection, keys);
}

void WriteSettings(const std::string& path, const char* destDir, const char* sourceDir,
                   const SavedOptions& options) {
  if (path.empty()) return;
  MakeFolders(path);
  (void)WriteProfileString(path, kSettingsSection, kDestDirKey, destDir);
  (void)WriteProfileString(path, kSettingsSection, kSourceDirKey, sourceDir);
  (void)WriteProfileString(path, kSettingsSection, kDrumsTabKey,
                           options.DrumsTab ? kTicked : kUnticked);
  (void)WriteProfileString(path, kSettingsSection, kSv262Key, options.Sv262 ? kTicked : kUnticked);
}

}  // namespace lorvane
