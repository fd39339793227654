/*
 * Checks how one note, left in the fields of pP by a reader, becomes the bytes of a slot. MapNote
 * turns fret, duration, dynamic and effects into Code, DurDyn, Eff and Xtra, records in Taken
 * which parts are used, and updates the track's NoteCnt and LastNote. Effects compete for few
 * places, and the tally shows which ones lost. Beat-wide flags live in EfctFlags from one note to
 * the next, so a beat has to be opened with NewBeat before its notes are mapped, and ties depend
 * on the notes mapped before them.
 */
#include "notation/note_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "context_fixture.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/fields.h"

namespace lorvane::test {
namespace {

constexpr uint8_t kEighth = 9;  // duration code of an eighth note
constexpr uint8_t kEighthTriplet = 11;
constexpr uint8_t kDefaultDynamic = 6;

// The bytes of a slot that matter, readable in a failure: Code DurDyn Eff Xtra / Taken.
std::string SlotText(const NoteSlot& s) {
  char text[40];
  std::snprintf(text, sizeof text, "%02x %02x %02x %02x / %02x", s.Code, s.DurDyn, s.Eff, s.Xtra,
                s.Taken);
  return text;
}

// Every tally row counted so far, as "name=count " in row order.
std::string Tallied() {
  // Rows at zero are left out, so an empty string means that nothing was counted as lost. Expected
  // strings must keep the row order.
  std::string out;
  for (int row = 0; row < kTallyRows; ++row) {
    if (pP->ElementTally[row])
      out += std::string(kTallyNames[row]) + "=" + std::to_string(pP->ElementTally[row]) + " ";
  }
  return out;
}

class NoteEntryTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    track_ = &pP->Tracks[0];
    track_->Rec.Strings = 6;
    NewBeat();
  }

  // A new event for the next beat of track 1, an eighth note unless changed.
  void NewBeat(uint32_t beatFlags = 0, uint8_t durCode = kEighth) {
    ev_ = AllocEvent(track_->Cursor ? LinkOf(track_->Cursor) : &track_->FirstEvent);
    ASSERT_NE(ev_, nullptr);
    track_->Cursor = ev_;
    pP->EfctFlags = beatFlags;
    pP->DurCode = durCode;
    pP->BeatDur = 1;
    // No string is left to come, so a single note counts as both the first and the last of its
    // beat.
    pP->BmpNote = 0;
  }

  // The note of string `str` (0 = first) as a reader leaves it, mapped onto its slot.
  const NoteSlot& Note(uint8_t str, uint8_t type, uint8_t fret, uint32_t noteFlags = 0,
                       uint8_t dynamic = kDefaultDynamic) {
    pP->CurStr = str;
    // Beat-level flags stay for the whole beat, while those of the previous note are cleared;
    // otherwise its hammer or slide would pass on to this one. FxFret is added because MapNote
    // makes no entry without it.
    pP->EfctFlags = (pP->EfctFlags & ~kNoteLevelBits) | FxFret | noteFlags;
    pP->NoteType = type;
    pP->Fret = fret;
    pP->Dynamic = dynamic;
    NoteSlot* slot = &ev_->Slots[str];
    MapNote(ev_, slot, track_);
    return *slot;
  }

  TrackState* track_ = nullptr;
  BeatEvent* ev_ = nullptr;
};

// In the expected values a plain Code is fret + 1, with 0x80 added when Xtra holds marks and 0x40
// when it holds a grace note. Taken tells which parts are in use: 0x01 the whole of Xtra, 0x02 its
// high mark, 0x04 its low mark, 0x08 the effect code in Eff.
NoteSlot Slot(uint8_t code, uint8_t durDyn, uint8_t eff, uint8_t xtra, uint8_t taken) {
  NoteSlot s{};
  s.Code = code;
  s.DurDyn = durDyn;
  s.Eff = eff;
  s.Xtra = xtra;
  s.Taken = taken;
  return s;
}

