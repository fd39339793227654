/*
 * Checks that the inspector decodes a sound document field by field, names the first fault of a
 * damaged one and stays within the bytes it is given. SampleDocument builds a small document
 * through the writer, and the tests compare its decoded form or change copies of it.
 * InspectDocument comes before any walk: it fills the SvfDocument that NextRecord reads, or
 * returns 1 with a message.
 */
#include "svf/inspector.h"

#include <functional>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "core/beat_event.h"
#include "core/note_slot.h"
#include "core/notice_text.h"
#include "document.h"
#include "event_song.h"
#include "notation/repeats.h"
#include "svf/writer.h"

namespace lorvane::test {
namespace {

class InspectTest : public ContextTest {
 protected:
  // Two measures (4/4, 3/4) with a repeat, per-measure keys, a text and a notice; one
  // six-string track holding one entry of every kind.
  std::vector<uint8_t> SampleDocument() {
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
    SetMeasures({{4, 4}, {3, 4}});
    pP->Measures[1].Key = -3;
    pP->KeyChange = 1;
    EXPECT_TRUE(AddRepeatMark(0, kRepEnd, 1));
    AddPoolText("Intro");
    // ArrangeTracks is not run here, so the tuning is given as finished tuning numbers and not as
    // MIDI notes; Activate below puts the track on the list.
    TrackState& t = AddTrack(6, {32, 37, 41, 46, 51, 56}, "Lead");
    BeatEvent* a = AddEvent(t, 0, 0, kQuarter);
    // The byte 0x49 is 2 * 32 + 9, dynamic 2 and duration 9; likewise 0x2A is 32 + 10 and 0xE9 is
    // 7 * 32 + 9.
    PutNote(t, a, 0, 4, 0x49);                  // fret 3, eighth, dynamic 2
    PutNote(t, a, 1, 0x80 | 6, 0x2A, 0, 0x68);  // fret 5 with marks 0x60 | 8
    PutNote(t, a, 2, 0x40 | 1, 0x49, 0, 0x43);  // open string, grace fret 3 with transition 0x40
    PutNote(t, a, 3, kCodeExtendedFret, 0xE9, 10, 6);  // fret 30, tied, vibrato
    PutNote(t, a, 4, kCodeMidiDrum, 38, 11);           // drum note 38, velocity 11
    a->Slots[5] = NoteSlot{kCodeText, 0, 0, 0, 0};
    ++t.TextCnt;
    BeatEvent* b = AddEvent(t, 0, kQuarter, kQuarter);
    // A tempo takes two bytes, low one first: 44 + 1 * 256 = 300. These slots are filled directly,
    // so the track's counts are set by hand below.
    b->Slots[0] = NoteSlot{kCodeTempo, 44, 1, 0, 0};  // 300
    b->Slots[1] = NoteSlot{kCodeInstrument, 30, 0, 0, 0};
    t.TempoCnt = 1;
    t.InstrCnt = 1;
    PutRest(t, AddEvent(t, 1, 0, kQuarter), 6);
    Activate({&t});
    NoticeAppend("Notice\r\n");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns the document.
    EXPECT_EQ(WriteDocument(), 0) << Report();
    // The bytes are copied before the context is freed, so the tests own a document that no longer
    // depends on pP.
    std::vector<uint8_t> doc(pP->SvfBuf, pP->SvfBuf + pP->SvfSz);
    FreeContext();
    return doc;
  }
};

TEST_F(InspectTest, DecodesEverySection) {
  std::vector<uint8_t> bytes = SampleDocument();
  Decoded d = Decode(bytes);
  ASSERT_TRUE(d.Sound) << d.Fault;
  const SvfDocument& doc = *d.Doc;
  EXPECT_EQ(doc.MeasureCount, 2);
  EXPECT_EQ(doc.MeasureLen, 256u);
  EXPECT_TRUE(doc.PerMeasureKeys);
  EXPECT_FALSE(doc.Minor);
  EXPECT_EQ(d.Keys, (std::vector<int8_t>{0, -3}));
  // The repeat end on measure 1 makes the playing order two pairs: measure 1 alone, then measures
  // 1 to 2.
  EXPECT_EQ(d.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(d.Texts, std::vector<std::string>{"Intro"});
  EXPECT_EQ(d.Notice, "Notice\r\n");
  EXPECT_STREQ(doc.Tracks[0].Name, "Lead");

  struct Want {
    SvfRecordKind Kind;
    uint32_t Measure, String, Offset;
    int32_t Fret;
    uint8_t Duration, Dynamic, Effect, Marks;
    int32_t GraceFret;
    uint8_t GraceTransition;
    uint32_t Value;
    uint8_t Velocity;
  };
  // Records are ordered by measure, string and offset, so the tempo of the second beat comes
  // before the other notes of the first. A fret of -1 stands for none. The rest put at start 0 of
  // the 3/4 measure is expected at offset 64.
  const Want want[] = {
      {SvfNote, 0, 0, 0, 3, 9, 2, 0, 0, -1, 0, 0, 0},
      {SvfTempo, 0, 0, 64, -1, 0, 0, 0, 0, -1, 0, 300, 0},
      {SvfNote, 0, 1, 0, 5, 10, 1, 0, 0x68, -1, 0, 0, 0},
      {SvfInstrument, 0, 1, 64, -1, 0, 0, 0, 0, -1, 0, 30, 0},
      {SvfNote, 0, 2, 0, 0, 9, 2, 0, 0, 3, 0x40, 0, 0},
      {SvfNote, 0, 3, 0, 30, 9, 7, 10, 0, -1, 0, 0, 0},
      {SvfDrum, 0, 4, 0, -1, 0, 0, 0, 0, -1, 0, 38, 11},
      {SvfText, 0, 5, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0},
      {SvfMeasure, 1, 0, 0, -1, 0, 0, 0, 0, -1, 0, 4, 16},
      {SvfRest, 1, 3, 64, -1, 6, 0, 0, 0, -1, 0, 0, 0},
  };
  ASSERT_EQ(d.Records.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const SvfRecord& r = d.Records[i];
    const Want& w = want[i];
    EXPECT_EQ(r.Kind, w.Kind);
    EXPECT_EQ(r.Measure, w.Measure);
    EXPECT_EQ(r.Track, 0u);
    EXPECT_EQ(r.TrackString, w.String);
    EXPECT_EQ(r.Offset, w.Offset);
    EXPECT_EQ(r.Fret, w.Fret);
    EXPECT_EQ(r.Duration, w.Duration);
    EXPECT_EQ(r.Dynamic, w.Dynamic);
    EXPECT_EQ(r.Effect, w.Effect);
    EXPECT_EQ(r.Marks, w.Marks);
    EXPECT_EQ(r.GraceFret, w.GraceFret);
    EXPECT_EQ(r.GraceTransition, w.GraceTransition);
    EXPECT_EQ(r.Value, w.Value);
    EXPECT_EQ(r.Velocity, w.Velocity);
    // The header takes 258 bytes and each record 6, so the fourth record starts at 258 + 18 = 276,
    // the byte number the fault messages use.
    EXPECT_EQ(r.ByteOffset, 258 + 6 * i);
  }
}

TEST_F(InspectTest, NamesTheFirstFault) {
  const std::vector<uint8_t> good = SampleDocument();
  SvfDocument sections;
  char message[kInspectMessageSize];
  // The sound document is inspected first to learn where its sections start; the cases then break
  // bytes relative to those places.
  ASSERT_EQ(InspectDocument(good.data(), static_cast<uint32_t>(good.size()), &sections, message), 0)
      << message;
  const uint32_t pairs = sections.PlayOrderAt;
  const uint32_t texts = sections.TextsAt;
  const uint32_t notice = sections.NoticeAt;
  const uint32_t tracks = sections.TracksAt;
  const uint32_t keys = sections.KeysAt;
  const uint32_t size = static_cast<uint32_t>(good.size());
  const uint32_t rec3 = 258 + 3 * 6;  // the instrument change on string 2

  struct Case {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Break;
    std::string Message;
  };
  // Each case breaks one thing, and the message must name the first fault met. A wrong count can
  // surface later: with 9 records instead of 10 the playing order is read six bytes early, from
  // the last record, and gives the pair 64-9. Byte 257 is the high byte of the record count, so 1
  // there makes 256 + 10 = 266 records of 6 bytes, 1596. The text's length byte counts its NUL, so
  // 5 is too short for "Intro".
  const Case cases[] = {
      {"shorter than the header", [](auto& b) { b.resize(100); },
       "100 bytes, shorter than the 258-byte header"},
      {"byte 230", [](auto& b) { b[230] = 3; }, "header byte 230 is 3, not 2"},
      {"byte 239", [](auto& b) { b[239] = 0; }, "header byte 239 is 0, not 2"},
      {"notice flag", [](auto& b) { b[238] = 2; }, "header byte 238 (notice present) is 2"},
      {"no measures", [](auto& b) { b[200] = 0; }, "the header counts no measure"},
      {"signature", [](auto& b) { b[204] = 3; },
       "the header's time signature 4/3 is not one a document holds"},
      {"record count", [](auto& b) { b[257] = 1; },
       "266 records need 1596 bytes behind the header, the document has " +
           std::to_string(size - 258)},
      {"one record less", [](auto& b) { b[256] -= 1; },
       "playing order pair 1 is 64-9, outside measures 1-2"},
      {"pair", [pairs](auto& b) { b[pairs + 3] = 3; },
       "playing order pair 2 is 1-3, outside measures 1-2"},
      {"text length", [texts](auto& b) { b[texts] = 5; }, "text 1 does not end at its NUL"},
      {"notice end", [notice](auto& b) { b[notice + 8] = 'x'; },
       "the notice does not end with a zero byte"},
      {"track mark", [tracks](auto& b) { b[tracks + 4] = 98; }, "track 1: byte 4 is 98, not 99"},
      {"track strings", [tracks](auto& b) { b[tracks] = 13; }, "track 1 has 13 strings"},
      {"first string", [tracks](auto& b) { b[tracks + 2] = 1; },
       "track 1 starts at string 2, not 1"},
      {"string count", [](auto& b) { b[240] = 7; }, "the tracks have 6 strings, the header 7"},
      {"too many strings", [](auto& b) { b[240] = 5; },
       "track 1 ends at string 6, beyond the header's 5"},
      {"key", [keys](auto& b) { b[keys + 1] = 8; }, "measure 2 has key 8"},
      {"trailing byte", [](auto& b) { b.push_back(0); },
       "the document is " + std::to_string(size + 1) + " bytes, its sections end at " +
           std::to_string(size)},
      {"format level", [](auto& b) { b[205] = 5; }, "format level 5 with 1 tracks and 2 pairs"},
      {"position order",
       [rec3](auto& b) {
         // A position is (measure * strings + string) * 256 + offset. This record is at 256 + 64 =
         // 320 and the one ahead at 256, so position 0 breaks the order.
         b[rec3] = 0;
         b[rec3 + 1] = 0;
       },
       "record 4 (byte 276) at page 0, 0x0000 comes before the record ahead of it"},
      {"entry code", [rec3](auto& b) { b[rec3 + 2] = 27; },
       "record 4 (byte 276) has the unknown entry code 27"},
      {"empty entry", [rec3](auto& b) { b[rec3 + 2] = 0; },
       "record 4 (byte 276) has the unknown entry code 0"},
      {"text index", [](auto& b) { b[258 + 7 * 6 + 3] = 1; },
       "record 8 (byte 300) names text 2 of 1"},
      {"beyond the last measure", [](auto& b) { b[258 + 9 * 6 + 1] = 0x20; },
       "record 10 (byte 312) lies beyond the last measure"},
      {"measure record place", [](auto& b) { b[258 + 8 * 6] = 0x08; },
       "record 9 (byte 306): a measure record on string 1, offset 8"},
      {"surplus page marker",
       [](auto& b) {
         // The marker replaces the last record. Two measures of six strings take 2 * 6 * 256 =
         // 3072 positions, far below the 65536 of a page, so no step is due.
         uint8_t marker[6] = {0xFC, 0xFF, 0, 0, 0, 0};
         std::copy(marker, marker + 6, b.begin() + 258 + 9 * 6);
       },
       "1 page steps, the document's 2 measures need 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = good;
    c.Break(bytes);
    SvfDocument doc;
    EXPECT_EQ(InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), &doc, message), 1);
    EXPECT_EQ(std::string(message), c.Message);
  }
}

// Every prefix of a sound document and every byte changed to a few values are read
// within bounds (the sanitizers watch): each is sound or named malformed.
TEST_F(InspectTest, DamagedDocumentsAreReadWithinBounds) {
  const std::vector<uint8_t> good = SampleDocument();
  char message[kInspectMessageSize];
  SvfDocument doc;
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of n bytes, not a shorter length over `good`, so that a read past the end leaves the
    // allocation and the sanitizers can see it. For n = 0 the data pointer may be null.
    std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
    ASSERT_EQ(InspectDocument(prefix.data(), static_cast<uint32_t>(n), &doc, message), 1) << n;
    ASSERT_NE(message[0], '\0');
  }
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = good;
      bytes[at] = value;
      // A value the byte already had leaves the document sound, and some other changes do too, so
      // both outcomes occur.
      if (InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), &doc, message)) {
        ASSERT_NE(message[0], '\0') << at;
        continue;
      }
      SvfWalk walk{};
      SvfRecord r;
      uint32_t records = 0;
      while (NextRecord(doc, &walk, &r)) ++records;
      // Once the inspection has passed, the walk must deliver exactly the counted records. It
      // reads through `doc`, so `bytes` has to live until it ends.
      ASSERT_EQ(records, doc.RecordCount) << at;
    }
  }
}

TEST_F(InspectTest, MissingPageMarker) {
  pP->TrackLimit = 7;
  // 43 is the smallest count that needs a step: 42 measures take 42 * 6 * 256 = 64512 positions
  // and still fit in one page.
  SetMeasures(43);  // 66048 positions on six strings: one page step
  TrackState& t = AddTrack(6);
  PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, 1);
  Activate({&t});
  ASSERT_EQ(WriteDocument(), 0);
  std::vector<uint8_t> bytes(pP->SvfBuf, pP->SvfBuf + pP->SvfSz);
  ASSERT_TRUE(Decode(bytes).Sound);
  // The marker is the last record: make it a second note on string 1.
  bytes[258 + 6] = 0x10;
  // The third byte of a record is its entry code; 1 is an open string, so the record no longer
  // counts as a page step.
  bytes[258 + 8] = 1;
  char message[kInspectMessageSize];
  SvfDocument doc;
  EXPECT_EQ(InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), &doc, message), 1);
  EXPECT_STREQ(message, "0 page steps, the document's 43 measures need 1");
}

}  // namespace
}  // namespace lorvane::test
