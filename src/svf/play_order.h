// The playing order: repeat marks expanded into the stretches of measures played
// straight through.
#pragma once

#include <cstdint>

namespace lorvane {

// Counts the pairs, and with `write` appends them too. Returns the pair count (0 when
// no playing order is needed or there are too many stretches), or -1 after a refused append.
[[nodiscard]] int32_t BuildPlayOrder(bool write);

}  // namespace lorvane
