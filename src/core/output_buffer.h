// The output buffer: the document, allocated at its planned size and filled front to
// back by guarded appends.
#pragma once

#include <cstdint>

namespace lorvane {

// Appends n bytes to the output buffer; refuses when there is no buffer or the planned
// size would be passed. The first refusal is reported and remembered, so that the final
// size check can never pass after one; later refusals are silent.
[[nodiscard]] uint16_t AppendOut(const void* bytes, uint32_t n);

}  // namespace lorvane
