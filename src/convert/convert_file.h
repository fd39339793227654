// Converting one file: load the source, run the converter, write the document so that it
// appears under its name only when complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/file_io.h"

namespace lorvane {

// The longest path text the system handles.
inline constexpr size_t kMaxPath = 260;

// The separator the paths lorvane makes are joined with, and shown with.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif
inline constexpr char kSeparatorText[] = {kSeparator, '\0'};

// Whether `c` ends a part of a path: on Windows '/' as well as the backslash.
inline bool IsSeparator(char c) {
#ifdef _WIN32
  return c == kSeparator || c == '/';
#else
  return c == kSeparator;
#endif
}

// Where the last part of a path starts: after its last separator (on Windows, also after
// the colon of a drive-relative path such as "C:song.gp4").
const char* LastPart(const char* path);

// Whether a path names the same place whatever the current directory is: on Windows a
// drive letter with a separator (C:\ or C:/) or a UNC path (\\server\share).
bool IsAbsolutePath(const char* path);

// What a document's name ends with.
inline constexpr const char* kDocumentExtension = ".svf";

// With OutputKinds::StreamsToo, this destination is the standard output.
inline constexpr const char* kStandardOutput = "-";

// Converts `source` into `destination` (none: the source name with ".svf" in place of
// its extension, and a regular file whatever `kinds` says). Messages go to the report.
// With `destFolder`, a folder held open, the document is made in it under the last part
// of `destination`, which the report names. Returns the result: 0 converted, 1 a load,
// save or unnamed failure, 256..262 a named one.
uint16_t ConvertFile(const char* source, const char* destination, const char* options,
                     uint32_t effMask, OutputKinds kinds = OutputKinds::FilesOnly,
                     int destFolder = AT_FDCWD);

// Writes the document to `destination`, which must not be the `source` file, as
// SaveDocumentFile does. Reports its failures; returns 0 or 1.
uint16_t SaveDocument(const char* destination, const uint8_t* bytes, uint32_t n,
                      const FileId& source, OutputKinds kinds, int folder = AT_FDCWD);

// The destination ConvertFile derives when none is given; false when it would pass kMaxPath.
bool DeriveDestination(const char* source, char* out, size_t outSize);

}  // namespace lorvane
