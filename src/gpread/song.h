// Song structure reads both generations of byte layouts share.
#pragma once

#include <cstdint>

namespace lorvane {

// The measure count (1..65535) into the header, and the measure array for it.
[[nodiscard]] uint16_t ReadMeasureCount();

}  // namespace lorvane
