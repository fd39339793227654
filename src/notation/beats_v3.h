// The body of version 3 and 4 files: every measure, every track, every beat, then
// the trailer.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadBodyV3();

}  // namespace lorvane
