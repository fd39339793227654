// The conversion notice: refusal under OptNoChange, the suppression list, the header's
// three information texts and the "Original" lines.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t BuildNotice();

}  // namespace lorvane
