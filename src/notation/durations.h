// Duration codes: the same codes for a beat of either file generation and for a note
// with a duration of its own.
#pragma once

#include <cstdint>

namespace lorvane {

// The duration code of value d (-2 whole .. 4 sixty-fourth): 3 * (d + 2), 2 less when
// dotted, else for a tuplet 20 (5), 23 (7), 26 (9), 29 (10) or 2 more (3).
uint8_t DurationCode(int8_t value, bool dotted, bool tuplet, uint32_t xlet);

// A code of the form 3k + 2 is a tuplet code.
inline bool IsTupletCode(uint8_t code) {
  return code % 3 == 2;
}

}  // namespace lorvane
