// Note entries: the mapping of a note read from the source onto one note slot.
#pragma once

#include <cstdint>

#include "core/note_slot.h"
#include "core/ticks.h"

namespace lorvane {

struct BeatEvent;
struct TrackState;

// Ticks that a tuplet entry's record is moved back from its event's Start, so that
// the k-th beat of a tuplet run sits k steps of half its written value after the
// run's start; its duration code tells the target that it is a tuplet. Unsigned
// 32-bit arithmetic, as the document's positions expect. Rests use it too.
inline uint32_t TupletShiftTicks(uint8_t tupletPos, uint32_t length, int8_t beatDur) {
  return static_cast<uint32_t>(tupletPos) * (length - (kWholeNoteTicks >> (beatDur + 3)));
}

// Marks a tuplet entry of the beat being read as shifted. The shift depends only on the
// event and the beat, so every shifted slot of an event has the same one.
void ShiftSlot(BeatEvent* ev, NoteSlot* slot);

// Turns the note just read (the note and beat working fields of the context) into
// the slot of the event; `track` is the track being read (CurTrk). Has no failure.
[[nodiscard]] uint16_t MapNote(BeatEvent* ev, NoteSlot* slot, TrackState* track);

// Carries the fret (and a harmonic) of an earlier slot into a tied one.
// Returns -1 when the new slot is in use, 0 when there is nothing to continue, 1 when copied.
int CopyTiedNote(NoteSlot* newSlot, const NoteSlot* earlier);

}  // namespace lorvane
