// Song structure rules shared by both file generations: measures and repeat marks.
#pragma once

#include <cstdint>

#include "core/measure_info.h"
#include "core/repeat_list.h"

namespace lorvane {

// Adds an entry to the repeat list, or counts "+Too many repetitions" when it is full.
// Returns true when the entry was stored.
bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value);

// Exchanges the two newest repeat entries: a measure that closes a repeat and starts
// an alternate ending lists the ending first.
void SwapEndingBeforeRepeatEnd();

// The measure count (1..65535) into the header, and the measure array for it.
[[nodiscard]] uint16_t ReadMeasureCount();

// Checks the measure's signature and sets its DenLog2 and Length; a signature the
// target cannot hold fails with result 256. Then updates the longest measure.
[[nodiscard]] uint16_t SettleTimeSignature(MeasureInfo* m);

// Sets the start values of the song structure (repeat list entry 0, track indexes).
void SetSongStartValues();

}  // namespace lorvane
