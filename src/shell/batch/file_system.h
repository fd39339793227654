// The file-system calls of batch conversion, kept apart from the batch logic: the
// current directory, full path expansion, what a path names, folder creation and the
// listing of the current directory. POSIX underneath (file_system.cpp), or Win32
// (file_system_win.cpp), where error numbers are the system's (GetLastError) and paths
// UTF-8; the separator is kSeparator.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

#include "convert/convert_file.h"

namespace lorvane {

// Room for the current directory and resolved paths: the system's own limit, as the
// directory a batch starts from may be deeper than the paths the batch builds (on
// Windows, where PATH_MAX is the 260 of the oldest calls, the room of the wide ones).
#ifdef _WIN32
inline constexpr size_t kCurrentDirRoom = 4096;
#else
inline constexpr size_t kCurrentDirRoom = PATH_MAX;
#endif

// The cores this process may run on (at least 1).
[[nodiscard]] unsigned CoreCount();

// What a path names, links followed.
enum class PathKind {
  Missing,  // nothing, or a link that leads nowhere
  Folder,
  Other,  // a file, device, pipe or socket
};

[[nodiscard]] PathKind KindOf(const char* path);

// Copies the current directory into `out`; false when it cannot be taken or does not
// fit in `room` (terminator included).
[[nodiscard]] bool GetCurrentDir(char* out, size_t room);

// Makes `path` the current directory; false when it cannot.
[[nodiscard]] bool SetCurrentDir(const char* path);

// The absolute form of `path`, with no link resolved: a relative path is taken from the
// current directory, empty and "." parts are dropped and ".." removes the part before
// it, as texts. A trailing separator is kept. False for an empty path, when the
// current directory is needed and cannot be taken, or when the result does not fit in
// `room` (terminator included).
[[nodiscard]] bool FullPath(const char* path, char* out, size_t room);

// The absolute form of an existing path with every link resolved; false when it does
// not exist or does not fit in `room`.
[[nodiscard]] bool ResolvedPath(const char* path, char* out, size_t room);

// Creates the folder and every folder above it that is missing; returns 0 (the folder
// is there), or the system's error number.
[[nodiscard]] int MakeFolders(const char* path);

// The error number of a folder creation that failed because the path already exists.
[[nodiscard]] bool IsAlreadyExists(int error);

// A folder held open, shared by the conversions that write into it (and the walk while
// it is in the folder): documents and subfolders are made relative to it, so that
// nothing is written through a link swapped in for it once it was opened.
class SharedFolder {
 public:
  SharedFolder() = default;
  ~SharedFolder() { Release(); }
  SharedFolder(const SharedFolder& other) noexcept : held_(other.held_) { Retain(); }
  SharedFolder& operator=(const SharedFolder& other) noexcept;
  SharedFolder(SharedFolder&& other) noexcept : held_(other.held_) { other.held_ = nullptr; }
  SharedFolder& operator=(SharedFolder&& other) noexcept;

  // Takes over the descriptor `fd`; false when there is none (`fd` is -1) or no memory
  // can hold it (`fd` is closed). With `giveBack`, called once no memory was found, it
  // is tried again.
  [[nodiscard]] bool Adopt(int fd, void (*giveBack)(void* user) = nullptr, void* user = nullptr);

  // The descriptor; -1 when none is held.
  [[nodiscard]] int Fd() const;

  // How many folders are held open now, by every holder in the process.
  [[nodiscard]] static long HeldNow();

 private:
  struct Held;
  void Retain() noexcept;
  void Release() noexcept;
  Held* held_ = nullptr;
};

// How many descriptors the process may hold open at once.
[[nodiscard]] long DescriptorLimit();

// Whether a failure's error number says that descriptors ran out (the process's or the
// system's), so that it may pass once others are given back.
[[nodiscard]] bool IsDescriptorShortage(int error);

// Whether a failure's error number says that no memory could be had.
[[nodiscard]] bool IsMemoryShortage(int error);

// The error number that says so.
[[nodiscard]] int NoMemoryError();

// Opens the folder `path` (links followed: a destination the user named); -1, with the
// system's error number in `error`, when it cannot.
[[nodiscard]] int OpenFolder(const char* path, int* error);

enum class MirrorStatus {
  Ready,       // made, or a folder already there
  NotMade,     // cannot be made, or a link stands in its place
  NotAFolder,  // a file or anything else but a folder or a link stands in its place
};

// The folder `name` in the folder held open as `parent`: made when missing, then opened
// without following a link in its place. Its descriptor in `folder` when Ready; with
// `made`, whether it was made now. `error` holds the system's error number otherwise.
[[nodiscard]] MirrorStatus OpenMirrorFolder(int parent, const char* name, int* folder, bool* made,
                                            int* error);

// Whether the folder `folder` (links followed) is the folder `tree` or any folder the
// walk of `tree` meets, as the file system identifies folders: a path that reaches one
// of them through a link or a mount of its own counts too. Folders that cannot be read
// are passed over.
[[nodiscard]] bool TreeHoldsFolder(const char* tree, const char* folder);

// An entry of a listing, as the listing saw it: a link is not followed to decide
// whether the entry is a folder.
enum class EntryKind {
  Folder,
  LinkToFolder,
  Other,  // files, links to files, broken links and everything else
};

struct ListedEntry {
  const char* Name;  // valid until the next NextEntry or CloseListing
  EntryKind Kind;
};

struct Listing;

// Starts listing the current directory, hidden entries and "." and ".." included, in the
// order the file system returns them (the walk sorts them: WalkOrderBefore). Null when it cannot
// start, with the system's error number in `error` (IsMemoryShortage when no memory can hold the
// listing).
[[nodiscard]] Listing* OpenListing(int* error);

// Starts listing the folder at `path`, as OpenListing does the current directory; for a
// walk that must not move the current directory.
[[nodiscard]] Listing* OpenListingOf(const char* path, int* error);

// The next entry; false once the listing is exhausted (or cannot go on).
[[nodiscard]] bool NextEntry(Listing* listing, ListedEntry* entry);

void CloseListing(Listing* listing);

// The system's text for an error number, as a user reads it after a colon: "permission
// denied", "no space left on device".
[[nodiscard]] std::string SystemReason(int error);

// Why the file at `path` cannot be opened for reading now, in the system's words ("no such
// file or directory") or as what stands there ("it is a folder"); empty when it can.
[[nodiscard]] std::string WhyNotReadable(const char* path);

// Why no file can be written at `path` now: its folder missing, not writable or full, or
// something other than a file in its place; empty when nothing the system tells prevents it.
[[nodiscard]] std::string WhyNotWritable(const char* path);

}  // namespace lorvane
