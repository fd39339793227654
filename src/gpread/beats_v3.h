// The body of version 3, 4 and 5 files: every measure, every track, every beat (version
// 5: of both voices, the second read and counted but not converted), then the trailer.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadBodyV3();

}  // namespace lorvane
