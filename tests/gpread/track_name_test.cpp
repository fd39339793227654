/*
 * Checks that a name field is read whole into TrkNme and cut to 17 characters in the track record.
 */
#include "gpread/track_name.h"

#include "byte_builder.h"
#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TrackNameTest : public ContextTest {};

TEST_F(TrackNameTest, TheRecordKeepsSeventeenCharactersOfTheName) {
  struct Case {
    const char* Name;
    const char* Kept;
  };
  const Case cases[] = {{"Distortion Guitar 2", "Distortion Guitar"}, {"Bass", "Bass"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    b.FixedStr(c.Name, 40);
    b.U8(0xEE);  // the next field
    Attach(b.Bytes());
    TrackState& t = pP->Tracks[1];
    ASSERT_EQ(ReadTrackName(&t), 0);
    EXPECT_STREQ(pP->TrkNme, c.Name);
    EXPECT_STREQ(t.Rec.Name, c.Kept);
    // Offset 41 is the 0xEE byte: even an empty name consumes the full field.
    EXPECT_EQ(pP->InPos, 41u);
    Reset();
  }
}

}  // namespace
}  // namespace lorvane::test
