#include "gpread/beats_v3.h"

#include "conversion.h"
#include "core/beat_event.h"
#include "core/event_store.h"
#include "core/note_slot.h"
#include "notation/fields.h"
#include "song_v3_fixture.h"

namespace lorvane::test {
namespace {

constexpr const char* kV3 = "FICHIER GUITAR PRO v3.00";
constexpr const char* kV4 = "FICHIER GUITAR PRO v4.06";
constexpr const char* kV500 = "FICHIER GUITAR PRO v5.00";
constexpr const char* kV510 = "FICHIER GUITAR PRO v5.10";
constexpr uint32_t kWhole = 11531520;

// One 4/4 measure and one six-string track holding `beats`.
SongSpec OneTrack(std::vector<BeatSpec> beats, const char* ident = kV3) {
  SongSpec song;
  song.Ident = ident;
  song.Measures = {MeasureSpec{0x03, 4, 4}};
  song.Tracks = {TrackSpec{}};
  song.Beats = {{std::move(beats)}};
  return song;
}

BeatSpec Beat(int8_t duration, std::vector<NoteSpec> notes = {NoteSpec{.String = 1, .Fret = 3}}) {
  return BeatSpec{.Duration = duration, .Notes = std::move(notes)};
}

BeatSpec Tuplet(int8_t duration, uint32_t xlet, uint8_t flags = 0x20) {
  return BeatSpec{.Flags = flags,
                  .Duration = duration,
                  .Tuplet = xlet,
                  .Notes = {NoteSpec{.String = 1, .Fret = 3}}};
}

// A whole note, so that every later beat of the 4/4 measure lies past its end and is
// read without being kept: its beat-level flags stay as it set them.
BeatSpec Filler() {
  return Beat(-2);
}

class BeatsV3Test : public SongV3Test {
 protected:
  // The song structure of `song`; its body is written by the test.
  ByteBuilder Structure(const SongSpec& song) {
    ByteBuilder b;
    PutSongStructure(b, song);
    return b;
  }
};

TEST_F(BeatsV3Test, LengthsAndDurationCodes) {
  struct Case {
    const char* Name;
    BeatSpec Beat;
    uint32_t Length;
    uint8_t DurCode;
  };
  const Case cases[] = {
      {"whole", Beat(-2), kWhole, 0},
      {"half", Beat(-1), kWhole / 2, 3},
      {"quarter", Beat(0), kWhole / 4, 6},
      {"eighth", Beat(1), kWhole / 8, 9},
      {"sixty-fourth", Beat(4), kWhole / 64, 18},
      {"dotted eighth", Tuplet(1, 3, 0x01), 3 * kWhole / 16, 7},
      {"dotted half", Tuplet(-1, 3, 0x01), 3 * kWhole / 4, 1},
      {"dotted whole", Tuplet(-2, 3, 0x01), 3 * kWhole / 2, 0},
      {"eighth triplet", Tuplet(1, 3), kWhole / 12, 11},
      {"quarter triplet", Tuplet(0, 3), kWhole / 6, 8},
      {"thirty-second triplet", Tuplet(3, 3), kWhole / 48, 17},
      {"dotted eighth triplet", Tuplet(1, 3, 0x21), kWhole / 8, 9},
      {"sixty-fourth triplet", Tuplet(4, 3), kWhole / 96, 18},
      {"half triplet", Tuplet(-1, 3), kWhole / 3, 3},
      {"whole triplet", Tuplet(-2, 3), 2 * kWhole / 3, 0},
      {"eighth sextuplet", Tuplet(1, 6), kWhole / 12, 11},
      {"eighth 12-tuplet", Tuplet(1, 12), kWhole / 12, 11},
      {"sixteenth quintuplet", Tuplet(2, 5), kWhole / 20, 20},
      {"eighth quintuplet", Tuplet(1, 5), kWhole / 10, 9},
      {"dotted sixteenth quintuplet", Tuplet(2, 5, 0x21), 3 * kWhole / 40, 10},
      {"sixteenth septuplet", Tuplet(2, 7), kWhole / 28, 23},
      {"thirty-second 9-tuplet", Tuplet(3, 9), kWhole / 36, 26},
      {"sixteenth 9-tuplet", Tuplet(2, 9), kWhole / 18, 12},
      {"thirty-second 10-tuplet", Tuplet(3, 10), kWhole / 40, 29},
      {"thirty-second 11-tuplet", Tuplet(3, 11), kWhole / 44, 15},
      {"sixteenth 13-tuplet", Tuplet(2, 13), kWhole / 26, 12},
      {"dotted half triplet", Tuplet(-1, 3, 0x21), kWhole / 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(ReadSong(OneTrack({c.Beat})), 0) << Report();
    std::vector<const BeatEvent*> events = Events(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Length, c.Length);
    EXPECT_EQ(events[0]->TupletPos, 0);
    EXPECT_EQ(pP->DurCode, c.DurCode);
    Reset();
  }
}

TEST_F(BeatsV3Test, TupletPositionsRunOverEqualTupletBeats) {
  struct Case {
    const char* Name;
    std::vector<BeatSpec> Beats;
    std::vector<uint8_t> Positions;
  };
  const Case cases[] = {
      {"eighth triplets", {Tuplet(1, 3), Tuplet(1, 3), Tuplet(1, 3), Tuplet(1, 3)}, {0, 1, 2, 0}},
      {"sextuplet", std::vector<BeatSpec>(6, Tuplet(2, 6)), {0, 1, 2, 0, 1, 2}},
      {"quintuplet", std::vector<BeatSpec>(6, Tuplet(2, 5)), {0, 1, 2, 3, 4, 0}},
      {"after a plain beat", {Beat(1), Tuplet(1, 3), Tuplet(1, 3)}, {0, 0, 1}},
      {"lengths differ", {Tuplet(1, 3), Tuplet(2, 3), Tuplet(2, 3)}, {0, 0, 1}},
      {"a plain beat between", {Tuplet(0, 3), Beat(0), Tuplet(0, 3)}, {0, 0, 0}},
      {"sixty-fourth triplets are written plain",
       std::vector<BeatSpec>(3, Tuplet(4, 3)),
       {0, 0, 0}},
      {"dotted triplets are written plain",
       std::vector<BeatSpec>(3, Tuplet(1, 3, 0x21)),
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(ReadSong(OneTrack(c.Beats)), 0) << Report();
    std::vector<const BeatEvent*> events = Events(0);
    ASSERT_EQ(events.size(), c.Positions.size());
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->TupletPos, c.Positions[i]) << i;
    Reset();
  }
}

TEST_F(BeatsV3Test, TupletRunStopsAtTheMeasureLine) {
  SongSpec song = OneTrack({});
  song.Measures = {MeasureSpec{0x03, 1, 8}, MeasureSpec{}};
  song.Beats = {{{Tuplet(1, 3)}}, {{Tuplet(1, 3), Tuplet(1, 3)}}};
  ASSERT_EQ(ReadSong(song), 0) << Report();
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]->Measure, 1);
  EXPECT_EQ(events[1]->TupletPos, 0);
  EXPECT_EQ(events[2]->TupletPos, 1);
}

TEST_F(BeatsV3Test, BeatsFromTheMeasureEndOnAreCountedNotKept) {
  std::vector<BeatSpec> beats = {Beat(0), Beat(0), Beat(-1), Beat(0),
                                 Beat(0, {NoteSpec{.String = 2, .Fret = 9}})};
  ASSERT_EQ(ReadSong(OneTrack(beats)), 0) << Report();
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 3u);
  const uint32_t starts[] = {0, kWhole / 4, kWhole / 2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]->Start, starts[i]) << i;
    EXPECT_EQ(events[i]->Measure, 0) << i;
  }
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 2u);
  EXPECT_EQ(pP->Tracks[0].NoteCnt, 3u);
  EXPECT_EQ(pP->Tracks[0].Cursor, events[2]);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

