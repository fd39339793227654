/*
 * Checks that every tally name starts with '+' or '-' and that selected enum rows index the
 * expected text.
 */
#include "core/tally.h"

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TallyTest : public ContextTest {};

TEST_F(TallyTest, TallyRowsHaveTheirClassAndName) {
  int plus = 0;
  for (const char* name : kTallyNames) {
    // Must be fatal: the next check dereferences the name.
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name[0] == '+' || name[0] == '-') << name;
    plus += name[0] == '+';
  }
  EXPECT_EQ(plus, 41);  // four rows are only reported
  // Spot checks tie enum values to table positions; swapping two '+' names would leave the count
  // above unchanged.
  EXPECT_STREQ(kTallyNames[TallyRemainingData], "+Remaining data at logical end of tab");
  EXPECT_STREQ(kTallyNames[TallyLinkedDrum], "-Linked Drum (no effect)");
  EXPECT_STREQ(kTallyNames[TallyFingerInfo], "+finger info");
  EXPECT_STREQ(kTallyNames[TallySecondVoice], "+Second voice");
  EXPECT_STREQ(kTallyNames[TallyTripletFeel], "+Triplet feel");
  EXPECT_STREQ(kTallyNames[TallyAlternateEndings], "+Alternate endings");
  EXPECT_STREQ(kTallyNames[TallyDirection], "+Direction");
}

}  // namespace
}  // namespace lorvane::test
