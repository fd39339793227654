/*
 * Chains a track's next event from Cursor, whose Length the caller fills in before asking for the
 * following beat.
 */
#include "notation/beat_start.h"

#include "core/beat_event.h"
#include "core/context.h"
#include "core/event_store.h"
#include "core/measure_info.h"
#include "core/tally.h"

namespace lorvane {

uint16_t StartBeat(TrackState* track, bool firstOfMeasure, BeatEvent** out) {
  pP->EfctFlags = 0;
  *out = nullptr;
  if (pP->SecondVoice) return 0;
  uint32_t start = firstOfMeasure ? 0 : track->Cursor->Start + track->Cursor->Length;
  // A refused beat leaves Cursor alone, so later beats of the measure get the same start and are
  // dropped too.
  if (start >= pP->Measures[pP->CurMeas].Length) {
    Tally(TallyNoteOutOfMeasure);
    return 0;
  }
  BeatEvent* ev = AllocEvent(track->Cursor ? LinkOf(track->Cursor) : &track->FirstEvent);
  if (!ev) return 1;
  ev->Measure = pP->CurMeas;
  ev->Start = start;
  track->Cursor = ev;
  *out = ev;
  return 0;
}

}  // namespace lorvane
