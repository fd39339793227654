// What both generations do with a track as its header is read: a drum track and how it
// is converted, the name kept in the track record, the tuning of each string.
#pragma once

#include <cstdint>

namespace lorvane {

struct TrackState;

// The program a drum track converted as an ordinary track is given.
inline constexpr uint8_t kPercAsInstrProgram = 24;
inline constexpr uint32_t kMaxCapo = 12;

// A percussion track: converted as drum tablature with the drums option, else as an
// ordinary track (PercAsInstr).
void MarkDrumTrack(TrackState* track);

// The track name: a length byte and 40 characters into TrkNme, of which the track record
// keeps the first 17.
[[nodiscard]] uint16_t ReadTrackName(TrackState* track);

// The tuning of string `index` (0 the highest) as read; a drum track converted as an
// ordinary track gets the standard guitar tuning instead.
void SetStringTuning(TrackState* track, int index, uint32_t tuning);

}  // namespace lorvane
