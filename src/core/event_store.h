// The event store: beat events taken from blocks of 512 that are released only when
// the conversion ends. A released block is kept for the thread's next conversion.
#pragma once

#include "core/beat_event.h"
#include "core/context.h"

namespace lorvane {

// The events are cleared as they are handed out, a run at a time (one at a time would
// cost more than the whole block), so that a small song does not clear a whole block.
inline constexpr int kClearedRun = 32;
static_assert(kEventsPerBlock % kClearedRun == 0);

// Links `ev` directly after `after`.
inline void LinkEvent(BeatEvent* ev, EventLink* after) {
  ev->Next = *after;
  *after = ev;
  ev->Prev = after;
  if (ev->Next) ev->Next->Prev = &ev->Next;
}

// AllocEvent for the first event of a run: a new block, or the next run of this one to
// clear.
BeatEvent* AllocEventOfNewRun(EventLink* after);

// Takes a new zeroed event and links it directly after `after` (an event's link or a
// track's anchor). Reports "Can't allocate BM" and returns nullptr when memory is refused.
// In line: once a run is cleared, taking an event is a count and a link.
inline BeatEvent* AllocEvent(EventLink* after) {
  EventBlock* block = pP->LastBlock;
  if (!block || block->Filled % kClearedRun == 0) return AllocEventOfNewRun(after);
  BeatEvent* ev = &block->Events[block->Filled++];
  LinkEvent(ev, after);
  return ev;
}

// The event before `ev`, or nullptr when `ev` is the first of its track.
BeatEvent* PrevEvent(const BeatEvent* ev);

// Every source track's Cursor back to its FirstEvent.
void ResetCursors();

// Gives the whole chain of blocks back; they are kept for the next conversion of this
// thread.
void ReleaseEvents();

// Frees the blocks this thread keeps (its end frees them too, but on Windows: a thread
// that converted calls this before it ends).
void FreeKeptBlocks();

}  // namespace lorvane
