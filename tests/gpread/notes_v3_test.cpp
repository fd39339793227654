#include "gpread/notes_v3.h"

#include "core/cursor.h"

#include "notation/fields.h"
#include "song_v3_fixture.h"

namespace lorvane::test {
namespace {

constexpr const char* kV3 = "FICHIER GUITAR PRO v3.00";
constexpr const char* kV4 = "FICHIER GUITAR PRO v4.06";
constexpr const char* kV5 = "FICHIER GUITAR PRO v5.10";

// A note read on string 5 of beat 4 of track 2 in measure 3, on a 24-fret track.
class NotesV3Test : public SongV3Test {
 protected:
  void SetUp() override {
    SongV3Test::SetUp();
    Place();
  }
  void Place() {
    pP->CurMeas = 2;
    pP->CurTrk = 1;
    pP->CurBeat = 3;
    pP->CurStr = 4;
    pP->Tracks[1].FretNb = 24;
  }
  void Reset() {
    SongV3Test::Reset();
    Place();
  }

  uint16_t Read(const std::vector<uint8_t>& bytes, const char* ident = kV4) {
    UseIdent(ident);
    Attach(bytes);
    ReadRun in;
    uint16_t status = ReadNote(in);
    if (status == 0) in.Put();  // a failure has handed the position back already
    return status;
  }
  uint16_t Read(const NoteSpec& note, const char* ident = kV4) {
    ByteBuilder b;
    PutNote(b, note, VersionOf(ident));
    return Read(b.Bytes(), ident);
  }

  // The failure report of this note's position, at `offset`.
  static std::string At(const std::string& message, size_t offset) {
    return Failure(message, static_cast<uint32_t>(offset), 3, 2, 4, 5);
  }
};

// Note effect bytes: NoteEf, and NoteEf2 for version 4.
std::vector<uint8_t> Effects(uint8_t ef, uint8_t ef2) {
  return Section([&](ByteBuilder& b) {
    b.U8(ef);   // NoteEf
    b.U8(ef2);  // NoteEf2
  });
}

TEST_F(NotesV3Test, PlainFrettedNote) {
  pP->EfctFlags =
      FxRest | FxVibrato | FxHammer | FxGrace;  // beat-level bits stay, note-level bits go
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x20, .Type = 1, .Fret = 7}), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxVibrato);
  EXPECT_EQ(pP->NoteType, 1);
  EXPECT_EQ(pP->Fret, 7);
  EXPECT_EQ(pP->Dynamic, 6);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

TEST_F(NotesV3Test, NoteWithoutFretKeepsTheRestAndTheLastType) {
  pP->EfctFlags = FxRest;
  pP->NoteType = 2;
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x04}), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxRest | FxGhost);
  EXPECT_EQ(pP->NoteType, 2);
  EXPECT_EQ(pP->InPos, 1u);
}

