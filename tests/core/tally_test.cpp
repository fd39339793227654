/*
 * Checks that the row names in kTallyNames stay in step with the Tally constants that index them.
 */
#include "core/tally.h"

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TallyTest : public ContextTest {};

TEST_F(TallyTest, TallyRowsHaveTheirClassAndName) {
  int plus = 0;
  for (const char* name : kTallyNames) {
    // Asserted rather than expected, because the next line reads the first character and a null
    // name would crash the test.
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name[0] == '+' || name[0] == '-') << name;
    plus += name[0] == '+';
  }
  // With no sign but + or - let through above, 45 plus rows and four minus rows make a table of
  // 49.
  EXPECT_EQ(plus, 45);  // four rows are only reported
  EXPECT_STREQ(kTallyNames[TallyRemainingData], "+Remaining data at logical end of tab");
  EXPECT_STREQ(kTallyNames[TallyLinkedDrum], "-Linked Drum (no effect)");
  EXPECT_STREQ(kTallyNames[TallyFingerInfo], "+finger info");
  EXPECT_STREQ(kTallyNames[TallySecondVoice], "+Second voice");
  EXPECT_STREQ(kTallyNames[TallyTripletFeel], "+Triplet feel");
  EXPECT_STREQ(kTallyNames[TallyAlternateEndings], "+Alternate endings");
  EXPECT_STREQ(kTallyNames[TallyDirection], "+Direction");
  EXPECT_STREQ(kTallyNames[TallyNoteWithoutString], "+Note without string");
  EXPECT_STREQ(kTallyNames[TallyRhythm], "+Rhythm");
  EXPECT_STREQ(kTallyNames[TallySecondStaff], "+Second staff");
  EXPECT_STREQ(kTallyNames[TallyOtherEffect], "+Other effect");
}

}  // namespace
}  // namespace lorvane::test
