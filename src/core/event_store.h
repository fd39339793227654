// The event store: beat events taken from blocks of 512 that are released only when
// the conversion ends.
#pragma once

#include "core/beat_event.h"

namespace lorvane {

// Takes a new zeroed event and links it directly after `after` (an event's link or a
// track's anchor). Reports "Can't allocate BM" and returns nullptr when memory is refused.
BeatEvent* AllocEvent(EventLink* after);

// The event before `ev`, or nullptr when `ev` is the first of its track.
BeatEvent* PrevEvent(const BeatEvent* ev);

// Every source track's Cursor back to its FirstEvent.
void ResetCursors();

// Frees the whole chain of blocks.
void ReleaseEvents();

}  // namespace lorvane
