// Track arrangement: target tunings, drum tablature, which tracks are written and in
// which order, merging of percussion tracks, and the settling of parked beat items.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ArrangeTracks();

}  // namespace lorvane
