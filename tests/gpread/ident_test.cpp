/*
 * Builds small byte images of a tablature file and checks how its opening is read: the
 * identification block first, then the song information with its notice lines. Convert runs a
 * whole conversion and gives result, report and document, while the SongInformationTest cases
 * attach bytes to a context and call ReadSongInformation directly. Both leave what was read in the
 * shared context pP, where the tests look for version, texts and input position. Many images stop
 * after the part under test, so several conversions here end in failure.
 */
#include "gpread/ident.h"

#include "byte_builder.h"
#include "context_fixture.h"
#include "conversion.h"
#include "failure_text.h"
#include "gp_file.h"

namespace lorvane::test {
namespace {

// The block takes 26 bytes, one length byte and a 25-byte text field, and the skipped bytes follow
// it: 31 in all by default, 32 with the 6 that the tests pass for versions below 3.00.
std::vector<uint8_t> IdentOnly(std::string_view ident, int skipped = 5) {
  ByteBuilder b;
  PutIdentBlock(b, ident, skipped);
  return b.Bytes();
}

// Identification block and the empty song information texts (eight, version 5 nine), no
// notice lines.
std::vector<uint8_t> WithSongInfo(std::string_view ident, std::vector<std::string> notice = {}) {
  SongSpec song;
  song.Ident = std::string(ident);
  song.Notice = std::move(notice);
  ByteBuilder b;
  PutIdentBlock(b, ident, 5);
  PutSongInfo(b, song);
  return b.Bytes();
}

TEST(IdentificationTest, VersionsOfBothForms) {
  struct Case {
    std::string Ident;
    uint8_t Major;
    uint16_t Minor;
    uint16_t Version;
    std::string Shown;
  };
  // The version is major times 100 plus minor, so 5.10 gives 510. A text without a minor part
  // counts as minor 0 and is completed when stored: v1 becomes v1.00.
  const Case cases[] = {
      {"FICHIER GUITARE PRO v1", 1, 0, 100, "FICHIER GUITARE PRO v1.00"},
      {"FICHIER GUITARE PRO v1.03", 1, 3, 103, "FICHIER GUITARE PRO v1.03"},
      {"FICHIER GUITARE PRO x1.02", 1, 2, 102,
       "FICHIER GUITARE PRO x1.02"},  // the 'v' is not examined
      {"FICHIER GUITAR PRO v2.21", 2, 21, 221, "FICHIER GUITAR PRO v2.21"},
      {"FICHIER GUITAR PRO v3.00", 3, 0, 300, "FICHIER GUITAR PRO v3.00"},
      {"FICHIER GUITAR PRO v4.06", 4, 6, 406, "FICHIER GUITAR PRO v4.06"},
      {"FICHIER GUITAR PRO v5.00", 5, 0, 500, "FICHIER GUITAR PRO v5.00"},
      {"FICHIER GUITAR PRO v5.10", 5, 10, 510, "FICHIER GUITAR PRO v5.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ident);
    // The input ends before a song is complete, so the result is left unchecked; what matters is
    // that the number was read and not refused.
    Conversion conv = Convert(c.Version >= 300 ? WithSongInfo(c.Ident) : IdentOnly(c.Ident, 6));
    EXPECT_EQ(pP->VerMaj, c.Major);
    EXPECT_EQ(pP->VerMin, c.Minor);
    EXPECT_EQ(pP->Version, c.Version);
    EXPECT_STREQ(pP->FileType, c.Shown.c_str());
    EXPECT_EQ(conv.Report.find("not yet translatable"), std::string::npos);
  }
}

// Reports are compared whole, because they grow with what was known at the failure: message and
// source name, then the identification once it is recognised, then the position line, and
// kNotTranslated last. A bad identification text gives ResFileType, an unsupported number
// ResVersion, and input that ends later gives 1.
TEST(IdentificationTest, RefusedFiles) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint32_t Options;
    uint16_t Result;
    std::string Report;
  };
  // The leading '\n' is read as a length byte of 10, which is in range, so this file is turned
  // away by its text and not by its length.
  std::vector<uint8_t> text = {'\n', 'H', 'e', 'l',  'l', 'o', ',', ' ', 'w', 'o', 'r',
                               'l',  'd', '!', '\n', 'T', 'h', 'i', 's', ' ', 'i', 's',
                               ' ',  'n', 'o', 't',  ' ', 'a', ' ', 't', 'a', 'b'};
  std::vector<uint8_t> longIdent = IdentOnly("FICHIER GUITAR PRO v3.00");
  // The text field has 25 bytes, so 26 is the first length that cannot fit.
  longIdent[0] = 26;
  // The entry of four bytes promises 20 characters and holds 3. In the last entry the block is
  // complete, 26 + 5 = 31 bytes, so the report can give the offset 0x1f.
  const Case cases[] = {
      {"text file", text, 0, ResFileType,
       std::string("Bad file type in song.gp3\r\n") + kNotTranslated},
      {"length byte 26", longIdent, 0, ResFileType,
       std::string(" OutRange in song.gp3\r\n") + kNotTranslated},
      {"cut inside the identification",
       {20, 'F', 'I', 'C'},
       0,
       ResFileType,
       std::string("RSEOF2 in song.gp3\r\n") + kNotTranslated},
      {"version 5.20", IdentOnly("FICHIER GUITAR PRO v5.20"), 0, ResVersion,
       std::string("V5.20 not yet translatable in song.gp3\r\nFICHIER GUITAR PRO v5.20\r\n") +
           kNotTranslated},
      {"version 5.05", IdentOnly("FICHIER GUITAR PRO v5.05"), 0, ResVersion,
       std::string("V5.05 not yet translatable in song.gp3\r\nFICHIER GUITAR PRO v5.05\r\n") +
           kNotTranslated},
      {"version 4.07", IdentOnly("FICHIER GUITAR PRO v4.07"), 0, ResVersion,
       std::string("V4.07 not yet translatable in song.gp3\r\nFICHIER GUITAR PRO v4.07\r\n") +
           kNotTranslated},
      {"version 0.99", IdentOnly("FICHIER GUITARE PRO v0.99", 6), 0, ResVersion,
       std::string("V0.99 not yet translatable in song.gp3\r\nFICHIER GUITARE PRO v0.99\r\n") +
           kNotTranslated},
      {"cut inside the song information", IdentOnly("FICHIER GUITAR PRO v3.00"), 0, 1,
       std::string(
           " EOF in song.gp3\r\nFICHIER GUITAR PRO v3.00\r\nOfs 0x0000001f M:1 T:1 Nt:1 S:1\r\n") +
           kNotTranslated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Conversion conv = Convert(c.Bytes, c.Options);
    EXPECT_EQ(conv.Result, c.Result);
    EXPECT_EQ(conv.Report, c.Report);
    EXPECT_TRUE(conv.Document.empty());
  }
}

// A file cut inside its identification block is reported with the source's name
// wherever it ends, the padding of the identification and the bytes skipped after it
// included.
TEST(IdentificationTest, ABlockCutShortIsReported) {
  const std::vector<uint8_t> whole = IdentOnly("FICHIER GUITARE PRO v1", 6);  // 26 + 6 bytes
  const std::string ident = "FICHIER GUITARE PRO v1.00\r\n";
  struct Case {
    size_t Size;
    uint16_t Result;
    std::string Report;
  };
  // The length byte and the 22 characters end at byte 23. A cut at 22 falls inside the text and
  // one at 23 leaves no padding: both still give ResFileType and no identification line. From 24
  // on the identification is known and shown, with the offset where the input ended, 0x18 for 24
  // and 0x1a for 26.
  const Case cases[] = {
      {22, ResFileType, std::string("RSEOF2 in song.gtp\r\n") + kNotTranslated},
      {23, ResFileType,
       std::string(" EOF in song.gtp\r\n") + kNotTranslated},  // before the padding
      {24, 1,
       " EOF in song.gtp\r\n" + ident + "Ofs 0x00000018 M:1 T:1 Nt:1 S:1\r\n" + kNotTranslated},
      {26, 1,
       " EOF in song.gtp\r\n" + ident + "Ofs 0x0000001a M:1 T:1 Nt:1 S:1\r\n" + kNotTranslated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    Conversion conv =
        Convert(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.Size)), 0,
                "song.gtp");
    EXPECT_EQ(conv.Result, c.Result);
    EXPECT_EQ(conv.Report, c.Report);
  }
}

TEST(IdentificationTest, ForceReadsAnyVersionWithTheLayoutItsNumberSelects) {
  Convert(WithSongInfo("FICHIER GUITAR PRO v4.07"), OptForce);
  EXPECT_EQ(pP->Version, 407);
  EXPECT_EQ(pP->InPos, WithSongInfo("FICHIER GUITAR PRO v4.07").size() + 0u)
      << "song information read";
  Convert(WithSongInfo("FICHIER GUITAR PRO v5.00"), OptForce);
  EXPECT_EQ(pP->Version, 500);
}

// A whole song in the layout of a known version converts, forced, under the number of
// another: 4.07 to 4.99 read as version 4, 5.00 and above as version 5, with the 5.10
// fields from 5.10 on.
TEST(IdentificationTest, ForcedVersionsReadTheLayoutTheirNumberSelects) {
  struct Case {
    const char* Forced;
    const char* Layout;
  };
  const Case cases[] = {
      {"FICHIER GUITAR PRO v4.07", "FICHIER GUITAR PRO v4.06"},
      {"FICHIER GUITAR PRO v4.99", "FICHIER GUITAR PRO v4.06"},
      {"FICHIER GUITAR PRO v5.05", "FICHIER GUITAR PRO v5.00"},
      {"FICHIER GUITAR PRO v5.09", "FICHIER GUITAR PRO v5.00"},
      {"FICHIER GUITAR PRO v5.20", "FICHIER GUITAR PRO v5.10"},
      {"FICHIER GUITAR PRO v9.99", "FICHIER GUITAR PRO v5.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Forced);
    SongSpec song = SimpleSong(c.Layout);
    song.Beats[0][0][0].Flags = 0x10;
    song.Beats[0][0][0].Mix = MixTableChange({.Tempo = 90}, VersionOf(c.Layout));
    std::vector<uint8_t> bytes = BuildSong(song);
    // OptNoStamp leaves out the notice line that names the source version. With that line the two
    // documents could not be equal, since they come from different version numbers.
    Conversion known = Convert(bytes, OptNoStamp);
    ASSERT_EQ(known.Result, 0) << known.Report;
    // Both identifications have 24 characters and 5 skipped bytes, so the 31 bytes written over
    // the start leave every later offset as it was.
    ByteBuilder other;
    PutIdentBlock(other, c.Forced, 5);
    // The same file under the other number.
    std::copy(other.Bytes().begin(), other.Bytes().end(), bytes.begin());
    EXPECT_EQ(Convert(bytes).Result, ResVersion);
    Conversion forced = Convert(bytes, OptForce | OptNoStamp);
    ASSERT_EQ(forced.Result, 0) << forced.Report;
    EXPECT_TRUE(forced.Document == known.Document);
  }
}

TEST(IdentificationTest, VersionLineNeedsItsOption) {
  Conversion plain = Convert(WithSongInfo("FICHIER GUITAR PRO v4.06"), 0, "a.gp4");
  // The identification line of a failure report writes a small 'v', so the search for a capital
  // 'V' meets the version line and not that one.
  EXPECT_EQ(plain.Report.find("V4.06"), std::string::npos);
  Conversion withLine = Convert(WithSongInfo("FICHIER GUITAR PRO v4.06"), OptVerLine, "a.gp4");
  EXPECT_EQ(withLine.Report.rfind("V4.06 a.gp4\r\n", 0), 0u);
}

TEST(IdentificationTest, NoticeStartsWithTheSourceFormat) {
  Convert(WithSongInfo("FICHIER GUITAR PRO v4.06"));
  EXPECT_STREQ(pP->NoticeText, "Translated from GUITAR PRO v4.06 by LVN V1.61\r\n\r\n");
  Convert(IdentOnly("FICHIER GUITARE PRO v1", 6));
  EXPECT_STREQ(pP->NoticeText, "Translated from GUITARE PRO v1.00 by LVN V1.61\r\n\r\n");
  Convert(WithSongInfo("FICHIER GUITAR PRO v4.06"), OptNoStamp);
  EXPECT_STREQ(pP->NoticeText, "");
}

class SongInformationTest : public ContextTest {};

// The notice is compared by pointer and length: a heading, each line with its line end, and one
// more line end to close it.
TEST_F(SongInformationTest, TextsAndNoticeLines) {
  SongSpec song;
  song.Info = {"Title", "", "Artist", "", "", "", "", "Play it"};
  song.Notice = {"abc"};
  ByteBuilder b;
  PutSongInfo(b, song);
  Attach(b.Bytes());
  ASSERT_EQ(ReadSongInformation(), 0);
  EXPECT_STREQ(pP->Ident[IdentTitle].Text, "Title");
  EXPECT_EQ(pP->Ident[IdentTitle].Len, 5u);
  EXPECT_EQ(pP->Ident[IdentSubtitle].Len, 0u);
  EXPECT_STREQ(pP->Ident[IdentInstructions].Text, "Play it");
  ASSERT_NE(pP->Notice2, nullptr);
  EXPECT_EQ(std::string(pP->Notice2, pP->Notice2Len), "Original notice:\r\nabc\r\n\r\n");
  EXPECT_EQ(pP->InPos, b.Size());
}

TEST_F(SongInformationTest, NoNoticeLinesLeaveNoNotice) {
  ByteBuilder b;
  PutSongInfo(b, SongSpec{});
  Attach(b.Bytes());
  ASSERT_EQ(ReadSongInformation(), 0);
  EXPECT_EQ(pP->Notice2, nullptr);
  EXPECT_EQ(pP->Notice2Len, 0u);
}

TEST_F(SongInformationTest, FieldSizeAndLengthLimits) {
  struct Case {
    const char* Name;
    uint32_t FieldSize;
    uint8_t Length;
    bool Accepted;
  };
  // The field size S counts the length byte too, so a text has at most S - 1 characters: size 4
  // takes 3 and refuses 4. Size 0 has no room even for the length byte, and 256 is the largest
  // size accepted, matching the 255 a length byte can hold.
  const Case cases[] = {
      {"field size 0", 0, 0, false},      {"field size 1, empty", 1, 0, true},
      {"length S - 1", 4, 3, true},       {"length S", 4, 4, false},
      {"field size 256", 256, 255, true}, {"field size 257", 257, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    ByteBuilder b;
    b.U32(c.FieldSize);
    b.U8(c.Length);
    // The declared characters are all present, so a refusal comes from the range check and not
    // from the end of the input.
    b.Zeros(c.Length);
    for (int i = 1; i < 8; ++i) b.SizedStr("");
    b.I32(0);
    Attach(b.Bytes());
    EXPECT_EQ(ReadSongInformation(), c.Accepted ? 0 : 1);
    if (!c.Accepted) {
      EXPECT_EQ(Report().rfind(" OutRange", 0), 0u);
    }
  }
}

// Version 5 gives the words and the music apart; the author is the words, else the
// music, and both when they differ.
TEST_F(SongInformationTest, Version5AuthorFromWordsAndMusic) {
  struct Case {
    std::string Words, Music, Author;
  };
  // The joined author is cut at 255 characters: 200 words and 3 for the separator leave room for
  // 52 of the 100. Words that fill 255 alone leave nothing of the separator or the music. The
  // comparison minds case, so "Same" and "same" are joined.
  const Case cases[] = {
      {"", "", ""},
      {"Words", "", "Words"},
      {"", "Music", "Music"},
      {"Same", "Same", "Same"},
      {"Words", "Music", "Words / Music"},
      {"Same", "same", "Same / same"},
      {std::string(200, 'w'), std::string(100, 'm'),
       std::string(200, 'w') + " / " + std::string(52, 'm')},
      {std::string(255, 'w'), "m", std::string(255, 'w')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words + " | " + c.Music);
    Reset();
    // Two settings have to agree: pP->Version makes the reader expect the separate music text, and
    // song.Ident makes PutSongInfo write it. If they differed, the texts after the author would be
    // read one place off.
    pP->Version = 500;
    SongSpec song;
    song.Ident = "FICHIER GUITAR PRO v5.00";
    song.Info = {"Title", "", "", "", c.Words, "Copyright", "Tab", "Instructions"};
    song.Music = c.Music;
    ByteBuilder b;
    PutSongInfo(b, song);
    Attach(b.Bytes());
    ASSERT_EQ(ReadSongInformation(), 0) << Report();
    EXPECT_EQ(std::string(pP->Ident[IdentAuthor].Text), c.Author);
    EXPECT_EQ(pP->Ident[IdentAuthor].Len, c.Author.size());
    EXPECT_STREQ(pP->Ident[IdentCopyright].Text, "Copyright");
    EXPECT_STREQ(pP->Ident[IdentInstructions].Text, "Instructions");
    EXPECT_EQ(pP->InPos, b.Size());
  }
}

// A 1 KB file that declares 2,000,000,000 notice lines holds about 200: it fails where
// the input ends, as any file cut short does, without asking for room for the rest.
TEST(NoticeLinesTest, ACountPastTheInputFailsAtItsEnd) {
  constexpr const char* kIdent = "FICHIER GUITAR PRO v4.06";
  ByteBuilder b;
  PutIdentBlock(b, kIdent, 5);
  for (int i = 0; i < 8; ++i) b.SizedStr("");   // song information
  b.I32(2000000000);                            // notice lines
  while (b.Size() + 5 <= 1024) b.SizedStr("");  // empty lines: field size 1, length 0
  // The block of 31 bytes, eight texts of 5 and the count of 4 make 75; 189 lines of 5 bytes bring
  // that to 1020. The field size below ends the input at 1024, the offset expected in the report.
  ASSERT_EQ(b.Size(), 1020u);
  b.U32(1);  // the field size of one more line, and no length byte
  Conversion c = Convert(b.Bytes());
  EXPECT_EQ(c.Result, 1);
  EXPECT_EQ(c.Report, FailureText(" EOF", "song.gp3", kIdent, 1024, 1, 1, 1, 1));
}

// The room taken is for the lines the input can hold: all of them when they fill it to
// the end (the sanitizers see any write past it), and one more fails.
TEST_F(SongInformationTest, NoticeLinesUpToTheEndOfTheInput) {
  for (int32_t declared : {40, 41}) {
    SCOPED_TRACE(declared);
    ByteBuilder b;
    for (int i = 0; i < 8; ++i) b.SizedStr("");
    b.I32(declared);
    for (int i = 0; i < 40; ++i) b.SizedStr("");
    Attach(b.Bytes());
    if (declared == 40) {
      ASSERT_EQ(ReadSongInformation(), 0) << Report();
      std::string expected = "Original notice:\r\n";
      for (int i = 0; i <= 40; ++i) expected += "\r\n";  // each empty line, then the closing one
      EXPECT_EQ(std::string(pP->Notice2, pP->Notice2Len), expected);
    } else {
      EXPECT_EQ(ReadSongInformation(), 1);
      EXPECT_EQ(Report().rfind(" EOF in t.gp4\r\n", 0), 0u) << Report();
    }
    Reset();
  }
}

TEST_F(SongInformationTest, NegativeNoticeCountIsRefused) {
  ByteBuilder b;
  for (int i = 0; i < 8; ++i) b.SizedStr("");
  b.I32(-1);
  Attach(b.Bytes());
  // The count is signed: -1 is out of range, and is taken neither for an empty notice nor for a
  // huge count that runs into the end of the input.
  EXPECT_EQ(ReadSongInformation(), 1);
  EXPECT_EQ(Report().rfind(" OutRange", 0), 0u);
}

}  // namespace
}  // namespace lorvane::test
