/*
 * Finds the POSIX folder for the settings and reads or replaces a file whole. The folder comes
 * from the environment or else from the password database, and only absolute paths are accepted. A
 * replacement is written to a temporary file and renamed over the target last, so the old content
 * stays until the new is written.
 */
#include "shell/window/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace lorvane {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buf[4096];
  // getpwuid_r also returns 0 when the user has no entry, leaving `found` null, so both are
  // tested.
  if (getpwuid_r(getuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "";
}

}  // namespace

std::string SettingsFolder() {
  const char* config = std::getenv(kSettingsFolderVariable);
  if (config && config[0] == '/') return config;
  std::string home = HomeFolder();
  if (home.empty()) return "";
  return home + (home.back() == '/' ? "" : "/") + ".config";
}

// The user alone may use a configuration folder that did not exist.
void MakeFoldersAbove(const std::string& file) {
  size_t last = file.rfind('/');
  if (last == std::string::npos || last == 0) return;
  std::string folder = file.substr(0, last);
  // Starts after the root's slash: "/home/u/.config" gives "/home", "/home/u" and then, with `at`
  // at npos, the whole.
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (at == std::string::npos) return;
  }
}

FileRead ReadWholeFile(const std::string& path, std::string* text) {
  text->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? FileRead::Failed : FileRead::Read;
}

bool ReplaceWholeFile(const std::string& path, const std::string& text) {
  std::string target = path;
  struct stat old {};
  bool existed = stat(path.c_str(), &old) == 0;
  if (existed) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) target = resolved;
  }
  // Beside the target, since rename cannot cross file systems.
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // mkstemp makes the file with mode 0600; a replaced file gets its old mode back, a new one stays
  // the user's alone.
  if (ok && existed) ok = fchmod(fd, old.st_mode & 07777) == 0;
  // Closed even after a failed write; close can itself report a write error, which must stop the
  // rename.
  if (close(fd) != 0) ok = false;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace lorvane
