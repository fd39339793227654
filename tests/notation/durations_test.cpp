/*
 * Checks DurationCode against a table of lengths, dots and tuplets, and IsTupletCode on three
 * codes.
 */
#include "notation/durations.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

TEST(DurationCodeTest, PlainDottedAndTuplets) {
  struct Case {
    int8_t Value;
    bool Dotted, Tuplet;
    uint32_t Xlet;
    uint8_t Code;
  };
  // A plain code is (Value + 2) * 3, so value 1 gives 9. A dot takes off 2 (7) and a triplet adds
  // 2 (11). Larger tuplets lie higher: value 2 as a quintuplet is 12 + 8 = 20.
  const Case cases[] = {
      {-2, false, false, 0, 0}, {-1, false, false, 0, 3}, {0, false, false, 0, 6},
      {1, false, false, 0, 9},  {2, false, false, 0, 12}, {3, false, false, 0, 15},
      {4, false, false, 0, 18}, {-1, true, false, 0, 1},  {1, true, false, 0, 7},
      {4, true, false, 0, 16},  {-2, true, false, 0, 0},  // dotted whole: written plain
      {0, false, true, 3, 8},   {1, false, true, 3, 11},  {2, false, true, 5, 20},
      {2, false, true, 7, 23},  {3, false, true, 9, 26},  {3, false, true, 10, 29},
      {3, false, true, 3, 17},  {1, true, true, 3, 7},  // the dot wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.Value) << " dot " << c.Dotted << " xlet " << c.Tuplet << "/" << c.Xlet);
    EXPECT_EQ(DurationCode(c.Value, c.Dotted, c.Tuplet, c.Xlet), c.Code);
  }
  EXPECT_TRUE(IsTupletCode(11));
  EXPECT_TRUE(IsTupletCode(20));
  EXPECT_FALSE(IsTupletCode(9));
}

}  // namespace
}  // namespace lorvane
