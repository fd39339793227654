/*
 * Checks how a beat's text, already in memory, enters the text pool and marks the beat. CurText
 * receives the index and EfctFlags the mark, while the tally counts texts left out.
 */
#include "notation/beat_text.h"

#include <cstring>

#include "context_fixture.h"
#include "notation/fields.h"
#include "notation/text_pool.h"

namespace lorvane::test {
namespace {

class BeatTextTest : public ContextTest {
 protected:
  void Take(const char* text) { TakeBeatText(text, static_cast<uint32_t>(std::strlen(text))); }
};

TEST_F(BeatTextTest, ATextIsPooledOnceAndMarksEveryBeatThatHasIt) {
  Take("Chorus");
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  pP->EfctFlags = 0;
  Take("Bridge");
  Take("Chorus");
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  EXPECT_EQ(pP->Hdr.TextCount, 2);
  EXPECT_EQ(pP->ElementTally[TallyText], 0u);
}

TEST_F(BeatTextTest, ATextThatFindsNoPlaceIsCountedAndLeavesTheBeatUnmarked) {
  pP->Hdr.TextCount = 255;  // 255 empty texts
  pP->TextPoolUsed = 255;
  Take("Bridge");
  EXPECT_EQ(pP->CurText, -1);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);

  // The second voice drops its text even with room in the pool; CurText 3 is a marker that must
  // survive.
  Reset();
  pP->SecondVoice = 1;
  pP->CurText = 3;
  Take("Chorus");
  EXPECT_EQ(pP->Hdr.TextCount, 0);
  EXPECT_EQ(pP->CurText, 3);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);
}

}  // namespace
}  // namespace lorvane::test
