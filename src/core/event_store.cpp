#include "core/event_store.h"

#include <cstring>
#include <functional>

#include "core/context.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace {

// The blocks the thread's earlier conversions gave back, up to kKeptBlockLimit (about
// 5 MB: the songs of a collection need a few). Taking fresh memory for every conversion
// costs a small file as much as converting it, and a large one the faults of pages the
// system took back.
constexpr uint32_t kKeptBlockLimit = 128;

struct KeptBlocks {
  EventBlock* First = nullptr;
  uint32_t Count = 0;
  KeptBlocks() = default;
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  // With mingw, thread-local storage goes through emutls, which may free a thread's
  // storage before its destructors run: there no destructor, and the threads that keep
  // blocks free them themselves (FreeKeptBlocks) before they end.
#ifndef _WIN32
  ~KeptBlocks() {
    FreeChain();
  }
#endif
  void FreeChain() {
    while (First) {
      EventBlock* next = First->NextBlock;
      FreeMem(First);
      First = next;
    }
    Count = 0;
  }
};

thread_local KeptBlocks tKept;

bool IsAnchor(const EventLink* link) {
  const void* p = link;
  const void* first = &pP->Tracks[0];
  const void* end = &pP->Tracks[kMaxTracks];
  return !std::less<const void*>()(p, first) && std::less<const void*>()(p, end);
}

EventBlock* TakeBlock() {
  EventBlock* block = tKept.First;
  if (block) {
    tKept.First = block->NextBlock;
    --tKept.Count;
  } else {
    block = static_cast<EventBlock*>(AllocMem(sizeof(EventBlock)));
    if (!block) return nullptr;
  }
  block->NextBlock = nullptr;
  block->Filled = 0;
  return block;
}

}  // namespace

BeatEvent* AllocEventOfNewRun(EventLink* after) {
  EventBlock* block = pP->LastBlock;
  if (!block || block->Filled == kEventsPerBlock) {
    block = TakeBlock();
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
  std::memset(static_cast<void*>(&block->Events[block->Filled]), 0,
              kClearedRun * sizeof(BeatEvent));
  BeatEvent* ev = &block->Events[block->Filled++];
  LinkEvent(ev, after);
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
    if (tKept.Count < kKeptBlockLimit) {
      block->NextBlock = tKept.First;
      tKept.First = block;
      ++tKept.Count;
    } else {
      FreeMem(block);
    }
    block = next;
  }
  pP->FirstBlock = nullptr;
  pP->LastBlock = nullptr;
}

void FreeKeptBlocks() {
  tKept.FreeChain();
}

}  // namespace lorvane