// Up to fret 24 the code is fret + 1. From 25 on the code stays 185 and Xtra holds fret - 24: fret
// 30 gives 6, fret 255 gives 231. MapNote also leaves pP->Fret one higher, in a byte, so 255
// becomes 0.
TEST_F(NoteEntryTest, FretCodesAndTheFretExtension) {
  struct Case {
    const char* Name;
    uint8_t Fret;
    NoteSlot Want;
    uint8_t FretAfter;
  };
  const Case cases[] = {
      {"open string", 0, Slot(1, 0x49, 0, 0, 0), 1},
      {"fret 24, the last plain code", 24, Slot(25, 0x49, 0, 0, 0), 25},
      {"fret 25 extends", 25, Slot(185, 0x49, 0, 1, 0x01), 26},
      {"fret 30", 30, Slot(185, 0x49, 0, 6, 0x01), 31},
      // The code does not wrap: the note is written and agrees with NoteCnt.
      {"fret 255", 255, Slot(185, 0x49, 0, 231, 0x01), 0},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewBeat();
    EXPECT_EQ(SlotText(Note(0, kNoteNormal, c.Fret)), SlotText(c.Want));
    EXPECT_EQ(pP->Fret, c.FretAfter);
    EXPECT_EQ(track_->NoteCnt, ++n);
    EXPECT_EQ(track_->LastNote[0], &ev_->Slots[0]);
  }
  EXPECT_EQ(Tallied(), "");
}

