#include "svf/writer.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "core/beat_event.h"
#include "core/memory.h"
#include "core/note_slot.h"
#include "core/notice_text.h"
#include "core/tally.h"
#include "document.h"
#include "event_song.h"
#include "gp_file.h"
#include "notation/repeats.h"

namespace lorvane::test {
namespace {

constexpr uint8_t kEighthCode = 9;         // duration code of an eighth note
constexpr uint8_t kDefaultDynamic = 0x40;  // dynamic 6 in bits 5-7
constexpr uint8_t kNoteDurDyn = kEighthCode | kDefaultDynamic;
constexpr uint32_t kTicks = 45045;  // ticks per position

std::string FailureReport(const std::string& message) {
  return message + " in t.gp4\r\n" + kNotTranslated;
}

Rec Note(uint32_t m, uint32_t t, uint32_t s, uint32_t off, uint8_t code) {
  return Rec{SvfNote, m, t, s, off, code, kNoteDurDyn, 0, 0};
}

class WriterTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
    pP->Hdr.Tempo = 120;
  }

  // Runs the writer on what the test filled in; the document must come out complete,
  // on its plan, and sound to the inspector.
  Decoded Write() {
    EXPECT_EQ(WriteDocument(), 0) << Report();
    EXPECT_EQ(pP->SvfEnd, pP->SvfSz);
    EXPECT_EQ(pP->AppendRefused, 0);
    EXPECT_EQ(Report(), "");
    if (!pP->SvfBuf) return Decoded{};
    Decoded d = Decode(pP->SvfBuf, pP->SvfSz);
    EXPECT_TRUE(d.Sound) << d.Fault;
    return d;
  }

  // A one-string track on which every event has a note on fret 0 at `start` ticks.
  TrackState& OneStringTrack(const std::vector<std::pair<uint16_t, uint32_t>>& notes) {
    TrackState& t = AddTrack(1, {40});
    for (auto [m, start] : notes) PutNote(t, AddEvent(t, m, start, kEighth), 0, 1);
    return t;
  }
};

TEST_F(WriterTest, OneMeasureOneTrackNoNotes) {
  SetMeasures(1);
  TrackState& t = AddTrack(6, {32, 37, 41, 46, 51, 56}, "Guitar");
  Activate({&t});
  NoticeAppend("Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n");
  Decoded d = Write();
  ASSERT_TRUE(d.Sound);
  const SvfDocument& doc = *d.Doc;
  EXPECT_EQ(doc.Size, 258u + (2 + pP->NoticeLen + 1) + 50);
  EXPECT_EQ(doc.RecordCount, 0);
  EXPECT_TRUE(d.Places.empty());
  EXPECT_EQ(doc.MeasureCount, 1);
  EXPECT_EQ(doc.SigNum, 4);
  EXPECT_EQ(doc.SigDen, 4);
  EXPECT_EQ(doc.FormatLevel, 3);
  EXPECT_EQ(doc.Tempo, 120);
  EXPECT_EQ(doc.RepPairs, 0);
  EXPECT_EQ(doc.HasNotice, 1);
  EXPECT_EQ(doc.StringCount, 6);
  EXPECT_EQ(doc.LastTrack, 0);
  EXPECT_EQ(d.Notice, "Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n");
  ASSERT_EQ(doc.TrackCount, 1u);
  const SvfTrackInfo& rec = doc.Tracks[0];
  EXPECT_EQ(rec.Strings, 6);
  EXPECT_EQ(rec.FirstString, 0);
  EXPECT_EQ(rec.Mark, 99);
  EXPECT_EQ(std::vector<uint8_t>(rec.Tuning, rec.Tuning + 12),
            (std::vector<uint8_t>{32, 37, 41, 46, 51, 56, 0, 0, 0, 0, 0, 0}));
  EXPECT_STREQ(rec.Name, "Guitar");
}

TEST_F(WriterTest, NoNoticeBlockWithoutNoticeText) {
  SetMeasures(1);
  TrackState& t = AddTrack(6);
  Activate({&t});
  Decoded d = Write();
  ASSERT_TRUE(d.Sound);
  EXPECT_EQ(d.Doc->HasNotice, 0);
  EXPECT_EQ(d.Doc->Size, 258u + 50);
}

TEST_F(WriterTest, RecordsByMeasureTrackStringAndTime) {
  SetMeasures(2);
  TrackState& a = AddTrack(2, {32, 37});
  TrackState& b = AddTrack(1, {56});
  BeatEvent* a0 = AddEvent(a, 0, 0, kQuarter);
  PutNote(a, a0, 0, 1);
  PutNote(a, a0, 1, 2);
  PutNote(a, AddEvent(a, 0, kQuarter, kQuarter), 0, 3);
  PutNote(a, AddEvent(a, 1, 0, kQuarter), 1, 4);
  PutNote(b, AddEvent(b, 0, kEighth, kQuarter), 0, 5);
  PutNote(b, AddEvent(b, 1, 3 * kQuarter, kQuarter), 0, 6);
  Activate({&b, &a});  // list order, not source order
  Decoded d = Write();
  EXPECT_TRUE(SameRecords(
      {
          Note(0, 0, 0, 32, 5),
          Note(0, 1, 0, 0, 1),
          Note(0, 1, 0, 64, 3),
          Note(0, 1, 1, 0, 2),
          Note(1, 0, 0, 192, 6),
          Note(1, 1, 1, 0, 4),
      },
      d.Places));
  EXPECT_EQ(d.Doc->Tracks[0].FirstString, 0);
  EXPECT_EQ(d.Doc->Tracks[1].FirstString, 1);
}

TEST_F(WriterTest, ExcludedTracksWriteNothing) {
  SetMeasures(1);
  TrackState& a = OneStringTrack({{0, 0}});
  TrackState& b = OneStringTrack({{0, kEighth}});
  Activate({&a, &b});
  b.Excluded = OverLimit;
  pP->Hdr.StringCount = 1;
  Decoded d = Write();
  EXPECT_TRUE(SameRecords({Note(0, 0, 0, 0, 1)}, d.Places));
  EXPECT_EQ(d.Doc->TrackCount, 1u);
}

