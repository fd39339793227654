/*
 * Marks tracks as drum tracks without and with DrumsTab set, and checks which tuning
 * SetStringTuning then leaves in the track.
 */
#include "notation/track_setup.h"

#include <cstring>

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TrackSetupTest : public ContextTest {};

TEST_F(TrackSetupTest, ADrumTrackIsAnInstrumentTrackWithoutTheDrumsOption) {
  TrackState& t = pP->Tracks[2];
  MarkDrumTrack(&t);
  EXPECT_EQ(t.Percussion, 1);
  EXPECT_EQ(t.PercAsInstr, 1);
  // None of the values 30 to 36 may show up in Rec.Tuning.
  for (int i = 0; i < 7; ++i) SetStringTuning(&t, i, 30 + i);
  const uint8_t standard[7] = {64, 59, 55, 50, 45, 40, 0};
  EXPECT_EQ(std::memcmp(t.Rec.Tuning, standard, 7), 0);

  // Set before marking, because the PercAsInstr that MarkDrumTrack leaves depends on it.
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

}  // namespace
}  // namespace lorvane::test