TEST_F(BeatsV3Test, EventsPerTrackAndMeasure) {
  SongSpec song = OneTrack({});
  song.Measures = {MeasureSpec{0x03, 2, 4}, MeasureSpec{}};
  song.Tracks = {TrackSpec{}, TrackSpec{.Strings = 4, .Channel = 3}};
  song.Beats = {{{Beat(0), Beat(0)}, {}},
                {{Beat(-1)}, {Beat(0, {NoteSpec{.String = 4, .Fret = 1}}), Beat(0)}}};
  ASSERT_EQ(ReadSong(song), 0) << Report();
  std::vector<const BeatEvent*> first = Events(0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[2]->Measure, 1);
  EXPECT_EQ(first[2]->Start, 0u);
  EXPECT_EQ(first[2]->Length, kWhole / 2);
  std::vector<const BeatEvent*> second = Events(1);
  ASSERT_EQ(second.size(), 2u);  // nothing in the first measure
  EXPECT_EQ(second[0]->Measure, 1);
  EXPECT_EQ(second[1]->Start, kWhole / 4);
  EXPECT_EQ(second[0]->Slots[3].Code, 2);  // fret 1 on the fourth string
  EXPECT_EQ(PrevEvent(second[0]), nullptr);
}

TEST_F(BeatsV3Test, NotesGoToTheSlotsOfTheirStrings) {
  BeatSpec beat = Beat(0, {NoteSpec{.String = 1, .Fret = 0}, NoteSpec{.String = 6, .Fret = 12}});
  ASSERT_EQ(ReadSong(OneTrack({beat})), 0) << Report();
  const BeatEvent* ev = Events(0)[0];
  EXPECT_EQ(ev->Slots[0].Code, 1);
  EXPECT_EQ(ev->Slots[5].Code, 13);
  for (int s = 1; s < 5; ++s) EXPECT_EQ(ev->Slots[s].Code, 0) << s;
  EXPECT_EQ(pP->BmpNote, 0);
  EXPECT_EQ(pP->Tracks[0].NoteCnt, 2u);
}

// A note that gives only its type and fret is taken by a way of its own when nothing
// else of the note or its beat asks for more: the same note with its dynamic given (at
// the default) goes the general way. Both must end in the same document and report, the
// next beat's tie continuing from it.
TEST_F(BeatsV3Test, PlainNotesEndAsTheSameNotesReadTheGeneralWay) {
  auto notes = [](uint8_t flags, std::vector<uint8_t> frets) {
    std::vector<NoteSpec> out;
    int string = 1;
    for (uint8_t fret : frets)
      out.push_back(NoteSpec{.String = string++, .Flags = flags, .Fret = fret});
    return out;
  };
  struct Case {
    const char* Name;
    BeatSpec Beat;  // its notes are given below
    std::vector<uint8_t> Frets;
    uint8_t TrackFlags;
    uint32_t EffMask;
  };
  const BeatSpec fadeIn{.Flags = 0x08, .Duration = 0, .Effects = {0x10, 0x00}};
  const Case cases[] = {
      {"quarter", Beat(0), {3}, 0, 0},
      {"chord with extended frets", Beat(1), {0, 24, 25, 30, 255}, 0, 0},
      {"eighth triplet", Tuplet(1, 3), {5, 7}, 0, 0},
      {"dotted eighth", Tuplet(1, 3, 0x01), {5}, 0, 0},
      {"rest status", BeatSpec{.Flags = 0x40, .Duration = 0}, {2}, 0, 0},
      {"beat effect", fadeIn, {4}, 0, 0},
      {"beat effect masked", fadeIn, {4}, 0, FxFadeIn},
      {"drum track", Beat(0), {36, 38}, 0x01, 0},
  };
  for (const char* ident : {kV3, kV4, kV510}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ident) + ", " + c.Name);
      Conversion converted[2];
      for (int general = 0; general < 2; ++general) {
        BeatSpec beat = c.Beat;
        beat.Notes = notes(general ? 0x30 : 0x20, c.Frets);
        if (ident == kV3 && beat.Effects.size() == 2) beat.Effects.pop_back();
        BeatSpec tie = Beat(0, {NoteSpec{.String = 1, .Type = 2}});
        SongSpec song = OneTrack({beat, tie, Beat(0)}, ident);
        song.Tracks[0].Flags = c.TrackFlags;
        converted[general] = Convert(BuildSong(song), 0, "song.gp3", c.EffMask);
      }
      EXPECT_EQ(converted[0].Result, 0);
      EXPECT_EQ(converted[0].Report, converted[1].Report);
      EXPECT_EQ(converted[0].Document, converted[1].Document);
    }
  }
}

TEST_F(BeatsV3Test, NoteBitmapMustNameStringsOfTheTrack) {
  struct Case {
    int32_t Strings;
    uint8_t Bitmap;
    const char* Message;
  };
  const Case cases[] = {{6, 0x7F, " OutRange"},         {6, 0x80, " OutRange"},
                        {4, 0x7C, " OutRange"},         {4, 0x41, "BmpNote & ~AllStr"},
                        {4, 0x04, "BmpNote & ~AllStr"}, {1, 0x20, "BmpNote & ~AllStr"},
                        {1, 0x41, " OutRange"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Strings) + " strings, bitmap " + std::to_string(c.Bitmap));
    SongSpec song = OneTrack({});
    song.Tracks[0].Strings = c.Strings;
    ByteBuilder b = Structure(song);
    b.U32(1);    // beat count
    b.U8(0x00);  // beat flags
    b.I8(0);     // duration
    size_t at = b.U8(c.Bitmap);
    EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
    EXPECT_EQ(Report(), Failure(c.Message, static_cast<uint32_t>(at + 1), 1, 1, 1, 1));
    Reset();
  }
}

TEST_F(BeatsV3Test, StatusByte) {
  SongSpec song = OneTrack(
      {BeatSpec{.Flags = 0x40, .Status = 2, .Duration = 0},
       BeatSpec{.Flags = 0x40, .Status = 0, .Duration = 0},
       BeatSpec{.Flags = 0x40, .Status = 2, .Duration = 1, .Notes = {NoteSpec{.Fret = 5}}}});
  ASSERT_EQ(ReadSong(song), 0) << Report();
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]->Slots[3].Code, kCodeRest);  // a rest on a six-string track takes slot 3
  EXPECT_EQ(events[0]->Slots[3].DurDyn, 6);
  EXPECT_EQ(events[1]->Slots[3].Code, 0);  // an empty beat makes no entry
  EXPECT_EQ(events[2]->Slots[0].Code, 6);  // a fretted note ends the rest
  EXPECT_EQ(events[2]->Slots[3].Code, 0);
  EXPECT_EQ(pP->Tracks[0].RestCnt, 1u);
}