TEST_F(WriterTest, ShortMeasuresPutTheirNotesAtTheEnd) {
  struct Case {
    uint8_t Num, Den;
    uint8_t Code;       // first data byte of the measure record
    uint8_t Shortfall;  // 1/64 notes
    uint32_t Offset;    // of a note at the measure's start
  };
  const Case cases[] = {
      {3, 4, 0x7B, 16, 64},   {7, 8, 0x9B, 8, 32},   {3, 8, 0x9B, 40, 160},
      {1, 16, 0xBB, 60, 240}, {1, 2, 0x5B, 32, 128}, {20, 32, 0xDB, 24, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Num) + "/" + std::to_string(c.Den));
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures({{4, 4}, {c.Num, c.Den}, {4, 4}});
    TrackState& t = OneStringTrack({{0, 0}, {1, 0}, {1, kSixtyFourth}, {2, 0}});
    Activate({&t});
    Decoded d = Write();
    EXPECT_TRUE(SameRecords(
        {
            Note(0, 0, 0, 0, 1),
            Rec{SvfMeasure, 1, 0, 0, 0, c.Code, c.Shortfall, 0, 0},
            Note(1, 0, 0, c.Offset, 1),
            Note(1, 0, 0, c.Offset + 4, 1),
            Note(2, 0, 0, 0, 1),
        },
        d.Places));
  }
}

