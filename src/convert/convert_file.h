// Converting one file: load the source, run the converter, write the document so that it
// appears under its name only when complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/file_io.h"

namespace lorvane {

// The longest path text the system handles.
inline constexpr size_t kMaxPath = 260;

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