TEST_F(NotesV3Test, FlagsAndTypeRanges) {
  struct Case {
    const char* Name;
    uint8_t Flags;
    uint8_t Type;
    bool Accepted;
    size_t FieldEnd;
  };
  const Case cases[] = {
      {"flags 0xDF", 0xDF, 1, true, 0}, {"flags 0xE0", 0xE0, 1, false, 1},
      {"type 0", 0x20, 0, false, 2},    {"type 3", 0x20, 3, true, 0},
      {"type 4", 0x20, 4, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NoteSpec note{
        .Flags = c.Flags, .Type = c.Type, .Duration = 1, .Tuplet = 1, .Effects = Effects(0, 0)};
    EXPECT_EQ(Read(note), c.Accepted ? 0 : 1);
    EXPECT_EQ(Report(), c.Accepted ? "" : At(" OutRange", c.FieldEnd));
    if (c.Accepted) {
      EXPECT_EQ(pP->InPos, pP->InSz);
    }
    Reset();
  }
}

TEST_F(NotesV3Test, DynamicAndFingering) {
  struct Case {
    const char* Name;
    uint8_t Flags;
    uint8_t Dynamic;
    int8_t Finger;
    bool Accepted;
    uint8_t Expected;
    size_t FieldEnd;
  };
  const Case cases[] = {
      {"no dynamic", 0x20, 9, 0, true, 6, 0},  {"dynamic 0 is 1", 0x30, 0, 0, true, 1, 0},
      {"dynamic 8", 0x30, 8, 0, true, 8, 0},   {"dynamic 9", 0x30, 9, 0, false, 0, 3},
      {"finger -1", 0xA0, 0, -1, true, 6, 0},  {"finger 4", 0xA0, 0, 4, true, 6, 0},
      {"finger -2", 0xA0, 0, -2, false, 0, 4}, {"finger 5", 0xA0, 0, 5, false, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    b.U8(c.Flags);                        // note flags
    b.U8(1);                              // type
    if (c.Flags & 0x10) b.U8(c.Dynamic);  // dynamic
    b.U8(3);                              // fret
    if (c.Flags & 0x80) {
      b.I8(c.Finger);  // left hand finger
      b.I8(0);         // right hand finger
    }
    EXPECT_EQ(Read(b.Bytes()), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(Report(), "");
      EXPECT_EQ(pP->Dynamic, c.Expected);
      EXPECT_EQ(pP->ElementTally[TallyFingerInfo], (c.Flags & 0x80) ? 1u : 0u);
    } else {
      EXPECT_EQ(Report(), At(" OutRange", c.FieldEnd));
    }
    Reset();
  }
}

TEST_F(NotesV3Test, OwnDurationAndTupletInsideATupletBeat) {
  struct Case {
    int8_t Duration, Tuplet;
    uint8_t Flags;
    uint32_t Expected;  // FxNoteXlet, FxNoteDot
    int8_t NotatedAs;
  };
  const Case cases[] = {
      {2, 5, 0x21, FxNoteXlet, 5},
      {1, 5, 0x21, 0, 5},
      {2, 7, 0x21, FxNoteXlet, 7},
      {0, 3, 0x21, FxNoteXlet, 3},
      {3, 3, 0x21, FxNoteXlet, 3},
      {4, 3, 0x21, 0, 3},
      {1, 6, 0x21, FxNoteXlet, 3},
      {1, 12, 0x21, FxNoteXlet, 3},
      {3, 9, 0x21, FxNoteXlet, 9},
      {2, 9, 0x21, 0, 9},
      {3, 10, 0x21, FxNoteXlet, 10},
      {3, 11, 0x21, 0, 11},
      {2, 13, 0x21, 0, 13},
      {-2, 2, 0x21, FxNoteXlet, 2},
      {6, 4, 0x21, FxNoteXlet, 4},
      {4, 8, 0x21, FxNoteXlet, 8},
      {1, 1, 0x21, 0, 1},
      // The note's own tuplet wins over its dot; a duration of 6 disregards the dot.
      {2, 5, 0x23, FxNoteXlet, 5},
      {1, 1, 0x23, FxNoteDot, 1},
      {1, 5, 0x23, FxNoteDot, 5},
      {6, 1, 0x23, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Duration) + " x" + std::to_string(c.Tuplet) + " flags " +
                 std::to_string(c.Flags));
    pP->EfctFlags = FxXlet;
    ASSERT_EQ(
        Read(NoteSpec{.Flags = c.Flags, .Duration = c.Duration, .Tuplet = c.Tuplet, .Fret = 2}), 0)
        << Report();
    EXPECT_EQ(pP->EfctFlags & (FxNoteXlet | FxNoteDot), c.Expected);
    EXPECT_EQ(pP->EfctFlags & FxNoteDur, FxNoteDur);
    EXPECT_EQ(pP->NoteDur, c.Duration);
    EXPECT_EQ(pP->NoteXlet, c.NotatedAs);
    Reset();
  }
}

TEST_F(NotesV3Test, OwnTupletOutsideATupletBeatIsDisregarded) {
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x21, .Duration = 1, .Tuplet = 3, .Fret = 2}), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxNoteDur);
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x02, .Fret = 2}), 0) << Report();  // a dot alone
  EXPECT_EQ(pP->EfctFlags, FxNoteDot);
}

