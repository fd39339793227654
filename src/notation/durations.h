// Duration codes: the same codes for a beat of either file generation and for a note
// with a duration of its own.
#pragma once

#include <cstdint>

namespace lorvane {

struct BeatEvent;

// The tuplets a beat of version 3 and later may have: 3 to 13, but 4 and 8.
inline constexpr uint32_t kMaxTupletXlet = 13;

// The duration code of value d (-2 whole .. 4 sixty-fourth): 3 * (d + 2), 2 less when
// dotted, else for a tuplet 20 (5), 23 (7), 26 (9), 29 (10) or 2 more (3).
uint8_t DurationCode(int8_t value, bool dotted, bool tuplet, uint32_t xlet);

// The beat being read, once its value (BeatDur), its tuplet (FxXlet with Xlet) and its dot
// are known: the event's Length and TupletPos, then FxXlet, FxDot, Xlet and DurCode as the
// target writes the beat. A tuplet scales the beat and keeps its notation only for some
// values; a dotted triplet lasts exactly its plain value and is written as one. A beat
// without an event (`ev` null) keeps its tuplet as read.
void SettleBeatDuration(BeatEvent* ev, bool dotted);

// The ticks of a beat of value `value` with tuplet `xlet` (0 none, else 3..13 but 4 and 8)
// and its dot, as SettleBeatDuration gives them to its event.
uint32_t BeatLength(int8_t value, uint32_t xlet, bool dotted);

// A code of the form 3k + 2 is a tuplet code.
inline bool IsTupletCode(uint8_t code) {
  return code % 3 == 2;
}

}  // namespace lorvane
