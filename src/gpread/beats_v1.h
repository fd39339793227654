// Version 1 and 2 files: the beats and notes of one measure, every track in order.
// Each beat becomes an event of its track, its notes are mapped into the event's
// slots, and the beat is closed like a beat of the newer layout.
#pragma once

#include <cstdint>

namespace lorvane {

// Reads the BeatNb beats of every track in measure CurMeas.
[[nodiscard]] uint16_t ReadMeasureBeatsV1();

}  // namespace lorvane
