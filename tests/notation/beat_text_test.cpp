/*
 * Checks that ReadBeatText stores a new text once, reuses its entry for a repeat, and shows the
 * result in CurText and FxText. A text without a place is tallied while the read still succeeds.
 * Successive reads continue through the bytes attached.
 */
#include "notation/beat_text.h"

#include <string>

#include "byte_builder.h"
#include "context_fixture.h"
#include "notation/fields.h"

namespace lorvane::test {
namespace {

class BeatTextTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->Version = 406;
  }
};

TEST_F(BeatTextTest, TextGoesToThePoolAndMarksTheBeat) {
  ByteBuilder b;
  b.ByteStr("Chorus");
  b.ByteStr("Chorus");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  // Cleared so that the repeated text has to set the flag itself.
  pP->EfctFlags = 0;
  ASSERT_EQ(ReadBeatText(), 0);  // the same text again: the same entry
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(pP->ElementTally[TallyText], 0u);
}

TEST_F(BeatTextTest, ANewTextFindingThePoolFullIsCounted) {
  pP->Hdr.TextCount = 255;  // 255 empty texts
  // An empty text still takes one pool byte, hence 255 for both.
  pP->TextPoolUsed = 255;
  ByteBuilder b;
  b.ByteStr("Bridge");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->CurText, -1);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);
}

TEST_F(BeatTextTest, ATextCutShortFails) {
  // The length byte promises five characters but two follow.
  Attach({5, 'a', 'b'});
  EXPECT_EQ(ReadBeatText(), 1);
  EXPECT_NE(Report().find("AddText in t.gp4\r\n"), std::string::npos) << Report();
}

// A text of the second voice has no place: counted, and the pool stays as it is even
// for a text it holds.
TEST_F(BeatTextTest, ASecondVoiceTextIsCountedAndNotPooled) {
  ByteBuilder b;
  b.ByteStr("Chorus");
  b.ByteStr("Chorus");
  b.ByteStr("Bridge");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  pP->EfctFlags = 0;
  // A marker value: a second-voice read must leave it alone.
  pP->CurText = 7;
  pP->SecondVoice = 1;
  ASSERT_EQ(ReadBeatText(), 0);
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  // Six letters of Chorus plus one byte.
  EXPECT_EQ(pP->TextPoolUsed, 7);
  EXPECT_EQ(pP->CurText, 7);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 2u);
  // Uncounted bytes left here would be misread as the next field.
  EXPECT_EQ(pP->InPos, pP->InSz);
}

}  // namespace
}  // namespace lorvane::test