// A measure as long as the longest but with another signature is marked 4 positions
// into the measure, after whatever string 0 has before that.
TEST_F(WriterTest, FullLengthMeasureWithAnotherSignatureIsHeldBack) {
  const Rec held{SvfMeasure, 1, 0, 0, 4, 0x5B, 0, 0, 0};
  struct Case {
    const char* Name;
    std::vector<std::pair<uint32_t, uint32_t>> Notes;  // string, offset in measure 2
    std::vector<Rec> Expected;                         // measure 2's records
  };
  const Case cases[] = {
      {"between offsets 3 and 5",
       {{0, 0}, {0, 3}, {0, 5}},
       {Note(1, 0, 0, 0, 1), Note(1, 0, 0, 3, 1), held, Note(1, 0, 0, 5, 1)}},
      {"dropped under a note on offset 4",
       {{0, 0}, {0, 4}},
       {Note(1, 0, 0, 0, 1), Note(1, 0, 0, 4, 1)}},
      {"before the next string", {{1, 0}}, {held, Note(1, 0, 1, 0, 1)}},
      {"before the next measure", {}, {held}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures({{4, 4}, {2, 2}, {4, 4}});
    TrackState& t = AddTrack(2, {32, 37});
    for (auto [s, off] : c.Notes)
      PutNote(t, AddEvent(t, 1, off * kTicks, kSixtyFourth), static_cast<int>(s), 1);
    PutNote(t, AddEvent(t, 2, 0, kQuarter), 0, 2);
    Activate({&t});
    Decoded d = Write();
    std::vector<Rec> expected = c.Expected;
    expected.push_back(Note(2, 0, 0, 0, 2));
    EXPECT_TRUE(SameRecords(expected, d.Places));
    EXPECT_EQ(d.Doc->RecordCount, expected.size());
  }
}

TEST_F(WriterTest, HeldBackRecordOfTheLastMeasureComesAtTheClose) {
  SetMeasures({{4, 4}, {2, 2}});
  TrackState& t = OneStringTrack({{0, 0}});
  Activate({&t});
  Decoded d = Write();
  EXPECT_TRUE(
      SameRecords({Note(0, 0, 0, 0, 1), Rec{SvfMeasure, 1, 0, 0, 4, 0x5B, 0, 0, 0}}, d.Places));
}

// Six strings of 256 positions: 43 measures take 66048 positions, one page marker.
TEST_F(WriterTest, PageMarkersOpenEveryPage) {
  struct Case {
    const char* Name;
    std::vector<std::pair<uint16_t, int>> Notes;  // measure, string; at offset 0
    std::vector<Rec> Expected;
  };
  const Case cases[] = {
      {"marker between the pages",
       {{0, 0}, {42, 5}},
       {Note(0, 0, 0, 0, 1), PageMarker(), Note(42, 0, 5, 0, 1)}},
      {"marker before the first position of page 1",
       {{0, 0}, {42, 4}},
       {Note(0, 0, 0, 0, 1), PageMarker(), Note(42, 0, 4, 0, 1)}},
      {"marker at the close",
       {{0, 0}, {42, 3}},
       {Note(0, 0, 0, 0, 1), Note(42, 0, 3, 0, 1), PageMarker()}},
      {"no notes", {}, {PageMarker()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures(43);
    TrackState& t = AddTrack(6);
    for (auto [m, s] : c.Notes) PutNote(t, AddEvent(t, m, 0, kQuarter), s, 1);
    Activate({&t});
    Decoded d = Write();
    EXPECT_TRUE(SameRecords(c.Expected, d.Places));
    EXPECT_EQ(d.Doc->PageSteps, 1u);
  }
}

TEST_F(WriterTest, NoPageMarkerBelow65536Positions) {
  SetMeasures(42);  // 6 x 42 x 256 = 64512 positions
  TrackState& t = AddTrack(6);
  PutNote(t, AddEvent(t, 41, 0, kQuarter), 5, 1);
  Activate({&t});
  Decoded d = Write();
  EXPECT_TRUE(SameRecords({Note(41, 0, 5, 0, 1)}, d.Places));
}

// Position 65532 is measure 43 (from 1), string 4, offset 252: that record opens page 1.
TEST_F(WriterTest, RecordOn0xFFFCStandsInForTheNextMarker) {
  struct Case {
    const char* Name;
    bool NoteOnPage1;
  };
  for (const Case c : {Case{"a note on page 1", true}, Case{"nothing on page 1", false}}) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures(43);
    TrackState& t = AddTrack(6);
    PutNote(t, AddEvent(t, 42, 252 * kTicks, kSixtyFourth), 3, 1);
    if (c.NoteOnPage1) PutNote(t, AddEvent(t, 42, 253 * kTicks, kSixtyFourth), 5, 2);
    Activate({&t});
    Decoded d = Write();
    std::vector<Rec> expected = {Note(42, 0, 3, 252, 1)};
    if (c.NoteOnPage1) expected.push_back(Note(42, 0, 5, 253, 2));
    EXPECT_TRUE(SameRecords(expected, d.Places));
    ASSERT_FALSE(d.Records.empty());
    EXPECT_TRUE(d.Records[0].StandsIn);
    EXPECT_EQ(d.Records[0].Bytes[0], 0xFC);
    EXPECT_EQ(d.Records[0].Bytes[1], 0xFF);
    EXPECT_EQ(d.Doc->RecordCount, expected.size());  // planned one more, the marker
    EXPECT_EQ(d.Doc->PageSteps, 1u);
  }
}

// A record on 0xFFFC of page 1 after nothing since page 0: the step to its own page is
// a marker before it, and the record stands in for the step after it. Were it to take
// its own page's step, it would be read on page 0, at measure 43 instead of 86.
TEST_F(WriterTest, RecordOn0xFFFCAfterAWholeEmptyPageKeepsItsPage) {
  SetMeasures(86);  // 6 x 86 x 256 = 132096 positions: two page steps
  TrackState& t = AddTrack(6);
  PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, 1);
  PutNote(t, AddEvent(t, 85, 252 * kTicks, kSixtyFourth), 1, 2);  // position 131068 = 1:0xFFFC
  Activate({&t});
  Decoded d = Write();
  EXPECT_TRUE(SameRecords({Note(0, 0, 0, 0, 1), PageMarker(), Note(85, 0, 1, 252, 2)}, d.Places));
  EXPECT_EQ(d.Doc->RecordCount, 3);
  EXPECT_EQ(d.Doc->PageSteps, 2u);
  ASSERT_EQ(d.Records.size(), 3u);
  EXPECT_TRUE(d.Records[2].StandsIn);
}

TEST_F(WriterTest, KeySignatureAndKeyBytes) {
  struct Case {
    const char* Name;
    int16_t SongKey;
    uint16_t MinorNb;
    std::vector<int8_t> Keys;  // with per-measure keys; empty: none
    uint8_t Byte206, Byte207;
  };
  const Case cases[] = {
      {"key -1, major", -1, 0, {}, 0xF7, 0xFF},
      {"key 2, minor", 2, 1, {}, 0x0A, 0x00},
      {"key 3 with a minor measure", 3, 1, {}, 0x0B, 0x00},
      {"keys per measure, half minor", 0, 2, {0, 1, 1, -2}, 0x18, 0x00},
      {"keys per measure, less than half minor", 0, 1, {0, 1, 1, -2}, 0x10, 0x00},
      {"keys per measure, 1 of 3 minor", 0, 1, {0, -7, 7}, 0x18, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures(c.Keys.empty() ? 2 : static_cast<uint32_t>(c.Keys.size()));
    pP->Hdr.KeySig = c.SongKey;
    pP->MinorNb = c.MinorNb;
    for (size_t m = 0; m < c.Keys.size(); ++m) pP->Measures[m].Key = c.Keys[m];
    pP->KeyChange = !c.Keys.empty();
    TrackState& t = AddTrack(6);
    Activate({&t});
    Decoded d = Write();
    EXPECT_EQ(pP->SvfBuf[206], c.Byte206);
    EXPECT_EQ(pP->SvfBuf[207], c.Byte207);
    EXPECT_EQ(d.Keys, c.Keys);
  }
}

TEST_F(WriterTest, TextsAndNoticeBlock) {
  SetMeasures(1);
  TrackState& t = AddTrack(6);
  AddPoolText("Intro");
  AddPoolText("");
  AddPoolText("Verse 1");
  BeatEvent* ev = AddEvent(t, 0, 0, kQuarter);
  ev->Slots[5] = NoteSlot{kCodeText, 2, 0, 0, 0};
  ++t.TextCnt;
  Activate({&t});
  NoticeAppend("Translated\r\n\r\n");
  const char original[] = "Original notice:\r\nline\r\n\r\n";
  pP->Notice2Len = sizeof original - 1;
  pP->Notice2 = static_cast<char*>(AllocMem(sizeof original));
  std::memcpy(pP->Notice2, original, sizeof original);
  Decoded d = Write();
  EXPECT_EQ(d.Texts, (std::vector<std::string>{"Intro", "", "Verse 1"}));
  EXPECT_EQ(d.Notice, std::string("Translated\r\n\r\n") + original);
  EXPECT_TRUE(SameRecords({Rec{SvfText, 0, 0, 5, 0, kCodeText, 2, 0, 0}}, d.Places));
  EXPECT_EQ(d.Doc->TextCount, 3);
}

TEST_F(WriterTest, NoticeBlockOf65535BytesIsTheLargest) {
  struct Case {
    uint32_t Block;  // L1 + L2 + 3
    uint16_t Status;
  };
  for (const Case c : {Case{65535, 0}, Case{65536, 1}}) {
    SCOPED_TRACE(c.Block);
    TearDown();  // a fresh context for each row
    SetUp();
    capture_.Clear();
    SetMeasures(1);
    TrackState& t = AddTrack(6);
    Activate({&t});
    NoticeAppend(std::string(kNoticeTextLimit, 'n').c_str());
    pP->Notice2Len = c.Block - 3 - kNoticeTextLimit;
    pP->Notice2 = static_cast<char*>(AllocMem(pP->Notice2Len));
    std::memset(pP->Notice2, 'o', pP->Notice2Len);
    if (c.Status == 0) {
      Decoded d = Write();
      EXPECT_EQ(d.Notice.size(), c.Block - 3);
      EXPECT_EQ(d.Doc->Size, 258 + c.Block + 50);
    } else {
      EXPECT_EQ(WriteDocument(), 1);
      EXPECT_EQ(Report(), FailureReport("Notice too long\r\n"));
      EXPECT_EQ(pP->SvfBuf, nullptr);
    }
  }
}

// A merged percussion partner adds its strings, with its own tuning, and the track's
// name is marked; the partner has no record of its own.
TEST_F(WriterTest, TrackWithMergedPartner) {
  SetMeasures(1);
  TrackState& gtr = AddTrack(5, {30, 35, 39, 44, 49}, "A long guitar name");
  TrackState& perc = AddTrack(6, {32, 37, 41, 46, 51, 56}, "Drums");
  TrackState& bass = AddTrack(4, {51, 56, 61, 66}, "Bass");
  gtr.HasMerged = 1;
  perc.Merged = 1;
  BeatEvent* ev = AddEvent(perc, 0, 0, kQuarter);
  PutNote(perc, ev, 0, kCodeMidiDrum, 38, 11);
  PutNote(bass, AddEvent(bass, 0, 0, kQuarter), 3, 1);
  PutNote(gtr, AddEvent(gtr, 0, kQuarter, kQuarter), 4, 1);
  Activate({&gtr, &perc, &bass});
  Decoded d = Write();
  ASSERT_TRUE(d.Sound);
  ASSERT_EQ(d.Doc->TrackCount, 2u);
  EXPECT_EQ(d.Doc->LastTrack, 1);
  const SvfTrackInfo& merged = d.Doc->Tracks[0];
  EXPECT_EQ(merged.Strings, 11);
  EXPECT_EQ(merged.FirstString, 0);
  EXPECT_STREQ(merged.Name, "*A long guitar na");
  EXPECT_EQ(std::vector<uint8_t>(merged.Tuning, merged.Tuning + 12),
            (std::vector<uint8_t>{30, 35, 39, 44, 49, 32, 37, 41, 46, 51, 56, 0}));
  EXPECT_EQ(d.Doc->Tracks[1].FirstString, 11);
  EXPECT_TRUE(SameRecords(
      {
          Rec{SvfNote, 0, 0, 4, 64, 1, kNoteDurDyn, 0, 0},
          Rec{SvfDrum, 0, 0, 5, 0, kCodeMidiDrum, 38, 11, 0},
          Rec{SvfNote, 0, 1, 3, 0, 1, kNoteDurDyn, 0, 0},
      },
      d.Places));
}

TEST_F(WriterTest, FormatLevelFiveForMoreThanSevenTracks) {
  for (int tracks : {7, 8}) {
    SCOPED_TRACE(tracks);
    TearDown();  // a fresh context for each row
    SetUp();
    pP->TrackLimit = 16;
    SetMeasures(1);
    std::vector<TrackState*> list;
    for (int i = 0; i < tracks; ++i) list.push_back(&AddTrack(1, {40}));
    Activate(list);
    Decoded d = Write();
    EXPECT_EQ(d.Doc->FormatLevel, tracks > 7 ? 5 : 3);
    EXPECT_EQ(d.Doc->LastTrack, tracks - 1);
  }
}

// A repeat end with the value 48 over the first of two measures gives 49 pairs.
TEST_F(WriterTest, FortyNinePairsNeedTheLargerLimit) {
  struct Case {
    const char* Name;
    uint8_t Limit;
    uint8_t Value;
    uint16_t Status;
    uint8_t Format;
  };
  const Case cases[] = {
      {"48 pairs", 48, 47, 0, 3},
      {"49 pairs, limit 48", 48, 48, 1, 0},
      {"49 pairs, limit 96", 96, 48, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    capture_.Clear();
    pP->PairLimit = c.Limit;
    SetMeasures(2);
    ASSERT_TRUE(AddRepeatMark(0, kRepEnd, c.Value));
    TrackState& t = OneStringTrack({{0, 0}, {1, 0}});
    Activate({&t});
    uint32_t pairs = c.Value + 1u;
    if (c.Status == 0) {
      Decoded d = Write();
      ASSERT_EQ(d.Pairs.size(), pairs);
      EXPECT_EQ(d.Pairs.front(), (std::pair<uint32_t, uint32_t>{1, 1}));
      EXPECT_EQ(d.Pairs.back(), (std::pair<uint32_t, uint32_t>{1, 2}));
      EXPECT_EQ(d.Doc->FormatLevel, c.Format);
    } else {
      EXPECT_EQ(WriteDocument(), 1);
      EXPECT_EQ(pP->ResultCode, ResRepeats);
      EXPECT_EQ(Report(), FailureReport("TotRepNb"));
      EXPECT_EQ(pP->SvfEnd, 258u + 2 * 6 + pairs * 2);  // the pairs went in before the check
    }
  }
}

TEST_F(WriterTest, PlayOrderNumbersWidenAt256Measures) {
  for (uint32_t measures : {255u, 256u}) {
    SCOPED_TRACE(measures);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures(measures);
    ASSERT_TRUE(AddRepeatMark(0, kRepEnd, 1));
    TrackState& t = OneStringTrack({{0, 0}});
    Activate({&t});
    Decoded d = Write();
    EXPECT_EQ(d.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, measures}}));
    EXPECT_EQ(d.Doc->PairWidth, measures < 256 ? 1 : 2);
  }
}

