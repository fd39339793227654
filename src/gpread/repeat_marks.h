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
// RepCount and Ending. Version 5 gives the number of plays (2..100, one more than the
// repeat count), and its ending comes later in the header: ReadEndingMask.
[[nodiscard]] uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits);

// Version 5: the endings the measure belongs to as a bit mask (bit 0 = ending 1). The
// highest is the ending number a version 4 file stores for the same measure; a mask that
// is not one run of endings (1 and 3) cannot be followed and counts "+Alternate endings".
[[nodiscard]] uint16_t ReadEndingMask(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits);

// Adds an entry to the repeat list, or counts "+Too many repetitions" when it is full.
// Returns true when the entry was stored.
bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value);

// Exchanges the two newest repeat entries: a measure that closes a repeat and starts
// an alternate ending lists the ending first.
void SwapEndingBeforeRepeatEnd();

}  // namespace lorvane