TEST_F(BeatsV3Test, BeatFieldRefusals) {
  struct Case {
    const char* Name;
    uint8_t Flags;
    uint8_t Status;
    int8_t Duration;
    uint32_t Xlet;
    const char* Message;
    size_t FieldEnd;  // offset after the failing field, from the beat's start
  };
  const Case cases[] = {
      {"flags 0x80", 0x80, 0, 0, 0, " OutRange", 1},
      {"status 1", 0x40, 1, 0, 0, "OptSil=1", 2},
      {"status 3", 0x40, 3, 0, 0, " OutRange", 2},
      {"duration -3", 0x00, 0, -3, 0, " OutRange", 2},
      {"duration 5", 0x00, 0, 5, 0, " OutRange", 2},
      {"tuplet 2", 0x20, 0, 1, 2, " OutRange", 6},
      {"tuplet 4", 0x20, 0, 1, 4, "Val Xlet", 6},
      {"tuplet 8", 0x20, 0, 1, 8, "Val Xlet", 6},
      {"tuplet 14", 0x20, 0, 1, 14, " OutRange", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b = Structure(OneTrack({}));
    b.U32(1);                            // beat count
    size_t at = b.U8(c.Flags);           // beat flags
    if (c.Flags & 0x40) b.U8(c.Status);  // status
    b.I8(c.Duration);                    // duration
    if (c.Flags & 0x20) b.U32(c.Xlet);   // tuplet
    b.U8(0);                             // note bitmap
    EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
    EXPECT_EQ(Report(), Failure(c.Message, static_cast<uint32_t>(at + c.FieldEnd), 1, 1, 1, 1));
    Reset();
  }
}

// The failure report shows the measure, track, beat and string being read.
TEST_F(BeatsV3Test, FailuresCarryTheirPosition) {
  SongSpec song = OneTrack({});
  song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{}};
  song.Tracks = {TrackSpec{}, TrackSpec{}};
  ByteBuilder b = Structure(song);
  for (int t = 0; t < 2; ++t) {
    b.U32(1);  // beat count
    PutBeat(b, Beat(-2));
  }
  b.U32(0);  // beat count: track 1 of measure 2 is empty
  b.U32(3);  // beat count
  PutBeat(b, Beat(0));
  PutBeat(b, Beat(0));
  PutBeat(b, Beat(0, {NoteSpec{.String = 4, .Flags = 0x20, .Type = 4}}));
  EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(b.Size() - 1), 2, 2, 3, 4));
}

// A failure in the second beat, before its notes, gives its place in the file. Only the
// strings with a note are read, yet after a beat with notes the string field stands where
// a walk over every string would leave it: past the last string.
TEST_F(BeatsV3Test, AWholeConversionReportsWhereTheReadingFailed) {
  const std::vector<NoteSpec> firstBeats[] = {
      {NoteSpec{.String = 1, .Fret = 3}},
      {NoteSpec{.String = 2, .Fret = 3}, NoteSpec{.String = 4, .Fret = 5}}};
  for (const std::vector<NoteSpec>& notes : firstBeats) {
    SCOPED_TRACE(std::to_string(notes.size()) + " notes on the first beat");
    SongSpec song = OneTrack({}, kV4);
    ByteBuilder b;
    PutIdentBlock(b, song.Ident, 5);
    PutSongInfo(b, song);
    PutSongStructure(b, song);
    b.U32(2);  // beat count
    PutBeat(b, Beat(0, notes));
    size_t at = PutBeat(b, BeatSpec{.Flags = 0x40, .Status = 1, .Duration = 0});
    b.U32(0);  // trailer
    Conversion c = Convert(b.Bytes(), 0, "song.gp4");
    EXPECT_EQ(c.Result, 1);
    char position[64];
    std::snprintf(position, sizeof position, "Ofs 0x%08zx M:1 T:1 Nt:2 S:7\r\n", at + 2);
    EXPECT_EQ(c.Report,
              std::string("OptSil=1 in song.gp4\r\n") + kV4 + "\r\n" + position + kNotTranslated);
  }
}

TEST_F(BeatsV3Test, ChordDiagramsOfTheThreeLayoutsAreReadAndDropped) {
  std::vector<uint8_t> newV4 = Section([](ByteBuilder& b) {
    b.I8(1);                // format: new
    b.Zeros(16);            // sharp, blanks, root, type, extension, bass, tonality, add
    b.FixedStr("Am7", 20);  // name
    b.Zeros(69);            // fifth to fingering
  });
  std::vector<uint8_t> newV3 = Section([](ByteBuilder& b) {
    b.I8(1);  // format: new
    for (int i = 0; i < 6; ++i)
      b.U32(0xFFFFFFFF);  // sharp and blanks, root, type, extension, bass, tonality
    b.U8(1);              // add
    b.FixedStr("C", 20);  // name
    b.Zeros(2);           // name padding read raw
    for (int i = 0; i < 19; ++i) b.U32(7);  // fifth to barres, omissions
  });
  std::vector<uint8_t> oldNoFrets = Section([](ByteBuilder& b) {
    b.I8(0);              // format: old
    b.U32(21);            // field size of the name
    b.FixedStr("G", 20);  // name
    b.U32(0);             // first fret: no frets follow
  });
  std::vector<uint8_t> oldWithFrets = Section([](ByteBuilder& b) {
    b.I8(0);                                // format: old
    b.U32(4);                               // field size of the name
    b.FixedStr("D7", 3);                    // name
    b.U32(5);                               // first fret
    for (int i = 0; i < 6; ++i) b.I32(-1);  // frets
  });
  struct Case {
    const char* Name;
    const char* Ident;
    std::vector<uint8_t> Chord;
  };
  const Case cases[] = {{"new, version 4", kV4, newV4},
                        {"new, version 3", kV3, newV3},
                        {"old, version 3", kV3, oldNoFrets},
                        {"old with frets, version 4", kV4, oldWithFrets},
                        {"old, name field of 1", kV3, Section([](ByteBuilder& b) {
                           b.I8(0);   // format: old
                           b.U32(1);  // field size of the name
                           b.U8(0);   // name length
                           b.U32(0);  // first fret
                         })}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatSpec chord{.Flags = 0x02,
                   .Duration = 0,
                   .Chord = c.Chord,
                   .Notes = {NoteSpec{.String = 2, .Fret = 1}}};
    ASSERT_EQ(ReadSong(OneTrack({chord, Beat(0, {NoteSpec{.String = 3, .Fret = 2}})}, c.Ident)), 0)
        << Report();
    std::vector<const BeatEvent*> events = Events(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Slots[1].Code, 2);
    EXPECT_EQ(events[1]->Slots[2].Code, 3);
    EXPECT_EQ(pP->ElementTally[TallyRemainingData], 0u);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

TEST_F(BeatsV3Test, ChordDiagramRefusals) {
  struct Case {
    const char* Name;
    const char* Ident;
    std::vector<uint8_t> Chord;  // the input ends after it
    const char* Message;         // empty: a skip that finds nothing fails without one
  };
  const Case cases[] = {
      {"format 2", kV3, {2}, " OutRange"},
      {"format -1", kV4, {0xFF}, " OutRange"},
      {"name field size 0", kV3, Section([](ByteBuilder& b) {
         b.I8(0);   // format: old
         b.U32(0);  // field size of the name
       }),
       " OutRange"},
      {"name field size 22", kV3, Section([](ByteBuilder& b) {
         b.I8(0);    // format: old
         b.U32(22);  // field size of the name
       }),
       " OutRange"},
      {"version 3: one byte after the name", kV3, Section([](ByteBuilder& b) {
         b.I8(1);                               // format: new
         for (int i = 0; i < 6; ++i) b.U32(0);  // sharp to tonality
         b.U8(0);                               // add
         b.FixedStr("E", 20);                   // name
         b.U8(0);                               // one of the two bytes after it
       }),
       "Diag02AftNme"},
      {"version 4: nothing after the name", kV4, Section([](ByteBuilder& b) {
         b.I8(1);              // format: new
         b.Zeros(16);          // sharp to add
         b.FixedStr("E", 20);  // name
       }),
       " EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b = Structure(OneTrack({}, c.Ident));
    b.U32(1);    // beat count
    b.U8(0x02);  // beat flags: chord
    b.I8(0);     // duration
    b.Raw(c.Chord.data(), c.Chord.size());
    EXPECT_EQ(ReadAll(b.Bytes(), c.Ident), 1);
    EXPECT_EQ(Report(), Failure(c.Message, static_cast<uint32_t>(b.Size()), 1, 1, 1, 1));
    Reset();
  }
}

TEST_F(BeatsV3Test, TextsArePooledAndParked) {
  BeatSpec intro{.Flags = 0x04, .Duration = 0, .Text = "Intro"};
  BeatSpec other{.Flags = 0x04, .Duration = 0, .Text = "intro"};
  ASSERT_EQ(ReadSong(OneTrack({intro, other, intro})), 0) << Report();
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 3u);
  const uint8_t indexes[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]->Pending & TextPending, TextPending) << i;
    EXPECT_EQ(events[i]->TextIdx, indexes[i]) << i;
  }
  EXPECT_EQ(pP->Hdr.TextCount, 2);
  EXPECT_EQ(pP->Tracks[0].TextCnt, 3u);
}