TEST_F(WriterTest, NoPlayOrderAfterTooManyRepetitions) {
  SetMeasures(2);
  ASSERT_TRUE(AddRepeatMark(0, kRepEnd, 1));
  Tally(TallyTooManyRepetitions);
  TrackState& t = OneStringTrack({{0, 0}});
  Activate({&t});
  Decoded d = Write();
  EXPECT_TRUE(d.Pairs.empty());
}

TEST_F(WriterTest, RefusedBufferFails) {
  SetMeasures(1);
  TrackState& t = AddTrack(6);
  Activate({&t});
  FailAllocationAt(1);
  EXPECT_EQ(WriteDocument(), 1);
  FailAllocationAt(0);
  EXPECT_EQ(Report(), FailureReport("Can't alloc Svf memory"));
}

// Seventeen records more than counted (102 bytes): they take the room planned for the
// notice text, whose append of 102 bytes is refused; the closing zero byte and the
// track record still fit, and the write ends exactly on the plan. Only the remembered
// refusal can fail the conversion then.
TEST_F(WriterTest, RefusedAppendIsRememberedEvenOnThePlan) {
  uint8_t source[10] = {};
  pP->InBuf = source;
  pP->InSz = sizeof source;
  pP->InPos = sizeof source;
  SetMeasures(3);
  AddTrack(1, {40});  // source track 1 is not written
  TrackState& t = AddTrack(4, {40, 45, 50, 55});
  for (uint32_t i = 0; i < 17; ++i) PutNote(t, AddEvent(t, i / 8, i % 8 * kEighth, kEighth), 0, 1);
  t.NoteCnt = 0;
  Activate({&t});
  NoticeAppend(std::string(102, 'n').c_str());
  EXPECT_EQ(WriteDocument(), 0);
  EXPECT_EQ(pP->AppendRefused, 1);
  EXPECT_EQ(pP->SvfEnd, pP->SvfSz);
  EXPECT_EQ(Report(), "Output:passed EOF in t.gp4\r\nOfs 0x0000000a M:3 T:2 Nt:1 S:4\r\n" +
                          std::string(kNotTranslated));
}

// 683 measures of sixteenths on six strings: 65568 notes and 16 page markers, whose
// count wraps to 48. The plan has room for those and the track record: 56 records fit,
// the other 65528 and the track record are refused.
TEST_F(WriterTest, MoreThan65535RecordsAreRefused) {
  SetMeasures(683);
  TrackState& t = AddTrack(6);
  for (uint16_t m = 0; m < 683; ++m) {
    for (uint32_t i = 0; i < 16; ++i) {
      BeatEvent* ev = AddEvent(t, m, i * kWhole / 16, kWhole / 16);
      for (int s = 0; s < 6; ++s) PutNote(t, ev, s, 1);
    }
  }
  Activate({&t});
  EXPECT_EQ(WriteDocument(), 0);
  EXPECT_EQ(pP->RecordCount, (65568 + 16) % 65536);
  EXPECT_EQ(pP->AppendRefused, 1);
  EXPECT_EQ(pP->SvfEnd, 258u + 56 * 6);
  EXPECT_EQ(pP->SvfSz, 258u + 48 * 6 + 50);
  // Reported once: the refusals after the first follow from it.
  EXPECT_EQ(Report(), FailureReport("Output:passed EOF"));
}

