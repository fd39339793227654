// Closing a beat: the rest entry, the whole-beat tie of older files, unplaced brushes,
// and the parking of tempo changes, instrument changes and texts until the tracks are
// arranged; later, their placing into free slots.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "notation/fields.h"

namespace lorvane {

struct BeatEvent;
struct TrackState;

// The bits of EfctFlags that the end of a beat does something for.
inline constexpr uint32_t kBeatEndBits =
    FxBrushFirst | FxBrushLast | FxRest | FxTieBeat | FxTempo | FxMidi | FxText;

// EndBeat for a beat with any of kBeatEndBits.
void EndBeatItems(BeatEvent* ev);

// Runs at the end of every beat that has an event. In line: most beats have nothing for
// it to do.
inline void EndBeat(BeatEvent* ev) {
  uint32_t fx = pP->EfctFlags & pP->KeptEffects;
  pP->EfctFlags = fx;
  if (fx & kBeatEndBits) EndBeatItems(ev);
}

// Moves the event's pending items into its free slots, from the last string down.
void PlaceBeatEffects(TrackState* track, BeatEvent* ev);

}  // namespace lorvane
