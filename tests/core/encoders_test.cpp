/*
 * Checks that the encoders place 16-bit values low byte first at fixed offsets of the header block
 * and of a track record. The values have two different bytes where the order matters.
 */
#include "core/encoders.h"

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class EncodersTest : public ContextTest {};

TEST_F(EncodersTest, HeaderBlockIsLittleEndian) {
  pP->Hdr.MeasureCount = 0x0102;
  pP->Hdr.KeySig = -1;
  // 300 is 1 * 256 + 44, hence 44 at offset 220 and 1 at 221.
  pP->Hdr.Tempo = 300;
  pP->Hdr.StringCount = 6;
  pP->RecordCount = 0xABCD;
  uint8_t block[kHeaderBlockSize];
  EncodeHeaderBlock(block);
  EXPECT_EQ(block[200], 0x02);
  EXPECT_EQ(block[201], 0x01);
  EXPECT_EQ(block[206], 0xFF);
  EXPECT_EQ(block[207], 0xFF);
  EXPECT_EQ(block[220], 44);
  EXPECT_EQ(block[221], 1);
  EXPECT_EQ(block[240], 6);
  EXPECT_EQ(block[256], 0xCD);
  EXPECT_EQ(block[257], 0xAB);

  TrackRec rec{};
  rec.Strings = 0x0106;
  rec.FirstString = 0x0207;
  rec.Tuning[11] = 80;
  rec.Name[16] = 'z';
  uint8_t out[kTrackRecSize];
  EncodeTrackRec(rec, out);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], 2);
  EXPECT_EQ(out[31], 80);
  EXPECT_EQ(out[48], 'z');
}

}  // namespace
}  // namespace lorvane::test
