// The curve of a bend or of a tremolo bar, written the same way for both: a type byte,
// a value, and a count of points of 9 bytes each. Nothing of it reaches the target.
#pragma once

#include <cstdint>

namespace lorvane {

// Reads the whole curve. Points cut short fail with `failure` ("Bend", "TremBar"); the
// count is taken as a signed value, so a negative one reads no points.
[[nodiscard]] uint16_t ReadBendPoints(const char* failure);

}  // namespace lorvane
