/*
 * Checks how BuildPlayOrder unrolls repeat marks into pairs of first and last measure, played one
 * after the other. Called with false it only counts the pairs; called with true it appends them to
 * the output buffer, which the caller has to size from that count. A song played straight through
 * gives no pairs at all, and a refused append gives -1.
 */
#include "svf/play_order.h"

#include <utility>
#include <vector>

#include "context_fixture.h"
#include "core/memory.h"
#include "core/tally.h"
#include "notation/repeats.h"

namespace lorvane::test {
namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Measure counts from 0, while the pairs count from 1: {3, kRepEnd, 1} closes measure 4. For
// kRepEnd, Value is the number of extra plays, so 3 means four plays in all.
struct Mark {
  uint16_t Measure;
  uint8_t Kind;
  uint8_t Value;
};

class PlayOrderTest : public ContextTest {
 protected:
  // The repeat list after entry 0, as the measure headers leave it.
  void Song(uint16_t measures, const std::vector<Mark>& marks) {
    pP->Hdr.MeasureCount = measures;
    // A failed ASSERT leaves only Song, not the test that called it.
    for (const Mark& m : marks) ASSERT_TRUE(AddRepeatMark(m.Measure, m.Kind, m.Value));
  }

  // Counts, then writes into a buffer of exactly the counted size, and decodes it.
  Pairs CountAndWrite() {
    int32_t counted = BuildPlayOrder(false);
    uint32_t width = pP->Hdr.MeasureCount < 256 ? 1 : 2;
    pP->SvfSz = static_cast<uint32_t>(counted) * 2 * width;
    // The extra byte keeps the request above zero when there are no pairs. SvfSz stays exact, so a
    // pair too many would not fit.
    pP->SvfBuf = static_cast<uint8_t*>(AllocMem(pP->SvfSz + 1));
    pP->SvfEnd = 0;
    EXPECT_EQ(BuildPlayOrder(true), counted);
    EXPECT_EQ(pP->SvfEnd, pP->SvfSz);
    Pairs out;
    for (uint32_t at = 0; at + 2 * width <= pP->SvfEnd; at += 2 * width) {
      const uint8_t* p = pP->SvfBuf + at;
      if (width == 1) {
        out.emplace_back(p[0], p[1]);
      } else {
        // Low byte first: 300 is stored as 44, 1 and read back as 44 + 256.
        out.emplace_back(p[0] | p[1] << 8, p[2] | p[3] << 8);
      }
    }
    EXPECT_EQ(out.size(), static_cast<size_t>(counted));
    return out;
  }
};

TEST_F(PlayOrderTest, RepeatMarksExpandIntoStretches) {
  struct Case {
    const char* Name;
    uint16_t Measures;
    std::vector<Mark> Marks;
    Pairs Expected;
  };
  // Each jump back ends a pair. With a start at index 2 and an end at index 4, measures 1-5 play,
  // then 3 to the end: {1, 5}, {3, 8}. In the two-ending row the second pass stops before measure
  // 3, the first ending, and goes on at 4.
  const Case cases[] = {
      {"straight through", 4, {}, {}},
      {"repeat of measures 1-4 in eight", 8, {{3, kRepEnd, 1}}, {{1, 4}, {1, 8}}},
      {"first and second ending",
       5,
       {{2, kRepEnding, 1}, {2, kRepEnd, 1}, {3, kRepEnding, 2}},
       {{1, 3}, {1, 2}, {4, 5}}},
      {"first ending only, last measure alone",
       5,
       {{3, kRepEnding, 1}, {3, kRepEnd, 1}},
       {{1, 4}, {1, 3}, {5, 5}}},
      {"repeat end with value 0 passes through", 4, {{1, kRepEnd, 0}}, {}},
      {"three times back over measures 1-2",
       4,
       {{1, kRepEnd, 3}},
       {{1, 2}, {1, 2}, {1, 2}, {1, 4}}},
      {"repeat start later on", 8, {{2, kRepStart, 0}, {4, kRepEnd, 1}}, {{1, 5}, {3, 8}}},
      {"end without its own start goes back to measure 1",
       8,
       {{2, kRepEnd, 1}, {4, kRepStart, 0}, {5, kRepEnd, 1}},
       {{1, 3}, {1, 6}, {5, 8}}},
      {"repeat of the whole song", 4, {{3, kRepEnd, 1}}, {{1, 4}, {1, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    Song(c.Measures, c.Marks);
    EXPECT_EQ(CountAndWrite(), c.Expected);
    EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], 0u);
    // Counters must be back at 0 after a pass, or the writing pass would not repeat what the
    // counting pass found.
    for (uint32_t j = 0; j < pP->RepNb; ++j) EXPECT_EQ(pP->RepList[j].Counter, 0) << "entry " << j;
  }
}

// Stretches counted inside the scan may reach 255; the final stretch may add one more.
TEST_F(PlayOrderTest, MoreThan255StretchesMakeNoPlayingOrder) {
  struct Case {
    uint8_t LastValue;
    int32_t Pairs;
    uint32_t Tally;
  };
  // 99 + 99 + 57 makes 255 stretches in the scan, and the final one makes 256. With 58 the scan
  // itself reaches 256, so the order is dropped and tallied.
  const Case cases[] = {{57, 256, 0}, {58, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LastValue);
    TearDown();  // a fresh context for each row
    SetUp();
    Song(4, {{0, kRepEnd, 99},
             {1, kRepStart, 0},
             {1, kRepEnd, 99},
             {2, kRepStart, 0},
             {2, kRepEnd, c.LastValue}});
    EXPECT_EQ(BuildPlayOrder(false), c.Pairs);
    EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], c.Tally);
  }
}

TEST_F(PlayOrderTest, MeasureNumbersTakeTwoBytesFrom256Measures) {
  for (uint16_t measures : {255, 256, 300}) {
    SCOPED_TRACE(measures);
    TearDown();  // a fresh context for each row
    SetUp();
    Song(measures, {{254, kRepEnd, 1}});
    EXPECT_EQ(CountAndWrite(), (Pairs{{1, 255}, {1, measures}}));
    // The width follows the song's measure count, not the number stored: in a song of 300 even
    // measure 1 takes two bytes. Two pairs make 4 or 8 bytes.
    EXPECT_EQ(pP->SvfEnd, measures < 256 ? 4u : 8u);
  }
}

TEST_F(PlayOrderTest, RefusedAppendFails) {
  Song(8, {{3, kRepEnd, 1}});
  EXPECT_EQ(BuildPlayOrder(false), 2);
  pP->SvfBuf = static_cast<uint8_t*>(AllocMem(4));
  pP->SvfSz = 3;  // room for one pair and a half
  EXPECT_EQ(BuildPlayOrder(true), -1);
  // The first pair fills bytes 0 and 1; the second would end at 4, past SvfSz, and is refused
  // whole, so SvfEnd stays at 2.
  EXPECT_EQ(pP->SvfEnd, 2u);
  EXPECT_EQ(Report(), std::string("Output:passed EOF in t.gp4\r\n") + kNotTranslated);
}

}  // namespace
}  // namespace lorvane::test
