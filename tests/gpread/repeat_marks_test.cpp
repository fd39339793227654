/*
 * Checks how the repeat signs of a measure header travel from input bytes to two places: the
 * fields of a MeasureInfo and the list pP->RepList. The reader tests set the version or current
 * measure in the shared context pP, attach a few bytes, call a reader that returns 0 or 1, and
 * then compare fields, list and tallies. Two other tests drive AddRepeatMark and
 * SwapEndingBeforeRepeatEnd directly. The list starts with one entry, so added marks begin at
 * index 1, and the table-driven tests call Reset after each case because the state in pP would
 * otherwise carry over.
 */
#include "gpread/repeat_marks.h"
#include "notation/repeats.h"

#include <string>
#include <vector>

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class RepeatMarksTest : public ContextTest {};

// Flags that name each mark by its kind.
constexpr RepeatFlags kBits = {kRepStart, kRepEnd, kRepEnding};

TEST_F(RepeatMarksTest, MarksOfAMeasureHeader) {
  struct Case {
    const char* Name;
    uint8_t Marks;
    std::vector<uint8_t> Bytes;
    bool Accepted;
    std::vector<RepEntry> Added;  // after entry 0, the start at measure 0
  };
  const Case cases[] = {
      {"none", 0, {}, true, {}},
      {"start", kRepStart, {}, true, {{4, kRepStart, 0}}},
      {"end with 1", kRepEnd, {1}, true, {{4, kRepEnd, 1}}},
      {"end with 99", kRepEnd, {99}, true, {{4, kRepEnd, 99}}},
      {"end with 0", kRepEnd, {0}, false, {}},
      {"end with 100", kRepEnd, {100}, false, {}},
      {"ending 99", kRepEnding, {99}, true, {{4, kRepEnding, 99}}},
      {"ending 100", kRepEnding, {100}, false, {}},
      {"all three: the ending before the end",
       kRepStart | kRepEnd | kRepEnding,
       {3, 2},
       true,
       {{4, kRepStart, 0}, {4, kRepEnding, 2}, {4, kRepEnd, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The reader gets no measure argument; the entries it adds take their measure from here, hence
    // the 4 in the table.
    pP->CurMeas = 4;
    Attach(c.Bytes);
    MeasureInfo m{};
    ASSERT_EQ(ReadRepeatMarks(&m, c.Marks, kBits), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(m.RepStart, (c.Marks & kRepStart) ? 1 : 0);
      // With both marks present the count byte comes first and the ending byte last, the reverse
      // of the list order: {3, 2} gives RepCount 3 and Ending 2, yet the list holds ending 2
      // before end 3.
      EXPECT_EQ(m.RepCount, (c.Marks & kRepEnd) ? c.Bytes[0] : 0);
      EXPECT_EQ(m.Ending, (c.Marks & kRepEnding) ? c.Bytes.back() : 0);
      EXPECT_EQ(pP->InPos, pP->InSz);
    } else {
      EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\n", 0), 0u) << Report();
    }
    // Rejected cases have an empty Added, so this also proves that an out-of-range value leaves
    // the list at its single entry.
    ASSERT_EQ(pP->RepNb, 1 + c.Added.size());
    for (size_t i = 0; i < c.Added.size(); ++i) {
      EXPECT_EQ(pP->RepList[1 + i].Measure, c.Added[i].Measure);
      EXPECT_EQ(pP->RepList[1 + i].Kind, c.Added[i].Kind);
      EXPECT_EQ(pP->RepList[1 + i].Value, c.Added[i].Value);
    }
    Reset();
  }
}

// A full list keeps the end it has and counts the ending: nothing to exchange.
TEST_F(RepeatMarksTest, AFullListTakesNoEndingAndKeepsItsEnd) {
  // Entry 0 plus these 254 starts make 255, which leaves one free slot: the end takes index 255
  // and the ending finds no room. An exchange made anyway would move the end to index 254. The
  // reader still returns 0 and still fills m.Ending.
  for (int i = 1; i < 255; ++i) ASSERT_TRUE(AddRepeatMark(static_cast<uint16_t>(i), kRepStart, 0));
  pP->CurMeas = 300;
  Attach({2, 1});
  MeasureInfo m{};
  ASSERT_EQ(ReadRepeatMarks(&m, kRepEnd | kRepEnding, kBits), 0);
  EXPECT_EQ(pP->RepNb, 256);
  EXPECT_EQ(pP->RepList[255].Kind, kRepEnd);
  EXPECT_EQ(pP->RepList[254].Kind, kRepStart);
  EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], 1u);
  EXPECT_EQ(m.Ending, 1);
}

TEST_F(RepeatMarksTest, RepeatListHolds256EntriesThenOnlyCounts) {
  EXPECT_EQ(pP->RepNb, 1);
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(AddRepeatMark(static_cast<uint16_t>(i), kRepStart, 0));
  EXPECT_EQ(pP->RepList[255].Measure, 255);
  EXPECT_FALSE(AddRepeatMark(300, kRepEnd, 2));
  EXPECT_FALSE(AddRepeatMark(300, kRepEnding, 1));
  EXPECT_EQ(pP->RepNb, 256);
  EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], 2u);
}

