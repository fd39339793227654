#include "shell/batch/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <set>
#include <utility>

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
  // Held without the heap, so that a batch short of memory still expands its paths.
  char whole[2 * kCurrentDirRoom];
  size_t length = 0;
  if (path[0] != kSeparator) {
    if (!GetCurrentDir(whole, kCurrentDirRoom)) return false;
    length = std::strlen(whole);
    whole[length++] = kSeparator;
  }
  size_t pathLength = std::strlen(path);
  if (length + pathLength >= sizeof whole) return false;
  std::memcpy(whole + length, path, pathLength + 1);
  length += pathLength;

  char result[sizeof whole];
  size_t done = 0;
  size_t at = 0;
  while (at < length) {
    while (at < length && whole[at] == kSeparator) ++at;
    size_t end = at;
    while (end < length && whole[end] != kSeparator) ++end;
    std::string_view part(whole + at, end - at);
    if (part == "..") {
      while (done > 0 && result[done - 1] != kSeparator) --done;
      if (done > 0) --done;
    } else if (!part.empty() && part != ".") {
      result[done++] = kSeparator;
      std::memcpy(result + done, part.data(), part.size());
      done += part.size();
    }
    at = end;
  }
  if (done == 0) {
    result[done++] = kSeparator;
  } else if (path[pathLength - 1] == kSeparator) {
    result[done++] = kSeparator;
  }
  return CopyFits(result, done, out, room);
}

bool ResolvedPath(const char* path, char* out, size_t room) {
  char* resolved = realpath(path, nullptr);
  if (!resolved) return false;
  bool fits = CopyFits(resolved, std::strlen(resolved), out, room);
  std::free(resolved);
  return fits;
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

long DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1L << 20;
  return static_cast<long>(limit.rlim_cur);
}

bool IsDescriptorShortage(int error) {
  return error == EMFILE || error == ENFILE;
}

bool IsMemoryShortage(int error) {
  return error == ENOMEM;
}

int NoMemoryError() {
  return ENOMEM;
}

int OpenFolder(const char* path, int* error) {
  // Held only to make things in it: a folder that may be written but not read will do.
  int fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) *error = errno;
  return fd;
}

MirrorStatus OpenMirrorFolder(int parent, const char* name, int* folder, bool* made, int* error) {
  *made = mkdirat(parent, name, 0777) == 0;
  if (!*made && errno != EEXIST) {
    *error = errno;
    return MirrorStatus::NotMade;
  }
  *folder = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (*folder >= 0) return MirrorStatus::Ready;
  *error = errno;
  struct stat st;
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode) ||
      S_ISDIR(st.st_mode)) {
    return MirrorStatus::NotMade;
  }
  return MirrorStatus::NotAFolder;
}

namespace {

struct FolderIdentity {
  dev_t Device;
  ino_t Inode;
  bool operator==(const FolderIdentity&) const = default;
};

// The folders met so far, and how deep the walk may go: its paths stay within the 260
// characters a batch handles, a separator and at least one character a level.
struct FolderSearch {
  FolderIdentity Wanted;
  std::set<std::pair<dev_t, ino_t>> Seen;
};
constexpr int kDeepestLevel = 260 / 2;

bool HoldsFolder(int fd, int level, FolderSearch* search) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  FolderIdentity here{st.st_dev, st.st_ino};
  if (here == search->Wanted) return true;
  // A folder met twice (a mount of a folder inside itself) is walked once.
  if (!search->Seen.insert({here.Device, here.Inode}).second) return false;
  // Where the file system counts a folder's subfolders in its links, as most do, one
  // with two links (its name and its ".") has none, and need not be listed.
  if (level >= kDeepestLevel || (S_ISDIR(st.st_mode) && st.st_nlink == 2)) return false;
  int listed = dup(fd);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) close(listed);
    return false;
  }
  bool held = false;
  while (!held) {
    const dirent* e = readdir(dir);
    if (!e) break;
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    held = HoldsFolder(sub, level + 1, search);
    close(sub);
  }
  closedir(dir);
  return held;
}

}  // namespace

bool TreeHoldsFolder(const char* tree, const char* folder) {
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  int fd = open(tree, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  FolderSearch search{{st.st_dev, st.st_ino}, {}};
  bool held = false;
  try {
    held = HoldsFolder(fd, 0, &search);
  } catch (const std::bad_alloc&) {
    held = false;  // as for a folder that cannot be read
  }
  close(fd);
  return held;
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
  Listing* listing = new (std::nothrow) Listing{dir};
  if (!listing) {
    closedir(dir);
    *error = ENOMEM;
  }
  return listing;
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
