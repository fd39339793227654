// Converting one file: load the source whole, run the converter, write the document
// in one write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

// The longest path text the system handles.
inline constexpr size_t kMaxPath = 260;

// Converts `source` into `destination` (none: the source name with ".svf" in place of
// its extension). Messages go to the report. Returns the result: 0 converted, 1 a load,
// save or unnamed failure, 256..262 a named one.
uint16_t ConvertFile(const char* source, const char* destination, const char* options,
                     uint32_t effMask);

// Writes the document to `destination`: an existing file is replaced through a new file
// once that is complete, so that a failed write leaves it as it was; a new one is written
// in place and removed when the write fails. Reports its failures; returns 0 or 1.
uint16_t SaveDocument(const char* destination, const uint8_t* bytes, uint32_t n);

// The destination ConvertFile derives when none is given; false when it would pass kMaxPath.
bool DeriveDestination(const char* source, char* out, size_t outSize);

}  // namespace lorvane