TEST_F(BeatsV3Test, TextOfAFullPoolIsCounted) {
  std::vector<BeatSpec> beats;
  for (int i = 0; i < 256; ++i)
    beats.push_back(BeatSpec{.Flags = 0x04, .Duration = 4, .Text = std::to_string(i)});
  beats.push_back(BeatSpec{.Flags = 0x04, .Duration = 4, .Text = "7"});
  SongSpec song = OneTrack({});
  song.Measures = {MeasureSpec{0x03, 2, 1}, MeasureSpec{},
                   MeasureSpec{}};  // 128 sixty-fourths a measure
  song.Beats = {{std::vector<BeatSpec>(beats.begin(), beats.begin() + 128)},
                {std::vector<BeatSpec>(beats.begin() + 128, beats.begin() + 256)},
                {std::vector<BeatSpec>(beats.begin() + 256, beats.end())}};
  ASSERT_EQ(ReadSong(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.TextCount, 255);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 257u);
  EXPECT_EQ(events[255]->Pending & TextPending, 0);  // the 256th text
  EXPECT_EQ(events[256]->TextIdx, 7);                // a text already pooled keeps its index
  EXPECT_EQ(pP->Tracks[0].TextCnt, 256u);
}

TEST_F(BeatsV3Test, TextTooLong) {
  ByteBuilder b = Structure(OneTrack({}));
  b.U32(1);    // beat count
  b.U8(0x04);  // beat flags: text
  b.I8(0);     // duration
  b.U32(52);   // text field size
  size_t at = b.ByteStr(std::string(51, 'x'));
  EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + 1), 1, 1, 1, 1) +
                          Failure("AddText", static_cast<uint32_t>(at + 1), 1, 1, 1, 1));
}

