// Closing a beat: the rest entry, the whole-beat tie of older files, unplaced brushes,
// and the parking of tempo changes, instrument changes and texts until the tracks are
// arranged; later, their placing into free slots.
#pragma once

#include <cstdint>

namespace lorvane {

struct BeatEvent;
struct TrackState;

// Runs at the end of every beat that has an event. Has no failure.
[[nodiscard]] uint16_t EndBeat(BeatEvent* ev);

// Moves the event's pending items into its free slots, from the last string down.
void PlaceBeatEffects(TrackState* track, BeatEvent* ev);

}  // namespace lorvane
