// The names a save gives and reads, on every system: the temporary name a document is
// written under beside its own, and what counts as a document's name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

// Temporary names are ".lvn-PID-HEX": the number of the process that made them, so that
// a later batch can tell those of a process that is gone, and a random part, so that
// names left behind can never use them all up.
inline constexpr const char* kTemporaryPrefix = ".lvn-";
inline constexpr size_t kTemporaryRandomDigits = 16;

// The next random part of this thread's temporary names; `seed` starts them (the first
// call only).
uint64_t NextTemporaryRandom(uint64_t seed);

// Writes "FOLDER<separator>.lvn-PID-HEX" into `out` of `room` bytes; false when it does
// not fit.
bool FormatTemporaryName(const char* folder, char separator, long pid, uint64_t random, char* out,
                         size_t room);

// The process number in a temporary name of ours; 0 for any other name.
long MakerOf(const char* name);

// Whether the last part of `path` ends in ".svf", in any case.
bool NamedAsDocument(const char* path);

}  // namespace lorvane
