/*
 * Exercises BuildNotice, which turns the song's identification texts and the running tallies into
 * the header's three info texts and the notice text. Each test prepares the context by hand, calls
 * BuildNotice once per context, then compares the notice, the info texts and the report. The
 * notice is appended to, so text stored earlier stays in front. A return of 0 means that the song
 * may be translated, 1 that OptNoChange refused it.
 */
#include "svf/notice.h"

#include <cstring>
#include <string>

#include "context_fixture.h"
#include "core/notice_text.h"
#include "core/tally.h"

namespace lorvane::test {
namespace {

class NoticeTest : public ContextTest {
 protected:
  // Len leaves out the NUL, which is copied all the same. The length goes unchecked, so a text and
  // its NUL must fit into Text.
  void SetIdent(IdentIndex i, const std::string& text) {
    std::memcpy(pP->Ident[i].Text, text.c_str(), text.size() + 1);
    pP->Ident[i].Len = static_cast<uint32_t>(text.size());
  }
  std::string Notice() const { return std::string(pP->NoticeText, pP->NoticeLen); }
  // The header's three texts, each up to its NUL.
  std::vector<std::string> InfoTexts() const {
    std::vector<std::string> out;
    const char* p = pP->Hdr.InfoTexts;
    for (int i = 0; i < 3; ++i) {
      out.emplace_back(p);
      // Steps over the NUL, so an empty text still takes one byte: after "Song" at 0 the next text
      // starts at 5.
      p += out.back().size() + 1;
    }
    return out;
  }
};

TEST_F(NoticeTest, NothingToSayLeavesTheNoticeAsItWas) {
  NoticeAppend("Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n");
  // With nothing tallied, OptNoChange has nothing to refuse, so the status stays 0.
  pP->Options |= OptNoChange;
  EXPECT_EQ(BuildNotice(), 0);
  EXPECT_EQ(Notice(), "Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n");
  EXPECT_EQ(Report(), "");
}

TEST_F(NoticeTest, SuppressionListInRowOrder) {
  // Tallied out of order on purpose: bends come first here but second in the notice, after the
  // track row. A call without a count adds 1.
  Tally(TallyBend, 3);
  Tally(TallyTrack);
  Tally(TallyDrumsAdded);
  Tally(TallyFingerInfo, 12);
  EXPECT_EQ(BuildNotice(), 0);
  EXPECT_EQ(Notice(),
            "Following tablature elements or effects have been suppressed\r\n"
            "- Track:1\r\n"
            "- Bend(/Rel) suppressed or changed:3\r\n"
            "- Drums added to instrument track:1\r\n"
            "- finger info:12\r\n"
            "\r\n");
}

TEST_F(NoticeTest, NoChangeRefusesOnlyModifications) {
  struct Case {
    const char* Name;
    TallyRow Row;
    uint16_t Status;
    uint16_t Result;
  };
  const Case cases[] = {
      {"reported row", TallyDrumsAdded, 0, 0},
      {"reported row 2", TallyNoteOutOfMeasure, 0, 0},
      {"modification", TallyTremoloPicking, 1, ResChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    // Drops what earlier rows reported, so that Report() compares this row's text alone.
    capture_.Clear();
    pP->Options |= OptNoChange;
    Tally(c.Row);
    EXPECT_EQ(BuildNotice(), c.Status);
    EXPECT_EQ(pP->ResultCode, c.Result);
    if (c.Status) {
      EXPECT_EQ(Report(),
                std::string("Can't translate without modification in t.gp4\r\n") + kNotTranslated);
      EXPECT_EQ(Notice(), "");
    } else {
      EXPECT_EQ(Report(), "");
      // The + 1 skips the first character of the table's name, which the printed line does not
      // have.
      EXPECT_EQ(Notice(),
                std::string("Following tablature elements or effects have been suppressed\r\n- ") +
                    (kTallyNames[c.Row] + 1) + ":1\r\n\r\n");
    }
  }
}

TEST_F(NoticeTest, HeaderTextsAndOriginalLines) {
  SetIdent(IdentTitle, "Song");
  SetIdent(IdentSubtitle, "Live");
  SetIdent(IdentArtist, "Band");
  SetIdent(IdentAlbum, "Record");
  SetIdent(IdentCopyright, "(c) 1999");
  SetIdent(IdentInstructions, "Slowly");
  EXPECT_EQ(BuildNotice(), 0);
  // title; author empty, so the artist; tab empty, so the copyright
  EXPECT_EQ(InfoTexts(), (std::vector<std::string>{"Song", "Band", "(c) 1999"}));
  EXPECT_EQ(Notice(),
            "Original subtitle:\"Live\"\r\n"
            "Original album:\"Record\"\r\n"
            "Original instructions:\"Slowly\"\r\n");
}

TEST_F(NoticeTest, FallbacksForEmptyPicks) {
  SetIdent(IdentSubtitle, "Sub");
  SetIdent(IdentAlbum, "Alb");
  EXPECT_EQ(BuildNotice(), 0);
  // Title falls back to the subtitle, and the author, with no artist either, to the album. Nothing
  // is left for the third text. Both texts set here are used up, which keeps the notice empty.
  EXPECT_EQ(InfoTexts(), (std::vector<std::string>{"Sub", "Alb", ""}));
  EXPECT_EQ(Notice(), "");
}

TEST_F(NoticeTest, TheThreeTextsShare197Bytes) {
  struct Case {
    const char* Name;
    size_t Title;
    std::vector<std::string> Header;
    std::string Notice;
  };
  const std::string a200(200, 'x');
  // The 197 bytes count the texts without their NULs. With a title of 190, "Author" takes 6 and
  // one byte remains, hence "T". A text that was cut or dropped comes whole in an "Original" line;
  // one that just fits, such as the title of 197, gets none.
  const Case cases[] = {
      {"title of 197 fills the area",
       197,
       {std::string(197, 'x'), "", ""},
       "Original author:\"Author\"\r\nOriginal tab:\"Tabber\"\r\n"},
      {"title of 200 is cut to 197",
       200,
       {std::string(197, 'x'), "", ""},
       "Original title:\"" + a200 +
           "\"\r\nOriginal author:\"Author\"\r\nOriginal tab:\"Tabber\"\r\n"},
      {"title of 190 leaves room for 7",
       190,
       {std::string(190, 'x'), "Author", "T"},
       "Original tab:\"Tabber\"\r\n"},
      {"title of 185 leaves room for both", 185, {std::string(185, 'x'), "Author", "Tabber"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetIdent(IdentTitle, std::string(c.Title, 'x'));
    SetIdent(IdentAuthor, "Author");
    SetIdent(IdentTab, "Tabber");
    EXPECT_EQ(BuildNotice(), 0);
    EXPECT_EQ(InfoTexts(), c.Header);
    EXPECT_EQ(Notice(), c.Notice);
    // the bytes behind the third text's NUL stay zero
    size_t used = c.Header[0].size() + c.Header[1].size() + c.Header[2].size() + 3;
    // In each of the four rows the texts add up to 197 bytes and the NULs to 3, so the check
    // begins at byte 200.
    for (size_t i = used; i < sizeof pP->Hdr.InfoTexts; ++i)
      ASSERT_EQ(pP->Hdr.InfoTexts[i], 0) << i;
  }
}

TEST_F(NoticeTest, FullStampAndListAndOriginalLines) {
  NoticeAppend("Translated from GUITAR PRO v4.06 by LVN V1.61\r\n\r\n");
  Tally(TallyLetRing, 2);
  SetIdent(IdentTitle, "T");
  SetIdent(IdentSubtitle, "S");
  EXPECT_EQ(BuildNotice(), 0);
  // Fixes the order of the parts: stamp, suppression list with its closing blank line, then the
  // original lines. The title went into the header and is missing here.
  EXPECT_EQ(Notice(),
            "Translated from GUITAR PRO v4.06 by LVN V1.61\r\n\r\n"
            "Following tablature elements or effects have been suppressed\r\n"
            "- Let ring:2\r\n"
            "\r\n"
            "Original subtitle:\"S\"\r\n");
}

}  // namespace
}  // namespace lorvane::test
