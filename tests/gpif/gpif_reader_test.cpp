/*
 * Converts small Guitar Pro scores, packed into containers in memory, and compares the report and
 * the document with exact expected text. One valid score is the base: a row swaps a piece of it,
 * so a failure comes from that piece, and the unchanged score is shown to convert first. For a
 * failure inside the score, the expected offset is found by searching the changed text itself, so
 * rows can grow or shrink the score without any hand-counted numbers. Failures found before the
 * score is identified, and those raised after its last bar, have reports of their own shape and
 * are checked separately.
 */
#include "gpif/gpif_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container_builder.h"
#include "conversion.h"
#include "core/job.h"
#include "failure_text.h"

namespace lorvane::test {
namespace {

// A whole score of one track and one bar, each section in the real files' order; the
// rows below change one piece of it.
const std::string kScore =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<GPIF>\n"
    "<GPVersion>7</GPVersion>\n"
    "<Score><Title><![CDATA[Song]]></Title><Notices></Notices></Score>\n"
    "<MasterTrack><Tracks>0</Tracks><Automations><Automation><Type>Tempo</Type><Bar>0</Bar>"
    "<Position>0</Position><Value>90 2</Value></Automation></Automations></MasterTrack>\n"
    "<Tracks><Track id=\"0\"><Name><![CDATA[Guitar]]></Name><Staves><Staff><Properties>"
    "<Property name=\"Tuning\"><Pitches>40 45 50 55 59 64</Pitches></Property>"
    "<Property name=\"CapoFret\"><Fret>0</Fret></Property>"
    "<Property name=\"FretCount\"><Number>24</Number></Property></Properties></Staff></Staves>"
    "<Sounds><Sound><Name>G</Name><Path>P</Path><Role>R</Role><MIDI><Program>25</Program></MIDI>"
    "</Sound></Sounds></Track></Tracks>\n"
    "<MasterBars><MasterBar><Key><AccidentalCount>0</AccidentalCount><Mode>Major</Mode></Key>"
    "<Time>4/4</Time><Bars>0</Bars></MasterBar></MasterBars>\n"
    "<Bars><Bar id=\"0\"><Voices>0 -1 -1 -1</Voices></Bar></Bars>\n"
    "<Voices><Voice id=\"0\"><Beats>0</Beats></Voice></Voices>\n"
    "<Beats><Beat id=\"0\"><Rhythm ref=\"0\"/><Notes>0</Notes></Beat></Beats>\n"
    "<Notes><Note id=\"0\"><Properties><Property name=\"String\"><String>0</String></Property>"
    "<Property name=\"Fret\"><Fret>3</Fret></Property></Properties></Note></Notes>\n"
    "<Rhythms><Rhythm id=\"0\"><NoteValue>Whole</NoteValue></Rhythm></Rhythms>\n"
    "</GPIF>\n";

constexpr const char* kSource = "song.gp";
// The identification line expected in reports once the score is identified. It says 7.00, so a row
// that expects it has to stay a .gp and keep a version that reads as 7.
constexpr const char* kType = "FICHIER GUITAR PRO v7.00";

// Changes the first match only, so the needle has to pick the place. "</Bars>" alone would hit the
// master bar's list, while "</Bars>\n" reaches the end of the bar table, because only there does a
// line end follow. A needle that isn't found fails the test but returns the text unchanged, so
// after an edit to kScore look for that failure before the report mismatch that follows it.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Packs the score as a .gp, which is why kType fits the rows that go through here. With options
// left at 0 no version line is asked for, and a good conversion reports nothing at all.
Conversion ConvertScore(const std::string& score, uint32_t options = 0) {
  return Convert(GpFile(score), options, kSource);
}

// The baseline for the failure rows below: if the unchanged score doesn't convert, their reports
// say nothing about the piece they swap.
TEST(GpifReaderTest, TheScoreConverts) {
  Conversion c = ConvertScore(kScore);
  EXPECT_EQ(c.Result, 0) << c.Report;
  EXPECT_EQ(c.Report, "");
  EXPECT_FALSE(c.Document.empty());
  // The same score in a .gpx: only its notice's first line tells them apart.
  Conversion gpx = Convert(GpxFile(kScore), 0, "song.gpx");
  EXPECT_EQ(gpx.Result, 0) << gpx.Report;
  // The two version texts have the same length, so the sizes must match exactly. A difference
  // stops the test here, before two long documents are compared as strings.
  ASSERT_EQ(gpx.Document.size(), c.Document.size());
  std::string seven(c.Document.begin(), c.Document.end());
  std::string six(gpx.Document.begin(), gpx.Document.end());
  EXPECT_NE(seven.find("Translated from GUITAR PRO v7.00 by LVN V1.61\r\n\r\n"), std::string::npos);
  // Replaced touches one match, so this also fails if the version shows up in a second place in
  // the document, or if the .gpx document doesn't name v6.00 at all.
  EXPECT_EQ(Replaced(six, "GUITAR PRO v6.00", "GUITAR PRO v7.00"), seven);
}

TEST(GpifReaderTest, TheIdentificationLineAndTheVersionLine) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    const char* Version;
  };
  // A .gpx gives 6 although the score inside says 7, so the container decides there. In a .gp the
  // text decides: " 8.1.4" shows that a leading space is allowed and that the rest after the 8 is
  // dropped, since the line reads V8.00. "80" must not pass as 8, which a test of the first digit
  // alone would let through, and falls back to 7 as a missing version does.
  const Case cases[] = {
      {".gpx", GpxFile(kScore), "6"},
      {".gp of version 7", GpFile(kScore), "7"},
      {".gp without a version", GpFile(Replaced(kScore, "<GPVersion>7</GPVersion>", "")), "7"},
      {".gp of version 8", GpFile(Replaced(kScore, "<GPVersion>7", "<GPVersion> 8.1.4")), "8"},
      {".gp of version 8 alone", GpFile(Replaced(kScore, "<GPVersion>7", "<GPVersion>8")), "8"},
      {".gp of version 80", GpFile(Replaced(kScore, "<GPVersion>7", "<GPVersion>80")), "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // OptVerLine adds the version line to a conversion that otherwise reports nothing, so the
    // whole report is that single line.
    Conversion r = Convert(c.File, OptVerLine, kSource);
    EXPECT_EQ(r.Report, std::string("V") + c.Version + ".00 song.gp\r\n");
  }
}

// Every failure of a score: its message, and for a failure inside a well-formed score the
// offset of the element named and the position, in the order the checks come in.
TEST(GpifReaderTest, EachFailureWithItsPlace) {
  struct Case {
    const char* Name;
    std::string Score;
    std::string Message;
    std::string At;  // where the element named starts; empty: no position line
    // Counted from 1, and still 1 where the failure comes before any bar is walked. String runs
    // against the file's numbering: the note's string 0, the lowest of six, is expected as 6.
    int Measure, Track, Beat, String;
  };
  // Names track 0 twice and gives the master bar two bar ids, one for each track's staff, so the
  // counts still agree. Rows can then break the second entry and expect track 2.
  const std::string twoTracks =
      Replaced(Replaced(kScore, "<Tracks>0</Tracks>", "<Tracks>0 0</Tracks>"), "<Bars>0</Bars>",
               "<Bars>0 0</Bars>");
  std::string manyBeats = kScore;
  {
    std::string ids = "0";
    // One id to start with and 255 more make 256, all naming the existing beat 0. The row
    // therefore fails on the count and not on an unknown id.
    for (int i = 0; i < 255; ++i) ids += " 0";
    manyBeats = Replaced(manyBeats, "<Beats>0</Beats>", "<Beats>" + ids + "</Beats>");
  }
  // Where a row holds two faults, it pins which check comes first: the repeated voice id is
  // reported, not the rhythm without id. The tempo of 40000 would fit below 65535 by itself, so
  // that row needs the unit 4 to be applied before the range check. Each `At` has to match first
  // at the element named: of the two equal bars with a windows-1252 id, the closing "</Bars>" in
  // the needle selects the second.
  const Case cases[] = {
      {"the XML cut short", kScore.substr(0, 200), "GPIF XML", "", 0, 0, 0, 0},
      {"a root that is not GPIF",
       Replaced(Replaced(kScore, "<GPIF>", "<GPX>"), "</GPIF>", "</GPX>"), "GPIF XML", "", 0, 0, 0,
       0},
      {"a DOCTYPE", Replaced(kScore, "<GPIF>", "<!DOCTYPE GPIF><GPIF>"), "GPIF XML", "", 0, 0, 0,
       0},
      {"a track id twice",
       Replaced(kScore, "</Track></Tracks>", "</Track><Track id=\"0\"/></Tracks>"), "GPIF id 0",
       "<Track id=\"0\"/>", 1, 1, 1, 1},
      {"a rhythm without id", Replaced(kScore, "</Rhythms>", "<Rhythm/></Rhythms>"), "GPIF id none",
       "<Rhythm/>", 1, 1, 1, 1},
      {"the tables in their order",
       Replaced(Replaced(kScore, "</Rhythms>", "<Rhythm/></Rhythms>"), "</Voices>\n",
                "<Voice id=\"0\"/></Voices>\n"),
       "GPIF id 0", "<Voice id=\"0\"/>", 1, 1, 1, 1},
      {"an id in windows-1252",
       Replaced(kScore, "</Bars>\n", "<Bar id=\"\xC3\xA9\"/><Bar id=\"\xC3\xA9\"/></Bars>\n"),
       "GPIF id \xE9", "<Bar id=\"\xC3\xA9\"/></Bars>", 1, 1, 1, 1},
      {"no track",
       Replaced(Replaced(Replaced(kScore, "<Tracks>0</Tracks>", "<Tracks></Tracks>"),
                         "<Tracks><Track id", "<Parts><Track id"),
                "</Track></Tracks>", "</Track></Parts>"),
       " OutRange", "<Tracks></Tracks>", 1, 1, 1, 1},
      {"a track id that names none",
       Replaced(twoTracks, "<Tracks>0 0</Tracks>", "<Tracks>0 7</Tracks>"), "GPIF id 7",
       "<Tracks>0 7", 1, 2, 1, 1},
      {"a pitch of 128", Replaced(kScore, "40 45", "40 128"), " OutRange", "<Pitches>", 1, 1, 1, 1},
      {"the second track's capo",
       Replaced(Replaced(twoTracks, "<Tracks>0 0</Tracks>", "<Tracks>0 1</Tracks>"),
                "</Track></Tracks>",
                "</Track><Track id=\"1\"><Staves><Staff><Properties><Property name=\"CapoFret\">"
                "<Fret>13</Fret></Property></Properties></Staff></Staves></Track></Tracks>"),
       " OutRange", "<Fret>13", 1, 2, 1, 1},
      {"eight strings", Replaced(kScore, "40 45", "36 38 40 45"), " OutRange", "<Pitches>", 1, 1, 1,
       1},
      {"a fret count of 0", Replaced(kScore, "<Number>24", "<Number>0"), " OutRange", "<Number>0",
       1, 1, 1, 1},
      {"a program of 128", Replaced(kScore, "<Program>25", "<Program>128"), " OutRange",
       "<Program>128", 1, 1, 1, 1},
      {"no master bar",
       Replaced(Replaced(kScore, "<MasterBar><Key>", "<Bar><Key>"), "</Bars></MasterBar>",
                "</Bars></Bar>"),
       " OutRange", "<MasterBars>", 1, 1, 1, 1},
      {"no time", Replaced(kScore, "<Time>4/4</Time>", ""), " OutRange", "<MasterBar>", 1, 1, 1, 1},
      {"a time that is not N/D", Replaced(kScore, "<Time>4/4", "<Time>4"), " OutRange", "<Time>", 1,
       1, 1, 1},
      {"a key of 8", Replaced(kScore, "<AccidentalCount>0", "<AccidentalCount>8"), " OutRange",
       "<AccidentalCount>", 1, 1, 1, 1},
      {"a repeat count below 0",
       Replaced(kScore, "<Time>", "<Repeat start=\"false\" end=\"true\" count=\"-1\"/><Time>"),
       " OutRange", "<Repeat", 1, 1, 1, 1},
      {"an ending of 0",
       Replaced(kScore, "<Time>", "<AlternateEndings>1 0</AlternateEndings><Time>"), " OutRange",
       "<AlternateEndings>", 1, 1, 1, 1},
      {"a tempo without a value", Replaced(kScore, "<Value>90 2</Value>", ""), " OutRange",
       "<Automation>", 1, 1, 1, 1},
      {"a tempo that is not a number", Replaced(kScore, "<Value>90 2", "<Value>fast 2"),
       " OutRange", "<Value>", 1, 1, 1, 1},
      {"a tempo unit that is not an integer", Replaced(kScore, "<Value>90 2", "<Value>90 2.5"),
       " OutRange", "<Value>", 1, 1, 1, 1},
      {"a song tempo past 65535", Replaced(kScore, "<Value>90 2", "<Value>40000 4"), " OutRange",
       "<Value>", 1, 1, 1, 1},
      {"a time of 5/2", Replaced(kScore, "<Time>4/4", "<Time>5/2"),
       "Measure 5/2 is unknown to Scrivane", "", 0, 0, 0, 0},
      {"a time of any size", Replaced(kScore, "<Time>4/4", "<Time>0021/123456789012345678901"),
       "Measure 21/123456789012345678901 is unknown to Scrivane", "", 0, 0, 0, 0},
      {"bars for one staff too many", Replaced(kScore, "<Bars>0</Bars>", "<Bars>0 0</Bars>"),
       "GPIF bars", "<Bars>0 0", 1, 1, 1, 1},
      {"a bar id that names none", Replaced(kScore, "<Bars>0</Bars>", "<Bars>9</Bars>"),
       "GPIF id 9", "<Bars>9", 1, 1, 1, 1},
      {"a voice id that names none", Replaced(kScore, "<Voices>0 -1", "<Voices>0 9"), "GPIF id 9",
       "<Voices>0 9", 1, 1, 1, 1},
      {"a beat id that names none", Replaced(kScore, "<Beats>0</Beats>", "<Beats>0 9</Beats>"),
       "GPIF id 9", "<Beats>0 9", 1, 1, 1, 1},
      {"a beat without rhythm", Replaced(kScore, "<Rhythm ref=\"0\"/>", ""), "GPIF id none",
       "<Beat id", 1, 1, 1, 1},
      {"a rhythm without ref", Replaced(kScore, "<Rhythm ref=\"0\"/>", "<Rhythm/>"), "GPIF id ",
       "<Rhythm/>", 1, 1, 1, 1},
      {"a rhythm that names none", Replaced(kScore, "<Rhythm ref=\"0\"/>", "<Rhythm ref=\"r\"/>"),
       "GPIF id r", "<Rhythm ref=\"r\"/>", 1, 1, 1, 1},
      {"an unknown note value", Replaced(kScore, "<NoteValue>Whole", "<NoteValue>Long"),
       " OutRange", "<NoteValue>", 1, 1, 1, 1},
      {"five dots", Replaced(kScore, "</NoteValue>", "</NoteValue><AugmentationDot count=\"5\"/>"),
       " OutRange", "<AugmentationDot", 1, 1, 1, 1},
      {"a tuplet of 0",
       Replaced(kScore, "</NoteValue>", "</NoteValue><PrimaryTuplet num=\"0\" den=\"2\"/>"),
       " OutRange", "<PrimaryTuplet", 1, 1, 1, 1},
      {"256 main beats", manyBeats, " OutRange", "<Beats>0 0", 1, 1, 1, 1},
      {"a note id that names none", Replaced(kScore, "<Notes>0</Notes>", "<Notes>0 5</Notes>"),
       "GPIF id 5", "<Notes>0 5", 1, 1, 1, 1},
      {"a string that is not a number", Replaced(kScore, "<String>0", "<String>low"), " OutRange",
       "<String>low", 1, 1, 1, 1},
      {"an accent below 0, on the lowest string",
       Replaced(kScore, "<Properties><Property name=\"String\">",
                "<Accent>-1</Accent><Properties><Property name=\"String\">"),
       " OutRange", "<Accent>", 1, 1, 1, 6},
      {"a trill that is not an integer",
       Replaced(kScore, "<Properties><Property name=\"String\">",
                "<Trill>45.5</Trill><Properties><Property name=\"String\">"),
       " OutRange", "<Trill>", 1, 1, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Conversion r = ConvertScore(c.Score);
    std::string expected;
    if (c.At.empty()) {
      // A prefix test: rfind from position 0 can match only at the start. Unknown measures are
      // refused after identification, so their report has the type line but no position; the XML
      // failures come before it and have neither. The row with the 21-digit denominator expects
      // all its digits back, more than a 64-bit integer holds, while the leading zeros of 0021 are
      // gone.
      bool identified = c.Message.rfind("Measure", 0) == 0;
      expected = c.Message + " in " + kSource + "\r\n" +
                 (identified ? std::string(kType) + "\r\n" : "") + kNotTranslated;
    } else {
      // The offset counts bytes of the unpacked score, not of the .gp file around it. The
      // assertion stops a mistyped `At` here, before npos is cast down to 0xFFFFFFFF and shows up
      // as a puzzling offset.
      size_t at = c.Score.find(c.At);
      ASSERT_NE(at, std::string::npos);
      expected = FailureText(c.Message, kSource, kType, static_cast<uint32_t>(at), c.Measure,
                             c.Track, c.Beat, c.String);
    }
    EXPECT_EQ(r.Report, expected);
    // A refused score must leave no partial document behind, however far the reading got.
    EXPECT_TRUE(r.Document.empty());
  }
}

TEST(GpifReaderTest, ContainerFaultsHaveNoPosition) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Message;
  };
  std::vector<uint8_t> cut = GpFile(kScore);
  // A zip keeps its directory and end record at the back, so half the file has lost them. The next
  // row holds the complete valid score under another entry name: it is looked up by name, not by
  // content.
  cut.resize(cut.size() / 2);
  const Case cases[] = {
      {"a cut archive", cut, "Bad GP container"},
      {"an archive without a score", ZipArchive({{"Content/other.gpif", kScore}}),
       "No score in container"},
      {"a BCFZ of four bytes", {'B', 'C', 'F', 'Z'}, "Bad GPX container"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Conversion r = Convert(c.File, 0, kSource);
    // The result is still the file type step, since nothing has been identified yet; for the same
    // reason the report lacks the type line.
    EXPECT_EQ(r.Result, ResFileType);
    EXPECT_EQ(r.Report, c.Message + " in " + kSource + "\r\n" + kNotTranslated);
  }
}

// After the body the offset is the score's length, as the reading leaves it, and the
// position that of the version 5 reader after its last bar, which the track arrangement
// moves to the source index of the track it took.
TEST(GpifReaderTest, AFailureOfTheDocumentStepsIsPlacedAfterTheScore) {
  std::string lines;
  // 300 lines of 251 bytes give 75300 bytes of notice. The reader accepts them, and the refusal
  // comes only when the document is built.
  for (int i = 0; i < 300; ++i) lines += std::string(250, 'x') + "\n";
  std::string score = Replaced(kScore, "<Notices></Notices>", "<Notices>" + lines + "</Notices>");
  // The offset is therefore the score's full size, not the place of the notice. Measure 2 is one
  // past the single bar, and string 7 one past the six strings.
  Conversion r = ConvertScore(score);
  EXPECT_EQ(r.Report, FailureText("Notice too long\r\n", kSource, kType,
                                  static_cast<uint32_t>(score.size()), 2, 1, 1, 7));
}

// So many notice lines would make the notice's size pass 32 bits: refused where they are.
TEST(GpifReaderTest, NoticeLinesPastTheNoticesRoom) {
  // With the "x" added below this makes 16711935 lines. They are nearly all empty, so it is the
  // number of lines that is refused, not the length of their text.
  std::string lines(16711934, '\n');
  lines += "x";  // the last line is not empty: none is dropped
  std::string score = Replaced(kScore, "<Notices></Notices>", "<Notices>" + lines + "</Notices>");
  Conversion r = ConvertScore(score);
  // Unlike the long notice above, this one is refused while the score is read, so the report
  // points at the <Notices> element and the position is still at its start. The message is worded
  // as a failed allocation, though the test makes none fail.
  EXPECT_EQ(r.Report, FailureText("Malloc pP->Notice2", kSource, kType,
                                  static_cast<uint32_t>(score.find("<Notices>")), 1, 1, 1, 1));
}

}  // namespace
}  // namespace lorvane::test