TEST_F(NotesV3Test, OwnDurationRanges) {
  struct Case {
    int8_t Duration, Tuplet;
    size_t FieldEnd;
  };
  const Case cases[] = {{-3, 1, 3}, {7, 1, 3}, {0, 0, 4}, {0, 14, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Duration) + " x" + std::to_string(c.Tuplet));
    EXPECT_EQ(Read(NoteSpec{.Flags = 0x21, .Duration = c.Duration, .Tuplet = c.Tuplet}), 1);
    EXPECT_EQ(Report(), At(" OutRange", c.FieldEnd));
    Reset();
  }
}

TEST_F(NotesV3Test, NoteEffectKinds) {
  struct Case {
    const char* Ident;
    uint8_t NoteEf;
    uint32_t Fx;
  };
  const Case cases[] = {
      {kV3, 0x00, 0},         {kV3, 0x02, FxHammer},  {kV3, 0x04, FxSlide},
      {kV3, 0x08, FxLetRing}, {kV3, 0xC0, 0},         {kV4, 0x02, FxHammer},
      {kV4, 0x04, 0},         {kV4, 0x08, FxLetRing}, {kV4, 0xC2, FxHammer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Ident) + " " + std::to_string(c.NoteEf));
    bool v4 = std::string(c.Ident) == kV4;
    std::vector<uint8_t> effects = v4 ? Effects(c.NoteEf, 0) : std::vector<uint8_t>{c.NoteEf};
    ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = effects}, c.Ident), 0) << Report();
    EXPECT_EQ(pP->EfctFlags, FxFret | c.Fx);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

TEST_F(NotesV3Test, RefusedNoteEffectKinds) {
  for (uint8_t kind : {3, 5, 6, 7, 9, 12, 15}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = Effects(kind, 0)}), 1);
    EXPECT_EQ(Report(), At("NoteEf", 5));  // after NoteEf2
    Reset();
  }
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = {0xE0}}, kV3), 1);
  EXPECT_EQ(Report(), At(" OutRange", 4));
}

TEST_F(NotesV3Test, BendIsReadWhole) {
  struct Case {
    const char* Name;
    int32_t Points;
    int PointsWritten;
    bool Accepted;
  };
  const Case cases[] = {{"two points", 2, 2, true},
                        {"no point", 0, 0, true},
                        {"negative count", -3, 0, true},
                        {"cut point", 2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    b.U8(0x28);  // note flags: effects, type and fret
    b.U8(1);     // type
    b.U8(5);     // fret
    b.U8(0x01);  // NoteEf: bend
    b.U8(0x00);  // NoteEf2
    b.U8(1);     // bend type
    b.I32(100);  // bend value
    b.I32(c.Points);
    for (int i = 0; i < c.PointsWritten; ++i) {
      b.I32(i * 30);  // position
      b.I32(100);     // value
      b.U8(0);        // vibrato
    }
    if (!c.Accepted) b.Zeros(5);  // part of the second point
    EXPECT_EQ(Read(b.Bytes()), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(pP->EfctFlags, FxFret | FxBend);
      EXPECT_EQ(pP->InPos, pP->InSz);
    } else {
      EXPECT_EQ(Report(), At("Bend", b.Size()));
    }
    Reset();
  }
}

// The grace fret of a drum track is a drum note, bounded by 99 whatever the track declares.
TEST_F(NotesV3Test, GraceNoteFretBound) {
  struct Case {
    uint8_t Percussion;
    uint32_t FretNb;
    int8_t AppoFret;
    bool Accepted;
  };
  const Case cases[] = {{0, 24, -1, true}, {0, 24, 24, true},  {0, 24, 25, false},
                        {0, 99, 99, true}, {0, 12, 13, false}, {1, 24, -1, true},
                        {1, 24, 25, true}, {1, 24, 99, true},  {1, 24, 100, false},
                        {1, 99, -2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Percussion) + " " + std::to_string(c.FretNb) + " " +
                 std::to_string(c.AppoFret));
    pP->Tracks[1].Percussion = c.Percussion;
    pP->Tracks[1].FretNb = c.FretNb;
    ByteBuilder b;
    b.U8(0x28);  // note flags: effects, type and fret
    b.U8(1);     // type
    b.U8(36);    // fret
    b.U8(0x10);  // NoteEf: grace note
    b.U8(0x00);  // NoteEf2
    b.I8(c.AppoFret);
    b.U8(7);  // grace dynamic
    b.U8(2);  // grace transition
    b.U8(3);  // grace duration
    EXPECT_EQ(Read(b.Bytes()), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(pP->EfctFlags, FxFret | FxGrace);
      EXPECT_EQ(pP->AppoFret, c.AppoFret);
      EXPECT_EQ(pP->AppoDyn, 7);
      EXPECT_EQ(pP->AppoTrans, 2);
      EXPECT_EQ(pP->AppoDur, 3);
    } else {
      EXPECT_EQ(Report(), At(" OutRange", 6));
    }
    Reset();
  }
}

