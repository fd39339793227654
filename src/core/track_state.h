// The per-track working record, one for each source track.
#pragma once

#include <cstdint>

#include "core/track_rec.h"

namespace lorvane {

struct BeatEvent;
struct NoteSlot;

inline constexpr int kMaxTracks = 64;
inline constexpr int kMaxReadStrings = 7;

// TrackState::Excluded bits.
inline constexpr uint8_t TuneUnsupported = 0x01;
inline constexpr uint8_t Empty = 0x02;
inline constexpr uint8_t OverLimit = 0x04;

// FirstEvent must stay first: it is the list anchor.
struct TrackState {
  // event store
  BeatEvent* FirstEvent;  // first event of the track, or none
  BeatEvent* Cursor;      // reading: last event appended; writing: first event not yet written

  // song structure readers
  TrackRec Rec;         // the 50-byte record written to the document
  uint8_t SrcIndex;     // index in the source, 0..63 (start values)
  uint32_t FretNb;      // number of frets; bounds a grace note's fret
  uint8_t Percussion;   // drum track
  uint8_t PercAsInstr;  // drum track converted as an ordinary track (drums option off)
  uint8_t AllStr;       // strings in use (newer files: bit 6 - i for string i; older: low bits)
  uint32_t BeatNb;      // beats of the track in the measure being read

  // note entry mapping and beat items
  NoteSlot* LastNote[kMaxReadStrings];  // last slot filled on each string, or none
  uint32_t NoteCnt;                     // note entries made (drum mapping takes back dropped ones)
  uint32_t RestCnt;                     // rest entries
  uint32_t TempoCnt;  // tempo changes parked (arrangement takes back dropped ones)
  uint32_t InstrCnt;  // instrument changes parked
  uint32_t TextCnt;   // texts parked

  // track arrangement
  uint8_t Excluded;        // TuneUnsupported | Empty | OverLimit; 0 = written
  uint32_t SortKey;        // NoteCnt + TextCnt
  uint8_t Merged;          // percussion track written inside the list member before it
  uint8_t HasMerged;       // the list member after this one is merged into it
  TrackState* NextActive;  // link of the active list
};

}  // namespace lorvane
