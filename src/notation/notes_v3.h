// One note of a version 3, 4 or 5 file, with all its effects, into the note working
// fields and the note-level bits of EfctFlags.
#pragma once

#include <cstdint>

#include "core/beat_event.h"
#include "core/context.h"
#include "core/cursor.h"
#include "core/track_state.h"
#include "core/version.h"
#include "notation/durations.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane {

// The flags of a note that gives its type and its fret and nothing else.
inline constexpr uint8_t kNoteFlagsTypeAndFret = 0x20;

// Reads through the caller's run, which holds the position on success.
[[nodiscard]] uint16_t ReadNote(ReadRun& in);

// Most notes give a fret of the normal type and nothing else, on a beat whose effects
// leave the mapping nothing to place: such a note is recognised by its bytes, and read
// and mapped onto `slot` of `ev` in one go, the fields in locals. It leaves the context
// as ReadNote and MapNote would. False, with nothing read, for any other note, which
// then goes through ReadNote and MapNote (and meets their checks there). In line, as the
// run's reads are.
[[nodiscard, gnu::always_inline]] inline bool TakePlainNote(ReadRun& in, BeatEvent* ev,
                                                            NoteSlot* slot, TrackState* track) {
  // Version 5 adds a second flags byte, of which nothing is used.
  const uint32_t size = pP->Version >= kVersion500 ? 4 : 3;
  const uint8_t* bytes = in.Peek(size);
  if (!bytes || bytes[0] != kNoteFlagsTypeAndFret || bytes[1] != kNoteNormal) return false;
  if (track->PercAsInstr | track->Percussion) return false;
  const uint32_t fx = (((pP->EfctFlags & ~kNoteLevelBits) | FxFret) & ~FxRest) & pP->KeptEffects;
  if (fx & kPlacedEffectBits) return false;
  const uint32_t code = bytes[2] + 1u;
  const uint8_t durCode = pP->DurCode;
  in.Skip(size);
  pP->NoteType = kNoteNormal;
  pP->Dynamic = kDefaultDynamic;
  pP->Fret = static_cast<uint8_t>(code);
  pP->EfctFlags = fx;
  SetFretCode(slot, code);
  slot->DurDyn = static_cast<uint8_t>(durCode | ((8u - kDefaultDynamic) & 7u) << 5);
  if (IsTupletCode(durCode)) ShiftSlot(ev, slot);
  ++track->NoteCnt;
  track->LastNote[pP->CurStr] = slot;
  return true;
}

}  // namespace lorvane
