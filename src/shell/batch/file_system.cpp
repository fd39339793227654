#include "shell/batch/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace lorvane {

struct Listing {
  DIR* Dir;
};

namespace {

bool CopyFits(const char* text, size_t length, char* out, size_t room) {
  if (length + 1 > room) return false;
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

}  // namespace

unsigned CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

PathKind KindOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool GetCurrentDir(char* out, size_t room) {
  return room > 0 && getcwd(out, room) != nullptr;
}

bool SetCurrentDir(const char* path) {
  return chdir(path) == 0;
}

bool FullPath(const char* path, char* out, size_t room) {
  if (!path || !*path) return false;
  std::string whole;
  if (path[0] != kSeparator) {
    char cwd[kCurrentDirRoom];
    if (!GetCurrentDir(cwd, sizeof cwd)) return false;
    whole = cwd;
    whole += kSeparator;
  }
  whole += path;

  std::string result;
  size_t at = 0;
  while (at < whole.size()) {
    while (at < whole.size() && whole[at] == kSeparator) ++at;
    size_t end = whole.find(kSeparator, at);
    if (end == std::string::npos) end = whole.size();
    std::string_view part(whole.data() + at, end - at);
    if (part == "..") {
      size_t cut = result.rfind(kSeparator);
      result.resize(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      result += kSeparator;
      result += part;
    }
    at = end;
  }
  if (result.empty()) {
    result = kSeparator;
  } else if (path[std::strlen(path) - 1] == kSeparator) {
    result += kSeparator;
  }
  return CopyFits(result.data(), result.size(), out, room);
}

bool ResolvedPath(const char* path, char* out, size_t room) {
  char* resolved = realpath(path, nullptr);
  if (!resolved) return false;
  bool fits = CopyFits(resolved, std::strlen(resolved), out, room);
  std::free(resolved);
  return fits;
}

int MakeDir(const char* path) {
  return mkdir(path, 0777) == 0 ? 0 : errno;
}

int MakeFolders(const char* path) {
  std::string part;
  for (const char* at = path;; ++at) {
    if (*at != kSeparator && *at != '\0') {
      part += *at;
      continue;
    }
    // Each part of the path in turn: the root, and the empty parts of doubled separators,
    // need nothing.
    if (!part.empty() && part.back() != kSeparator && mkdir(part.c_str(), 0777) != 0) {
      int error = errno;
      struct stat st;
      if (error != EEXIST) return error;
      if (stat(part.c_str(), &st) != 0) return errno;
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    if (*at == '\0') return 0;
    part += kSeparator;
  }
}

bool IsAlreadyExists(int error) {
  return error == EEXIST;
}

Listing* OpenListing(int* error) {
  return OpenListingOf(".", error);
}

Listing* OpenListingOf(const char* path, int* error) {
  DIR* dir = opendir(path);
  if (!dir) {
    *error = errno;
    return nullptr;
  }
  return new Listing{dir};
}

bool NextEntry(Listing* listing, ListedEntry* entry) {
  const dirent* e = readdir(listing->Dir);
  if (!e) return false;
  entry->Name = e->d_name;
  unsigned char type = e->d_type;
  struct stat st;
  if (type == DT_UNKNOWN) {
    // Some file systems leave the type to a separate look-up.
    if (fstatat(dirfd(listing->Dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
  }
  if (type == DT_DIR) {
    entry->Kind = EntryKind::Folder;
  } else if (type == DT_LNK && fstatat(dirfd(listing->Dir), e->d_name, &st, 0) == 0 &&
             S_ISDIR(st.st_mode)) {
    entry->Kind = EntryKind::LinkToFolder;
  } else {
    entry->Kind = EntryKind::Other;
  }
  return true;
}

void CloseListing(Listing* listing) {
  if (!listing) return;
  closedir(listing->Dir);
  delete listing;
}

std::string SystemReason(int error) {
  char buf[256];
  // The GNU form: the text may be a static one rather than the buffer.
  std::string text = strerror_r(error, buf, sizeof buf);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

namespace {

constexpr const char* kFolderInPlace = "a folder of that name is in its place";
constexpr const char* kOtherInPlace =
    "something other than a file is in its place (a pipe, a device or a socket)";

std::string FolderOf(const char* path) {
  const char* last = std::strrchr(path, kSeparator);
  if (!last) return ".";
  if (last == path) return std::string(1, kSeparator);
  return std::string(path, static_cast<size_t>(last - path));
}

}  // namespace

std::string WhyNotReadable(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return SystemReason(errno);
  struct stat st;
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = SystemReason(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file (a pipe, a device or a socket)";
  }
  close(fd);
  return why;
}

std::string WhyNotWritable(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kFolderInPlace;
    if (!S_ISREG(st.st_mode)) return kOtherInPlace;
  }
  std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the folder " + folder + " does not exist";
    return SystemReason(errno);
  }
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return SystemReason(errno);
  struct statvfs fs;
  // Some file systems count no inodes at all (f_files 0): only blocks tell there.
  if (statvfs(folder.c_str(), &fs) == 0 &&
      (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0))) {
    return SystemReason(ENOSPC);
  }
  return "";
}

}  // namespace lorvane