// Within one string of one measure, records go in order of position even where the
// walk of the events does not give it.
TEST_F(WriterTest, RecordsOfAStringGoInOrderOfPosition) {
  struct Slot {
    uint32_t Start;  // ticks
    uint32_t Shift;  // tuplet shift, ticks
    int String;
    uint8_t Code;  // a text's index is 0
  };
  struct Case {
    const char* Name;
    std::vector<Slot> Events;  // one slot each, in walk order
    std::vector<Rec> Expected;
  };
  const uint32_t q16 = kWhole / 20;  // sixteenth quintuplet
  const uint32_t t32 = kWhole / 48;  // thirty-second triplet
  const Case cases[] = {
      {"text on the third quintuplet, next note shifted before it",
       {{0, 0, 1, 1},
        {q16, 216216, 1, 2},
        {2 * q16, 0, 1, kCodeText},
        {3 * q16, 3 * 216216, 1, 4},
        {4 * q16, 4 * 216216, 1, 5}},
       {Rec{SvfNote, 0, 0, 1, 0, 1, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 8, 2, kNoteDurDyn},
        Rec{SvfNote, 0, 0, 1, 24, 4, kNoteDurDyn}, Rec{SvfText, 0, 0, 1, 25, kCodeText},
        Rec{SvfNote, 0, 0, 1, 32, 5, kNoteDurDyn}}},
      {"text split off the second thirty-second triplet",
       {{0, 0, 1, 1},
        {t32, 60060, 1, 2},
        {t32 + kSixtyFourth, 0, 1, kCodeText},
        {2 * t32, 120120, 1, 3}},
       {Rec{SvfNote, 0, 0, 1, 0, 1, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 4, 2, kNoteDurDyn},
        Rec{SvfNote, 0, 0, 1, 8, 3, kNoteDurDyn}, Rec{SvfText, 0, 0, 1, 9, kCodeText}}},
      {"text split off the third quintuplet",
       {{2 * q16, 2 * 216216, 1, 3},
        {2 * q16 + kSixtyFourth, 0, 1, kCodeText},
        {3 * q16, 3 * 216216, 1, 4}},
       {Rec{SvfNote, 0, 0, 1, 16, 3, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 24, 4, kNoteDurDyn},
        Rec{SvfText, 0, 0, 1, 29, kCodeText}}},
      {"equal positions keep the walk order",
       {{5 * kTicks, 0, 1, 7},
        {3 * kTicks, 0, 1, 8},
        {5 * kTicks, 0, 1, 9},
        {5 * kTicks, 0, 1, 10}},
       {Rec{SvfNote, 0, 0, 1, 3, 8, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 5, 7, kNoteDurDyn},
        Rec{SvfNote, 0, 0, 1, 5, 9, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 5, 10, kNoteDurDyn}}},
      {"only the string out of order is reordered",
       {{5 * kTicks, 0, 0, 7},
        {5 * kTicks, 0, 0, 8},
        {9 * kTicks, 0, 1, 9},
        {6 * kTicks, 0, 1, 10}},
       {Rec{SvfNote, 0, 0, 0, 5, 7, kNoteDurDyn}, Rec{SvfNote, 0, 0, 0, 5, 8, kNoteDurDyn},
        Rec{SvfNote, 0, 0, 1, 6, 10, kNoteDurDyn}, Rec{SvfNote, 0, 0, 1, 9, 9, kNoteDurDyn}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    SetMeasures(2);
    AddPoolText("Solo");
    TrackState& t = AddTrack(2, {32, 37});
    for (const Slot& s : c.Events) {
      uint8_t durDyn = s.Code == kCodeText ? 0 : kNoteDurDyn;
      PutNote(t, AddEvent(t, 0, s.Start, kSixtyFourth), s.String, s.Code, durDyn, 0, 0, s.Shift);
    }
    PutNote(t, AddEvent(t, 1, 0, kQuarter), 1, 1);
    Activate({&t});
    Decoded d = Write();
    std::vector<Rec> expected = c.Expected;
    expected.push_back(Note(1, 0, 1, 0, 1));
    EXPECT_TRUE(SameRecords(expected, d.Places));
  }
}

// However many slots a string holds in a measure (a long measure of sixty-fourths, some
// out of place), its records go in order of position, equal positions in the order of
// their events, string after string.
TEST_F(WriterTest, AStringOfManySlotsInAMeasureStillGoesInOrder) {
  for (uint32_t count : {63u, 64u, 65u, 120u}) {
    SCOPED_TRACE(std::to_string(count) + " slots");
    TearDown();
    SetUp();
    SetMeasures({{8, 4}});  // 128 sixty-fourths, the longest measure
    TrackState& t = AddTrack(2, {32, 37});
    std::vector<Rec> expected;
    std::vector<Rec> second;
    for (uint32_t i = 0; i < count; ++i) {
      // Every tenth event stands three sixty-fourths back, onto the place of an earlier one.
      uint32_t at = i % 10 == 9 ? i - 3 : i;
      auto code = static_cast<uint8_t>(1 + i % 25);
      BeatEvent* ev = AddEvent(t, 0, at * kSixtyFourth, kSixtyFourth);
      PutNote(t, ev, 0, code, kNoteDurDyn);
      expected.push_back(Rec{SvfNote, 0, 0, 0, at * 4, code, kNoteDurDyn});
      if (i % 5 == 0) {
        PutNote(t, ev, 1, code, kNoteDurDyn);
        second.push_back(Rec{SvfNote, 0, 0, 1, at * 4, code, kNoteDurDyn});
      }
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Rec& a, const Rec& b) { return a.Offset < b.Offset; });
    expected.insert(expected.end(), second.begin(), second.end());
    Activate({&t});
    Decoded d = Write();
    EXPECT_TRUE(SameRecords(expected, d.Places));
  }
}

// Songs made at random (with a fixed seed): measures of several signatures, tracks of
// one to seven strings, events at any tick with slots of every kind and tuplet shifts.
// Every document must be sound to the inspector and hold exactly the slots of the
// written tracks at their places, and the measure records that are not dropped.
TEST_F(WriterTest, RandomSongsWriteEverySlotInPlace) {
  const std::pair<uint8_t, uint8_t> signatures[] = {{4, 4}, {3, 4},  {2, 2}, {6, 8},
                                                    {7, 8}, {1, 16}, {5, 4}};
  const uint8_t codes[] = {1,
                           5,
                           25,
                           0x81,
                           0x43,
                           kCodeExtendedFret,
                           kCodeRest,
                           kCodeText,
                           kCodeInstrument,
                           kCodeTempo,
                           kCodeMidiDrum};
  std::mt19937 random(20240601);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int song = 0; song < 150; ++song) {
    SCOPED_TRACE("song " + std::to_string(song));
    TearDown();
    SetUp();
    std::vector<std::pair<uint8_t, uint8_t>> measures(1 + pick(60));
    for (auto& sig : measures) sig = signatures[pick(std::size(signatures))];
    SetMeasures(measures);
    AddPoolText("t");
    std::vector<TrackState*> tracks;
    uint32_t trackCount = 1 + pick(5);
    for (uint32_t i = 0; i < trackCount; ++i)
      tracks.push_back(&AddTrack(static_cast<uint16_t>(1 + pick(7))));
    struct Placed {
      uint32_t Track, Measure, String, Offset;
      NoteSlot Slot;
    };
    std::vector<Placed> placed;
    for (uint32_t i = 0; i < trackCount; ++i) {
      TrackState& t = *tracks[i];
      for (uint16_t m = 0; m < measures.size(); ++m) {
        const MeasureInfo& mi = pP->Measures[m];
        uint32_t start = pick(3) == 0 ? 0 : pick(mi.Length / 4);
        while (start < mi.Length) {
          BeatEvent* ev = AddEvent(t, m, start, kSixtyFourth);
          // The slots of an event that are shifted all are by the same ticks.
          uint32_t eventShift = pick(start + 1);  // never more than the start
          for (uint32_t s = 0; s < t.Rec.Strings; ++s) {
            if (pick(3)) continue;
            uint8_t code = codes[pick(std::size(codes))];
            uint8_t durDyn = code == kCodeText ? 0 : static_cast<uint8_t>(pick(256));
            uint32_t shift = pick(4) == 0 ? eventShift : 0;
            PutNote(t, ev, static_cast<int>(s), code, durDyn, static_cast<uint8_t>(pick(16)),
                    static_cast<uint8_t>(1 + pick(6)), shift);
            uint32_t off = (pP->LongestMeas - shift - mi.Length + start) / kTicks;
            placed.push_back(Placed{i, m, s, off, ev->Slots[s]});
          }
          start += 1 + pick(mi.Length / 3);
        }
      }
    }
    std::shuffle(tracks.begin(), tracks.end(), random);
    Activate(tracks);
    Decoded d = Write();
    ASSERT_TRUE(d.Sound) << d.Fault;

    auto key = [](const Rec& r) {
      return std::make_tuple(r.Kind, r.Measure, r.Track, r.String, r.Offset, r.Code, r.DurDyn,
                             r.Eff, r.Xtra);
    };
    std::multiset<decltype(key(Rec{}))> expected, written;
    for (const Placed& p : placed) {
      uint32_t listed = static_cast<uint32_t>(
          std::find(tracks.begin(), tracks.end(), &pP->Tracks[p.Track]) - tracks.begin());
      SvfRecordKind kind = p.Slot.Code == kCodeRest         ? SvfRest
                           : p.Slot.Code == kCodeText       ? SvfText
                           : p.Slot.Code == kCodeInstrument ? SvfInstrument
                           : p.Slot.Code == kCodeTempo      ? SvfTempo
                           : p.Slot.Code == kCodeMidiDrum   ? SvfDrum
                                                            : SvfNote;
      expected.insert(key(Rec{kind, p.Measure, listed, p.String, p.Offset, p.Slot.Code,
                              p.Slot.DurDyn, p.Slot.Eff, p.Slot.Xtra}));
    }
    uint32_t markers = 0;
    for (const Rec& r : d.Places) {
      if (r.Kind == SvfPageMarker) {
        ++markers;
      } else if (r.Kind != SvfMeasure) {
        written.insert(key(r));
      }
    }
    EXPECT_TRUE(expected == written)
        << expected.size() << " slots, " << written.size() << " records written";
    // measure records: one for each measure with another signature, unless a slot
    // record of string 0 took the position of a held-back one
    uint32_t measureRecords = 0;
    for (uint32_t m = 0; m < measures.size(); ++m) {
      const MeasureInfo& mi = pP->Measures[m];
      if (mi.Num == pP->Hdr.SigNum && mi.Den == pP->Hdr.SigDen) continue;
      bool dropped = mi.Length == pP->LongestMeas &&
                     std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
                       return p.Measure == m &&
                              pP->Tracks[p.Track].Rec.FirstString + p.String == 0 && p.Offset == 4;
                     });
      measureRecords += !dropped;
    }
    EXPECT_EQ(d.Places.size() - written.size() - markers, measureRecords);
  }
}

}  // namespace
}  // namespace lorvane::test

