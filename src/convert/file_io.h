// The file calls of one-file conversion and of the document inspector: a source opened
// without waiting and judged on the opened file, then read in as few calls as it takes;
// a document that appears under its name only once it is complete. POSIX underneath
// (file_io.cpp), or Win32 (file_io_win.cpp).
#pragma once

#include <fcntl.h>
#include <signal.h>

// Windows has no folder descriptors of its own: there, folders held open are C runtime
// descriptors of their handles too, and this one names the current directory.
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif

#include <cstddef>
#include <cstdint>

namespace lorvane {

// A descriptor (on Windows, the C runtime's descriptor of a handle), closed when its
// holder goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] int Fd() const { return fd_; }
  // Closes now; false when the system reports an error (a write it could not complete).
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

// Which file a name leads to, however it is named (links, hard links, "..").
struct FileId {
  uint64_t Device;
  uint64_t Inode;
};

inline bool operator==(const FileId& a, const FileId& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

enum class OpenStatus : uint8_t {
  Opened,
  Failed,      // no such file, no permission, or the system refused
  NotRegular,  // a folder, pipe, device or socket: opened, looked at and closed again
};

struct OpenedFile {
  FileHandle Handle;
  uint64_t Size;
  FileId Id;
};

// Whether a file call of this thread failed for want of descriptors (the process's or
// the system's) since the last call; for a caller that can wait for others to be given
// back and try again.
[[nodiscard]] bool TakeDescriptorShortage();

// Opens `path` (links followed) for reading. The open never waits, as it would for a
// pipe with no writer, and what the file is comes from the opened file itself, so that
// it cannot be swapped between a look and the open.
[[nodiscard]] OpenStatus OpenRegularFile(const char* path, OpenedFile* file);

// Reads exactly `n` bytes from the current position; false on an error or an early end.
[[nodiscard]] bool ReadExactly(const FileHandle& file, uint8_t* into, size_t n);

// What a document may be written over.
enum class OutputKinds : uint8_t {
  FilesOnly,   // a regular file or a link to one; anything else is refused
  StreamsToo,  // also a pipe or a character device, written in place (a name the user gave)
};

// How a new file is made before it takes its name.
enum class SaveMethod : uint8_t {
  Unnamed,        // an unnamed file in the destination's folder, linked in when complete;
                  // a temporary name where the system has no unnamed files
  TemporaryName,  // always a temporary name, renamed when complete
};

enum class SaveStatus : uint8_t {
  Saved,
  NotOpened,    // the destination cannot be made, or is not a kind that may be written
  WriteFailed,  // not every byte could be written; nothing new is left behind
  IsSource,     // the destination is the source file itself: nothing was written
};

// Writes the document to `destination`. A new document or the new content of an older
// one takes the name only once complete, so an interruption never leaves a partial one
// under it; an older document keeps its permission bits, and a link at `destination`
// stays a link, the file it names being replaced. An older document is replaced only
// where it could be opened for writing, and through a link only a regular file whose
// own name ends in ".svf" (any case). With `folder` (a folder held open) the document is
// made under the last part of `destination` in that folder, which is never looked up
// again by its path. A write past the file-size limit fails the save, whatever the
// process does with SIGXFSZ.
[[nodiscard]] SaveStatus SaveDocumentFile(const char* destination, const uint8_t* bytes, size_t n,
                                          const FileId& source, OutputKinds kinds,
                                          SaveMethod method = SaveMethod::Unnamed,
                                          int folder = AT_FDCWD);

// Removes from the folder held open the temporary files (".lvn-" names) that a save
// of another process left when it was killed outright: those whose process is gone and
// that no save holds any more.
void RemoveOrphanedTemporaries(int folder);

#ifndef _WIN32
// The signals held back while a document holds a temporary name: those that end a
// process by default and can be held.
void TerminationSignals(sigset_t* set);
#else
// Ctrl+C, Ctrl+Break and the closing of the console go to a handler that waits until no
// document holds a temporary name, then ends the process with the status of Ctrl+C.
void WatchConsoleControls();
#endif

// For a termination while several threads save: waits until no document holds a
// temporary name and keeps any from taking one until ResumeSaves.
void StopSaves();
void ResumeSaves();

// Writes the document to the standard output, which must not be the source file.
[[nodiscard]] SaveStatus WriteDocumentToStdout(const uint8_t* bytes, size_t n,
                                               const FileId& source);

}  // namespace lorvane
