#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "convert/convert_file.h"
#include "convert/file_io.h"
#include "convert/save_names.h"
#include "convert/wide_path.h"

namespace lorvane {

namespace {

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

thread_local bool tDescriptorShortage = false;

// A C runtime descriptor for `h`, which it then owns; -1 (the handle closed, the shortage
// of descriptors noted) when there is none.
int Adopted(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_TOO_MANY_OPEN_FILES) tDescriptorShortage = true;
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    tDescriptorShortage = true;
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) _close(fd_);
}

bool FileHandle::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || _close(fd) == 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

constexpr int kNameAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What of an older document's attributes its new content takes over (a read-only one is
// never replaced).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// What Windows gives a process that Ctrl+C ended.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// A handle, closed when its holder goes.
class Win32Handle {
 public:
  explicit Win32Handle(HANDLE h) : h_(h) {}
  ~Win32Handle() {
    if (IsOpen()) CloseHandle(h_);
  }
  Win32Handle(Win32Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  Win32Handle& operator=(Win32Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;
  [[nodiscard]] bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  [[nodiscard]] HANDLE Get() const { return h_; }
  // Closes now; false when the system reports an error.
  [[nodiscard]] bool Close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h == INVALID_HANDLE_VALUE || CloseHandle(h);
  }

 private:
  HANDLE h_;
};

// Opens what `path` names (links followed), for looking at only.
HANDLE OpenToLookAt(const wchar_t* path) {
  return CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool WriteAll(HANDLE h, const uint8_t* bytes, size_t n) {
  constexpr size_t kMostAtOnce = size_t{1} << 30;
  while (n > 0) {
    DWORD chunk = static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce);
    DWORD done = 0;
    if (!WriteFile(h, bytes, chunk, &done, nullptr) || done == 0) return false;
    bytes += done;
    n -= done;
  }
  return true;
}

// Documents that hold a temporary name now, and whether a termination waits for them all
// to end (StopSaves).
std::atomic<int> gSavesHoldingNames{0};
std::atomic<bool> gSavesStopped{false};

void Pause() {
  Sleep(1);
}

BOOL WINAPI OnConsoleControl(DWORD) {
  // Runs on a thread of its own: the saves under way end first, and none starts after.
  // The process ends at once, as Ctrl+C would end it, with nothing run at its exit that a
  // thread stopped in the middle could hold up.
  StopSaves();
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

// While it lives, the document holds a temporary name: a Ctrl+C waits for its end.
class SaveHeld {
 public:
  SaveHeld() {
    WatchConsoleControls();
    for (;;) {
      gSavesHoldingNames.fetch_add(1);
      if (!gSavesStopped.load()) break;
      gSavesHoldingNames.fetch_sub(1);
      Pause();
    }
  }
  ~SaveHeld() { gSavesHoldingNames.fetch_sub(1); }
  SaveHeld(const SaveHeld&) = delete;
  SaveHeld& operator=(const SaveHeld&) = delete;
};

// The folder a handle names, as the system spells it ("\\?\C:\Music"); false when it
// cannot be had or does not fit.
bool FolderPathOf(int folder, WidePath* out) {
  if (folder == AT_FDCWD) {
    out->Text[0] = L'.';
    out->Text[1] = L'\0';
    out->Length = 1;
    return true;
  }
  DWORD n = GetFinalPathNameByHandleW(HandleOf(folder), out->Text, kWidePathRoom,
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kWidePathRoom) return false;
  out->Length = n;
  return true;
}

// The path of the destination: as given, or its last part in the folder held open.
bool PathOf(const char* destination, int folder, WidePath* out) {
  if (folder == AT_FDCWD) return out->Set(destination);
  return FolderPathOf(folder, out) && out->Append(L"\\") && out->AppendUtf8(LastPart(destination));
}

// Where the last part of `path` starts: after its folder and the separator that ends it.
size_t LastPartAt(const wchar_t* path, size_t length) {
  size_t at = length;
  while (at > 0 && path[at - 1] != L'\\' && path[at - 1] != L'/' && path[at - 1] != L':') --at;
  return at;
}

// A temporary name in the folder of `final`; false when it does not fit.
bool TemporaryName(const WidePath& final, WidePath* temp) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  auto pid = static_cast<long>(GetCurrentProcessId());
  uint64_t seed = static_cast<uint64_t>(pid) << 32 ^ static_cast<uint64_t>(now.QuadPart) ^
                  reinterpret_cast<uintptr_t>(&now);
  char name[64];
  if (!FormatTemporaryName("", '\\', pid, NextTemporaryRandom(seed), name, sizeof name)) {
    return false;
  }
  size_t folder = LastPartAt(final.Text, final.Length);
  std::memcpy(temp->Text, final.Text, folder * sizeof(wchar_t));
  temp->Text[folder] = L'\0';
  temp->Length = folder;
  return temp->AppendUtf8(name + 1);  // the folder part ends in its separator already
}

// Whether the last part of `path` is one of the names Windows keeps for its devices
// (CON, NUL, COM1, ...), whatever follows a dot in it.
bool IsReservedName(const wchar_t* path, size_t length) {
  static constexpr const wchar_t* kDevices[] = {
      L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3",   L"COM4",
      L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2",   L"LPT3",
      L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9", L"CONIN$", L"CONOUT$"};
  size_t start = LastPartAt(path, length);
  size_t end = start;
  while (end < length && path[end] != L'.') ++end;
  while (end > start && path[end - 1] == L' ') --end;
  for (const wchar_t* device : kDevices) {
    size_t n = wcslen(device);
    if (end - start == n && _wcsnicmp(path + start, device, n) == 0) return true;
  }
  return false;
}

// A path in the system's device namespace ("\\.\pipe\...", "\\.\COM1").
bool InDeviceNamespace(const wchar_t* path) {
  return (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') &&
         path[2] == L'.' && (path[3] == L'\\' || path[3] == L'/');
}

// What stands at a destination, links followed.
struct Destination {
  bool Missing;           // nothing at all: a new document
  bool Stream;            // a pipe or a character device
  WidePath Final;         // the file to replace: the destination, or the file a link there names
  DWORD Attributes;       // the older document's
  FILETIME CreationTime;  // the older document's
};

// An older document may be replaced only where the conversion could open it for writing:
// a document the user may not write (its read-only attribute, its access rights) or that
// another program holds open without letting others write is never replaced.
bool MayBeWritten(const wchar_t* path, const FileId& seen) {
  Win32Handle out(CreateFileW(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return out.IsOpen() && GetFileInformationByHandle(out.Get(), &info) && IdOf(info) == seen;
}

SaveStatus LookAt(const WidePath& at, const FileId& source, Destination* d) {
  d->Missing = false;
  d->Stream = false;
  d->Final = at;
  d->Attributes = FILE_ATTRIBUTE_NORMAL;
  d->CreationTime = {};
  DWORD attributes = GetFileAttributesW(at.Text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    d->Missing = error == ERROR_FILE_NOT_FOUND;
    if (d->Missing) return SaveStatus::Saved;
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME &&
        error != ERROR_BAD_PATHNAME) {
      // A device or a pipe need not have attributes: what the open finds decides.
      attributes = 0;
    } else {
      return SaveStatus::NotOpened;
    }
  }
  Win32Handle h(OpenToLookAt(at.Text));
  if (!h.IsOpen()) return SaveStatus::NotOpened;
  DWORD type = GetFileType(h.Get());
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    d->Stream = true;
    return SaveStatus::Saved;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(h.Get(), &info)) {
    return SaveStatus::NotOpened;
  }
  if (IdOf(info) == source) return SaveStatus::IsSource;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return SaveStatus::NotOpened;
  d->Attributes = info.dwFileAttributes & kKeptAttributes;
  if (d->Attributes == 0) d->Attributes = FILE_ATTRIBUTE_NORMAL;
  d->CreationTime = info.ftCreationTime;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: the file it names gets the new content, and only a document; never another
    // file the link may name (a source of the same batch, say).
    DWORD n = GetFinalPathNameByHandleW(h.Get(), d->Final.Text, kWidePathRoom,
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= kWidePathRoom) return SaveStatus::NotOpened;
    d->Final.Length = n;
    char final[kWidePathRoom * 3];
    if (!ToUtf8(d->Final.Text, final, sizeof final) || !NamedAsDocument(final)) {
      return SaveStatus::NotOpened;
    }
  }
  return MayBeWritten(d->Final.Text, IdOf(info)) ? SaveStatus::Saved : SaveStatus::NotOpened;
}

// A pipe or a character device the user named: written in place. What was opened is
// looked at again, so that nothing else swapped in meanwhile is written over.
SaveStatus WriteInPlace(const WidePath& destination, const uint8_t* bytes, size_t n) {
  Win32Handle out(CreateFileW(destination.Text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!out.IsOpen()) return SaveStatus::NotOpened;
  DWORD type = GetFileType(out.Get());
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) return SaveStatus::NotOpened;
  return WriteAll(out.Get(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

// The complete document under `temp` takes the place of the older one, which keeps its
// attributes, access rights and creation time; where the file system cannot replace so,
// the document is moved over the older one.
bool ReplaceOlder(const wchar_t* temp, const wchar_t* final) {
  // Full paths: wine's ReplaceFileW takes no other.
  wchar_t fullTemp[kWidePathRoom];
  wchar_t fullFinal[kWidePathRoom];
  DWORD t = GetFullPathNameW(temp, kWidePathRoom, fullTemp, nullptr);
  DWORD f = GetFullPathNameW(final, kWidePathRoom, fullFinal, nullptr);
  if (t == 0 || t >= kWidePathRoom || f == 0 || f >= kWidePathRoom) return false;
  if (ReplaceFileW(fullFinal, fullTemp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    return true;
  }
  switch (GetLastError()) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:    // the older one is gone, the new one still waits
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:  // under its temporary name
    case ERROR_INVALID_FUNCTION:              // a file system that cannot replace
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER:
      return MoveFileExW(temp, final, MOVEFILE_REPLACE_EXISTING);
    default:
      return false;  // held open by another program, or not to be written
  }
}

// The document written under a temporary name beside its own, then given the name: a new
// one by a move that never replaces, an older one replaced.
SaveStatus SaveByTemporaryName(const Destination& d, const uint8_t* bytes, size_t n) {
  SaveHeld held;
  WidePath temp;
  Win32Handle out(INVALID_HANDLE_VALUE);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!TemporaryName(d.Final, &temp)) return SaveStatus::NotOpened;
    // Shared with no one while it is written: a later batch cannot take it for an
    // orphan and remove it.
    Win32Handle made(
        CreateFileW(temp.Text, GENERIC_WRITE, 0, nullptr, CREATE_NEW, d.Attributes, nullptr));
    if (made.IsOpen()) {
      out = std::move(made);
      break;
    }
    DWORD error = GetLastError();
    if (error == ERROR_TOO_MANY_OPEN_FILES) tDescriptorShortage = true;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (!out.IsOpen()) return SaveStatus::NotOpened;
  // ReplaceFileW keeps the older document's attributes and creation time; given to the
  // new content beforehand too, they stay where a file system (or wine) does not.
  if (!d.Missing) SetFileTime(out.Get(), &d.CreationTime, nullptr, nullptr);
  SaveStatus status = WriteAll(out.Get(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
  if (!out.Close() && status == SaveStatus::Saved) status = SaveStatus::WriteFailed;
  if (status == SaveStatus::Saved) {
    bool named = d.Missing ? MoveFileExW(temp.Text, d.Final.Text, 0) != 0
                           : ReplaceOlder(temp.Text, d.Final.Text);
    if (!named) status = SaveStatus::NotOpened;
  }
  if (status != SaveStatus::Saved) DeleteFileW(temp.Text);
  return status;
}

}  // namespace

bool TakeDescriptorShortage() {
  bool met = tDescriptorShortage;
  tDescriptorShortage = false;
  return met;
}

void WatchConsoleControls() {
  static const bool watched = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  (void)watched;
}

void StopSaves() {
  gSavesStopped.store(true);
  while (gSavesHoldingNames.load() > 0) Pause();
}

void ResumeSaves() {
  gSavesStopped.store(false);
}

OpenStatus OpenRegularFile(const char* path, OpenedFile* file) {
  WidePath wide;
  if (!wide.Set(path)) return OpenStatus::Failed;
  HANDLE h = CreateFileW(wide.Text, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder cannot be opened as a file at all: it is looked at instead.
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(wide.Text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return OpenStatus::NotRegular;
    }
    SetLastError(error);
  }
  FileHandle in(Adopted(h));
  if (!in.IsOpen()) return OpenStatus::Failed;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(HandleOf(in.Fd())) != FILE_TYPE_DISK) return OpenStatus::NotRegular;
  if (!GetFileInformationByHandle(HandleOf(in.Fd()), &info)) return OpenStatus::Failed;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return OpenStatus::NotRegular;
  file->Handle = std::move(in);
  file->Size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  file->Id = IdOf(info);
  return OpenStatus::Opened;
}

bool ReadExactly(const FileHandle& file, uint8_t* into, size_t n) {
  constexpr size_t kMostAtOnce = size_t{1} << 30;
  HANDLE h = HandleOf(file.Fd());
  while (n > 0) {
    DWORD chunk = static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce);
    DWORD got = 0;
    if (!ReadFile(h, into, chunk, &got, nullptr) || got == 0) return false;
    into += got;
    n -= got;
  }
  return true;
}

SaveStatus SaveDocumentFile(const char* destination, const uint8_t* bytes, size_t n,
                            const FileId& source, OutputKinds kinds, SaveMethod, int folder) {
  // Every save goes through a temporary name: Windows has no unnamed files.
  Destination d{};
  if (!PathOf(destination, folder, &d.Final)) return SaveStatus::NotOpened;
  bool streamsToo = kinds == OutputKinds::StreamsToo;
  // A pipe is not opened to be looked at: that would take the place of its writer.
  if (InDeviceNamespace(d.Final.Text)) {
    return streamsToo ? WriteInPlace(d.Final, bytes, n) : SaveStatus::NotOpened;
  }
  if (IsReservedName(d.Final.Text, d.Final.Length)) {
    return streamsToo ? WriteInPlace(d.Final, bytes, n) : SaveStatus::NotOpened;
  }
  WidePath at = d.Final;
  SaveStatus looked = LookAt(at, source, &d);
  if (looked != SaveStatus::Saved) return looked;
  if (d.Stream) return streamsToo ? WriteInPlace(at, bytes, n) : SaveStatus::NotOpened;
  return SaveByTemporaryName(d, bytes, n);
}

void RemoveOrphanedTemporaries(int folder) {
  WidePath pattern;
  if (!FolderPathOf(folder, &pattern)) return;
  size_t folderLength = pattern.Length;
  wchar_t prefix[16];
  if (!ToWide(kTemporaryPrefix, std::strlen(kTemporaryPrefix), prefix, 16) ||
      !pattern.Append(L"\\") || !pattern.Append(prefix) || !pattern.Append(L"*")) {
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(pattern.Text, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    char name[MAX_PATH * 3 + 1];
    if (!ToUtf8(found.cFileName, name, sizeof name)) continue;
    long maker = MakerOf(name);
    if (maker == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // A process that still runs (or that this one may not look at) may still be saving.
    Win32Handle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(maker)));
    if (process.IsOpen()) {
      DWORD status = 0;
      if (!GetExitCodeProcess(process.Get(), &status) || status == STILL_ACTIVE) continue;
    } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
      continue;
    }
    WidePath left;
    left.Length = folderLength;
    std::memcpy(left.Text, pattern.Text, folderLength * sizeof(wchar_t));
    left.Text[folderLength] = L'\0';
    // A save still under way holds its file unshared: then it cannot be removed.
    if (left.Append(L"\\") && left.Append(found.cFileName)) DeleteFileW(left.Text);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

SaveStatus WriteDocumentToStdout(const uint8_t* bytes, size_t n, const FileId& source) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return SaveStatus::NotOpened;
  if (GetFileType(out) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(out, &info)) {
      if (IdOf(info) == source) return SaveStatus::IsSource;
      if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return SaveStatus::NotOpened;
    }
  }
  return WriteAll(out, bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

}  // namespace lorvane