TEST_F(NotesV3Test, GraceNoteRanges) {
  struct Case {
    const char* Name;
    uint8_t Dyn, Trans, Dur;
    size_t FieldEnd;
  };
  const Case cases[] = {{"dynamic 0", 0, 0, 1, 6},
                        {"dynamic 9", 9, 0, 1, 6},
                        {"transition 4", 8, 4, 1, 7},
                        {"duration 0", 1, 3, 0, 8},
                        {"duration 4", 1, 3, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    b.U8(0x28);  // note flags: effects, type and fret
    b.U8(1);     // type
    b.U8(3);     // fret
    b.U8(0x10);  // NoteEf: grace note
    b.I8(2);     // grace fret
    b.U8(c.Dyn);
    b.U8(c.Trans);
    b.U8(c.Dur);
    EXPECT_EQ(Read(b.Bytes(), kV3), 1);
    EXPECT_EQ(Report(), At(" OutRange", c.FieldEnd));
    Reset();
  }
}

TEST_F(NotesV3Test, Version4NoteEffects) {
  struct Case {
    const char* Name;
    uint8_t NoteEf2;
    std::vector<uint8_t> Items;
    uint32_t Fx;
    TallyRow Row;  // TallyTrack: nothing counted
  };
  const Case cases[] = {
      {"staccato", 0x01, {}, FxStaccato, TallyTrack},
      {"palm mute", 0x02, {}, FxPalmMute, TallyTrack},
      {"tremolo picking", 0x04, {3}, 0, TallyTremoloPicking},
      {"slide 1", 0x08, {1}, FxSlide, TallyTrack},
      {"slide 4", 0x08, {4}, FxSlide, TallyTrack},
      {"slide from below", 0x08, {254}, 0, TallySlideFrom},
      {"slide from above", 0x08, {255}, 0, TallySlideFrom},
      {"natural harmonic", 0x10, {1}, FxNatHarm, TallyTrack},
      {"artificial harmonic 3", 0x10, {3}, FxArtHarm, TallyTrack},
      {"artificial harmonic 4", 0x10, {4}, FxArtHarm, TallyTrack},
      {"artificial harmonic 5", 0x10, {5}, FxArtHarm, TallyTrack},
      {"artificial harmonic 15", 0x10, {15}, FxArtHarm, TallyTrack},
      {"artificial harmonic 17", 0x10, {17}, FxArtHarm, TallyTrack},
      {"artificial harmonic 22", 0x10, {22}, FxArtHarm, TallyTrack},
      {"vibrato", 0x40, {}, FxVibrato, TallyTrack},
      {"every item",
       0x7F,
       {1, 2, 1, 9, 2},
       FxStaccato | FxPalmMute | FxSlide | FxNatHarm | FxGrace | FxVibrato,
       TallyTremoloPicking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> effects = Effects(0, c.NoteEf2);
    effects.insert(effects.end(), c.Items.begin(), c.Items.end());
    ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = effects}), 0) << Report();
    EXPECT_EQ(pP->EfctFlags, FxFret | c.Fx);
    EXPECT_EQ(pP->InPos, pP->InSz);
    for (int row = 0; row < kTallyRows; ++row) {
      EXPECT_EQ(pP->ElementTally[row], row == c.Row && c.Row != TallyTrack ? 1u : 0u)
          << kTallyNames[row];
    }
    Reset();
  }
}

