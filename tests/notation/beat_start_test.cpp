#include "notation/beat_start.h"

#include "context_fixture.h"
#include "core/beat_event.h"
#include "core/measure_info.h"
#include "core/memory.h"
#include "notation/fields.h"

namespace lorvane::test {
namespace {

constexpr uint32_t kQuarter = 2882880;

// Track 2 in a song of two measures of 2/4.
class BeatStartTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->Measures = static_cast<MeasureInfo*>(AllocZeroed(2 * sizeof(MeasureInfo)));
    ASSERT_NE(pP->Measures, nullptr);
    pP->Measures[0].Length = 2 * kQuarter;
    pP->Measures[1].Length = 2 * kQuarter;
    pP->CurTrk = 1;
  }

  // Starts a beat of `length` ticks; the event, or none.
  BeatEvent* Beat(bool first, uint32_t length) {
    BeatEvent stale{};
    BeatEvent* ev = &stale;
    EXPECT_EQ(StartBeat(track_, first, &ev), 0);
    if (ev) ev->Length = length;
    return ev;
  }

  TrackState* track_ = &pP->Tracks[1];
};

TEST_F(BeatStartTest, BeatsFollowEachOtherUntilTheMeasureIsFull) {
  pP->EfctFlags = FxText | FxRest;  // left by the previous beat
  BeatEvent* a = Beat(true, kQuarter);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(track_->FirstEvent, a);
  EXPECT_EQ(a->Start, 0u);
  BeatEvent* b = Beat(false, kQuarter);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Start, kQuarter);
  EXPECT_EQ(a->Next, b);

  // The measure is full: the beats after it are counted and get no event, however many.
  EXPECT_EQ(Beat(false, kQuarter), nullptr);
  EXPECT_EQ(Beat(false, kQuarter), nullptr);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 2u);
  EXPECT_EQ(track_->Cursor, b);

  pP->CurMeas = 1;
  BeatEvent* c = Beat(true, kQuarter);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Measure, 1);
  EXPECT_EQ(c->Start, 0u);
  EXPECT_EQ(b->Next, c);
  EXPECT_EQ(Report(), "");
}

TEST_F(BeatStartTest, ABeatThatEndsPastItsMeasureStillHasItsEvent) {
  ASSERT_NE(Beat(true, kQuarter + 1), nullptr);
  BeatEvent* b = Beat(false, kQuarter);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Start, kQuarter + 1);
  EXPECT_EQ(Beat(false, kQuarter), nullptr);
}

TEST_F(BeatStartTest, RefusedMemoryFails) {
  FailAllocationAt(1);
  BeatEvent* ev = nullptr;
  EXPECT_EQ(StartBeat(track_, true, &ev), 1);
  FailAllocationAt(0);
  EXPECT_EQ(ev, nullptr);
  EXPECT_EQ(Report().rfind("Can't allocate BM in t.gp4\r\n", 0), 0u);
}

// A beat of the second voice takes no place in the measure and is not counted.
TEST_F(BeatStartTest, TheSecondVoiceHasNoEvents) {
  BeatEvent* a = Beat(true, 2 * kQuarter);
  ASSERT_NE(a, nullptr);
  pP->SecondVoice = 1;
  pP->EfctFlags = FxText;
  EXPECT_EQ(Beat(true, kQuarter), nullptr);
  EXPECT_EQ(Beat(false, kQuarter), nullptr);  // past the measure's end too
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 0u);
  EXPECT_EQ(track_->Cursor, a);
  EXPECT_EQ(a->Next, nullptr);
}

}  // namespace
}  // namespace lorvane::test
