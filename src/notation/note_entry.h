// Note entries: the mapping of a note read from the source onto one note slot.
#pragma once

#include <cstdint>

#include "core/beat_event.h"
#include "core/context.h"
#include "core/note_slot.h"
#include "core/ticks.h"
#include "core/track_state.h"
#include "notation/durations.h"
#include "notation/fields.h"

namespace lorvane {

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

// The bits of EfctFlags that some placing of the mapping reacts to: brushes, the grace
// note, the effect code, the marks and what is counted as unplaced. A note with none of
// them, on a track that is not a drum track and of the normal type, is a plain note.
inline constexpr uint32_t kPlacedEffectBits = FxBrushFirst | FxBrushLast | FxGrace | FxArtHarm |
                                              FxNatHarm | FxVibrato | FxSlide | FxWideVib | FxTap |
                                              FxHammer | FxPalmMute | FxFadeIn | FxSlap |
                                              FxStaccato | FxLetRing | FxBend | FxTremBar | FxPop;

// A fret code (fret + 1) on the slot; codes beyond 25 go to the fret extension. The
// code is taken wide so that fret 255, which real files carry, becomes the extended
// fret 231 instead of wrapping to an entry that is counted but never written.
inline void SetFretCode(NoteSlot* slot, uint32_t code) {
  if (code <= kCodeMaxFret) {
    slot->Code = static_cast<uint8_t>(code);
    return;
  }
  slot->Code = kCodeExtendedFret;
  slot->Xtra = static_cast<uint8_t>(code - kExtendedFretBase);
  slot->Taken |= kTakenXtraWhole;
}

// The code of a note of the normal type: its fret + 1, which Fret then holds as well.
inline void SetNormalNoteCode(NoteSlot* slot) {
  uint32_t code = pP->Fret + 1u;
  pP->Fret = static_cast<uint8_t>(code);
  SetFretCode(slot, code);
}

// Duration and dynamic, then the entry is counted and becomes the string's last note.
inline void FinishEntry(BeatEvent* ev, NoteSlot* slot, TrackState* track) {
  uint32_t flags = pP->EfctFlags;
  if (!(flags & FxNoteDur)) {
    slot->DurDyn = pP->DurCode;
    if (IsTupletCode(pP->DurCode)) ShiftSlot(ev, slot);
  } else {
    bool dotted = flags & FxNoteDot;
    bool tuplet = !dotted && (flags & FxNoteXlet);
    slot->DurDyn = DurationCode(pP->NoteDur, dotted, tuplet, static_cast<uint32_t>(pP->NoteXlet));
    if (tuplet) ShiftSlot(ev, slot);
  }
  slot->DurDyn |= static_cast<uint8_t>(((8u - pP->Dynamic) & 7u) << 5);
  ++track->NoteCnt;
  track->LastNote[pP->CurStr] = slot;
}

// Every note that is not plain: drum tracks, ties and dead notes, effects.
void MapOtherNote(BeatEvent* ev, NoteSlot* slot, TrackState* track);

// Turns the note just read (the note and beat working fields of the context) into
// the slot of the event; `track` is the track being read (CurTrk). Taken into the note
// readers: most notes are plain, and their mapping is a few stores.
inline void MapNote(BeatEvent* ev, NoteSlot* slot, TrackState* track) {
  uint32_t fx = pP->EfctFlags;
  if (!(fx & FxFret)) return;
  fx &= pP->KeptEffects;
  pP->EfctFlags = fx;
  if ((track->PercAsInstr | track->Percussion) || pP->NoteType != kNoteNormal ||
      (fx & kPlacedEffectBits)) {
    MapOtherNote(ev, slot, track);
    return;
  }
  SetNormalNoteCode(slot);
  FinishEntry(ev, slot, track);
}

// Carries the fret (and a harmonic) of an earlier slot into a tied one.
// Returns -1 when the new slot is in use, 0 when there is nothing to continue, 1 when copied.
int CopyTiedNote(NoteSlot* newSlot, const NoteSlot* earlier);

}  // namespace lorvane