TEST_F(RepeatMarksTest, EndingGoesBeforeTheRepeatEndOfItsMeasure) {
  ASSERT_TRUE(AddRepeatMark(5, kRepEnd, 2));
  ASSERT_TRUE(AddRepeatMark(5, kRepEnding, 1));
  SwapEndingBeforeRepeatEnd();
  EXPECT_EQ(pP->RepList[1].Kind, kRepEnding);
  EXPECT_EQ(pP->RepList[1].Value, 1);
  EXPECT_EQ(pP->RepList[2].Kind, kRepEnd);
  EXPECT_EQ(pP->RepList[2].Value, 2);
}

// Version 5 gives the number of plays, and its ending mask comes later in the header:
// the marks read with the header's first fields leave the ending out.
TEST_F(RepeatMarksTest, Version5GivesThePlays) {
  struct Case {
    uint8_t Plays;
    bool Accepted;
    uint8_t RepCount;
  };
  // The stored count is plays minus one and must lie in 1 to 99: 2 plays give 1 and 100 give 99,
  // while 1 would give 0 and 101 would give 100.
  const Case cases[] = {
      {1, false, 0}, {2, true, 1}, {5, true, 4}, {100, true, 99}, {101, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Plays);
    pP->Version = 510;
    Attach({c.Plays});
    MeasureInfo m{};
    EXPECT_EQ(ReadRepeatMarks(&m, kRepEnd | kRepEnding, kBits), c.Accepted ? 0 : 1);
    EXPECT_EQ(m.RepCount, c.RepCount);
    EXPECT_EQ(m.Ending, 0);
    // One byte is consumed even when the value is refused, and the ending flag makes the reader
    // take no second byte.
    EXPECT_EQ(pP->InPos, 1u);
    EXPECT_EQ(pP->RepNb, c.Accepted ? 2 : 1);
    Reset();
  }
}

// The mask's highest ending is the number a version 4 file stores; a mask that is not
// one run of endings is counted.
TEST_F(RepeatMarksTest, Version5EndingMasks) {
  struct Case {
    uint8_t Mask;
    bool Accepted;
    uint8_t Ending;
    uint32_t Counted;
  };
  // The ending is the position of the highest set bit, counted from 1. 0x06 sets bits 1 and 2,
  // giving 3 with no gap; 0x05 sets bits 0 and 2, also giving 3, but is counted because ending 2
  // is missing. 0x29 has two gaps and still counts once.
  const Case cases[] = {{0x00, false, 0, 0}, {0x01, true, 1, 0}, {0x02, true, 2, 0},
                        {0x03, true, 2, 0},  {0x04, true, 3, 0}, {0x06, true, 3, 0},
                        {0x05, true, 3, 1},  {0x80, true, 8, 0}, {0xFF, true, 8, 0},
                        {0xF0, true, 8, 0},  {0x81, true, 8, 1}, {0x29, true, 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    pP->Version = 500;
    pP->CurMeas = 3;
    ASSERT_TRUE(AddRepeatMark(3, kRepEnd, 2));  // the measure closes a repeat too
    Attach({c.Mask});
    MeasureInfo m{};
    ASSERT_EQ(ReadEndingMask(&m, kRepEnd | kRepEnding, kBits), c.Accepted ? 0 : 1);
    EXPECT_EQ(m.Ending, c.Ending);
    EXPECT_EQ(pP->ElementTally[TallyAlternateEndings], c.Counted);
    if (c.Accepted) {
      ASSERT_EQ(pP->RepNb, 3);
      EXPECT_EQ(pP->RepList[1].Kind, kRepEnding);  // before the repeat end
      EXPECT_EQ(pP->RepList[1].Value, c.Ending);
      EXPECT_EQ(pP->RepList[2].Kind, kRepEnd);
    } else {
      EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\n", 0), 0u) << Report();
    }
    Reset();
  }
}

}  // namespace
}  // namespace lorvane::test