// ---- whole conversions of Guitar Pro sources

namespace lorvane::test {
namespace {

constexpr const char* kV3 = "FICHIER GUITAR PRO v3.00";
const std::string kStamp = "Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n";

// `measures` measures of 4/4 and `tracks` six-string tracks, without beats.
SongSpec EmptySong(uint32_t measures, uint32_t tracks = 1) {
  SongSpec song;
  song.Ident = kV3;
  for (uint32_t m = 0; m < measures; ++m) song.Measures.push_back(MeasureSpec{});
  for (uint32_t t = 0; t < tracks; ++t) {
    TrackSpec track;
    track.Name = "Track " + std::to_string(t + 1);
    song.Tracks.push_back(track);
  }
  song.Beats.assign(measures, std::vector<std::vector<BeatSpec>>(tracks));
  return song;
}

// A beat of `duration` (0 quarter .. 4 sixty-fourth) with a note on each (string, fret).
BeatSpec Chord(int8_t duration, const std::vector<std::pair<int, uint8_t>>& notes) {
  BeatSpec beat;
  beat.Duration = duration;
  for (auto [s, fret] : notes) beat.Notes.push_back(NoteSpec{.String = s, .Fret = fret});
  return beat;
}

// A beat of `duration` that holds nothing.
BeatSpec EmptyBeat(int8_t duration) {
  return BeatSpec{.Flags = 0x40, .Status = 0, .Duration = duration};
}

struct Converted {
  Conversion C;
  Decoded D;
};

Converted ConvertSong(const SongSpec& song, uint32_t options = 0) {
  Converted out;
  out.C = Convert(BuildSong(song), options);
  if (out.C.Result == 0) {
    out.D = Decode(out.C.Document);
    EXPECT_TRUE(out.D.Sound) << out.D.Fault;
  }
  return out;
}

// The failure report of a whole conversion of song.gp3 (version 3.00).
std::string SongFailure(const std::string& message, const std::string& position = "") {
  return message + " in song.gp3\r\n" + kV3 + "\r\n" + position + kNotTranslated;
}

constexpr uint8_t kQuarterMf = 6 | kDefaultDynamic;

TEST(ConvertedTest, SimpleSong) {
  Converted c = ConvertSong(SimpleSong());
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  EXPECT_EQ(c.C.Report, "");
  const SvfDocument& doc = *c.D.Doc;
  EXPECT_EQ(doc.Size, 258 + 4 * 6 + (2 + kStamp.size() + 1) + 50);
  EXPECT_EQ(doc.Tempo, 120);
  EXPECT_EQ(doc.MeasureCount, 1);
  EXPECT_EQ(doc.StringCount, 6);
  EXPECT_EQ(doc.FormatLevel, 3);
  EXPECT_EQ(c.D.Notice, kStamp);
  EXPECT_TRUE(SameRecords(
      {Rec{SvfNote, 0, 0, 0, 0, 1, kQuarterMf}, Rec{SvfNote, 0, 0, 0, 64, 2, kQuarterMf},
       Rec{SvfNote, 0, 0, 0, 128, 3, kQuarterMf}, Rec{SvfNote, 0, 0, 0, 192, 4, kQuarterMf}},
      c.D.Places));
  const SvfTrackInfo& t = doc.Tracks[0];
  EXPECT_EQ(std::vector<uint8_t>(t.Tuning, t.Tuning + 6),
            (std::vector<uint8_t>{32, 37, 41, 46, 51, 56}));
  EXPECT_STREQ(t.Name, "Track 1");
  EXPECT_EQ(t.Instrument, 25);
  EXPECT_EQ(t.Volume, 3);
  EXPECT_EQ(t.Pan, 7);
}

TEST(ConvertedTest, NoChangeOptionRefusesOnlyModifications) {
  SongSpec modified = SimpleSong();
  modified.Measures[0].Flags = 0x83;  // a double bar, which the target has not
  Converted refused = ConvertSong(modified, OptNoChange);
  EXPECT_EQ(refused.C.Result, ResChanged);
  EXPECT_TRUE(refused.C.Document.empty());
  EXPECT_EQ(refused.C.Report, SongFailure("Can't translate without modification"));

  Converted changed = ConvertSong(modified);
  ASSERT_EQ(changed.C.Result, 0);
  EXPECT_EQ(changed.D.Notice, kStamp +
                                  "Following tablature elements or effects have been suppressed\r\n"
                                  "- double bar:1\r\n"
                                  "\r\n");

  SongSpec reported = SimpleSong();
  reported.Beats[0][0].push_back(Chord(0, {{1, 9}}));  // a fifth quarter note: out of the measure
  Converted kept = ConvertSong(reported, OptNoChange);
  ASSERT_EQ(kept.C.Result, 0) << kept.C.Report;
  EXPECT_EQ(kept.D.Notice, kStamp +
                               "Following tablature elements or effects have been suppressed\r\n"
                               "- Note out of measure:1\r\n"
                               "\r\n");
  EXPECT_EQ(kept.D.Places.size(), 4u);
}

TEST(ConvertedTest, PlayingOrderFromRepeatMarks) {
  SongSpec song = EmptySong(8);
  song.Measures[0].Flags = 0x07;  // signature and repeat start
  song.Measures[3].Flags = 0x08;  // repeat end
  song.Measures[3].RepCount = 1;
  Converted c = ConvertSong(song);
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  EXPECT_EQ(c.D.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 4}, {1, 8}}));
  EXPECT_EQ(c.D.Doc->PairWidth, 1);
}

