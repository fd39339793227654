/*
 * Checks the store that hands out beat events and links them into the track lists. Events come
 * from blocks of 512 in the order they are asked for, while their place in a list depends on the
 * link passed to AllocEvent. ReleaseEvents takes the blocks away from the context but keeps their
 * memory for later use, until FreeKeptBlocks gives it up.
 */
#include "core/event_store.h"

#include <string>

#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

class EventStoreTest : public ContextTest {
 protected:
  // Puts an event behind the track's cursor, or at the track's anchor while there is no cursor,
  // and moves the cursor onto it. A refused event leaves the cursor where it was.
  BeatEvent* Append(TrackState& t) {
    BeatEvent* ev = AllocEvent(t.Cursor ? LinkOf(t.Cursor) : &t.FirstEvent);
    if (ev) t.Cursor = ev;
    return ev;
  }
};

TEST_F(EventStoreTest, AppendingBuildsTheTrackList) {
  TrackState& t = pP->Tracks[3];
  BeatEvent* a = Append(t);
  BeatEvent* b = Append(t);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(t.FirstEvent, a);
  EXPECT_EQ(a->Next, b);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(PrevEvent(b), a);
  EXPECT_EQ(PrevEvent(a), nullptr);  // the walk back ends at the anchor
  // Prev points at the link that leads to the event, not at an event, so the first one points at
  // the track's anchor.
  EXPECT_EQ(a->Prev, &t.FirstEvent);
  EXPECT_EQ(b->Measure, 0);
  EXPECT_EQ(b->Slots[7].Code, 0);
}

TEST_F(EventStoreTest, InsertingInTheMiddleRelinksBothNeighbours) {
  TrackState& t = pP->Tracks[0];
  BeatEvent* a = Append(t);
  BeatEvent* c = Append(t);
  // The event taken last lands between the other two, so list order and block order differ from
  // here on.
  BeatEvent* b = AllocEvent(LinkOf(a));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Next, b);
  EXPECT_EQ(b->Next, c);
  EXPECT_EQ(PrevEvent(c), b);
  EXPECT_EQ(PrevEvent(b), a);
  BeatEvent* first = AllocEvent(&t.FirstEvent);
  EXPECT_EQ(t.FirstEvent, first);
  EXPECT_EQ(PrevEvent(a), first);
}

TEST_F(EventStoreTest, BlocksOf512) {
  TrackState& t = pP->Tracks[0];
  // These fill the first block exactly; the next event has to open a second one.
  for (int i = 0; i < 512; ++i) ASSERT_NE(Append(t), nullptr);
  EXPECT_EQ(pP->FirstBlock, pP->LastBlock);
  EXPECT_EQ(pP->FirstBlock->Filled, 512);
  EXPECT_EQ(t.Cursor, &pP->FirstBlock->Events[511]);
  ASSERT_NE(Append(t), nullptr);
  EXPECT_NE(pP->LastBlock, pP->FirstBlock);
  EXPECT_EQ(pP->FirstBlock->NextBlock, pP->LastBlock);
  EXPECT_EQ(t.Cursor, &pP->LastBlock->Events[0]);
  ReleaseEvents();
  EXPECT_EQ(pP->FirstBlock, nullptr);
  EXPECT_EQ(pP->LastBlock, nullptr);
}

TEST_F(EventStoreTest, RefusedBlockLeavesTheListsAsTheyWere) {
  TrackState& t = pP->Tracks[0];
  BeatEvent* a = Append(t);
  for (int i = 1; i < 512; ++i) Append(t);
  BeatEvent* last = t.Cursor;
  // The block is full, so the next event needs memory, and that first allocation is the one
  // refused.
  FailAllocationAt(1);
  EXPECT_EQ(AllocEvent(LinkOf(a)), nullptr);
  FailAllocationAt(0);
  EXPECT_EQ(Report().rfind("Can't allocate BM in t.gp4\r\n", 0), 0u);
  EXPECT_EQ(last->Next, nullptr);
  int n = 0;
  for (BeatEvent* e = t.FirstEvent; e; e = e->Next) ++n;
  EXPECT_EQ(n, 512);
  EXPECT_EQ(pP->FirstBlock, pP->LastBlock);
}

// The next conversion of the thread takes the released blocks again, with no memory
// taken, and every event it is handed is as clear as a fresh one; once the kept blocks
// are freed, a block needs memory again.
TEST_F(EventStoreTest, ReleasedBlocksServeTheNextConversionClear) {
  TrackState& t = pP->Tracks[0];
  // One event more than a block holds, so that two blocks are released and both have to be reused.
  for (int i = 0; i < kEventsPerBlock + 1; ++i) {
    BeatEvent* ev = Append(t);
    ASSERT_NE(ev, nullptr);
    ev->Measure = 7;
    ev->Tempo = 120;
    // The last slot is marked because clearing only part of an event would leave it behind.
    ev->Slots[kSlotsPerEvent - 1] = NoteSlot{5, 6, 7, 8, 9};
  }
  ReleaseEvents();
  // Append goes by the track's cursor, so the track has to be empty before its list is built anew.
  t = TrackState{};
  // The first allocation would be refused, so the loop can only succeed on kept blocks.
  FailAllocationAt(1);
  for (int i = 0; i < kEventsPerBlock + 1; ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    BeatEvent* ev = Append(t);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Measure, 0);
    EXPECT_EQ(ev->Tempo, 0);
    EXPECT_EQ(ev->Slots[kSlotsPerEvent - 1].Code, 0);
    EXPECT_EQ(ev->Slots[kSlotsPerEvent - 1].Taken, 0);
    EXPECT_EQ(ev->Next, nullptr);
  }
  EXPECT_EQ(pP->FirstBlock->NextBlock, pP->LastBlock);
  EXPECT_EQ(pP->LastBlock->NextBlock, nullptr);
  EXPECT_EQ(pP->LastBlock->Filled, 1);
  EXPECT_EQ(Report(), "");
  ReleaseEvents();
  FreeKeptBlocks();
  t = TrackState{};
  FailAllocationAt(1);
  EXPECT_EQ(Append(t), nullptr);
  FailAllocationAt(0);
  EXPECT_EQ(Report().rfind("Can't allocate BM in t.gp4\r\n", 0), 0u);
}

TEST_F(EventStoreTest, ResetCursorsCoversEveryReadTrack) {
  pP->TrkNb = 3;
  Append(pP->Tracks[0]);
  Append(pP->Tracks[0]);
  Append(pP->Tracks[2]);
  // Appending left the cursor of track 0 on its second event. The reset brings it back to the
  // first, and a track without events gets a null cursor.
  ResetCursors();
  EXPECT_EQ(pP->Tracks[0].Cursor, pP->Tracks[0].FirstEvent);
  EXPECT_EQ(pP->Tracks[1].Cursor, nullptr);
  EXPECT_EQ(pP->Tracks[2].Cursor, pP->Tracks[2].FirstEvent);
}

}  // namespace
}  // namespace lorvane::test
