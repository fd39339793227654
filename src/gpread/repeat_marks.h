// Repeat marks as every generation's measure header gives them: the flags that announce
// a start, an end with its repeat count and an alternate ending with its number.
#pragma once

#include <cstdint>

#include "core/measure_info.h"

namespace lorvane {

// The bits of a generation's measure header flags that announce the three marks.
struct RepeatFlags {
  uint8_t Start;
  uint8_t End;
  uint8_t Ending;
};

// The marks of the measure being read (CurMeas) that its header's flags announce: the
// repeat count is read first, then the ending number. Sets the measure's RepStart,
// RepCount and Ending. Version 5 gives the number of plays (2..100, one more than the
// repeat count), and its ending comes later in the header: ReadEndingMask.
[[nodiscard]] uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits);

// Version 5: the endings the measure belongs to as a bit mask (1..255).
[[nodiscard]] uint16_t ReadEndingMask(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits);

}  // namespace lorvane
