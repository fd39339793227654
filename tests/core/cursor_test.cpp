/*
 * Checks the reads that take bytes, words, longs and texts from the input attached to the context
 * pP. Each test attaches a few bytes, reads them and checks the result, the value, the position
 * InPos and the captured report. A read gives 0 on success and 1 on failure, except ReadBytes,
 * which gives the number of bytes it passed. Attaching sets the position back to the start, while
 * the captured report keeps growing until it is cleared. A failed read leaves the position where
 * it stopped, and the report prints that position as Ofs.
 */
#include "core/cursor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class CursorTest : public ContextTest {};

// A null destination moves the position without storing anything. Asking for more than is left is
// no failure here: with 3 bytes and 2 already read, a request for 768 gives 1 and the next one
// gives 0. None of this is reported, so the caller has to compare the count itself.
TEST_F(CursorTest, ReadBytesStopsAtTheEndAndSkipsWithoutDestination) {
  Attach({1, 2, 3});
  uint8_t two[2];
  EXPECT_EQ(ReadBytes(two, 2), 2u);
  EXPECT_EQ(two[1], 2);
  EXPECT_EQ(ReadBytes(nullptr, 768), 1u);
  EXPECT_EQ(pP->InPos, 3u);
  EXPECT_EQ(ReadBytes(nullptr, 1), 0u);
  // A missing input also counts as nothing to read, with no report.
  pP->InBuf = nullptr;
  EXPECT_EQ(ReadBytes(nullptr, 1), 0u);
  EXPECT_EQ(Report(), "");
}

