/*
 * Drives the beat text readers over hand-built bytes and checks both their results and the shared
 * state pP. A test attaches its input once and successive reads consume it in order, so an
 * expected index depends on the reads before it. AddText delivers a text together with its pool
 * index. The later tests go through ReadBeatText, which also stores the index in CurText and
 * raises FxText, or counts a text it cannot place.
 */
#include "gpread/text_field.h"

#include <cstdio>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "context_fixture.h"
#include "core/job.h"
#include "notation/fields.h"
#include "notation/text_pool.h"

namespace lorvane::test {
namespace {

class TextFieldTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->VerMaj = 3;
    pP->Version = 300;
    std::snprintf(pP->FileType, sizeof pP->FileType, "FICHIER GUITAR PRO v3.00");
  }

  // Attaches beat texts one after another, each a length byte and its characters.
  void AttachTexts(const std::vector<std::string>& texts) {
    ByteBuilder b;
    for (const std::string& t : texts) b.ByteStr(t);  // beat text
    Attach(b.Bytes());
  }

  // Reads the next text; returns its index, or -2 when no text was delivered.
  int Add() {
    // AddText can deliver a text with index -1 when the pool is full, so a refusal needs a value
    // of its own.
    int16_t index = -2;
    const char* text = AddText(&index);
    if (!text) return -2;
    // A copy, so it can be compared after later reads; a refused read leaves the previous text
    // here.
    last_ = text;
    return index;
  }

  std::string last_;
};

TEST_F(TextFieldTest, EqualTextsShareTheirIndex) {
  AttachTexts({"Intro", "Verse", "Intro", "intro", "Verse"});
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(last_, "Intro");
  EXPECT_EQ(Add(), 2);  // comparison is case-sensitive
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(pP->Hdr.TextCount, 3);
  // Three stored texts of five characters and a NUL make 3 * 6 = 18 bytes; the two repeats add
  // nothing.
  EXPECT_EQ(pP->TextPoolUsed, 18);
  // Both sides carry an explicit length, as a plain C string would end at the first NUL.
  EXPECT_EQ(std::string(pP->TextPool, 18), std::string("Intro\0Verse\0intro\0", 18));
  EXPECT_EQ(FindText("Verse"), 1);
  EXPECT_EQ(FindText("intro"), 2);
  EXPECT_EQ(FindText("Outro"), -1);
  EXPECT_EQ(FindText("Intr"), -1);
  EXPECT_EQ(Report(), "");
}

TEST_F(TextFieldTest, EmptyTextIsATextLikeAnyOther) {
  AttachTexts({"", "a", ""});
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(pP->TextPoolUsed, 1);
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(pP->TextPoolUsed, 3);
  EXPECT_EQ(pP->Hdr.TextCount, 2);
}

// NUL ends an entry in the pool, so one kept inside a text would split it and upset the indices
// after it. With the replacement all five characters survive and take 5 + 1 = 6 bytes.
TEST_F(TextFieldTest, NulInsideATextBecomesAnUnderscore) {
  ByteBuilder b;
  b.Raw({5, 'a', 0, 'b', 'c', 'd'});  // beat text: length 5, a NUL inside
  Attach(b.Bytes());
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(last_, "a_bcd");
  EXPECT_EQ(FindText("a_bcd"), 0);
  EXPECT_EQ(pP->TextPoolUsed, 6);
}

TEST_F(TextFieldTest, UnreadableTextsDeliverNothing) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
    const char* Offset;
  };
  std::vector<uint8_t> tooLong(52, 'x');
  tooLong[0] = 51;  // length byte one above the 50 allowed
  // The offset shows how far reading got: 1 after a length byte that was refused, 3 at the end of
  // the cut text, 0 where nothing could be read.
  const Case cases[] = {
      {"51 characters", tooLong, " OutRange", "00000001"},
      {"cut short", {5, 'a', 'b'}, "RSEOF2", "00000003"},
      {"no length byte", {}, " EOF", "00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    Attach(c.Bytes);
    EXPECT_EQ(Add(), -2);
    EXPECT_EQ(Report(), std::string(c.Message) + " in t.gp4\r\nFICHIER GUITAR PRO v3.00\r\nOfs 0x" +
                            c.Offset + " M:1 T:1 Nt:1 S:1\r\n" + kNotTranslated);
    EXPECT_EQ(pP->Hdr.TextCount, 0);
    EXPECT_EQ(pP->TextPoolUsed, 0);
  }
}

