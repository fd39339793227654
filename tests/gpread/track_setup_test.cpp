/*
 * Checks two parts of reading a track: how marking it as drums affects the tunings set afterwards,
 * and how a name is read whole while a shortened copy goes into the record.
 */
#include "gpread/track_setup.h"

#include <cstring>

#include "byte_builder.h"
#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TrackSetupTest : public ContextTest {};

TEST_F(TrackSetupTest, ADrumTrackIsAnInstrumentTrackWithoutTheDrumsOption) {
  TrackState& t = pP->Tracks[2];
  MarkDrumTrack(&t);
  EXPECT_EQ(t.Percussion, 1);
  EXPECT_EQ(t.PercAsInstr, 1);
  for (int i = 0; i < 7; ++i) SetStringTuning(&t, i, 30 + i);
  // With DrumsTab left unset, these values must hold: none of the 30 to 36 passed in just above
  // may show.
  const uint8_t standard[7] = {64, 59, 55, 50, 45, 40, 0};
  EXPECT_EQ(std::memcmp(t.Rec.Tuning, standard, 7), 0);

  pP->DrumsTab = 1;
  TrackState& d = pP->Tracks[3];
  MarkDrumTrack(&d);
  EXPECT_EQ(d.Percussion, 1);
  EXPECT_EQ(d.PercAsInstr, 0);
  SetStringTuning(&d, 0, 35);
  SetStringTuning(&d, 6, 0x1FF);  // only the low byte is kept
  EXPECT_EQ(d.Rec.Tuning[0], 35);
  EXPECT_EQ(d.Rec.Tuning[6], 0xFF);
}

TEST_F(TrackSetupTest, TheRecordKeepsSeventeenCharactersOfTheName) {
  struct Case {
    const char* Name;
    const char* Kept;
  };
  // The first name has 19 characters, so the last two, a space and the digit, are cut.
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
    // The whole field is consumed even for an empty name, which leaves the 0xEE byte unread.
    EXPECT_EQ(pP->InPos, 41u);
    Reset();
  }
}

}  // namespace
}  // namespace lorvane::test
