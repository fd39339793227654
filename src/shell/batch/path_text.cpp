/*
 * Edits and compares zero-terminated path texts held by the caller. The functions that write
 * measure the result first, so a refusal leaves the buffer untouched.
 */
#include "shell/batch/path_text.h"

#include <cstring>

#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

size_t WithoutTrailingSeparator(const char* path) {
  size_t n = std::strlen(path);
  return n > 0 && IsSeparator(path[n - 1]) ? n - 1 : n;
}

}  // namespace

bool AddBackslash(char* path, size_t room) {
  size_t n = std::strlen(path);
  if (n == 0 || IsSeparator(path[n - 1])) return true;
  // Separator and terminator take two bytes: a path of 5 characters needs a room of 7.
  if (n + 2 > room) return false;
  path[n] = kSeparator;
  path[n + 1] = '\0';
  return true;
}

bool FilePart(const char* path, char* name, size_t capacity) {
  const char* part = LastPart(path);
  size_t n = std::strlen(part);
  if (n >= capacity) return false;
  std::memcpy(name, part, n + 1);
  return true;
}

bool ReplaceExt(char* name, size_t room, const char* ext) {
  const char* dot = std::strrchr(name, '.');
  size_t keep = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  size_t extLength = std::strlen(ext);
  // Counts the dot and the terminator: "song.gp4" with "mid" needs 4 + 1 + 3 + 1 = 9.
  if (keep + 1 + extLength + 1 > room) return false;
  name[keep] = '.';
  std::memcpy(name + keep + 1, ext, extLength + 1);
  return true;
}

bool DestInTree(const char* dest, const char* folder) {
  size_t destLength = WithoutTrailingSeparator(dest);
  size_t folderLength = WithoutTrailingSeparator(folder);
  if (destLength < folderLength) return false;
  if (std::memcmp(dest, folder, folderLength) != 0) return false;
  // A common prefix is not enough: "/music/rockabilly" begins with "/music/rock", but goes on with
  // "a", not a separator.
  return destLength == folderLength || IsSeparator(dest[folderLength]);
}

}  // namespace lorvane