// ReadUnpooledText consumes the same format under the same 50-character limit but leaves the
// pool's count and bytes alone.
TEST_F(TextFieldTest, AnUnpooledTextIsReadButNotKept) {
  AttachTexts({"Intro", "Verse", "Intro", std::string(51, 'x')});
  EXPECT_EQ(Add(), 0);
  const char* text = ReadUnpooledText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Verse");
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(pP->TextPoolUsed, 6);
  EXPECT_EQ(FindText("Verse"), -1);
  ASSERT_NE(ReadUnpooledText(), nullptr);  // one already pooled changes nothing either
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(ReadUnpooledText(), nullptr);
  EXPECT_EQ(Report().rfind(" OutRange in ", 0), 0u);
}

// The texts have the maximum length, so the count limit is reached with 255 * 51 = 13005 bytes
// stored, the most that 255 texts can need.
TEST_F(TextFieldTest, ThePoolHolds255Texts) {
  std::vector<std::string> texts;
  for (int i = 0; i < 256; ++i) {
    std::string t(50, 'a');
    // Two letters number the texts: 0 is AA, 27 is BB, 255 is JV. Without them all the texts would
    // share one index.
    t[0] = static_cast<char>('A' + i / 26 % 26);
    t[1] = static_cast<char>('A' + i % 26);
    texts.push_back(t);
  }
  texts.push_back(texts[0]);
  texts.push_back(texts[254]);
  texts.push_back(texts[255]);
  AttachTexts(texts);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(Add(), i);
  EXPECT_EQ(pP->TextPoolUsed, 255 * 51);
  EXPECT_EQ(pP->Hdr.TextCount, 255);

  EXPECT_EQ(Add(), -1);  // the 256th different text finds no room
  EXPECT_EQ(last_, texts[255]);
  EXPECT_EQ(pP->TextPoolUsed, 255 * 51);
  EXPECT_EQ(pP->Hdr.TextCount, 255);
  EXPECT_EQ(Add(), 0);  // a repeated text still gets its index
  EXPECT_EQ(Add(), 254);
  EXPECT_EQ(Add(), -1);
  EXPECT_EQ(FindText(texts[255].c_str()), -1);
  EXPECT_EQ(Report(), "");
}

// Fixture for a version below 104, whose texts carry a second length as their first character.
class OldTextFieldTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    pP->VerMaj = 1;
    pP->VerMin = 3;
    pP->Version = 103;
  }
};

TEST_F(OldTextFieldTest, FirstCharacterIsTheRealLength) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Want;  // nullptr: refused
    const char* Line;  // report line of a refusal
  };
  std::vector<uint8_t> longest(51, 'y');
  longest[0] = 50;  // outer length
  longest[1] = 49;  // inner length, the most accepted
  std::vector<uint8_t> over = longest;
  over[1] = 50;
  // In the first row the outer length 5 covers the inner length 4 and abcd. In the third the NUL
  // is already an underscore, code 95, when it is taken as a length, so it is refused. An inner
  // length may be 49 at most and must fit what follows it: 5 is refused when two characters
  // remain.
  const Case cases[] = {
      {"inner length 4 of 5", {5, 4, 'a', 'b', 'c', 'd'}, "abcd", ""},
      {"inner length shorter than the field", {5, 2, 'a', 'b', 'c', 'd'}, "ab", ""},
      {"inner length 0 has become '_'", {1, 0}, nullptr, "txtsz:95 V < 104\r\n"},
      {"empty field", {0}, "", ""},
      {"inner length 49", longest, "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", ""},
      {"inner length 50", over, nullptr, "txtsz:50 V < 104\r\n"},
      {"inner length 60", {5, 60, 'a', 'b', 'c', 'd'}, nullptr, "txtsz:60 V < 104\r\n"},
      {"inner length past the characters read", {3, 5, 'a', 'b'}, nullptr, "txtsz:5 V < 104\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    pP->Hdr.TextCount = 0;
    pP->TextPoolUsed = 0;
    Attach(c.Bytes);
    int index = Add();
    if (c.Want) {
      EXPECT_EQ(index, 0);
      EXPECT_EQ(last_, c.Want);
      EXPECT_EQ(pP->TextPoolUsed, std::string(c.Want).size() + 1);
      EXPECT_EQ(pP->Hdr.TextCount, 1);
    } else {
      EXPECT_EQ(index, -2);
      EXPECT_EQ(pP->Hdr.TextCount, 0);
    }
    EXPECT_EQ(Report(), c.Line);
  }
}