TEST_F(NotesV3Test, TrillBecomesAGraceNoteUnlessThereIsOne) {
  std::vector<uint8_t> trill = Section([](ByteBuilder& b) {
    b.U8(0x00);  // NoteEf
    b.U8(0x20);  // NoteEf2: trill
    b.I8(9);     // trill fret
    b.U8(2);     // period
  });
  pP->AppoDyn = 5;
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 7, .Effects = trill}), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxGrace);
  EXPECT_EQ(pP->AppoFret, 9);
  EXPECT_EQ(pP->AppoTrans, 128);
  EXPECT_EQ(pP->AppoDyn, 5);  // kept from before
  EXPECT_EQ(pP->ElementTally[TallyTrill], 0u);

  Reset();
  std::vector<uint8_t> both = Section([](ByteBuilder& b) {
    b.U8(0x10);  // NoteEf: grace note
    b.U8(0x20);  // NoteEf2: trill
    b.I8(3);     // grace fret
    b.U8(6);     // grace dynamic
    b.U8(1);     // grace transition
    b.U8(1);     // grace duration
    b.I8(9);     // trill fret
    b.U8(2);     // period
  });
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 7, .Effects = both}), 0) << Report();
  EXPECT_EQ(pP->AppoFret, 3);
  EXPECT_EQ(pP->AppoTrans, 1);
  EXPECT_EQ(pP->ElementTally[TallyTrill], 1u);
}

TEST_F(NotesV3Test, Version4Refusals) {
  struct Case {
    const char* Message;
    uint8_t NoteEf2;
    std::vector<uint8_t> Items;
  };
  const Case cases[] = {
      {"SlidBadArgEf2", 0x08, {0}},  {"SlidBadArgEf2", 0x08, {5}},  {"SlidBadArgEf2", 0x08, {253}},
      {"HarmBadArgEf2", 0x10, {0}},  {"HarmBadArgEf2", 0x10, {2}},  {"HarmBadArgEf2", 0x10, {6}},
      {"HarmBadArgEf2", 0x10, {16}}, {"HarmBadArgEf2", 0x10, {23}}, {"HarmBadArgEf2", 0x10, {255}},
      {"NoteEf2&80", 0x80, {}},      {"NoteEf2&80", 0x84, {2}},     {" OutRange", 0x04, {0}},
      {" OutRange", 0x04, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Message) + " " + std::to_string(c.NoteEf2));
    std::vector<uint8_t> effects = Effects(0, c.NoteEf2);
    effects.insert(effects.end(), c.Items.begin(), c.Items.end());
    EXPECT_EQ(Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = effects}), 1);
    EXPECT_EQ(Report(), At(c.Message, 3 + effects.size()));
    Reset();
  }
}

// Harmonics and vibrato of a version 4 note are beat-level: the later notes of the
// beat carry them, the earlier ones do not.
TEST_F(NotesV3Test, HarmonicOfOneNoteStaysForTheRestOfTheBeat) {
  ByteBuilder first;
  PutNote(first, NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = {0x00, 0x50, 1}});
  ASSERT_EQ(Read(first.Bytes()), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxNatHarm | FxVibrato);
  ASSERT_EQ(Read(NoteSpec{.Flags = 0x20, .Fret = 3}), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxNatHarm | FxVibrato);
}

