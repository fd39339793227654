// Repeat marks into the repeat list, the same for every reader: a start, an end with its
// repeat count and an alternate ending with its number, in measure order.
#pragma once

#include <cstdint>

#include "core/measure_info.h"
#include "core/repeat_list.h"

namespace lorvane {

// The repeat count of an end and the number of an ending: 1..99.
inline constexpr uint8_t kMaxRepeatValue = 99;

// The measure being read (CurMeas) opens a repeat.
void MarkRepeatStart(MeasureInfo* m);

// The measure being read closes a repeat of `repCount` repeats (its plays - 1).
void MarkRepeatEnd(MeasureInfo* m, uint8_t repCount);

// The measure being read starts alternate ending m->Ending; a measure that also closes a
// repeat lists the ending first.
void MarkEnding(const MeasureInfo* m, bool closesRepeat);

// Version 5 and later: the endings the measure belongs to as a bit mask (bit 0 = ending
// 1, 1..255). The highest is the ending number a version 4 file stores for the same
// measure; a mask that is not one run of endings (1 and 3) cannot be followed and counts
// "+Alternate endings".
void MarkEndingMask(MeasureInfo* m, uint8_t mask, bool closesRepeat);

// Adds an entry to the repeat list, or counts "+Too many repetitions" when it is full.
// Returns true when the entry was stored.
bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value);

// Exchanges the two newest repeat entries: a measure that closes a repeat and starts
// an alternate ending lists the ending first.
void SwapEndingBeforeRepeatEnd();

}  // namespace lorvane