// Pooling comes after the shift: the third field differs from the first in its bytes yet yields
// the same text and index.
TEST_F(OldTextFieldTest, ShiftedTextsArePooledAndFound) {
  ByteBuilder b;
  b.Raw({5, 4, 'a', 'b', 'c', 'd'});       // beat text "abcd"
  b.Raw({3, 2, 'x', 'y'});                 // beat text "xy"
  b.Raw({6, 4, 'a', 'b', 'c', 'd', 'e'});  // "abcd" again, with a byte to spare
  Attach(b.Bytes());
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(std::string(pP->TextPool, pP->TextPoolUsed), std::string("abcd\0xy\0", 8));
}

TEST_F(OldTextFieldTest, RefusalLineNeedsTheReportOption) {
  pP->Options &= ~OptReport;
  Attach({5, 60, 'a', 'b', 'c', 'd'});
  EXPECT_EQ(Add(), -2);
  EXPECT_EQ(Report(), "");
}

// The shift applies below 104, so here the 4 stays as an ordinary character.
TEST_F(TextFieldTest, Version104ReadsTheTextAsItIs) {
  pP->VerMaj = 1;
  pP->VerMin = 4;
  pP->Version = 104;
  Attach({5, 4, 'a', 'b', 'c', 'd'});
  EXPECT_EQ(Add(), 0);
  // Two literals, because the hex escape would otherwise take the letters a to d as further
  // digits.
  EXPECT_EQ(last_,
            "\x04"
            "abcd");
}

class BeatTextFieldTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->Version = 406;
  }
};

TEST_F(BeatTextFieldTest, TextGoesToThePoolAndMarksTheBeat) {
  ByteBuilder b;
  b.ByteStr("Chorus");
  b.ByteStr("Chorus");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  pP->EfctFlags = 0;
  ASSERT_EQ(ReadBeatText(), 0);  // the same text again: the same entry
  EXPECT_EQ(pP->CurText, 0);
  EXPECT_EQ(pP->EfctFlags, FxText);
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(pP->ElementTally[TallyText], 0u);
}

// A full pool is no read failure: the result is 0, the beat stays unmarked and the loss shows in
// the tally.
TEST_F(BeatTextFieldTest, ANewTextFindingThePoolFullIsCounted) {
  pP->Hdr.TextCount = 255;  // 255 empty texts
  pP->TextPoolUsed = 255;
  ByteBuilder b;
  b.ByteStr("Bridge");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->CurText, -1);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);
}

TEST_F(BeatTextFieldTest, ATextCutShortFails) {
  Attach({5, 'a', 'b'});
  EXPECT_EQ(ReadBeatText(), 1);
  EXPECT_NE(Report().find("AddText in t.gp4\r\n"), std::string::npos) << Report();
}

// A text of the second voice has no place: counted, and the pool stays as it is even
// for a text it holds.
TEST_F(BeatTextFieldTest, ASecondVoiceTextIsCountedAndNotPooled) {
  ByteBuilder b;
  b.ByteStr("Chorus");
  b.ByteStr("Chorus");
  b.ByteStr("Bridge");
  Attach(b.Bytes());
  ASSERT_EQ(ReadBeatText(), 0);
  pP->EfctFlags = 0;
  pP->CurText = 7;
  pP->SecondVoice = 1;
  ASSERT_EQ(ReadBeatText(), 0);
  ASSERT_EQ(ReadBeatText(), 0);
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(pP->TextPoolUsed, 7);
  EXPECT_EQ(pP->CurText, 7);
  EXPECT_EQ(pP->EfctFlags, 0u);
  EXPECT_EQ(pP->ElementTally[TallyText], 2u);
  // Dropped texts must still be consumed, or the next field would be read from the wrong position.
  EXPECT_EQ(pP->InPos, pP->InSz);
}

}  // namespace
}  // namespace lorvane::test
