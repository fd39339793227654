// One note of a version 3, 4 or 5 file, with all its effects, into the note working
// fields and the note-level bits of EfctFlags.
#pragma once

#include <cstdint>

namespace lorvane {

class ReadRun;

// Reads through the caller's run, which holds the position on success.
[[nodiscard]] uint16_t ReadNote(ReadRun& in);

}  // namespace lorvane
