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

// Most notes give a fret of the normal type and nothing else: such a note is recognised
// by its bytes and its fields are set in one go, as ReadNote would set them, then it goes
// to the one mapping of every note. False, with nothing read, for any other note, which
// then goes through ReadNote (and meets its checks there). In line, as the run's reads are.
[[nodiscard, gnu::always_inline]] inline bool TakePlainNote(ReadRun& in, BeatEvent* ev,
                                                            NoteSlot* slot, TrackState* track) {
  // Version 5 adds a second flags byte, of which nothing is used.
  const uint32_t size = pP->Version >= kVersion500 ? 4 : 3;
  const uint8_t* bytes = in.Peek(size);
  if (!bytes || bytes[0] != kNoteFlagsTypeAndFret || bytes[1] != kNoteNormal) return false;
  const uint8_t fret = bytes[2];
  in.Skip(size);
  pP->NoteType = kNoteNormal;
  pP->Dynamic = kDefaultDynamic;
  pP->Fret = fret;
  pP->EfctFlags = ((pP->EfctFlags & ~kNoteLevelBits) | FxFret) & ~FxRest;
  MapNote(ev, slot, track);
  return true;
}

}  // namespace lorvane
