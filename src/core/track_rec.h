// The 50-byte track record of the Scrivane document, kept inside each TrackState and
// written unchanged (EncodeTrackRec stores its two 16-bit fields little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

struct TrackRec {
  uint16_t Strings;  // 0-1: string count: 1-7 as read, 8 for drum tablature, up to 12 with a merged
                     // partner
  uint16_t FirstString;  // 2-3: document-wide number of the first string (track arrangement)
  uint8_t Always99;      // 4: 99 (writer)
  uint8_t Unused5;
  uint8_t DrumTab;  // 6: 98 for a drum tablature track, else 0 (drum mapping)
  uint8_t Unused7;
  uint8_t Instrument;  // 8: MIDI program; 24 percussion as instrument, 25 drum tablature
  uint8_t Unused9[3];
  uint8_t Capo;  // 12: 0-12 (readers)
  uint8_t Unused13[4];
  uint8_t Pan;         // 17: 0-15 (readers)
  uint8_t Volume;      // 18: 0-15 (readers)
  uint8_t Flags;       // 19: bit 0 twelve-string guitar (readers)
  uint8_t Tuning[12];  // 20-31: MIDI notes as read, target tuning numbers once arranged
  char Name[18];       // 32-49: up to 17 characters, NUL-padded
};
static_assert(sizeof(TrackRec) == 50);
static_assert(offsetof(TrackRec, Instrument) == 8);
static_assert(offsetof(TrackRec, Pan) == 17);
static_assert(offsetof(TrackRec, Tuning) == 20);
static_assert(offsetof(TrackRec, Name) == 32);

inline constexpr uint32_t kTrackRecSize = 50;

// Instrument: a MIDI program.
inline constexpr uint8_t kMaxProgram = 127;

inline constexpr uint8_t kTrackFlagTwelveString = 0x01;

}  // namespace lorvane