TEST_F(BeatsV3Test, BeatEffectsOfVersion3And4) {
  struct Case {
    const char* Name;
    const char* Ident;
    std::vector<uint8_t> Effects;
    uint32_t Fx;
  };
  const Case cases[] = {
      {"v3 vibrato", kV3, {0x01}, FxVibrato},
      {"v3 wide vibrato", kV3, {0x02}, FxWideVib},
      {"v3 natural harmonic", kV3, {0x04}, FxNatHarm},
      {"v3 artificial harmonic", kV3, {0x08}, FxArtHarm},
      {"v3 fade in", kV3, {0x10}, FxFadeIn},
      {"v3 tremolo bar", kV3, {0x20, 0, 1, 2, 3, 4}, FxTremBar},
      {"v3 tapping", kV3, {0x20, 1, 0, 0, 0, 0}, FxTap},
      {"v3 slapping", kV3, {0x20, 2, 0, 0, 0, 0}, FxSlap},
      {"v3 popping", kV3, {0x20, 3, 0, 0, 0, 0}, FxPop},
      {"v3 stroke, first byte", kV3, {0x40, 3, 0}, FxBrushLast},
      {"v3 stroke, second byte", kV3, {0x40, 0, 6}, FxBrushFirst},
      {"v4 vibrato bit is ignored", kV4, {0x01, 0x00}, 0},
      {"v4 harmonic bits are ignored", kV4, {0x0C, 0x00}, 0},
      {"v4 wide vibrato and fade in", kV4, {0x12, 0x00}, FxWideVib | FxFadeIn},
      {"v4 tapping", kV4, {0x20, 0x00, 1}, FxTap},
      {"v4 popping", kV4, {0x20, 0x00, 3}, FxPop},
      {"v4 stroke", kV4, {0x40, 0x00, 0, 2}, FxBrushFirst},
      {"v4 pick stroke", kV4, {0x00, 0x02, 2}, 0},
      {"v4 other bits of byte 2", kV4, {0x00, 0xF9}, 0},
      {"v4 tremolo bar", kV4, Section([](ByteBuilder& b) {
         b.U8(0x00);   // effects byte 1
         b.U8(0x04);   // effects byte 2: tremolo bar
         b.U8(6);      // type
         b.I32(-50);   // value
         b.I32(2);     // points
         b.Zeros(18);  // two points
       }),
       FxTremBar},
      // The tapping, slapping or popping byte comes before the tremolo bar.
      {"v4 slapping and tremolo bar", kV4, Section([](ByteBuilder& b) {
         b.U8(0x20);  // effects byte 1: tapping, slapping or popping
         b.U8(0x04);  // effects byte 2: tremolo bar
         b.U8(2);     // slapping
         b.U8(6);     // tremolo bar type
         b.I32(-50);  // value
         b.I32(1);    // points
         b.Zeros(9);  // one point
       }),
       FxSlap | FxTremBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatSpec beat{.Flags = 0x08, .Duration = 0, .Effects = c.Effects};
    ASSERT_EQ(ReadSong(OneTrack({Filler(), beat}, c.Ident)), 0) << Report();
    EXPECT_EQ(pP->EfctFlags, c.Fx);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

TEST_F(BeatsV3Test, BeatEffectRefusals) {
  struct Case {
    const char* Name;
    const char* Ident;
    std::vector<uint8_t> Effects;  // the input ends after them
    const char* Message;
  };
  const Case cases[] = {
      {"effects byte 1 above 127", kV3, {0x80}, " OutRange"},
      {"effect kind 4", kV3, {0x20, 4}, " OutRange"},
      {"v3: three bytes after the kind", kV3, {0x20, 0, 0, 0, 0}, "NEDiv1"},
      {"no stroke", kV3, {0x40, 0, 0}, "Brush arg"},
      {"two strokes", kV4, {0x40, 0x00, 1, 1}, "Brush arg"},
      {"stroke 7", kV3, {0x40, 7}, " OutRange"},
      {"pick stroke 0", kV4, {0x00, 0x02, 0}, " OutRange"},
      {"pick stroke 3", kV4, {0x00, 0x02, 3}, " OutRange"},
      {"tremolo bar point cut", kV4, Section([](ByteBuilder& b) {
         b.U8(0x00);   // effects byte 1
         b.U8(0x04);   // effects byte 2: tremolo bar
         b.U8(6);      // type
         b.I32(-50);   // value
         b.I32(2);     // points
         b.Zeros(17);  // one point and part of the next
       }),
       "TremBar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b = Structure(OneTrack({}, c.Ident));
    b.U32(1);    // beat count
    b.U8(0x08);  // beat flags: effects
    b.I8(0);     // duration
    b.Raw(c.Effects.data(), c.Effects.size());
    EXPECT_EQ(ReadAll(b.Bytes(), c.Ident), 1);
    EXPECT_EQ(Report(), Failure(c.Message, static_cast<uint32_t>(b.Size()), 1, 1, 1, 1));
    Reset();
  }
}

// A mix table change: seven values, the tempo, a transition byte per value and for the
// tempo when given, and a last byte in version 4.
std::vector<uint8_t> Mix(std::array<int8_t, 7> values, int32_t tempo, bool v4) {
  return Section([&](ByteBuilder& b) {
    for (int8_t v : values) b.I8(v);  // instrument, volume, pan, chorus, reverb, phaser, tremolo
    b.I32(tempo);                     // tempo
    for (int i = 1; i < 7; ++i) {
      if (values[i] >= 0) b.U8(0);  // transition
    }
    if (tempo >= 0) b.U8(2);  // tempo transition
    if (v4) b.U8(0x7F);       // applies to all tracks
  });
}

TEST_F(BeatsV3Test, MixTableChanges) {
  struct Case {
    const char* Name;
    std::array<int8_t, 7> Values;
    int32_t Tempo;
    TallyRow Row;  // TallyTrack: nothing counted
    uint8_t Pending;
  };
  const Case cases[] = {
      {"nothing", {-1, -1, -1, -1, -1, -1, -1}, -1, TallyTrack, 0},
      {"instrument", {30, -1, -1, -1, -1, -1, -1}, -1, TallyTrack, InstrPending},
      {"instrument 0", {0, -1, -1, -1, -1, -1, -1}, -1, TallyTrack, InstrPending},
      {"volume", {-1, 16, -1, -1, -1, -1, -1}, -1, TallyVolumeChange, 0},
      {"pan", {-1, -1, 0, -1, -1, -1, -1}, -1, TallyPanChange, 0},
      {"chorus", {-1, -1, -1, 3, -1, -1, -1}, -1, TallyChorusChange, 0},
      {"reverb", {-1, -1, -1, -1, 3, -1, -1}, -1, TallyReverbChange, 0},
      {"phaser", {-1, -1, -1, -1, -1, 3, -1}, -1, TallyPhaserChange, 0},
      {"tremolo", {-1, -1, -1, -1, -1, -1, 3}, -1, TallyTremoloChange, 0},
      {"tempo", {-1, -1, -1, -1, -1, -1, -1}, 140, TallyTrack, TempoPending},
      {"tempo 0", {-128, -2, -3, -4, -5, -6, -7}, 0, TallyTrack, TempoPending},
  };
  for (const char* ident : {kV3, kV4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ident) + " " + c.Name);
      bool v4 = std::string(ident) == kV4;
      BeatSpec beat{.Flags = 0x10, .Duration = 0, .Mix = Mix(c.Values, c.Tempo, v4)};
      ASSERT_EQ(ReadSong(OneTrack({beat}, ident)), 0) << Report();
      EXPECT_EQ(pP->InPos, pP->InSz);
      for (int row = 0; row < kTallyRows; ++row) {
        EXPECT_EQ(pP->ElementTally[row], row == c.Row && c.Row != TallyTrack ? 1u : 0u)
            << kTallyNames[row];
      }
      const BeatEvent* ev = Events(0)[0];
      EXPECT_EQ(ev->Pending, c.Pending);
      if (c.Pending == InstrPending) {
        EXPECT_EQ(ev->Instrument, static_cast<uint8_t>(c.Values[0]));
      }
      if (c.Pending == TempoPending) {
        EXPECT_EQ(ev->Tempo, c.Tempo < 2 ? 2 : c.Tempo);
      }
      Reset();
    }
  }
}

TEST_F(BeatsV3Test, MixTableChangesCountPastTheMeasureEnd) {
  BeatSpec beat{.Flags = 0x10, .Duration = 0, .Mix = Mix({5, 10, 10, -1, -1, -1, -1}, 90, false)};
  ASSERT_EQ(ReadSong(OneTrack({Filler(), beat})), 0) << Report();
  EXPECT_EQ(pP->ElementTally[TallyVolumeChange], 1u);
  EXPECT_EQ(pP->ElementTally[TallyPanChange], 1u);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 1u);
  EXPECT_EQ(pP->EfctFlags, FxMidi | FxTempo);
  EXPECT_EQ(Events(0)[0]->Pending, 0);
}

TEST_F(BeatsV3Test, MixTableValueAbove16) {
  for (int item = 1; item < 7; ++item) {
    SCOPED_TRACE(item);
    ByteBuilder b = Structure(OneTrack({}));
    b.U32(1);                                 // beat count
    b.U8(0x10);                               // beat flags: mix table change
    b.I8(0);                                  // duration
    for (int i = 0; i < item; ++i) b.I8(16);  // the values before the bad one, at their largest
    b.I8(17);
    EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
    EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(b.Size()), 1, 1, 1, 1));
    Reset();
  }
}

TEST_F(BeatsV3Test, Trailer) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Trailer;
    bool Accepted;
    uint32_t Remaining;
  };
  const Case cases[] = {
      {"none", {}, true, 0},
      {"zero", {0, 0, 0, 0}, true, 0},
      {"zero and more", {0, 0, 0, 0, 0}, true, 1},
      {"not zero", {1, 0, 0, 0}, true, 1},
      {"not zero and more", {0, 0, 0, 0x80, 1, 2, 3}, true, 1},
      {"one byte", {0}, false, 0},
      {"three bytes", {0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SongSpec song = OneTrack({Beat(0)});
    song.Trailer = std::nullopt;
    ByteBuilder b = Structure(song);
    PutBody(b, song);
    b.Raw(c.Trailer.data(), c.Trailer.size());
    EXPECT_EQ(ReadAll(b.Bytes(), kV3), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(Report(), "");
      EXPECT_EQ(pP->ElementTally[TallyRemainingData], c.Remaining);
    } else {
      // Both loops have run their course.
      EXPECT_EQ(Report(), Failure(" EOF", static_cast<uint32_t>(b.Size()), 2, 2, 2, 7));
    }
    Reset();
  }
}

// CurBeat counts 8 bits: a track may have 255 beats in a measure, not more.
TEST_F(BeatsV3Test, BeatCountAbove255IsRefused) {
  SongSpec song = OneTrack(std::vector<BeatSpec>(255, Beat(4)));
  ASSERT_EQ(ReadSong(song), 0) << Report();
  EXPECT_EQ(Events(0).size(), 64u);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 191u);

  Reset();
  ByteBuilder b = Structure(song);
  size_t at = b.U32(256);  // beat count
  EXPECT_EQ(ReadAll(b.Bytes(), kV3), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + 4), 1, 1, 1, 1));
}

