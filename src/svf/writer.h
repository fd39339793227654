// The document writer: plans the exact size, allocates once, writes every part in
// order and leaves the buffer for the final size check of the conversion.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t WriteDocument();

}  // namespace lorvane
