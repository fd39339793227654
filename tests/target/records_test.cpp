/*
 * Checks the tally name table, the notice text, the output buffer and the byte layout of the
 * header block and track record, one test for each. The tests fill the shared context pP directly,
 * call one function and then compare the context, the captured report or the encoded bytes.
 */
#include "target/records.h"

#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

class RecordsTest : public ContextTest {};

TEST_F(RecordsTest, TallyRowsHaveTheirClassAndName) {
  int plus = 0;
  for (const char* name : kTallyNames) {
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name[0] == '+' || name[0] == '-') << name;
    plus += name[0] == '+';
  }
  EXPECT_EQ(plus, 41);  // four rows are only reported
  EXPECT_STREQ(kTallyNames[TallyRemainingData], "+Remaining data at logical end of tab");
  EXPECT_STREQ(kTallyNames[TallyLinkedDrum], "-Linked Drum (no effect)");
  EXPECT_STREQ(kTallyNames[TallyFingerInfo], "+finger info");
  EXPECT_STREQ(kTallyNames[TallySecondVoice], "+Second voice");
  EXPECT_STREQ(kTallyNames[TallyTripletFeel], "+Triplet feel");
  EXPECT_STREQ(kTallyNames[TallyAlternateEndings], "+Alternate endings");
  EXPECT_STREQ(kTallyNames[TallyDirection], "+Direction");
}

TEST_F(RecordsTest, NoticeTextStopsAt8191Bytes) {
  // This leaves room for 41 bytes, so of the 100 bytes appended next the first 41 are kept and the
  // other 59 are cut off.
  std::string start(kNoticeTextLimit - 41, 'n');
  NoticeAppend(start.c_str());
  NoticeAppend(std::string(100, 'm').c_str());
  EXPECT_EQ(pP->NoticeLen, kNoticeTextLimit);
  EXPECT_EQ(std::string(pP->NoticeText).substr(kNoticeTextLimit - 41), std::string(41, 'm'));
  NoticeAppend("more");
  EXPECT_EQ(pP->NoticeLen, kNoticeTextLimit);
  EXPECT_EQ(std::strlen(pP->NoticeText), kNoticeTextLimit);
}

TEST_F(RecordsTest, AppendOutUpToThePlannedSize) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(AppendOut(bytes, 1), 1);
  // rfind with position 0 tests for a prefix, so the report may go on after this line.
  EXPECT_EQ(Report().rfind("Output not opened in t.gp4\r\n", 0), 0u);

  capture_.Clear();
  // The refusal above is remembered, and only a first refusal is reported; without this reset the
  // "passed EOF" report expected below would not appear.
  pP->AppendRefused = 0;
  pP->SvfBuf = static_cast<uint8_t*>(AllocMem(6));
  pP->SvfSz = 6;
  EXPECT_EQ(AppendOut(bytes, 4), 0);
  EXPECT_EQ(AppendOut(bytes, 2), 0);  // ends exactly at the plan
  EXPECT_EQ(pP->SvfEnd, 6u);
  EXPECT_EQ(pP->AppendRefused, 0);
  EXPECT_EQ(AppendOut(bytes, 1), 1);
  EXPECT_EQ(pP->SvfEnd, 6u);
  EXPECT_EQ(pP->AppendRefused, 1);
  EXPECT_EQ(Report().rfind("Output:passed EOF in t.gp4\r\n", 0), 0u);
  // The buffer holds 1 2 3 4 1 2, and the refused byte has not changed its end.
  EXPECT_EQ(pP->SvfBuf[5], 2);
  capture_.Clear();
  EXPECT_EQ(AppendOut(bytes, 1), 1);  // a refusal after the first is not reported again
  EXPECT_EQ(Report(), "");
}

TEST_F(RecordsTest, HeaderBlockIsLittleEndian) {
  pP->Hdr.MeasureCount = 0x0102;
  pP->Hdr.KeySig = -1;
  // 300 is 1 * 256 + 44, so byte 220 holds 44 and byte 221 holds 1.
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
  // Index 11 on byte 31 puts the start of the tuning at 20, and Name[16] on byte 48 puts the name
  // at 32, directly after it.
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