// Every prefix of a small song fails cleanly, except the one that ends right after the
// last beat: a file without its trailer is complete.
TEST_F(BeatsV3Test, EveryPrefixFailsButTheOneWithoutTrailer) {
  for (const char* ident : {kV3, kV4}) {
    bool v4 = std::string(ident) == kV4;
    SongSpec song = OneTrack({}, ident);
    song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{0x08, 4, 4, 2}};
    song.Tracks = {TrackSpec{}, TrackSpec{.Strings = 4, .Channel = 2}};
    std::vector<uint8_t> effects = Section([&](ByteBuilder& b) {
      b.U8(0x60);          // effects byte 1: stroke, tapping
      if (v4) b.U8(0x04);  // effects byte 2: tremolo bar
      b.U8(1);             // tapping
      if (v4) {
        b.U8(1);     // tremolo bar type
        b.I32(9);    // value
        b.I32(1);    // points
        b.Zeros(9);  // one point
      } else {
        b.U32(0);  // the four bytes after the kind
      }
      b.U8(0);  // stroke, first byte
      b.U8(3);  // stroke, second byte
    });
    std::vector<uint8_t> noteEffects = Section([&](ByteBuilder& b) {
      b.U8(0x12);          // NoteEf: grace note, hammer-on
      if (v4) b.U8(0x18);  // NoteEf2: slide, harmonic
      b.I8(3);             // grace fret
      b.U8(6);             // grace dynamic
      b.U8(2);             // grace transition
      b.U8(1);             // grace duration
      if (v4) {
        b.U8(2);  // slide
        b.U8(1);  // harmonic
      }
    });
    BeatSpec rich{
        .Flags = 0x7F,
        .Status = 2,
        .Duration = 2,
        .Tuplet = 5,
        .Chord = Section([](ByteBuilder& b) {
          b.I8(0);              // format: old
          b.U32(3);             // field size of the name
          b.FixedStr("A7", 2);  // name
          b.U32(2);             // first fret
          for (int i = 0; i < 6; ++i) b.I32(2);
        }),
        .Text = "go",
        .Effects = effects,
        .Mix = Mix({4, 8, -1, -1, -1, -1, 2}, 100, v4),
        .Notes = {NoteSpec{.String = 1, .Flags = 0xB8, .Fret = 3, .Effects = noteEffects},
                  NoteSpec{.String = 6, .Flags = 0x21, .Duration = 2, .Tuplet = 5, .Fret = 0}}};
    song.Beats = {{{rich, Beat(0)}, {Beat(1, {NoteSpec{.String = 4, .Fret = 2}})}},
                  {{Beat(-1)}, {Tuplet(1, 3), Tuplet(1, 3)}}};
    song.Trailer = 0;
    ByteBuilder b = Structure(song);
    size_t body = PutBody(b, song);
    size_t withoutTrailer = b.Size() - 4;
    for (size_t n = body; n < b.Size(); ++n) {
      SCOPED_TRACE(std::string(ident) + " prefix " + std::to_string(n));
      uint16_t status = ReadAll(b.Prefix(n), ident);
      if (n == withoutTrailer) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Report(), "");
      } else {
        EXPECT_EQ(status, 1);
        const std::string& r = Report();
        bool known = r.empty() || r.rfind(" EOF in ", 0) == 0 || r.rfind("RSEOF2 in ", 0) == 0 ||
                     r.rfind("NEDiv1 in ", 0) == 0 || r.rfind("TremBar in ", 0) == 0;
        EXPECT_TRUE(known) << r;
      }
      EXPECT_LE(pP->InPos, pP->InSz);
      Reset();
    }
    ASSERT_EQ(ReadAll(b.Bytes(), ident), 0) << Report();
    EXPECT_EQ(pP->ElementTally[TallyRemainingData], 0u);
    Reset();
  }
}

// ---- version 5

// A version 5 song of one 4/4 measure and one six-string track with both voices.
SongSpec TwoVoices(std::vector<BeatSpec> voice1, std::vector<BeatSpec> voice2,
                   const char* ident = kV510) {
  SongSpec song = OneTrack(std::move(voice1), ident);
  song.Voice2 = {{std::move(voice2)}};
  return song;
}

// The beat and note working fields, from EfctFlags to AppoDur.
std::vector<uint8_t> WorkingFields() {
  const auto* begin = reinterpret_cast<const uint8_t*>(&pP->EfctFlags);
  const auto* end = reinterpret_cast<const uint8_t*>(&pP->AppoDur) + 1;
  return std::vector<uint8_t>(begin, end);
}

TEST_F(BeatsV3Test, Version5BeatsEndWithTheirDisplayFlags) {
  for (const char* ident : {kV500, kV510}) {
    SCOPED_TRACE(ident);
    std::vector<BeatSpec> beats = {Beat(0), Beat(0), Beat(0), Beat(0)};
    // With 0x0800 one more byte follows.
    const uint16_t display[] = {0x0000, 0x0800, 0xF7FF, 0xFFFF};
    for (size_t i = 0; i < 4; ++i) beats[i].Display = display[i];
    ASSERT_EQ(ReadSong(TwoVoices(beats, {}, ident)), 0) << Report();
    std::vector<const BeatEvent*> events = Events(0);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3]->Start, 3 * kWhole / 4);
    EXPECT_EQ(events[3]->Slots[0].Code, 4);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

