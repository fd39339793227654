// One note of a version 3, 4 or 5 file, with all its effects, into the note working
// fields and the note-level bits of EfctFlags.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadNote();

}  // namespace lorvane
