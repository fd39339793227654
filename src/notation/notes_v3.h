// One note of a version 3 or 4 file, with all its effects, into the note working
// fields and the note-level bits of EfctFlags.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadNote();

}  // namespace lorvane