// Version 5 gives the up-stroke's speed first: a stroke lands on the note a version 4
// file's stroke of the same direction lands on.
TEST_F(BeatsV3Test, Version5StrokesComeUpFirst) {
  struct Case {
    const char* Name;
    const char* Ident;
    std::vector<uint8_t> Effects;
    int Marked;  // the slot of the note that carries the stroke
  };
  const Case cases[] = {
      {"version 4 down", kV4, BeatEffects({.StrokeDown = 3}, 406), 5},
      {"version 4 up", kV4, BeatEffects({.StrokeUp = 3}, 406), 0},
      {"version 5 down", kV510, {0x40, 0x00, 0, 3}, 5},
      {"version 5 up", kV510, {0x40, 0x00, 3, 0}, 0},
      {"version 5 down, built", kV500, BeatEffects({.StrokeDown = 6}, 500), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatSpec strum = Beat(0, {NoteSpec{.String = 1, .Fret = 0}, NoteSpec{.String = 3, .Fret = 0},
                              NoteSpec{.String = 6, .Fret = 0}});
    strum.Flags = 0x08;
    strum.Effects = c.Effects;
    ASSERT_EQ(ReadSong(OneTrack({strum}, c.Ident)), 0) << Report();
    const BeatEvent* ev = Events(0)[0];
    for (int s : {0, 2, 5}) EXPECT_EQ(ev->Slots[s].Xtra, s == c.Marked ? 0x50 : 0) << s;
    EXPECT_EQ(pP->ElementTally[TallyBrush], 0u);
    Reset();
  }
  ByteBuilder b = Structure(OneTrack({}, kV510));
  b.U32(1);                   // beat count
  b.U8(0x08);                 // beat flags: effects
  b.I8(0);                    // duration
  b.Raw({0x40, 0x00, 2, 2});  // effects: a stroke of both directions
  EXPECT_EQ(ReadAll(b.Bytes(), kV510), 1);
  EXPECT_EQ(Report(), Failure("Brush arg", static_cast<uint32_t>(b.Size()), 1, 1, 1, 1));
}

TEST_F(BeatsV3Test, Version5MixTableChange) {
  // 5.10, field by field: the version 5 items around those of version 4.
  std::vector<uint8_t> mix510 = Section([](ByteBuilder& b) {
    b.I8(40);                                    // instrument
    for (int32_t v : {12, 0, 1, 702}) b.I32(v);  // RSE instrument, variation, sound bank, effect
    b.I8(10);                                    // volume
    b.I8(-1);                                    // pan
    b.I8(-1);                                    // chorus
    b.I8(3);                                     // reverb
    b.I8(-1);                                    // phaser
    b.I8(-1);                                    // tremolo
    b.SizedStr("Fast");                          // tempo name
    b.I32(180);                                  // tempo
    b.U8(2);                                     // volume transition
    b.U8(0);                                     // reverb transition
    b.U8(4);                                     // tempo transition
    b.U8(1);                                     // tempo hidden
    b.U8(0x09);                                  // applies to all tracks
    b.I8(50);                                    // wah-wah
    b.SizedStr("Crunch");                        // RSE effect name
    b.SizedStr("Amps");                          // RSE effect category
  });
  struct Case {
    const char* Ident;
    std::vector<uint8_t> Mix;
  };
  const Case cases[] = {
      {kV510, mix510},
      {kV510,
       MixTableChange({.Instrument = 40, .Values = {10, -1, -1, 3, -1, -1}, .Tempo = 180}, 510)},
      {kV500,
       MixTableChange({.Instrument = 40, .Values = {10, -1, -1, 3, -1, -1}, .Tempo = 180}, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ident);
    BeatSpec beat{.Flags = 0x10, .Duration = 0, .Mix = c.Mix};
    ASSERT_EQ(ReadSong(TwoVoices({beat, Beat(0)}, {}, c.Ident)), 0) << Report();
    std::vector<const BeatEvent*> events = Events(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Pending, InstrPending | TempoPending);
    EXPECT_EQ(events[0]->Instrument, 40);
    EXPECT_EQ(events[0]->Tempo, 180);
    EXPECT_EQ(events[1]->Slots[0].Code, 4);
    EXPECT_EQ(pP->ElementTally[TallyVolumeChange], 1u);
    EXPECT_EQ(pP->ElementTally[TallyReverbChange], 1u);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

// The second voice is read, but the target has one voice a track: none of it is placed
// and none of it takes time in the measure; each of its notes with a fret is counted.
TEST_F(BeatsV3Test, SecondVoiceIsReadAndCountedNotMapped) {
  std::vector<BeatSpec> second = {
      Beat(-1, {NoteSpec{.String = 1, .Fret = 7}, NoteSpec{.String = 2, .Type = 2, .Fret = 0}}),
      Beat(-1, {NoteSpec{.String = 3, .Type = 3, .Fret = 0}, NoteSpec{.String = 4, .Flags = 0x04}}),
      Beat(-1, {NoteSpec{.String = 5, .Fret = 1}}),  // past the measure's end
      BeatSpec{.Flags = 0x40, .Status = 2, .Duration = 0},
  };
  ASSERT_EQ(ReadSong(TwoVoices({Beat(-1), Beat(-1)}, second)), 0) << Report();
  std::vector<const BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]->Start, kWhole / 2);
  for (const BeatEvent* ev : events) {
    for (int s = 1; s < kSlotsPerEvent; ++s) EXPECT_EQ(ev->Slots[s].Code, 0) << s;
  }
  EXPECT_EQ(pP->Tracks[0].NoteCnt, 2u);
  EXPECT_EQ(pP->Tracks[0].RestCnt, 0u);
  EXPECT_EQ(pP->Tracks[0].BeatNb, 2u);
  EXPECT_EQ(pP->ElementTally[TallySecondVoice], 4u);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 0u);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// A version 5 file leaves what a version 4 file of the same voice 1 leaves: the second
// voice, however full, changes no working field, and of the tally only its own rows.
TEST_F(BeatsV3Test, SecondVoiceLeavesVoiceOneAsItWas) {
  auto song = [](const char* ident) {
    uint16_t v = VersionOf(ident);
    BeatSpec last{.Flags = 0x74,
                  .Status = 2,
                  .Duration = 1,
                  .Tuplet = 3,
                  .Text = "one",
                  .Notes = {NoteSpec{.String = 2,
                                     .Flags = 0x38,
                                     .Type = 3,
                                     .Dynamic = 3,
                                     .Fret = 2,
                                     .Effects = NoteEffects(
                                         {.Grace = GraceSpec{.Fret = 4, .Transition = 2}}, v)}}};
    last.Flags |= 0x10;
    last.Mix = MixTableChange({.Instrument = 9, .Values = {-1, 5, -1, -1, -1, -1}, .Tempo = 77}, v);
    SongSpec s = OneTrack({Beat(0), last}, ident);
    s.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{}};
    s.Beats.push_back({{Beat(1, {NoteSpec{.String = 6, .Fret = 1}})}});
    BeatSpec full{
        .Flags = 0x7D,
        .Status = 2,
        .Duration = 2,
        .Tuplet = 5,
        .Text = "two",
        .Effects = BeatEffects({.WideVibrato = true, .TapSlapPop = 3, .StrokeUp = 2}, v),
        .Mix = MixTableChange({.Instrument = 3, .Values = {1, 2, 3, 4, 5, 6}, .Tempo = 200}, v),
        .Notes = {NoteSpec{.String = 1,
                           .Flags = 0xB8,
                           .Type = 2,
                           .Dynamic = 8,
                           .Fret = 9,
                           .Effects = NoteEffects({.Grace = GraceSpec{.Fret = 1},
                                                   .TremoloPicking = 1,
                                                   .Slide = 255,
                                                   .Harmonic = 3,
                                                   .TrillFret = 2,
                                                   .Vibrato = true},
                                                  v)},
                  NoteSpec{.String = 3, .Flags = 0x01}},
        .Display = 0x0800};
    s.Voice2 = {{{full, full}}, {{full}}};
    return s;
  };
  ASSERT_EQ(ReadSong(song(kV4)), 0) << Report();
  std::vector<uint8_t> fields = WorkingFields();
  std::vector<uint32_t> tally(pP->ElementTally, pP->ElementTally + kTallyRows);
  std::vector<NoteSlot> slots;
  for (const BeatEvent* ev : Events(0)) {
    slots.insert(slots.end(), ev->Slots, ev->Slots + kSlotsPerEvent);
  }
  uint32_t beats = pP->Tracks[0].BeatNb;
  uint16_t texts = pP->Hdr.TextCount;
  Reset();

  ASSERT_EQ(ReadSong(song(kV510)), 0) << Report();
  EXPECT_EQ(WorkingFields(), fields);
  EXPECT_EQ(pP->Tracks[0].BeatNb, beats);
  EXPECT_EQ(pP->Hdr.TextCount, texts);
  std::vector<NoteSlot> slots5;
  for (const BeatEvent* ev : Events(0)) {
    slots5.insert(slots5.end(), ev->Slots, ev->Slots + kSlotsPerEvent);
  }
  ASSERT_EQ(slots5.size(), slots.size());
  EXPECT_EQ(std::memcmp(slots5.data(), slots.data(), slots.size() * sizeof(NoteSlot)), 0);
  tally[TallySecondVoice] = 3;  // one fretted note in each of three beats
  tally[TallyText] += 3;        // the three texts
  // The second measure's voice 1 has no mix table change: the second voice's counts.
  tally[TallyTempoChange] += 1;
  tally[TallyMidiChange] += 1;
  for (TallyRow row : {TallyVolumeChange, TallyPanChange, TallyChorusChange, TallyReverbChange,
                       TallyPhaserChange, TallyTremoloChange}) {
    tally[row] += 1;
  }
  EXPECT_EQ(std::vector<uint32_t>(pP->ElementTally, pP->ElementTally + kTallyRows), tally);
}

// Some editors write every mix table change into both voices: the second voice's count
// only where voice 1 of the same measure and track has none.
TEST_F(BeatsV3Test, SecondVoiceMixTableChangesCountWhereVoiceOneHasNone) {
  std::vector<uint8_t> mix =
      MixTableChange({.Instrument = 5, .Values = {3, 4, -1, -1, -1, -1}, .Tempo = 100}, 510);
  std::vector<uint8_t> silent = MixTableChange({}, 510);
  struct Case {
    const char* Name;
    std::vector<uint8_t> VoiceOne;  // empty: no mix table change
    uint32_t Counted;               // in each of the four rows of the second voice's change
  };
  const Case cases[] = {
      {"voice 1 has none", {}, 1},
      {"voice 1 has the same", mix, 0},
      {"voice 1 has one that changes nothing", silent, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatSpec first = Beat(0);
    if (!c.VoiceOne.empty()) {
      first.Flags = 0x10;
      first.Mix = c.VoiceOne;
    }
    uint32_t own = c.VoiceOne == mix ? 1 : 0;  // voice 1's volume and pan
    BeatSpec second{.Flags = 0x10, .Duration = 0, .Mix = mix};
    ASSERT_EQ(ReadSong(TwoVoices({first}, {second, second})), 0) << Report();
    EXPECT_EQ(pP->ElementTally[TallyTempoChange], 2 * c.Counted);
    EXPECT_EQ(pP->ElementTally[TallyMidiChange], 2 * c.Counted);
    EXPECT_EQ(pP->ElementTally[TallyVolumeChange], own + 2 * c.Counted);
    EXPECT_EQ(pP->ElementTally[TallyPanChange], own + 2 * c.Counted);
    EXPECT_EQ(Events(0)[0]->Pending, c.VoiceOne == mix ? InstrPending | TempoPending : 0);
    Reset();
  }
}

TEST_F(BeatsV3Test, SecondVoiceTextsStayOutOfThePool) {
  BeatSpec intro{.Flags = 0x04, .Duration = 0, .Text = "Intro"};
  BeatSpec verse{.Flags = 0x04, .Duration = 0, .Text = "Verse"};
  ASSERT_EQ(ReadSong(TwoVoices({intro, Beat(0)}, {intro, verse})), 0) << Report();
  EXPECT_EQ(pP->Hdr.TextCount, 1);
  EXPECT_EQ(pP->TextPoolUsed, 6);
  EXPECT_EQ(pP->ElementTally[TallyText], 2u);
  EXPECT_EQ(pP->Tracks[0].TextCnt, 1u);

  Reset();
  ByteBuilder b = Structure(OneTrack({}, kV510));
  b.U32(0);    // voice 1: no beat
  b.U32(1);    // voice 2: one beat
  b.U8(0x04);  // beat flags: text
  b.I8(0);     // duration
  b.U32(52);   // text field size
  size_t at = b.ByteStr(std::string(51, 'x'));
  EXPECT_EQ(ReadAll(b.Bytes(), kV510), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + 1), 1, 1, 1, 1) +
                          Failure("AddText", static_cast<uint32_t>(at + 1), 1, 1, 1, 1));
}