// Every prefix of a note with all its fields and effects fails with " EOF", or with
// the message of the bend point it cuts.
TEST_F(NotesV3Test, EveryPrefixFails) {
  ByteBuilder b;
  b.U8(0xBF);               // note flags: all but the ignored accent
  b.U8(1);                  // type
  b.I8(1);                  // own duration
  b.I8(3);                  // own tuplet
  b.U8(5);                  // dynamic
  b.U8(12);                 // fret
  b.I8(1);                  // left hand finger
  b.I8(2);                  // right hand finger
  b.U8(0x11);               // NoteEf: bend and grace note
  b.U8(0x7F);               // NoteEf2: everything but 0x80
  b.U8(1);                  // bend type
  b.I32(50);                // bend value
  b.I32(1);                 // bend points
  b.I32(0);                 // point position
  b.I32(50);                // point value
  b.U8(0);                  // point vibrato
  b.I8(10);                 // grace fret
  b.U8(6);                  // grace dynamic
  b.U8(0);                  // grace transition
  b.U8(1);                  // grace duration
  b.U8(2);                  // tremolo picking speed
  b.U8(2);                  // slide
  b.U8(22);                 // harmonic
  b.U8(14);                 // trill fret
  b.U8(1);                  // trill period
  const size_t point = 19;  // offset of the bend point
  for (size_t n = 1; n < b.Size(); ++n) {
    SCOPED_TRACE(n);
    pP->EfctFlags = FxXlet;
    ASSERT_EQ(Read(b.Prefix(n)), 1);
    bool inPoint = n >= point && n < point + 9;
    EXPECT_EQ(Report(), At(inPoint ? "Bend" : " EOF", n));
    Reset();
  }
  pP->EfctFlags = FxXlet;
  ASSERT_EQ(Read(b.Bytes()), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxXlet | FxFret | FxNoteDur | FxNoteXlet | FxGhost | FxBend | FxGrace |
                               FxStaccato | FxPalmMute | FxSlide | FxArtHarm | FxVibrato);
  EXPECT_EQ(pP->ElementTally[TallyTrill], 1u);
  EXPECT_EQ(pP->ElementTally[TallyFingerInfo], 1u);
  EXPECT_EQ(pP->ElementTally[TallyTremoloPicking], 1u);
}

// ---- version 5

