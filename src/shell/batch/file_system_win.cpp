#include <io.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "convert/file_io.h"
#include "convert/wide_path.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A folder held open cannot be renamed or removed meanwhile: its path stays the one it
// was opened by, and nothing can be swapped in for it.
constexpr DWORD kShareButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A name from a listing in UTF-8: at most three bytes for each of its UTF-16 units.
constexpr size_t kNameRoom = MAX_PATH * 3 + 1;

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A C runtime descriptor for the folder handle `h`, which it then owns; -1 with the
// system's error number in `error` when there is none.
int Adopted(HANDLE h, int* error) {
  if (h == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    *error = ERROR_TOO_MANY_OPEN_FILES;
  }
  return fd;
}

// The identity of a file: its volume and its index there.
struct Identity {
  DWORD Volume;
  uint64_t Index;
  bool operator<(const Identity& o) const {
    return Volume != o.Volume ? Volume < o.Volume : Index < o.Index;
  }
  bool operator==(const Identity& o) const = default;
};

bool IdentityOf(HANDLE h, Identity* id, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  *id = {info.dwVolumeSerialNumber,
         static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  if (attributes) *attributes = info.dwFileAttributes;
  return true;
}

// Opens the folder or file `path` names to look at it; with `follow`, links followed.
HANDLE OpenToLookAt(const wchar_t* path, bool follow) {
  return CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

// The path of a folder held open, as the system spells it ("\\?\C:\Music").
bool FolderPathOf(int folder, WidePath* out) {
  DWORD n = GetFinalPathNameByHandleW(HandleOf(folder), out->Text, kWidePathRoom,
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kWidePathRoom) return false;
  out->Length = n;
  return true;
}

// Whether a listed entry with these attributes and reparse tag is a link to a folder
// (a junction or a symbolic link); any other reparse point is the folder itself.
bool IsFolderLink(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (tag == IO_REPARSE_TAG_MOUNT_POINT || tag == IO_REPARSE_TAG_SYMLINK);
}

}  // namespace

struct Listing {
  HANDLE Search;
  bool First;  // the entry FindFirstFileExW found is still to be handed out
  WIN32_FIND_DATAW Found;
  char Name[kNameRoom];
};

unsigned CoreCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(__builtin_popcountll(process));
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

PathKind KindOf(const char* path) {
  WidePath wide;
  if (!wide.Set(path)) return PathKind::Missing;
  DWORD attributes = GetFileAttributesW(wide.Text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A device has no attributes, and is no folder.
    HANDLE h = OpenToLookAt(wide.Text, true);
    if (h == INVALID_HANDLE_VALUE) return PathKind::Missing;
    CloseHandle(h);
    return PathKind::Other;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE h = OpenToLookAt(wide.Text, true);
    if (h == INVALID_HANDLE_VALUE) return PathKind::Missing;  // a link that leads nowhere
    Identity id;
    bool looked = IdentityOf(h, &id, &attributes);
    CloseHandle(h);
    if (!looked) return PathKind::Missing;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::Other;
}

bool GetCurrentDir(char* out, size_t room) {
  wchar_t wide[kWidePathRoom];
  DWORD n = GetCurrentDirectoryW(kWidePathRoom, wide);
  return n > 0 && n < kWidePathRoom && ToUtf8(wide, n, out, room);
}

bool SetCurrentDir(const char* path) {
  WidePath wide;
  return wide.Set(path) && SetCurrentDirectoryW(wide.Text);
}

bool FullPath(const char* path, char* out, size_t room) {
  if (!path || !*path) return false;
  WidePath wide;
  if (!wide.Set(path)) return false;
  wchar_t full[kWidePathRoom];
  DWORD n = GetFullPathNameW(wide.Text, kWidePathRoom, full, nullptr);
  return n > 0 && n < kWidePathRoom && ToUtf8(full, n, out, room);
}

bool ResolvedPath(const char* path, char* out, size_t room) {
  WidePath wide;
  if (!wide.Set(path)) return false;
  HANDLE h = OpenToLookAt(wide.Text, true);
  if (h == INVALID_HANDLE_VALUE) return false;
  wchar_t final[kWidePathRoom];
  DWORD n =
      GetFinalPathNameByHandleW(h, final, kWidePathRoom, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= kWidePathRoom) return false;
  // "\\?\C:\..." as "C:\...", "\\?\UNC\server\..." as "\\server\...".
  const wchar_t* shown = final;
  if (std::wcsncmp(final, L"\\\\?\\UNC\\", 8) == 0) {
    shown = final + 6;
    final[6] = L'\\';
  } else if (std::wcsncmp(final, L"\\\\?\\", 4) == 0) {
    shown = final + 4;
  }
  return ToUtf8(shown, out, room);
}

namespace {

// The length of the part of a path that names its root, which no folder creation
// makes: "C:\", "C:", "\", "\\server\share\", "\\?\C:\".
size_t RootLength(const char* path) {
  size_t n = std::strlen(path);
  if (n >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t at = 2;
    if (n >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) {
      // "\\?\C:\" or "\\?\UNC\server\share\"
      at = 4;
      if (n >= at + 3 && path[at + 1] == ':') return IsSeparator(path[at + 2]) ? at + 3 : at + 2;
    }
    for (int parts = 0; parts < 2 && at < n; ++parts) {
      while (at < n && !IsSeparator(path[at])) ++at;
      if (at < n) ++at;
    }
    return at;
  }
  if (n >= 2 && path[1] == ':') return n >= 3 && IsSeparator(path[2]) ? 3 : 2;
  return n >= 1 && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

int MakeFolders(const char* path) {
  size_t length = std::strlen(path);
  size_t at = RootLength(path);
  while (at < length) {
    while (at < length && !IsSeparator(path[at])) ++at;
    WidePath part;
    if (!part.Set(path, at)) return ERROR_FILENAME_EXCED_RANGE;
    // Doubled separators leave empty parts, which need nothing.
    if (part.Length > 0 && !CreateDirectoryW(part.Text, nullptr)) {
      DWORD error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS) return static_cast<int>(error);
      DWORD attributes = GetFileAttributesW(part.Text);
      if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    }
    while (at < length && IsSeparator(path[at])) ++at;
  }
  return 0;
}

bool IsAlreadyExists(int error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

long DescriptorLimit() {
  // The C runtime's table of descriptors, which holds the folders as well.
  constexpr long kRuntimeDescriptors = 2048;
  return kRuntimeDescriptors;
}

bool IsDescriptorShortage(int error) {
  return error == ERROR_TOO_MANY_OPEN_FILES;
}

bool IsMemoryShortage(int error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

int NoMemoryError() {
  return ERROR_NOT_ENOUGH_MEMORY;
}

int OpenFolder(const char* path, int* error) {
  WidePath wide;
  if (!wide.Set(path)) {
    *error = ERROR_INVALID_NAME;
    return -1;
  }
  // Held only to make things in it.
  HANDLE h =
      CreateFileW(wide.Text, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                  kShareButDelete, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  Identity id;
  DWORD attributes = 0;
  if (h != INVALID_HANDLE_VALUE &&
      (!IdentityOf(h, &id, &attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    *error = ERROR_DIRECTORY;
    return -1;
  }
  return Adopted(h, error);
}

MirrorStatus OpenMirrorFolder(int parent, const char* name, int* folder, bool* made, int* error) {
  WidePath path;
  if (!FolderPathOf(parent, &path) || !path.Append(L"\\") || !path.AppendUtf8(name)) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return MirrorStatus::NotMade;
  }
  *made = CreateDirectoryW(path.Text, nullptr) != 0;
  if (!*made && GetLastError() != ERROR_ALREADY_EXISTS) {
    *error = static_cast<int>(GetLastError());
    return MirrorStatus::NotMade;
  }
  // Opened without following a link in its place: a link there is refused.
  HANDLE h = CreateFileW(path.Text, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                         kShareButDelete, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    return MirrorStatus::NotMade;
  }
  Identity id;
  DWORD attributes = 0;
  if (!IdentityOf(h, &id, &attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    *error = ERROR_ACCESS_DENIED;
    return MirrorStatus::NotMade;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    *error = ERROR_DIRECTORY;
    return MirrorStatus::NotAFolder;
  }
  *folder = Adopted(h, error);
  return *folder >= 0 ? MirrorStatus::Ready : MirrorStatus::NotMade;
}

namespace {

// The folders met so far, and how deep the walk may go: its paths stay within the 260
// characters a batch handles, a separator and at least one character a level.
struct FolderSearch {
  Identity Wanted;
  std::set<Identity> Seen;
};
constexpr int kDeepestLevel = 260 / 2;

bool HoldsFolder(const std::wstring& path, int level, FolderSearch* search) {
  HANDLE h = OpenToLookAt(path.c_str(), false);
  if (h == INVALID_HANDLE_VALUE) return false;
  Identity here;
  bool known = IdentityOf(h, &here);
  CloseHandle(h);
  if (!known) return false;
  if (here == search->Wanted) return true;
  if (!search->Seen.insert(here).second || level >= kDeepestLevel) return false;
  WIN32_FIND_DATAW found;
  HANDLE list = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchLimitToDirectories, nullptr, 0);
  if (list == INVALID_HANDLE_VALUE) return false;
  bool held = false;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        IsFolderLink(found.dwFileAttributes, found.dwReserved0)) {
      continue;
    }
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
      continue;
    }
    held = HoldsFolder(path + L"\\" + found.cFileName, level + 1, search);
  } while (!held && FindNextFileW(list, &found));
  FindClose(list);
  return held;
}

}  // namespace

bool TreeHoldsFolder(const char* tree, const char* folder) {
  WidePath wideFolder;
  WidePath wideTree;
  if (!wideFolder.Set(folder) || !wideTree.Set(tree)) return false;
  HANDLE h = OpenToLookAt(wideFolder.Text, true);
  if (h == INVALID_HANDLE_VALUE) return false;
  FolderSearch search;
  DWORD attributes = 0;
  bool known = IdentityOf(h, &search.Wanted, &attributes);
  CloseHandle(h);
  if (!known || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::wstring top(wideTree.Text);
  while (top.size() > 1 && (top.back() == L'\\' || top.back() == L'/')) top.pop_back();
  try {
    return HoldsFolder(top, 0, &search);
  } catch (const std::bad_alloc&) {
    return false;  // as for a folder that cannot be read
  }
}

Listing* OpenListing(int* error) {
  return OpenListingOf(".", error);
}

Listing* OpenListingOf(const char* path, int* error) {
  WidePath pattern;
  size_t n = std::strlen(path);
  if (!pattern.Set(path) || !pattern.Append(n > 0 && IsSeparator(path[n - 1]) ? L"*" : L"\\*")) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  Listing* listing = new (std::nothrow) Listing;
  if (!listing) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  listing->Search = FindFirstFileExW(pattern.Text, FindExInfoBasic, &listing->Found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  listing->First = listing->Search != INVALID_HANDLE_VALUE;
  if (!listing->First && GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Not even "." in it: no folder. A folder with no entry at all (a drive's root)
    // lists nothing.
    *error = static_cast<int>(GetLastError());
    delete listing;
    return nullptr;
  }
  return listing;
}

bool NextEntry(Listing* listing, ListedEntry* entry) {
  if (listing->Search == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!listing->First && !FindNextFileW(listing->Search, &listing->Found)) return false;
    listing->First = false;
    // A name that cannot be told in UTF-8 would not be found again by it: passed over.
    if (ToUtf8(listing->Found.cFileName, listing->Name, sizeof listing->Name)) break;
  }
  entry->Name = listing->Name;
  DWORD attributes = listing->Found.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    entry->Kind = IsFolderLink(attributes, listing->Found.dwReserved0) ? EntryKind::LinkToFolder
                                                                       : EntryKind::Folder;
  } else {
    entry->Kind = EntryKind::Other;
  }
  return true;
}

void CloseListing(Listing* listing) {
  if (!listing) return;
  if (listing->Search != INVALID_HANDLE_VALUE) FindClose(listing->Search);
  delete listing;
}

std::string SystemReason(int error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n > 0 && text) {
    char utf8[1024];
    if (ToUtf8(text, n, utf8, sizeof utf8)) reason = utf8;
  }
  if (text) LocalFree(text);
  // As a user reads it after a colon: no line end, no full stop, a small letter first.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) return "error " + std::to_string(error);
  if (reason[0] >= 'A' && reason[0] <= 'Z' && (reason.size() < 2 || reason[1] > 'Z')) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return reason;
}

namespace {

constexpr const char* kFolderInPlace = "a folder of that name is in its place";
constexpr const char* kOtherInPlace =
    "something other than a file is in its place (a pipe, a device or a socket)";

std::string FolderOf(const char* path) {
  const char* name = LastPart(path);
  if (name == path) return ".";
  size_t length = static_cast<size_t>(name - path);
  // The separator before the name goes, but for a root's ("C:\", "\").
  if (length > 1 && IsSeparator(path[length - 1]) && path[length - 2] != ':') --length;
  return std::string(path, length);
}

}  // namespace

std::string WhyNotReadable(const char* path) {
  WidePath wide;
  if (!wide.Set(path)) return SystemReason(ERROR_INVALID_NAME);
  DWORD attributes = GetFileAttributesW(wide.Text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "it is a folder";
  }
  HANDLE h = CreateFileW(wide.Text, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemReason(static_cast<int>(GetLastError()));
  std::string why;
  if (GetFileType(h) != FILE_TYPE_DISK)
    why = "it is not a regular file (a pipe, a device or a socket)";
  CloseHandle(h);
  return why;
}

std::string WhyNotWritable(const char* path) {
  WidePath wide;
  if (!wide.Set(path)) return SystemReason(ERROR_INVALID_NAME);
  DWORD attributes = GetFileAttributesW(wide.Text);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderInPlace;
    if (attributes & FILE_ATTRIBUTE_READONLY) return SystemReason(ERROR_ACCESS_DENIED);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return kOtherInPlace;
  }
  std::string folder = FolderOf(path);
  WidePath wideFolder;
  if (!wideFolder.Set(folder.c_str())) return SystemReason(ERROR_INVALID_NAME);
  DWORD folderAttributes = GetFileAttributesW(wideFolder.Text);
  if (folderAttributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return "the folder " + folder + " does not exist";
    }
    return SystemReason(static_cast<int>(error));
  }
  if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) return folder + " is not a folder";
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(wideFolder.Text, &available, nullptr, nullptr) &&
      available.QuadPart == 0) {
    return SystemReason(ERROR_DISK_FULL);
  }
  return "";
}

}  // namespace lorvane