// A failure in the second voice shows its own beat and string.
TEST_F(BeatsV3Test, SecondVoiceFailuresCarryItsPosition) {
  struct Case {
    const char* Name;
    BeatSpec Bad;
    const char* Message;
    int String;
  };
  const Case cases[] = {
      {"status 1", BeatSpec{.Flags = 0x40, .Status = 1, .Duration = 0}, "OptSil=1", 7},
      {"note type 4", Beat(0, {NoteSpec{.String = 4, .Type = 4}}), " OutRange", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SongSpec song = TwoVoices({Beat(0), Beat(0), Beat(0)}, {Beat(0), c.Bad});
    ByteBuilder b = Structure(song);
    b.U32(3);  // voice 1
    for (int i = 0; i < 3; ++i) PutBeat(b, Beat(0), 510);
    b.U32(2);  // voice 2
    PutBeat(b, Beat(0), 510);
    PutBeat(b, c.Bad, 510);
    // Not reached: the duration and the note bitmap after the status, the fret and the
    // second flags byte after the note's type; and the display flags.
    size_t end = b.Size() - 4;
    EXPECT_EQ(ReadAll(b.Bytes(), kV510), 1);
    EXPECT_EQ(Report(), Failure(c.Message, static_cast<uint32_t>(end), 1, 1, 2, c.String));
    Reset();
  }
  ByteBuilder b = Structure(OneTrack({}, kV510));
  b.U32(0);                // voice 1
  size_t at = b.U32(256);  // voice 2: too many beats
  EXPECT_EQ(ReadAll(b.Bytes(), kV510), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + 4), 1, 1, 1, 1));
}

// The line-break bytes between the measures take any value; after the last measure the
// file may end, or hold one 0 byte.
TEST_F(BeatsV3Test, Version5LineBreaksAndTheEnd) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> End;
    uint32_t Remaining;
  };
  const Case cases[] = {
      {"no end byte", {}, 0},
      {"one 0 byte", {0}, 0},
      {"one 1 byte", {1}, 1},
      {"two 0 bytes", {0, 0}, 1},
      {"a version 4 trailer", {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SongSpec song = TwoVoices({Beat(-2)}, {});
    song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{}};
    song.Tracks = {TrackSpec{}, TrackSpec{}};
    ByteBuilder b = Structure(song);
    for (int pair = 0; pair < 4; ++pair) {
      b.U32(1);  // voice 1
      PutBeat(b, Beat(-2), 510);
      b.U32(0);                  // voice 2
      if (pair < 3) b.U8(0xFF);  // line break
    }
    b.Raw(c.End.data(), c.End.size());
    ASSERT_EQ(ReadAll(b.Bytes(), kV510), 0) << Report();
    EXPECT_EQ(pP->ElementTally[TallyRemainingData], c.Remaining);
    EXPECT_EQ(Events(1).size(), 2u);
    if (!c.Remaining) {
      EXPECT_EQ(pP->InPos, pP->InSz);
    }
    Reset();
  }
  SongSpec song = TwoVoices({Beat(-2)}, {});
  song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{}};
  ByteBuilder b = Structure(song);
  b.U32(1);  // voice 1
  PutBeat(b, Beat(-2), 510);
  b.U32(0);  // voice 2, and no line break
  EXPECT_EQ(ReadAll(b.Bytes(), kV510), 1);
  EXPECT_EQ(Report(), Failure(" EOF", static_cast<uint32_t>(b.Size()), 1, 1, 1, 7));
}

}  // namespace
}  // namespace lorvane::test