TEST_F(CursorTest, LongSkipPastTheEndSucceedsThenTheNextReadFails) {
  Attach(std::vector<uint8_t>(100, 0));
  // A skip fails only when no byte at all is left. Of the 768 asked for, 100 are there, so it
  // succeeds and stops at 100, which is the 0x64 in the reports below.
  EXPECT_EQ(SkipBytes(768), 0);
  EXPECT_EQ(pP->InPos, pP->InSz);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(ReadByte(nullptr, kUnsigned, 0, 255), 1);
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000064 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
  // Without this the report of the failed ReadByte would still stand in front of the next one and
  // the comparison would fail.
  capture_.Clear();
  EXPECT_EQ(SkipBytes(1), 1);  // nothing left to skip
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000064 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

TEST_F(CursorTest, ReadLongWithTwoBytesLeftReportsEofAtTheEnd) {
  Attach({0xAA, 0xBB, 0xCC, 0xDD, 1, 2});
  EXPECT_EQ(ReadLong(nullptr, kUnsigned, 0, 0xFFFFFFFF), 0);
  // The first long took 4 of the 6 bytes. The two left are too few, yet they are consumed, so the
  // position and the reported offset are both 6.
  EXPECT_EQ(ReadLong(nullptr, kUnsigned, 0, 0xFFFFFFFF), 1);
  EXPECT_EQ(pP->InPos, pP->InSz);
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000006 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

// Reads lying wholly inside the input and reads that meet its end: the value keeps what
// arrived (the missing bytes as zeros) and the position stops at the end. Each input
// starts with a byte already read.
TEST_F(CursorTest, AnyLongsPassEveryValueAndStopAtTheEnd) {
  // The first two longs are 0xFFFFFFFF and 0x80000000, the values a range check would be most
  // likely to refuse. The last two bytes are too few for a third long.
  Attach({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 1, 2});
  EXPECT_EQ(ReadAnyLongs(0), 0);
  EXPECT_EQ(ReadAnyLongs(2), 0);
  EXPECT_EQ(pP->InPos, 8u);
  EXPECT_EQ(ReadAnyLongs(1), 1);
  EXPECT_NE(Report().find(" EOF in t.gp4\r\n"), std::string::npos) << Report();
}

TEST_F(CursorTest, AnyBytesPassEveryValueAndStopAtTheEnd) {
  Attach({0xFF, 0x00, 0x80});
  // A count of 0 succeeds and reads nothing, so the next call still begins at the first byte.
  EXPECT_EQ(ReadAnyBytes(0), 0);
  EXPECT_EQ(ReadAnyBytes(2), 0);
  EXPECT_EQ(pP->InPos, 2u);
  EXPECT_EQ(ReadAnyBytes(2), 1);  // one byte left
  EXPECT_EQ(pP->InPos, 3u);
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000003 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

// Dropped texts are checked as kept ones are: the failure of the second text is reported
// where it arises.
TEST_F(CursorTest, DroppedTextsAreReadWithEveryCheck) {
  // Each text is a 4-byte field size, a length byte and the characters. The first takes 4 + 1 + 2
  // = 7 bytes and the second, which is empty, 4 + 1 = 5, so the position ends at 12 with the 9
  // unread.
  Attach({3, 0, 0, 0, 2, 'a', 'b', 1, 0, 0, 0, 0, 9});
  EXPECT_EQ(ReadDroppedTexts(0), 0);
  EXPECT_EQ(ReadDroppedTexts(2), 0);
  EXPECT_EQ(pP->InPos, 12u);
  EXPECT_EQ(Report(), "");

  // The first text ends at offset 5. The second has field size 2, which leaves 1 byte for
  // characters after the length byte, but its length is 2. The refusal comes right after that
  // length byte, at offset 10, and the third text is never reached.
  Attach({1, 0, 0, 0, 0, 2, 0, 0, 0, 2, 'a', 'b'});  // the second text overruns its field
  EXPECT_EQ(ReadDroppedTexts(3), 1);
  EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\nOfs 0x0000000a ", 0), 0u) << Report();
}

TEST_F(CursorTest, ReadsAtTheEndKeepWhatArrived) {
  struct Case {
    std::vector<uint8_t> Left;  // the bytes after the one already read
    uint32_t Long;              // ReadLong's value
    uint16_t LongStatus;
  };
  const Case cases[] = {
      {{}, 0, 1},
      {{0x11}, 0x11, 1},
      {{0x11, 0x22}, 0x2211, 1},
      {{0x11, 0x22, 0x33}, 0x332211, 1},
      {{0x11, 0x22, 0x33, 0x44}, 0x44332211, 0},
      {{0x11, 0x22, 0x33, 0x44, 0x55}, 0x44332211, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Left.size()) + " bytes left");
    std::vector<uint8_t> input = {0xAA};
    input.insert(input.end(), c.Left.begin(), c.Left.end());

    capture_.Clear();
    Attach(input);
    // Starting at 1 keeps the count of bytes left apart from the input size, so a read that
    // confuses the two shows up.
    pP->InPos = 1;
    // The filler shows that a short read overwrites the whole destination: with 0x11 and 0x22 left
    // the value is 0x00002211, with nothing of 0xDEAD remaining.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(ReadLong(&v, kUnsigned, 0, 0xFFFFFFFF), c.LongStatus);
    EXPECT_EQ(v, c.Long);
    // A full read goes from 1 to 5; a short one stops at the input's end, for example at 3 when
    // two bytes were left.
    EXPECT_EQ(pP->InPos, std::min<uint32_t>(5, pP->InSz));
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%08x", pP->InPos);
    EXPECT_EQ(Report(), c.LongStatus ? " EOF in t.gp4\r\nOfs " + std::string(offset) +
                                           " M:1 T:1 Nt:1 S:1\r\n" + kNotTranslated
                                     : "");

    capture_.Clear();
    Attach(input);
    pP->InPos = 1;
    uint8_t b = 0xEE;
    EXPECT_EQ(ReadByte(&b, kUnsigned, 0, 255), c.Left.empty() ? 1 : 0);
    EXPECT_EQ(b, c.Left.empty() ? 0 : c.Left[0]);
    EXPECT_EQ(pP->InPos, c.Left.empty() ? 1u : 2u);
    EXPECT_EQ(Report(), c.Left.empty() ? " EOF in t.gp4\r\nOfs 0x00000001 M:1 T:1 Nt:1 S:1\r\n" +
                                             std::string(kNotTranslated)
                                       : "");
  }
}

// The limits are inclusive. They are 64 bits wide so that one type holds both negative limits and
// 0xFFFFFFFF.
struct RangeCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  bool IsSigned;
  int64_t Min, Max;
  bool Accepted;
};

// The same byte passes or fails by its signedness: 0xF9 is -7 when signed, inside -7 to 7, but 249
// when unsigned, above 7. A maximum of -1 for an unsigned byte lets even 255 through.
TEST_F(CursorTest, ReadByteRanges) {
  const RangeCase cases[] = {
      {"signed -7 accepted", {0xF9}, kSigned, -7, 7, true},
      {"signed -8 refused", {0xF8}, kSigned, -7, 7, false},
      {"signed 7 accepted", {0x07}, kSigned, -7, 7, true},
      {"signed 8 refused", {0x08}, kSigned, -7, 7, false},
      {"unsigned 0xF9 refused", {0xF9}, kUnsigned, 0, 7, false},
      {"unsigned max -1 takes 255", {0xFF}, kUnsigned, 0, -1, true},
      {"unsigned below min", {0x00}, kUnsigned, 1, 32, false},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    Attach(c.Bytes);
    uint8_t v = 0;
    EXPECT_EQ(ReadByte(&v, c.IsSigned, static_cast<int>(c.Min), static_cast<int>(c.Max)),
              c.Accepted ? 0 : 1);
    EXPECT_EQ(v, c.Bytes[0]);  // the value stays in the destination either way
    if (!c.Accepted) {
      // The position is already 1, past the refused byte, because the range is checked after the
      // byte is taken.
      EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\nOfs 0x00000001 ", 0), 0u);
    }
  }
}

// The same rules for four bytes: 00 00 00 80 read as signed is negative and so falls below 0, and
// 01 01 00 00 is 257, one above the maximum of 256.
TEST_F(CursorTest, ReadLongRanges) {
  const RangeCase cases[] = {
      {"signed top bit refused", {0, 0, 0, 0x80}, kSigned, 0, 0x7FFFFFFF, false},
      {"signed max accepted", {0xFF, 0xFF, 0xFF, 0x7F}, kSigned, 0, 0x7FFFFFFF, true},
      {"signed -7 accepted", {0xF9, 0xFF, 0xFF, 0xFF}, kSigned, -7, 7, true},
      {"signed -8 refused", {0xF8, 0xFF, 0xFF, 0xFF}, kSigned, -7, 7, false},
      {"unsigned everything", {0xFF, 0xFF, 0xFF, 0xFF}, kUnsigned, 0, 0xFFFFFFFF, true},
      {"unsigned 257 refused", {0x01, 0x01, 0, 0}, kUnsigned, 1, 256, false},
      {"unsigned 256 accepted", {0x00, 0x01, 0, 0}, kUnsigned, 1, 256, true},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    Attach(c.Bytes);
    uint32_t v = 0;
    EXPECT_EQ(ReadLong(&v, c.IsSigned, c.Min, c.Max), c.Accepted ? 0 : 1);
    // The expected value is built low byte first and is compared for refused cases too, since a
    // refused long is still stored.
    EXPECT_EQ(v, static_cast<uint32_t>(c.Bytes[0] | c.Bytes[1] << 8 | c.Bytes[2] << 16 |
                                       c.Bytes[3] << 24));
    if (!c.Accepted) {
      EXPECT_EQ(Report().rfind(" OutRange", 0), 0u);
    }
  }
}

// A text here is a length byte and its characters; the first argument is the longest length
// allowed. With true as the last argument the padding up to that length is passed as well, with
// false the read ends behind the characters.
TEST_F(CursorTest, ReadStrLayouts) {
  // Room for the longest text of 40 characters and its closing NUL.
  char text[41];
  uint32_t len = 99;

  Attach({3, 'a', 'b', 'c'});  // length equals the maximum: nothing to skip
  ASSERT_EQ(ReadStr(3, text, &len, true), 0);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(pP->InPos, 4u);

  // One length byte and 40 bytes of padding make 41, so the 7 stays unread.
  std::vector<uint8_t> empty(41, 0);  // length 0 with padding: the whole field is skipped
  empty.push_back(7);
  Attach(empty);
  ASSERT_EQ(ReadStr(40, text, &len, true), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(pP->InPos, 41u);

  // The NUL is stored as an underscore. The maximum is 10 but the input ends after 3 characters,
  // which is no failure because padding is not asked for.
  Attach({3, 'A', 0, 'B'});  // an embedded NUL never cuts the text short
  ASSERT_EQ(ReadStr(10, text, nullptr, false), 0);
  EXPECT_STREQ(text, "A_B");
  EXPECT_EQ(Report(), "");
}

TEST_F(CursorTest, ReadStrFailures) {
  char text[41];
  // The length promises 5 characters and 2 are there. This end has its own text, RSEOF2, unlike
  // the plain EOF for missing padding below.
  Attach({5, 'a', 'b'});
  EXPECT_EQ(ReadStr(40, text, nullptr, true), 1);
  EXPECT_EQ(Report(),
            std::string("RSEOF2 in t.gp4\r\nOfs 0x00000003 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);

  capture_.Clear();
  // A length of 41 is above the maximum of 40 and is refused before any character is read, so the
  // offset is 1.
  Attach({41});
  EXPECT_EQ(ReadStr(40, text, nullptr, true), 1);
  EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\nOfs 0x00000001 ", 0), 0u);

  capture_.Clear();
  Attach({2, 'a', 'b'});  // ends right after the text, before its padding
  EXPECT_EQ(ReadStr(40, text, nullptr, true), 1);
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000003 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

TEST_F(CursorTest, ReadWordIsLittleEndianOfAnyValue) {
  Attach({0x34, 0x12, 0xFF, 0xFF, 0x07});
  uint16_t v = 0;
  ASSERT_EQ(ReadWord(&v), 0);
  EXPECT_EQ(v, 0x1234);
  ASSERT_EQ(ReadWord(&v), 0);
  EXPECT_EQ(v, 0xFFFF);
  // The lone byte is consumed by the failed read, which puts the position at the end, 5.
  EXPECT_EQ(ReadWord(&v), 1);  // one byte left
  EXPECT_EQ(pP->InPos, pP->InSz);
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000005 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

TEST_F(CursorTest, ReadSizedStrFillsItsField) {
  char text[256];
  uint32_t len = 99;
  // The field size counts the length byte too: 6 is 1 + 5 characters. That is why size 1 stands
  // for an empty text.
  Attach({6, 0, 0, 0, 5, 'V', 'e', 'r', 's', 'e', 1, 0, 0, 0, 0});
  ASSERT_EQ(ReadSizedStr(text, &len), 0);
  EXPECT_STREQ(text, "Verse");
  EXPECT_EQ(len, 5u);
  ASSERT_EQ(ReadSizedStr(text, nullptr), 0);  // field size 1: an empty text
  EXPECT_STREQ(text, "");
  EXPECT_EQ(pP->InPos, pP->InSz);

  // Size 4 leaves 3 characters after the length byte, so a length of 4 is one too many. The
  // refusal stands at offset 5, just behind the length byte.
  Attach({4, 0, 0, 0, 4, 'a', 'b', 'c', 'd'});  // the length fills the whole field
  EXPECT_EQ(ReadSizedStr(text, nullptr), 1);
  EXPECT_EQ(Report().rfind(" OutRange in t.gp4\r\nOfs 0x00000005 ", 0), 0u);
}

// A run reads as the context's reads do: the same values, the position handed back
// and taken again around reads through the context, and its failures reported at the
// same position with the same text.
TEST_F(CursorTest, ARunReadsAsTheContextDoes) {
  Attach({7, 0xFE, 1, 2, 3, 4, 9});
  {
    ReadRun in;
    uint8_t b = 0;
    int8_t s = 0;
    uint32_t l = 0;
    ASSERT_EQ(in.Byte(&b, kUnsigned, 0, 7), 0);
    ASSERT_EQ(in.Byte(&s, kSigned, -2, 0), 0);
    EXPECT_EQ(pP->InPos, 0u);  // not handed back yet
    // The run keeps a position of its own. Without handing it back, ReadLong would start again at
    // offset 0 instead of 2.
    in.Put();
    EXPECT_EQ(pP->InPos, 2u);
    ASSERT_EQ(ReadLong(&l, kUnsigned, 0, kAnyLong), 0);
    // ReadLong moved the context from 2 to 6. Without taking that over, the run would go on at
    // offset 2, read the 1 there and accept it.
    in.Take();
    EXPECT_EQ(in.Byte(nullptr, kUnsigned, 0, 8), 1);  // 9 is out of range
    EXPECT_EQ(b, 7);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x04030201u);
  }
  const std::string outRange = Report();
  EXPECT_EQ(outRange, std::string(" OutRange in t.gp4\r\nOfs 0x00000007 M:1 T:1 Nt:1 S:1\r\n") +
                          kNotTranslated);
  capture_.Clear();
  {
    // A new run starts at the context's position. The failed read above handed back 7 without a
    // call to Put, so nothing is left here.
    ReadRun in;
    EXPECT_EQ(in.Byte(nullptr, kUnsigned, 0, 255), 1);  // nothing left
  }
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000007 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
  Attach({1, 2, 3});
  capture_.Clear();
  {
    ReadRun in;
    uint32_t l = 0;
    // A short long behaves as in the context: the missing top byte is zero, and the failure itself
    // hands the position back.
    EXPECT_EQ(in.Long(&l, kUnsigned, 0, kAnyLong), 1);  // three bytes left
    EXPECT_EQ(pP->InPos, 3u);
    EXPECT_EQ(l, 0x030201u);
  }
  EXPECT_EQ(Report(),
            std::string(" EOF in t.gp4\r\nOfs 0x00000003 M:1 T:1 Nt:1 S:1\r\n") + kNotTranslated);
}

TEST_F(CursorTest, WithoutReportOptionFailuresAreSilent) {
  // Only the text depends on the option; the read still returns 1.
  pP->Options = 0;
  Attach({1});
  EXPECT_EQ(ReadLong(nullptr, kUnsigned, 0, 1), 1);
  EXPECT_EQ(Report(), "");
}

}  // namespace
}  // namespace lorvane::test