TEST(ConvertedTest, PairLimitWithAndWithoutOptionX) {
  struct Case {
    const char* Name;
    uint8_t Count;
    uint32_t Options;
    uint16_t Result;
  };
  const Case cases[] = {
      {"48 pairs", 47, 0, 0},
      {"49 pairs without x", 48, 0, ResRepeats},
      {"49 pairs with x", 48, OptSv262, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    SongSpec song = EmptySong(2);
    song.Measures[0].Flags = 0x0B;  // signature and repeat end
    song.Measures[0].RepCount = k.Count;
    Converted c = ConvertSong(song, k.Options);
    EXPECT_EQ(c.C.Result, k.Result);
    if (k.Result) {
      EXPECT_EQ(c.C.Report, SongFailure("TotRepNb"));
      EXPECT_TRUE(c.C.Document.empty());
      continue;
    }
    ASSERT_EQ(c.D.Pairs.size(), k.Count + 1u);
    EXPECT_EQ(c.D.Doc->FormatLevel, k.Count + 1 > 48 ? 5 : 3);
  }
}

TEST(ConvertedTest, TwoByteMeasureNumbersFrom256Measures) {
  for (uint32_t measures : {255u, 256u}) {
    SCOPED_TRACE(measures);
    SongSpec song = EmptySong(measures);
    song.Measures[0].Flags = 0x0B;
    song.Measures[0].RepCount = 1;
    song.Beats[measures - 1][0] = {Chord(0, {{1, 2}})};
    Converted c = ConvertSong(song);
    ASSERT_EQ(c.C.Result, 0) << c.C.Report;
    EXPECT_EQ(c.D.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, measures}}));
    EXPECT_EQ(c.D.Doc->PairWidth, measures < 256 ? 1 : 2);
    EXPECT_EQ(TrackRecords(c.D, 0),
              std::vector<Rec>{(Rec{SvfNote, measures - 1, 0, 0, 0, 3, kQuarterMf})});
  }
}