// A version 5 note: flag 0x01 is a duration percent (8 bytes after the fingering),
// 0x02 a heavy accent; a second flags byte follows. No note has a duration of its own.
TEST_F(NotesV3Test, Version5NoteFlags) {
  struct Case {
    const char* Name;
    uint8_t Flags;
    uint32_t Fx;
  };
  const Case cases[] = {
      {"duration percent", 0x21, FxFret},
      {"heavy accent", 0x22, FxFret},
      {"percent, accents, ghost, fingering, dynamic", 0xB7, FxFret | FxGhost},
      {"percent without a fret", 0x01, 0},
      {"flags 0xDF: all but the type and fret", 0xDF, FxGhost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    pP->EfctFlags = FxXlet;  // a tuplet beat, which a version 4 note's own tuplet would follow
    NoteSpec note{.Flags = c.Flags,
                  .Dynamic = 7,
                  .Fret = 9,
                  .Effects = {0x00, 0x00},
                  .Percent = 0.75,
                  .Flags2 = 0xFF};
    ASSERT_EQ(Read(note, kV5), 0) << Report();
    EXPECT_EQ(pP->EfctFlags, FxXlet | c.Fx);
    EXPECT_EQ(pP->Dynamic, (c.Flags & 0x10) ? 7 : 6);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
  EXPECT_EQ(Read(NoteSpec{.Flags = 0xE0}, kV5), 1);
  EXPECT_EQ(Report(), At(" OutRange", 1));

  // Field by field: the percent after the fingering, then the second flags byte.
  Reset();
  ByteBuilder b;
  b.U8(0xA1);  // note flags: fingering, type and fret, duration percent
  b.U8(1);     // type
  b.U8(4);     // fret
  b.I8(2);     // left hand finger
  b.I8(-1);    // right hand finger
  b.F64(0.5);  // duration percent
  b.U8(0x02);  // second flags byte: swap accidentals
  ASSERT_EQ(Read(b.Bytes(), kV5), 0) << Report();
  EXPECT_EQ(pP->Fret, 4);
  EXPECT_EQ(pP->ElementTally[TallyFingerInfo], 1u);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// Bend, hammer-on and let ring may come together; the old slide bit is refused.
TEST_F(NotesV3Test, Version5NoteEffectKinds) {
  struct Case {
    uint8_t NoteEf;
    uint32_t Fx;
    const char* Message;
  };
  const Case cases[] = {
      {0x02, FxHammer, ""},
      {0x08, FxLetRing, ""},
      {0x0A, FxHammer | FxLetRing, ""},
      {0xCA, FxHammer | FxLetRing, ""},
      {0x04, 0, "NoteEf"},
      {0x0E, 0, "NoteEf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.NoteEf);
    std::vector<uint8_t> effects = Effects(c.NoteEf, 0);
    uint16_t status = Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = effects}, kV5);
    if (*c.Message) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Report(), At(c.Message, 6));  // after NoteEf2
    } else {
      ASSERT_EQ(status, 0) << Report();
      EXPECT_EQ(pP->EfctFlags, FxFret | c.Fx);
    }
    Reset();
  }
  ByteBuilder b;
  b.U8(0x28);  // note flags: effects, type and fret
  b.U8(1);     // type
  b.U8(5);     // fret
  b.U8(0);     // second flags byte
  b.U8(0x0B);  // NoteEf: bend, hammer-on, let ring
  b.U8(0x00);  // NoteEf2
  b.U8(1);     // bend type
  b.I32(100);  // bend value
  b.I32(1);    // points
  b.Zeros(9);  // one point
  ASSERT_EQ(Read(b.Bytes(), kV5), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxBend | FxHammer | FxLetRing);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// A fifth grace note byte: a dead grace note is what version 4 gives as fret -1.
TEST_F(NotesV3Test, Version5GraceNoteFlags) {
  struct Case {
    uint8_t Flags;
    int8_t AppoFret;
    bool Accepted;
  };
  const Case cases[] = {
      {0x00, 3, true}, {0x01, -1, true}, {0x02, 3, true}, {0x03, -1, true}, {0x04, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    ByteBuilder b;
    b.U8(0x28);  // note flags: effects, type and fret
    b.U8(1);     // type
    b.U8(5);     // fret
    b.U8(0);     // second flags byte
    b.U8(0x10);  // NoteEf: grace note
    b.U8(0x00);  // NoteEf2
    b.I8(3);     // grace fret
    b.U8(6);     // grace dynamic
    b.U8(1);     // grace transition
    b.U8(2);     // grace duration
    b.U8(c.Flags);
    EXPECT_EQ(Read(b.Bytes(), kV5), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(pP->EfctFlags, FxFret | FxGrace);
      EXPECT_EQ(pP->AppoFret, c.AppoFret);
      EXPECT_EQ(pP->AppoDur, 2);
    } else {
      EXPECT_EQ(Report(), At(" OutRange", b.Size()));
    }
    Reset();
  }
}

// Slides are bits: to the next note (shift, legato) and out of the note (downwards,
// upwards) are slides; into the note (from below, from above) each count.
TEST_F(NotesV3Test, Version5SlidesAndHarmonics) {
  struct Case {
    const char* Name;
    uint8_t NoteEf2;
    std::vector<uint8_t> Items;
    uint32_t Fx;
    uint32_t SlidesFrom;
    const char* Message;
  };
  const Case cases[] = {
      {"shift slide", 0x08, {0x01}, FxSlide, 0, ""},
      {"legato slide", 0x08, {0x02}, FxSlide, 0, ""},
      {"out downwards", 0x08, {0x04}, FxSlide, 0, ""},
      {"out upwards", 0x08, {0x08}, FxSlide, 0, ""},
      {"in from below", 0x08, {0x10}, 0, 1, ""},
      {"in from above", 0x08, {0x20}, 0, 1, ""},
      {"in from below and out downwards", 0x08, {0x14}, FxSlide, 1, ""},
      {"in from both sides", 0x08, {0x30}, 0, 2, ""},
      {"every slide", 0x08, {0x3F}, FxSlide, 2, ""},
      {"slide 0", 0x08, {0x00}, 0, 0, "SlidBadArgEf2"},
      {"slide 0x40", 0x08, {0x40}, 0, 0, "SlidBadArgEf2"},
      {"slide 0xFF", 0x08, {0xFF}, 0, 0, "SlidBadArgEf2"},
      {"natural harmonic", 0x10, {1}, FxNatHarm, 0, ""},
      {"artificial harmonic and its pitch", 0x10, {2, 11, 0xFF, 2}, FxArtHarm, 0, ""},
      {"tapped harmonic and its fret", 0x10, {3, 19}, FxArtHarm, 0, ""},
      {"pinch harmonic", 0x10, {4}, FxArtHarm, 0, ""},
      {"semi harmonic", 0x10, {5}, FxArtHarm, 0, ""},
      {"harmonic 0", 0x10, {0}, 0, 0, "HarmBadArgEf2"},
      {"harmonic 6", 0x10, {6}, 0, 0, "HarmBadArgEf2"},
      {"harmonic 15", 0x10, {15}, 0, 0, "HarmBadArgEf2"},
      {"harmonic 82", 0x10, {82}, 0, 0, "HarmBadArgEf2"},
      {"tapped harmonic, then a slide", 0x18, {0x02, 3, 7}, FxSlide | FxArtHarm, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> effects = Effects(0, c.NoteEf2);
    effects.insert(effects.end(), c.Items.begin(), c.Items.end());
    uint16_t status = Read(NoteSpec{.Flags = 0x28, .Fret = 1, .Effects = effects}, kV5);
    if (*c.Message) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Report(), At(c.Message, 4 + effects.size()));
    } else {
      ASSERT_EQ(status, 0) << Report();
      EXPECT_EQ(pP->EfctFlags, FxFret | c.Fx);
      EXPECT_EQ(pP->ElementTally[TallySlideFrom], c.SlidesFrom);
      EXPECT_EQ(pP->InPos, pP->InSz);
    }
    Reset();
  }
}

// The note rows count for the first voice only: the second counts its notes instead.
TEST_F(NotesV3Test, SecondVoiceNoteRowsAreNotCounted) {
  NoteSpec note{
      .Flags = 0xA8,
      .Fret = 3,
      .Effects = NoteEffects(
          {.Grace = GraceSpec{.Fret = 2}, .TremoloPicking = 2, .Slide = 254, .TrillFret = 5}, 510)};
  for (uint8_t second : {0, 1}) {
    SCOPED_TRACE(second ? "voice 2" : "voice 1");
    pP->SecondVoice = second;
    ASSERT_EQ(Read(note, kV5), 0) << Report();
    for (TallyRow row : {TallyFingerInfo, TallyTremoloPicking, TallySlideFrom, TallyTrill}) {
      EXPECT_EQ(pP->ElementTally[row], second ? 0u : 1u) << kTallyNames[row];
    }
    Reset();
  }
}

// Every prefix of a version 5 note with all its fields fails with " EOF", or with the
// message of the bend point it cuts.
TEST_F(NotesV3Test, Version5EveryPrefixFails) {
  ByteBuilder b;
  b.U8(0xBF);               // note flags: all but the accent
  b.U8(1);                  // type
  b.U8(5);                  // dynamic
  b.U8(12);                 // fret
  b.I8(1);                  // left hand finger
  b.I8(2);                  // right hand finger
  b.F64(0.75);              // duration percent
  b.U8(0);                  // second flags byte
  b.U8(0x1B);               // NoteEf: bend, hammer-on, let ring, grace note
  b.U8(0x7F);               // NoteEf2: everything but 0x80
  b.U8(1);                  // bend type
  b.I32(50);                // bend value
  b.I32(1);                 // bend points
  size_t point = b.I32(0);  // point position
  b.I32(50);                // point value
  b.U8(0);                  // point vibrato
  b.I8(10);                 // grace fret
  b.U8(6);                  // grace dynamic
  b.U8(0);                  // grace transition
  b.U8(1);                  // grace duration
  b.U8(2);                  // grace flags: on the beat
  b.U8(2);                  // tremolo picking speed
  b.U8(0x11);               // slide: shift slide, in from below
  b.U8(2);                  // harmonic: artificial
  b.U8(4);                  // pitch
  b.I8(-1);                 // accidental
  b.U8(1);                  // octave
  b.U8(14);                 // trill fret
  b.U8(1);                  // trill period
  for (size_t n = 1; n < b.Size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(Read(b.Prefix(n), kV5), 1);
    bool inPoint = n >= point && n < point + 9;
    EXPECT_EQ(Report(), At(inPoint ? "Bend" : " EOF", n));
    Reset();
  }
  ASSERT_EQ(Read(b.Bytes(), kV5), 0) << Report();
  EXPECT_EQ(pP->EfctFlags, FxFret | FxGhost | FxBend | FxHammer | FxLetRing | FxGrace | FxStaccato |
                               FxPalmMute | FxSlide | FxArtHarm | FxVibrato);
  EXPECT_EQ(pP->ElementTally[TallyTrill], 1u);
  EXPECT_EQ(pP->ElementTally[TallySlideFrom], 1u);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

}  // namespace
}  // namespace lorvane::test
