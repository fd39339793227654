#include "core/event_store.h"

#include <functional>

#include "core/context.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace {

bool IsAnchor(const EventLink* link) {
  const void* p = link;
  const void* first = &pP->Tracks[0];
  const void* end = &pP->Tracks[kMaxTracks];
  return !std::less<const void*>()(p, first) && std::less<const void*>()(p, end);
}

}  // namespace

BeatEvent* AllocEvent(EventLink* after) {
  EventBlock* block = pP->LastBlock;
  if (!block || block->Filled == kEventsPerBlock) {
    block = static_cast<EventBlock*>(AllocZeroed(sizeof(EventBlock)));
    if (!block) {
      (void)ReportFailure("Can't allocate BM");
      return nullptr;
    }
    if (pP->LastBlock) {
      pP->LastBlock->NextBlock = block;
    } else {
      pP->FirstBlock = block;
    }
    pP->LastBlock = block;
  }
  BeatEvent* ev = &block->Events[block->Filled++];
  ev->Next = *after;
  *after = ev;
  ev->Prev = after;
  if (ev->Next) ev->Next->Prev = &ev->Next;
  return ev;
}

BeatEvent* PrevEvent(const BeatEvent* ev) {
  if (IsAnchor(ev->Prev)) return nullptr;
  // An event is interchangeable with a pointer to its first field, Next.
  return reinterpret_cast<BeatEvent*>(ev->Prev);
}

void ResetCursors() {
  for (int32_t t = 0; t < pP->TrkNb && t < kMaxTracks; ++t) {
    pP->Tracks[t].Cursor = pP->Tracks[t].FirstEvent;
  }
}

void ReleaseEvents() {
  EventBlock* block = pP->FirstBlock;
  while (block) {
    EventBlock* next = block->NextBlock;
    FreeMem(block);
    block = next;
  }
  pP->FirstBlock = nullptr;
  pP->LastBlock = nullptr;
}

}  // namespace lorvane
