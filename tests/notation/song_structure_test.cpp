/*
 * Feeds time signatures to SettleTimeSignature and checks its return value, the measure length it
 * stores and what it leaves in the shared context pP. A refused signature must also set a result
 * code and report a text.
 */
#include "notation/song_structure.h"

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class SongTest : public ContextTest {};

TEST_F(SongTest, TimeSignatures) {
  struct Case {
    uint8_t Num, Den;
    bool Accepted;
    uint32_t Length;
  };
  // An accepted length is Num * 11531520 / Den, so 6/8 gives 6 * 1441440 = 8648640.
  const Case cases[] = {
      {4, 4, true, 11531520}, {1, 16, true, 720720},   {2, 1, true, 23063040},
      {6, 8, true, 8648640},  {12, 8, true, 17297280}, {20, 16, true, 14414400},
      {1, 32, false, 0},      {21, 16, false, 0},      {5, 6, false, 0},
      {0, 4, false, 0},       {3, 1, false, 0},        {4, 64, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Num) + "/" + std::to_string(c.Den));
    // The rows share one context, so an earlier refusal's text and code must be gone first.
    capture_.Clear();
    pP->ResultCode = 0;
    MeasureInfo m{};
    m.Num = c.Num;
    m.Den = c.Den;
    EXPECT_EQ(SettleTimeSignature(&m), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(m.Length, c.Length);
      EXPECT_EQ(1u << m.DenLog2, c.Den);
    } else {
      EXPECT_EQ(pP->ResultCode, ResMeasure);
      EXPECT_EQ(Report(), "Measure " + std::to_string(c.Num) + "/" + std::to_string(c.Den) +
                              " is unknown to Scrivane in t.gp4\r\n" + kNotTranslated);
    }
  }
}

TEST_F(SongTest, LongestMeasureKeepsTheFirstOfEqualLength) {
  MeasureInfo m34{3, 4}, m44{4, 4}, m22{2, 2};
  ASSERT_EQ(SettleTimeSignature(&m34), 0);
  ASSERT_EQ(SettleTimeSignature(&m44), 0);
  // 2/2 is as long as 4/4, so the header must stay at 4/4.
  ASSERT_EQ(SettleTimeSignature(&m22), 0);
  EXPECT_EQ(pP->Hdr.SigNum, 4);
  EXPECT_EQ(pP->Hdr.SigDen, 4);
  EXPECT_EQ(pP->LongestMeas, 11531520u);
  EXPECT_EQ(pP->LongestMeas256, 256u);
}

}  // namespace
}  // namespace lorvane::test
