// The start of a beat, the same in every generation: a beat begins where the track's
// previous beat ended, and gets an event only when that is inside its measure.
#pragma once

#include <cstdint>

namespace lorvane {

struct BeatEvent;
struct TrackState;

// Clears the beat's effect flags and places the beat of `track` in the measure being
// read (the first of the measure at 0). A beat that starts at or past the end of its
// measure has no event (*out is null): it is read all the same and counted, and nothing
// of it is kept. Otherwise *out is a new event after the track's last one. A beat of the
// second voice of a version 5 file never has one, and is not counted. Fails only when
// memory is refused.
[[nodiscard]] uint16_t StartBeat(TrackState* track, bool firstOfMeasure, BeatEvent** out);

}  // namespace lorvane
