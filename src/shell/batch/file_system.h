// The file-system calls of batch conversion, kept apart from the batch logic: the
// current directory, full path expansion, what a path names, folder creation and the
// listing of the current directory. POSIX underneath; the separator is '/'.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

namespace lorvane {

inline constexpr char kSeparator = '/';

// Room for the current directory and resolved paths: the system's own limit, as the
// directory a batch starts from may be deeper than the paths the batch builds.
inline constexpr size_t kCurrentDirRoom = PATH_MAX;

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

// Creates the folder; returns 0, or the system's error number.
[[nodiscard]] int MakeDir(const char* path);

// Creates the folder and every folder above it that is missing; returns 0 (the folder
// is there), or the system's error number.
[[nodiscard]] int MakeFolders(const char* path);

// The error number of a folder creation that failed because the path already exists.
[[nodiscard]] bool IsAlreadyExists(int error);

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
// order the file system returns them. Null when it cannot start, with the system's
// error number in `error`.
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