// DurDyn packs 8 minus the dynamic into its top three bits and the duration code below: dynamic 6
// with code 9 gives 0x40 + 9 = 0x49, dynamic 1 gives 0xE9.
TEST_F(NoteEntryTest, DurationAndDynamic) {
  struct Case {
    const char* Name;
    uint8_t DurCode;
    uint32_t NoteFlags;
    int8_t NoteDur, NoteXlet;
    uint8_t Dynamic;
    uint8_t WantDurDyn;
    uint32_t WantShift;
  };
  // The beat: the third of a run of eighth-note triplets (TupletPos 2).
  const uint32_t tripletEighth = kWholeNoteTicks / 12;
  // The expected shift is the position in the run times this step; the rows use position 2.
  const uint32_t gridStep = kWholeNoteTicks / 48;
  // A note's own duration replaces the beat's. Its plain code is 6 + 3 * NoteDur, so a quarter is
  // 6 and a sixty-fourth 18 (0x12). A dot takes off 2, as in 9 - 2 = 7, and a triplet adds 2, as
  // in 9 + 2 = 11. The whole note is already 0, so its dot is ignored. The shift follows the
  // duration that is written: a plain note inside a triplet beat gets none.
  const Case cases[] = {
      {"eighth, default dynamic", kEighth, 0, 0, 1, 6, 0x49, 0},
      {"fff", kEighth, 0, 0, 1, 8, 0x09, 0},
      {"ppp", kEighth, 0, 0, 1, 1, 0xE9, 0},
      {"beat triplet shifts by its place in the run", kEighthTriplet, 0, 0, 1, 6, 0x4B,
       2 * gridStep},
      {"own quarter", kEighth, FxNoteDur, 0, 1, 6, 0x46, 0},
      {"own dotted eighth", kEighthTriplet, FxNoteDur | FxNoteDot, 1, 1, 6, 0x47, 0},
      {"own sixty-fourth", kEighth, FxNoteDur, 4, 1, 6, 0x52, 0},
      {"own quintuplet sixteenth", kEighthTriplet, FxNoteDur | FxNoteXlet, 2, 5, 6, 0x54,
       2 * gridStep},
      {"own septuplet", kEighth, FxNoteDur | FxNoteXlet, 2, 7, 6, 0x57, 2 * gridStep},
      {"own 9-tuplet", kEighth, FxNoteDur | FxNoteXlet, 3, 9, 6, 0x5A, 2 * gridStep},
      {"own 10-tuplet", kEighth, FxNoteDur | FxNoteXlet, 3, 10, 6, 0x5D, 2 * gridStep},
      {"own triplet eighth", kEighth, FxNoteDur | FxNoteXlet, 1, 3, 6, 0x4B, 2 * gridStep},
      {"own dotted whole is a whole", kEighth, FxNoteDur | FxNoteDot, -2, 1, 6, 0x40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewBeat(FxXlet, c.DurCode);
    ev_->TupletPos = 2;
    ev_->Length = tripletEighth;
    pP->NoteDur = c.NoteDur;
    pP->NoteXlet = c.NoteXlet;
    const NoteSlot& s = Note(0, kNoteNormal, 4, c.NoteFlags, c.Dynamic);
    EXPECT_EQ(s.DurDyn, c.WantDurDyn);
    EXPECT_EQ(ShiftOf(*ev_, s), c.WantShift);
  }
}

// Each row is one note on fret 4 (code 5) of a beat with one note.
struct EffectCase {
  const char* Name;
  // Note-level and beat-level flags may be mixed; the loop splits them with kNoteLevelBits and
  // passes the beat's part to NewBeat.
  uint32_t Flags;
  uint8_t Type;
  uint8_t Fret;
  NoteSlot Want;
  const char* Tally;
};

TEST_F(NoteEntryTest, EffectPriorities) {
  // A slot offers three places for effects: the code in Eff, a high mark and a low mark. A natural
  // harmonic with hammer takes Eff 6, the hammer becomes mark 0x10, and Code is 0x80 + 5. In these
  // rows a low mark needs an empty Eff, so a slap beside a vibrato is tallied. A dead note claims
  // Eff with 15 first, which pushes a hammer to the high mark. Losses are tallied, except for
  // ghost notes and the few effects that dead notes disregard.
  const EffectCase cases[] = {
      {"plain", 0, kNoteNormal, 4, Slot(5, 0x49, 0, 0, 0), ""},
      {"natural harmonic with hammer: hammer becomes the high mark", FxNatHarm | FxHammer,
       kNoteNormal, 4, Slot(0x85, 0x49, 6, 0x10, 0x0A), ""},
      {"artificial before natural harmonic", FxArtHarm | FxNatHarm, kNoteNormal, 4,
       Slot(0x85, 0x49, 7, 0x60, 0x0A), ""},
      {"vibrato before wide vibrato", FxVibrato | FxWideVib, kNoteNormal, 4,
       Slot(5, 0x49, 10, 0, 0x08), "+Tremolo change=1 "},
      {"slide with let ring", FxSlide | FxLetRing, kNoteNormal, 4, Slot(5, 0x49, 3, 0, 0x08),
       "+Let ring=1 "},
      {"slide with hammer: hammer still a high mark", FxSlide | FxHammer, kNoteNormal, 4,
       Slot(0x85, 0x49, 3, 0x10, 0x0A), ""},
      {"slide before tapping", FxSlide | FxTap, kNoteNormal, 4, Slot(5, 0x49, 3, 0, 0x08),
       "+Tapping=1 "},
      {"wide vibrato alone", FxWideVib, kNoteNormal, 4, Slot(5, 0x49, 11, 0, 0x08), ""},
      {"tapping alone", FxTap, kNoteNormal, 4, Slot(5, 0x49, 9, 0, 0x08), ""},
      {"hammer with palm mute", FxHammer | FxPalmMute, kNoteNormal, 4, Slot(5, 0x49, 1, 0, 0x08),
       "+palm mute=1 "},
      {"palm mute alone", FxPalmMute, kNoteNormal, 4, Slot(5, 0x49, 8, 0, 0x08), ""},
      {"let ring alone", FxLetRing, kNoteNormal, 4, Slot(0x85, 0x49, 0, 1, 0x04), ""},
      {"slap alone", FxSlap, kNoteNormal, 4, Slot(0x85, 0x49, 0, 2, 0x04), ""},
      {"staccato alone", FxStaccato, kNoteNormal, 4, Slot(0x85, 0x49, 0, 7, 0x04), ""},
      {"fade in before slap", FxFadeIn | FxSlap, kNoteNormal, 4, Slot(0x85, 0x49, 0, 8, 0x04),
       "+Slap=1 "},
      {"staccato before let ring", FxStaccato | FxLetRing, kNoteNormal, 4,
       Slot(0x85, 0x49, 0, 7, 0x04), "+Let ring=1 "},
      {"no low mark beside an effect code", FxVibrato | FxSlap, kNoteNormal, 4,
       Slot(5, 0x49, 10, 0, 0x08), "+Slap=1 "},
      {"bend is never placed", FxBend, kNoteNormal, 4, Slot(5, 0x49, 0, 0, 0),
       "+Bend(/Rel) suppressed or changed=1 "},
      {"popping is never placed", FxPop, kNoteNormal, 4, Slot(5, 0x49, 0, 0, 0), "+Pop=1 "},
      {"tremolo bar is never placed", FxTremBar, kNoteNormal, 4, Slot(5, 0x49, 0, 0, 0),
       "+Vibrato stroke=1 "},
      {"ghost note maps to nothing", FxGhost, kNoteNormal, 4, Slot(5, 0x49, 0, 0, 0), ""},
      {"fret extension leaves no room for marks", FxSlap | FxNatHarm | FxHammer, kNoteNormal, 27,
       Slot(185, 0x49, 6, 3, 0x09), "+Hammer On/Pull off=1 +Slap=1 "},
      {"everything at once",
       FxBend | FxHammer | FxSlide | FxLetRing | FxPalmMute | FxStaccato | FxVibrato | FxWideVib |
           FxNatHarm | FxArtHarm | FxFadeIn | FxPop | FxSlap | FxTap | FxTremBar,
       kNoteNormal, 4, Slot(0x85, 0x49, 7, 0x60, 0x0A),
       "+Pop=1 +Hammer On/Pull off=1 +Slide=1 +Vibrato stroke=1 +Fade in=1 +Slap=1 "
       "+Bend(/Rel) suppressed or changed=1 +Tremolo change=1 +Let ring=1 +Tapping=1 +Vibrato=1 "
       "+palm mute=1 +staccato=1 "},
      {"dead note", 0, kNoteDead, 0, Slot(1, 0x49, 15, 0, 0x08), ""},
      {"dead note with hammer: the high mark", FxHammer, kNoteDead, 0,
       Slot(0x81, 0x49, 15, 0x10, 0x0A), ""},
      {"dead note disregards vibratos and tremolo bar", FxVibrato | FxWideVib | FxTremBar,
       kNoteDead, 0, Slot(1, 0x49, 15, 0, 0x08), ""},
      {"dead note still counts what it cannot hold", FxSlide | FxSlap, kNoteDead, 0,
       Slot(1, 0x49, 15, 0, 0x08), "+Slide=1 +Slap=1 "},
      {"dead note drops a grace note uncounted", FxGrace, kNoteDead, 0, Slot(1, 0x49, 15, 0, 0x08),
       ""},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Tallies add up over notes, so each row has to start from zero.
    std::memset(pP->ElementTally, 0, sizeof pP->ElementTally);
    NewBeat(c.Flags & ~kNoteLevelBits);
    EXPECT_EQ(SlotText(Note(0, c.Type, c.Fret, c.Flags & kNoteLevelBits)), SlotText(c.Want));
    EXPECT_EQ(Tallied(), c.Tally);
  }
}

TEST_F(NoteEntryTest, GraceNotes) {
  struct Case {
    const char* Name;
    uint8_t Fret;
    int8_t AppoFret;
    uint8_t AppoTrans;
    uint32_t Flags;
    NoteSlot Want;
    const char* Tally;
  };
  // A grace note takes all of Xtra: the transition in the top three bits, the grace fret below.
  // Slide is 2 there, so fret 3 gives 2 * 32 + 3 = 0x43; hammer and unlisted transitions fall back
  // to 1, giving 0x23. Grace frets stop at 24. A fret extension or a brush mark keeps the grace
  // note out, while an effect code can stand beside it.
  const Case cases[] = {
      {"slide grace on an open string", 0, 3, 1, 0, Slot(0x41, 0x49, 0, 0x43, 0x01), ""},
      {"no transition", 0, 3, 0, 0, Slot(0x41, 0x49, 0, 0x23, 0x01), ""},
      {"bend", 0, 3, 2, 0, Slot(0x41, 0x49, 0, 0x63, 0x01), ""},
      {"hammer is written as no transition", 0, 3, 3, 0, Slot(0x41, 0x49, 0, 0x23, 0x01), ""},
      {"trill", 0, 3, 128, 0, Slot(0x41, 0x49, 0, 0xE3, 0x01), ""},
      {"an unlisted transition", 0, 3, 7, 0, Slot(0x41, 0x49, 0, 0x23, 0x01), ""},
      {"grace fret 24", 5, 24, 0, 0, Slot(0x46, 0x49, 0, 0x38, 0x01), ""},
      {"grace fret 25 has no room", 5, 25, 0, 0, Slot(6, 0x49, 0, 0, 0), "+Appogiature=1 "},
      {"dead grace note", 5, -1, 0, 0, Slot(6, 0x49, 0, 0, 0), "+Dead appogiature=1 "},
      {"on fret 27 the extension holds Xtra", 27, 3, 1, 0, Slot(185, 0x49, 0, 3, 0x01),
       "+Appogiature=1 "},
      {"grace with hammer keeps the effect code", 4, 3, 0, FxHammer,
       Slot(0x45, 0x49, 1, 0x23, 0x09), ""},
      {"grace shuts out the low mark", 4, 3, 0, FxSlap, Slot(0x45, 0x49, 0, 0x23, 0x01),
       "+Slap=1 "},
      {"a brush mark shuts out the grace note", 4, 3, 0, FxBrushFirst,
       Slot(0x85, 0x49, 0, 0x50, 0x02), "+Appogiature=1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::memset(pP->ElementTally, 0, sizeof pP->ElementTally);
    NewBeat(c.Flags & ~kNoteLevelBits);
    pP->AppoFret = c.AppoFret;
    pP->AppoTrans = c.AppoTrans;
    const NoteSlot& s = Note(0, kNoteNormal, c.Fret, FxGrace | (c.Flags & kNoteLevelBits));
    EXPECT_EQ(SlotText(s), SlotText(c.Want));
    EXPECT_EQ(Tallied(), c.Tally);
  }
}

TEST_F(NoteEntryTest, BrushesLandOnTheFirstOrTheLastNote) {
  struct Case {
    const char* Name;
    uint32_t Brush;
    int Notes;
    int MarkedString;  // -1: nothing marked
  };
  const Case cases[] = {
      {"first-note brush, one note", FxBrushFirst, 1, 0},
      {"last-note brush, one note", FxBrushLast, 1, 0},
      {"first-note brush, three notes", FxBrushFirst, 3, 0},
      {"last-note brush, three notes", FxBrushLast, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewBeat(c.Brush);
    // BmpNote has a bit for each string still to be read, 0x40 for the first. Three notes give 7
    // << 4 = 0x70.
    pP->BmpNote = static_cast<uint8_t>(((1 << c.Notes) - 1) << (7 - c.Notes));
    for (uint8_t str = 0; str < c.Notes; ++str) {
      // The bit is cleared before the note is mapped, so BmpNote is 0 when the last note is at
      // hand. A last-note brush depends on that order.
      pP->BmpNote &= static_cast<uint8_t>(~(0x40 >> str));
      Note(str, kNoteNormal, 2);
    }
    for (int str = 0; str < c.Notes; ++str) {
      SCOPED_TRACE(str);
      const NoteSlot& s = ev_->Slots[str];
      EXPECT_EQ(SlotText(s), SlotText(str == c.MarkedString ? Slot(0x83, 0x49, 0, 0x50, 0x02)
                                                            : Slot(3, 0x49, 0, 0, 0)));
    }
    EXPECT_EQ(pP->EfctFlags & c.Brush, 0u);  // placed: gone for the rest of the beat
  }
}

TEST_F(NoteEntryTest, BrushTakesTheEffectCodeOrWaits) {
  // Fret 27: the extension holds Xtra, so the brush becomes the effect code.
  NewBeat(FxBrushFirst);
  EXPECT_EQ(SlotText(Note(0, kNoteNormal, 27)), SlotText(Slot(185, 0x49, 5, 3, 0x09)));
  EXPECT_EQ(pP->EfctFlags & FxBrushFirst, 0u);

  // Both brushes on a single note: one mark, one effect code.
  NewBeat(FxBrushFirst | FxBrushLast);
  EXPECT_EQ(SlotText(Note(0, kNoteNormal, 2)), SlotText(Slot(0x83, 0x49, 5, 0x50, 0x0A)));
  EXPECT_EQ(pP->EfctFlags & (FxBrushFirst | FxBrushLast), 0u);

  // A tie onto an extended fret with a harmonic has both the fret extension and the
  // effect code: the brush waits for the beat's next note.
  NewBeat(FxBrushFirst);
  pP->BmpNote = 0x20;
  // Taken bits 0x01 and 0x08 make the tie inherit both Xtra and Eff, which leaves the brush no
  // place on this note.
  NoteSlot earlier = Slot(185, 0x49, 6, 3, 0x09);
  track_->LastNote[0] = &earlier;
  EXPECT_EQ(SlotText(Note(0, kNoteTie, 27)), SlotText(Slot(185, 0xE9, 6, 3, 0x09)));
  EXPECT_EQ(pP->EfctFlags & FxBrushFirst, FxBrushFirst);  // left for a later note
  pP->BmpNote = 0;
  EXPECT_EQ(SlotText(Note(1, kNoteNormal, 2)), SlotText(Slot(0x83, 0x49, 0, 0x50, 0x02)));
  EXPECT_EQ(pP->EfctFlags & FxBrushFirst, 0u);
}

TEST_F(NoteEntryTest, BrushMarkAndLowMarkShareTheMarkBit) {
  NewBeat(FxBrushFirst | FxSlap);
  // Brush 0x50 and slap 0x02 sit in separate halves of Xtra, so one 0x80 in Code covers both and
  // nothing is lost.
  EXPECT_EQ(SlotText(Note(0, kNoteNormal, 2)), SlotText(Slot(0x83, 0x49, 0, 0x52, 0x06)));
  EXPECT_EQ(Tallied(), "");
}

// Slap stays set for the whole beat, so the outer notes carry it as low mark 2. On the middle note
// the hammer holds Eff, and the slap finds no room and is tallied once. Hammer is note-level and
// does not reach the third note.
TEST_F(NoteEntryTest, BeatEffectsReachEveryNoteOfTheBeat) {
  NewBeat(FxSlap);
  pP->BmpNote = 0x70;
  pP->BmpNote &= ~0x40;
  const NoteSlot& a = Note(0, kNoteNormal, 1);
  pP->BmpNote &= ~0x20;
  const NoteSlot& b = Note(1, kNoteNormal, 1, FxHammer);
  pP->BmpNote &= ~0x10;
  const NoteSlot& c = Note(2, kNoteNormal, 1);
  EXPECT_EQ(SlotText(a), SlotText(Slot(0x82, 0x49, 0, 2, 0x04)));
  EXPECT_EQ(SlotText(b), SlotText(Slot(2, 0x49, 1, 0, 0x08)));
  EXPECT_EQ(SlotText(c), SlotText(Slot(0x82, 0x49, 0, 2, 0x04)));
  EXPECT_EQ(pP->EfctFlags & FxSlap, FxSlap);
  EXPECT_EQ(Tallied(), "+Slap=1 ");
  EXPECT_EQ(track_->NoteCnt, 3u);
}

// Masking clears the bits in EfctFlags itself, so a masked effect neither takes a place nor counts
// as lost. With slide and vibrato gone, Eff is empty and let ring can use the low mark.
TEST_F(NoteEntryTest, KeptEffectsMaskTheFlagWord) {
  pP->KeptEffects = ~(FxSlide | FxVibrato);
  NewBeat(FxVibrato);
  EXPECT_EQ(SlotText(Note(0, kNoteNormal, 4, FxSlide | FxLetRing)),
            SlotText(Slot(0x85, 0x49, 0, 1, 0x04)));
  EXPECT_EQ(pP->EfctFlags & (FxSlide | FxVibrato), 0u);
  EXPECT_EQ(Tallied(), "");
}

TEST_F(NoteEntryTest, NoteWithoutFretMakesNoEntry) {
  NewBeat(FxSlap | FxBrushFirst);
  pP->KeptEffects = ~FxSlap;
  pP->CurStr = 0;
  pP->NoteType = kNoteNormal;
  // Called directly because the Note helper would add FxFret. MapNote has to leave before it masks
  // or places anything, so that the brush is still there for a later note.
  MapNote(ev_, &ev_->Slots[0], track_);
  EXPECT_EQ(SlotText(ev_->Slots[0]), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(pP->EfctFlags, FxSlap | FxBrushFirst);  // not even masked
  EXPECT_EQ(track_->NoteCnt, 0u);
  EXPECT_EQ(track_->LastNote[0], nullptr);
}

TEST_F(NoteEntryTest, TiesContinueTheStringsLastNote) {
  // No note before on the string: nothing.
  const NoteSlot& none = Note(2, kNoteTie, 0, 0, 8);
  EXPECT_EQ(SlotText(none), SlotText(Slot(0, 0, 0, 0, 0)));
  // A tie lowers the dynamic to 1 even when there is nothing to continue; this is where the 0xE0
  // in the rows below comes from.
  EXPECT_EQ(pP->Dynamic, 1);
  EXPECT_EQ(track_->NoteCnt, 0u);
  EXPECT_EQ(track_->LastNote[2], nullptr);

  struct Case {
    const char* Name;
    uint8_t FirstType;
    uint8_t Fret;
    uint32_t FirstFlags;
    uint32_t TieFlags;
    NoteSlot Want;
  };
  // The tie takes fret and harmonic from the earlier note, drops its other effects and then adds
  // its own. On a dead note the natural harmonic sits in the high mark, since Eff holds 15; the
  // tie turns it into Eff 6 on fret 0.
  const Case cases[] = {
      {"plain fret", kNoteNormal, 7, 0, 0, Slot(8, 0xE9, 0, 0, 0)},
      {"artificial harmonic as effect code", kNoteNormal, 7, FxArtHarm, 0,
       Slot(8, 0xE9, 7, 0, 0x08)},
      {"natural harmonic as effect code", kNoteNormal, 7, FxNatHarm, 0, Slot(8, 0xE9, 6, 0, 0x08)},
      {"natural harmonic as high mark", kNoteDead, 0, FxNatHarm, 0, Slot(1, 0xE9, 6, 0, 0x08)},
      {"artificial harmonic as high mark is not continued", kNoteDead, 0, FxArtHarm, 0,
       Slot(1, 0xE9, 0, 0, 0)},
      {"brush mark is not continued", kNoteNormal, 7, FxBrushFirst, 0, Slot(8, 0xE9, 0, 0, 0)},
      {"grace note is not continued", kNoteNormal, 7, FxGrace, 0, Slot(8, 0xE9, 0, 0, 0)},
      {"extended fret", kNoteNormal, 27, 0, 0, Slot(185, 0xE9, 0, 3, 0x01)},
      {"extended fret with harmonic", kNoteNormal, 27, FxNatHarm, 0, Slot(185, 0xE9, 6, 3, 0x09)},
      {"the tie's own effects follow", kNoteNormal, 7, 0, FxSlide, Slot(8, 0xE9, 3, 0, 0x08)},
      {"the tie's own low mark", kNoteNormal, 7, 0, FxLetRing, Slot(0x88, 0xE9, 0, 1, 0x04)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewBeat(c.FirstFlags & ~kNoteLevelBits);
    pP->AppoFret = 2;
    pP->AppoTrans = 0;
    const NoteSlot& first = Note(2, c.FirstType, c.Fret, c.FirstFlags & kNoteLevelBits);
    uint32_t count = track_->NoteCnt;
    NewBeat(c.TieFlags & ~kNoteLevelBits);
    const NoteSlot& tied = Note(2, kNoteTie, 0, c.TieFlags & kNoteLevelBits, 6);
    EXPECT_EQ(SlotText(tied), SlotText(c.Want));
    EXPECT_NE(&tied, &first);
    EXPECT_EQ(track_->LastNote[2], &tied);
    EXPECT_EQ(track_->NoteCnt, count + 1);
  }
}

TEST_F(NoteEntryTest, TieOntoAnEarlierEntryThatIsNoNote) {
  NewBeat();
  NoteSlot rest = Slot(kCodeRest, kEighth, 0, 0, 0);
  // A tie must not copy a rest; LastNote stays where it was because no note is written.
  track_->LastNote[1] = &rest;
  EXPECT_EQ(SlotText(Note(1, kNoteTie, 0)), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(track_->NoteCnt, 0u);
  EXPECT_EQ(track_->LastNote[1], &rest);
}

// The result is -1, with nothing changed, if the new slot is in use, 0 if the earlier entry is no
// note to continue, and 1 after a copy. DurDyn stays 0 after a copy, because duration and dynamic
// belong to the tied note itself.
TEST(CopyTiedNote, WhatItContinues) {
  struct Case {
    const char* Name;
    NoteSlot Earlier;
    NoteSlot New;
    int Want;
    NoteSlot WantNew;
  };
  const NoteSlot empty = Slot(0, 0, 0, 0, 0);
  // The grace bit, marks and non-harmonic effect codes are stripped: 0x45 becomes 5. The high half
  // of Xtra decides about a harmonic, so 0x60 and 0x62 both give Eff 6, while 0x70 gives none. An
  // extended fret keeps Xtra, which is part of its fret.
  const Case cases[] = {
      {"new slot in use", Slot(5, 0x49, 0, 0, 0), Slot(29, 3, 0, 0, 0), -1, Slot(29, 3, 0, 0, 0)},
      {"free earlier slot", empty, empty, 0, empty},
      {"rest", Slot(26, 9, 0, 0, 0), empty, 0, empty},
      {"text", Slot(29, 4, 0, 0, 0), empty, 0, empty},
      {"instrument change", Slot(126, 30, 0, 0, 0), empty, 0, empty},
      {"tempo change", Slot(254, 44, 1, 0, 0), empty, 0, empty},
      {"MIDI drum", Slot(222, 38, 11, 0, 0x08), empty, 0, empty},
      {"interim drum entry", Slot(0, 0x49, 0xA6, 0, 0), empty, 0, empty},
      {"fret code 25", Slot(25, 0x49, 0, 0, 0), empty, 1, Slot(25, 0, 0, 0, 0)},
      {"grace bit dropped", Slot(0x45, 0x49, 1, 0x23, 0x09), empty, 1, Slot(5, 0, 0, 0, 0)},
      {"dead note continues as fret 0", Slot(1, 0x49, 15, 0, 0x08), empty, 1, Slot(1, 0, 0, 0, 0)},
      {"extended with artificial harmonic", Slot(185, 0x49, 7, 6, 0x09), empty, 1,
       Slot(185, 0, 7, 6, 0x09)},
      {"harmonic mark", Slot(0x86, 0x49, 10, 0x60, 0x0A), empty, 1, Slot(6, 0, 6, 0, 0x08)},
      {"harmonic mark with a low mark", Slot(0x86, 0x49, 0, 0x62, 0x06), empty, 1,
       Slot(6, 0, 6, 0, 0x08)},
      {"artificial mark", Slot(0x86, 0x49, 10, 0x70, 0x0A), empty, 1, Slot(6, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NoteSlot fresh = c.New;
    EXPECT_EQ(CopyTiedNote(&fresh, &c.Earlier), c.Want);
    EXPECT_EQ(SlotText(fresh), SlotText(c.WantNew));
  }
}

TEST_F(NoteEntryTest, PercussionAsInstrumentWritesMidiDrums) {
  // PercAsInstr prevails when both fields are set: the entry is final at once, with the note in
  // DurDyn and velocity 2 * dynamic - 1 in Eff, so dynamic 6 gives 11. Ties and dead notes write
  // nothing, and LastNote stays empty.
  track_->PercAsInstr = 1;
  track_->Percussion = 1;
  NewBeat(FxSlap);
  const NoteSlot& s = Note(0, kNoteNormal, 38, FxHammer, 6);
  EXPECT_EQ(SlotText(s), SlotText(Slot(222, 38, 11, 0, 0x08)));
  EXPECT_EQ(ShiftOf(*ev_, s), 0u);
  EXPECT_EQ(SlotText(Note(1, kNoteNormal, 36, 0, 8)), SlotText(Slot(222, 36, 15, 0, 0x08)));
  EXPECT_EQ(SlotText(Note(2, kNoteNormal, 42, 0, 1)), SlotText(Slot(222, 42, 1, 0, 0x08)));
  EXPECT_EQ(SlotText(Note(3, kNoteTie, 38)), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(SlotText(Note(4, kNoteDead, 38)), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(track_->NoteCnt, 3u);
  EXPECT_EQ(track_->LastNote[0], nullptr);
  EXPECT_EQ(Tallied(), "");
}

TEST_F(NoteEntryTest, PercussionLeavesInterimEntries) {
  track_->Percussion = 1;
  NewBeat(FxSlap | FxXlet | FxBrushFirst, kEighthTriplet);
  ev_->TupletPos = 1;
  ev_->Length = kWholeNoteTicks / 12;
  // Code remains 0 until the drum lines are assigned, and Eff is 38 + 0x80 = 0xA6. Duration and
  // shift are already in place, one step of 1/48 for position 1.
  const NoteSlot& s = Note(0, kNoteNormal, 38, FxBend | FxHammer, 6);
  EXPECT_EQ(SlotText(s), SlotText(Slot(0, 0x4B, 0xA6, 0, kTakenShifted)));
  EXPECT_EQ(ShiftOf(*ev_, s), kWholeNoteTicks / 48);
  EXPECT_EQ(track_->LastNote[0], &s);
  EXPECT_EQ(pP->EfctFlags & FxBrushFirst, FxBrushFirst);  // not placed on a drum
  EXPECT_EQ(SlotText(Note(1, kNoteTie, 38)), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(SlotText(Note(2, kNoteDead, 38)), SlotText(Slot(0, 0, 0, 0, 0)));
  EXPECT_EQ(track_->NoteCnt, 1u);
  EXPECT_EQ(Tallied(), "-Linked Drum (no effect)=1 ");
}

}  // namespace
}  // namespace lorvane::test
