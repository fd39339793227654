// Drum tablature: a percussion track becomes eight drum lines, each interim entry
// moving to the line of its drum.
#pragma once

#include <cstdint>

namespace lorvane {

inline constexpr int kDrumLines = 8;

// Lines, from 0 (the track's first string): cymbals, ride cymbal, hi-hat, high tom,
// middle toms, snare and side stick, floor toms, bass drums. A note on a line is written
// as fret (note - lowest).
inline constexpr uint8_t kDrumLineBase[kDrumLines] = {49, 51, 42, 50, 45, 37, 41, 32};

inline constexpr uint8_t kDrumTabMarker = 98;  // track record byte 6 of a drum tablature track

struct TrackState;

void MapDrums(TrackState* track);

}  // namespace lorvane