// 2/2 in a song of 4/4: as long as the longest, so its record sits at offset 4.
TEST(ConvertedTest, FullLengthMeasureWithAnotherSignature) {
  const Rec held{SvfMeasure, 1, 0, 0, 4, 0x5B, 0, 0, 0};
  const uint8_t sixtyFourth = 18 | kDefaultDynamic;
  struct Case {
    const char* Name;
    std::vector<BeatSpec> Beats;
    std::vector<Rec> Expected;
  };
  const Case cases[] = {
      {"after a quarter note on offset 0",
       {Chord(0, {{1, 0}}), Chord(0, {{1, 1}})},
       {Rec{SvfNote, 1, 0, 0, 0, 1, kQuarterMf}, held, Rec{SvfNote, 1, 0, 0, 64, 2, kQuarterMf}}},
      {"dropped under a note on offset 4",
       {Chord(4, {{1, 0}}), Chord(4, {{1, 1}})},
       {Rec{SvfNote, 1, 0, 0, 0, 1, sixtyFourth}, Rec{SvfNote, 1, 0, 0, 4, 2, sixtyFourth}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    SongSpec song = EmptySong(2);
    song.Measures[1] = MeasureSpec{0x03, 2, 2};
    song.Beats[1][0] = k.Beats;
    Converted c = ConvertSong(song);
    ASSERT_EQ(c.C.Result, 0) << c.C.Report;
    EXPECT_TRUE(SameRecords(k.Expected, c.D.Places));
    EXPECT_EQ(c.D.Doc->RecordCount, k.Expected.size());
  }
}

// The 43rd measure's fourth string ends on position 65535: a sixty-fourth note on its
// last 1/64 lies on 0xFFFC and opens page 1 in place of a marker.
TEST(ConvertedTest, RecordOn0xFFFC) {
  SongSpec song = EmptySong(43);
  song.Beats[42][0] = {Chord(-1, {{6, 0}}), EmptyBeat(0), EmptyBeat(1),      EmptyBeat(2),
                       EmptyBeat(3),        EmptyBeat(4), Chord(4, {{4, 7}})};
  Converted c = ConvertSong(song);
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  EXPECT_TRUE(SameRecords({Rec{SvfNote, 42, 0, 3, 252, 8, 18 | kDefaultDynamic},
                           Rec{SvfNote, 42, 0, 5, 0, 1, 3 | kDefaultDynamic}},
                          c.D.Places));
  EXPECT_TRUE(c.D.Records[0].StandsIn);
  EXPECT_EQ(c.D.Doc->PageSteps, 1u);
}

TEST(ConvertedTest, NoticeOf65535BytesIsTheLargest) {
  // "Original notice:\r\n", 254 lines of 255 characters and one of `last`, "\r\n": with the
  // stamp of 49 bytes and 3 more, the block is 65535 bytes when `last` is 183.
  for (size_t last : {183u, 184u}) {
    SCOPED_TRACE(last);
    SongSpec song = SimpleSong();
    song.Notice.assign(254, std::string(255, 'n'));
    song.Notice.push_back(std::string(last, 'l'));
    Converted c = ConvertSong(song);
    if (last == 183) {
      ASSERT_EQ(c.C.Result, 0) << c.C.Report;
      EXPECT_EQ(c.D.Notice.size() + 3, 65535u);
      EXPECT_EQ(c.D.Notice.substr(0, kStamp.size() + 18), kStamp + "Original notice:\r\n");
    } else {
      // the position is where the reading ended: past the last measure, beat and string
      char position[64];
      std::snprintf(position, sizeof position, "Ofs 0x%08zx M:2 T:1 Nt:5 S:7\r\n",
                    BuildSong(song).size());
      EXPECT_EQ(c.C.Result, 1);
      EXPECT_EQ(c.C.Report, SongFailure("Notice too long\r\n", position));
    }
  }
}

// Records in order of position within a string, through the readers: a text in a free
// slot of the third quintuplet, then the fourth quintuplet's note shifted before it.
TEST(ConvertedTest, TextOnATupletBeatGoesInOrder) {
  SongSpec song = EmptySong(1);
  song.Tracks[0].Strings = 2;
  auto quintuplet = [](std::vector<std::pair<int, uint8_t>> notes) {
    BeatSpec beat = Chord(2, notes);
    beat.Flags |= 0x20;
    beat.Tuplet = 5;
    return beat;
  };
  BeatSpec third = quintuplet({{1, 3}});
  third.Flags |= 0x04;
  third.Text = "Now";
  song.Beats[0][0] = {quintuplet({{2, 1}}), quintuplet({{2, 2}}), third, quintuplet({{2, 4}}),
                      quintuplet({{2, 5}})};
  Converted c = ConvertSong(song);
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  const uint8_t q = 20 | kDefaultDynamic;
  EXPECT_TRUE(
      SameRecords({Rec{SvfNote, 0, 0, 0, 16, 4, q}, Rec{SvfNote, 0, 0, 1, 0, 2, q},
                   Rec{SvfNote, 0, 0, 1, 8, 3, q}, Rec{SvfNote, 0, 0, 1, 24, 5, q},
                   Rec{SvfText, 0, 0, 1, 25, kCodeText, 0}, Rec{SvfNote, 0, 0, 1, 32, 6, q}},
                  c.D.Places));
  EXPECT_EQ(c.D.Texts, std::vector<std::string>{"Now"});
}

// A text on a thirty-second triplet whose string is taken is split off 1/64 later, past
// the next triplet's note.
TEST(ConvertedTest, TextSplitOffATripletGoesInOrder) {
  SongSpec song = EmptySong(1);
  song.Tracks[0].Strings = 1;
  auto triplet = [](uint8_t fret) {
    BeatSpec beat = Chord(3, {{1, fret}});
    beat.Flags |= 0x20;
    beat.Tuplet = 3;
    return beat;
  };
  BeatSpec second = triplet(2);
  second.Flags |= 0x04;
  second.Text = "Fill";
  song.Beats[0][0] = {triplet(1), second, triplet(3)};
  Converted c = ConvertSong(song);
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  const uint8_t t = 17 | kDefaultDynamic;
  EXPECT_TRUE(SameRecords({Rec{SvfNote, 0, 0, 0, 0, 2, t}, Rec{SvfNote, 0, 0, 0, 4, 3, t},
                           Rec{SvfNote, 0, 0, 0, 8, 4, t}, Rec{SvfText, 0, 0, 0, 9, kCodeText, 0}},
                          c.D.Places));
}

TEST(ConvertedTest, TextOfAFullBeatMovesASixtyFourthLater) {
  SongSpec song = EmptySong(1);
  BeatSpec full = Chord(0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
  full.Flags |= 0x04;
  full.Text = "Solo";
  song.Beats[0][0] = {Chord(0, {{1, 5}}), full};
  Converted c = ConvertSong(song);
  ASSERT_EQ(c.C.Result, 0) << c.C.Report;
  std::vector<Rec> expected = {Rec{SvfNote, 0, 0, 0, 0, 6, kQuarterMf}};
  for (uint32_t s = 0; s < 6; ++s) expected.push_back(Rec{SvfNote, 0, 0, s, 64, 1, kQuarterMf});
  expected.push_back(Rec{SvfText, 0, 0, 5, 68, kCodeText, 0});
  EXPECT_TRUE(SameRecords(expected, c.D.Places));
  EXPECT_EQ(c.D.Notice, kStamp);  // nothing dropped
}

// 683 measures of sixteenth chords on six strings: 65568 notes and 16 page markers, a
// count that wraps to 48. Those and the room of the notice (49 + 3 bytes) and of the
// track record take 65 records; the other 65519 and every later part are refused
// (reported once), and the write still ends on the plan: only the remembered refusal
// fails it.
TEST(ConvertedTest, MoreThan65535RecordsFailAndWriteNothing) {
  SongSpec song = EmptySong(683);
  for (auto& measure : song.Beats) {
    measure[0].assign(16, Chord(2, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}));
  }
  std::vector<uint8_t> source = BuildSong(song);
  Conversion c = Convert(source);
  EXPECT_EQ(c.Result, 1);
  EXPECT_TRUE(c.Document.empty());
  char first[64], last[64];
  // the first refused record's measure and string, then the last record's; the beat
  // number is where the reading ended
  std::snprintf(first, sizeof first, "Ofs 0x%08zx M:1 T:1 Nt:17 S:5\r\n", source.size());
  std::snprintf(last, sizeof last, "Ofs 0x%08zx M:683 T:1 Nt:17 S:6\r\n", source.size());
  const std::string refused = SongFailure("Output:passed EOF", first);
  const std::string closing = SongFailure("fwrite/pP->SvfEnd!=pP->SvfSz", last);
  size_t count = 0;
  for (size_t at = c.Report.find("Output:passed EOF"); at != std::string::npos;
       at = c.Report.find("Output:passed EOF", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(c.Report.substr(c.Report.find("Output:passed EOF")), refused + closing);
}

}  // namespace
}  // namespace lorvane::test
