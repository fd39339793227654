// The converter's time unit. A whole note is 256 x 45045 ticks, so every tuplet of 3, 5,
// 7, 9, 10, 11 or 13 divides exactly; document positions count in 1/256 whole notes.
#pragma once

#include <cstdint>

namespace lorvane {

inline constexpr uint32_t kWholeNoteTicks = 11531520;
inline constexpr uint32_t kTicksPerPosition = 45045;
inline constexpr uint32_t kSixtyFourthTicks = 180180;

}  // namespace lorvane
