// What every reader does with a track as its header is read: a drum track and how it is
// converted, the name kept in the track record, the tuning of each string, and the
// volume, pan, effects and program of its MIDI channel.
#pragma once

#include <cstdint>

namespace lorvane {

struct TrackState;

// The program a drum track converted as an ordinary track is given.
inline constexpr uint8_t kPercAsInstrProgram = 24;
inline constexpr uint32_t kMaxCapo = 12;

// The track name as read (up to 40 characters, in TrkNme), of which the track record keeps
// the first 17.
inline constexpr uint8_t kTrackNameWidth = 40;

// A percussion track: converted as drum tablature with the drums option, else as an
// ordinary track (PercAsInstr).
void MarkDrumTrack(TrackState* track);

// The name in TrkNme (`length` characters) into the track record.
void KeepTrackName(TrackState* track, uint32_t length);

// The tuning of string `index` (0 the highest) as read; a drum track converted as an
// ordinary track gets the standard guitar tuning instead.
void SetStringTuning(TrackState* track, int index, uint32_t tuning);

// An entry of the MIDI channel table of version 3 and later: the levels 0..16.
struct ChannelEntry {
  uint32_t Program;  // a MIDI program; any value on a drum track
  uint8_t Volume;
  uint8_t Pan;
  uint8_t Chorus;
  uint8_t Reverb;
};
inline constexpr uint8_t kChannelMaxLevel = 16;

// The track's channel: its volume and pan, the song's chorus and reverb (the last track's
// channel decides) and the track's instrument. A level above 16, or a program above 127
// on an ordinary track, fails.
[[nodiscard]] uint16_t ApplyChannel(TrackState* track, const ChannelEntry& entry);

}  // namespace lorvane
