#include "notation/durations.h"

namespace lorvane {

namespace {
constexpr int8_t kWhole = -2;
}  // namespace

uint8_t DurationCode(int8_t value, bool dotted, bool tuplet, uint32_t xlet) {
  auto plain = static_cast<uint8_t>(3 * (value + 2));
  // A dotted whole note would give -2, which overlaps the dynamic bits of an entry:
  // it keeps its length but is written as a plain whole note.
  if (dotted) return value == kWhole ? plain : static_cast<uint8_t>(plain - 2);
  if (!tuplet) return plain;
  switch (xlet) {
    case 5:
      return 20;
    case 7:
      return 23;
    case 9:
      return 26;
    case 10:
      return 29;
    default:
      return static_cast<uint8_t>(plain + 2);
  }
}

}  // namespace lorvane
