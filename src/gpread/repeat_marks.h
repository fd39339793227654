// Repeat marks, written the same way by every generation's measure header: a start, an
// end with its repeat count and an alternate ending with its number, into the repeat
// list in measure order.
#pragma once

#include <cstdint>

#include "core/measure_info.h"
#include "core/repeat_list.h"

namespace lorvane {

// The repeat count of an end and the number of an ending: 1..99.
inline constexpr uint8_t kMaxRepeatValue = 99;

// The bits of a generation's measure header flags that announce the three marks.
struct RepeatFlags {
  uint8_t Start;
  uint8_t End;
  uint8_t Ending;
};

// The marks of the measure being read (CurMeas) that its header's flags announce: the
// repeat count is read first, then the ending number. Sets the measure's RepStart,
// RepCount and Ending.
[[nodiscard]] uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits);

// Adds an entry to the repeat list, or counts "+Too many repetitions" when it is full.
// Returns true when the entry was stored.
bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value);

// Exchanges the two newest repeat entries: a measure that closes a repeat and starts
// an alternate ending lists the ending first.
void SwapEndingBeforeRepeatEnd();

}  // namespace lorvane
