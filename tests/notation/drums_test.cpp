/*
 * Checks the step that moves a percussion track's notes onto eight drum lines. Note mapping, or
 * the Interim helper in its place, first leaves entries whose Code is 0 and whose Eff holds the
 * drum note, and already counts them in NoteCnt. MapDrums then walks the track's events, collects
 * those entries and writes final codes on the lines, or MIDI drum entries where no line is to be
 * had. It must write one entry for each counted note, or count and contents disagree.
 */
#include "notation/drums.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "context_fixture.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane::test {
namespace {

constexpr uint8_t kEighthMf = 0x49;  // eighth note, dynamic 6

// The lines of an event in use, readable in a failure: "line:Code/DurDyn/Eff/Xtra".
std::string LinesText(const BeatEvent& ev) {
  std::string out;
  for (int s = 0; s < kSlotsPerEvent; ++s) {
    const NoteSlot& slot = ev.Slots[s];
    // An interim entry has Code 0 and stays invisible here, so Eff is checked directly where one
    // could be left behind.
    if (!slot.Code) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d/%d/%d/%d ", s, slot.Code, slot.DurDyn, slot.Eff,
                  slot.Xtra);
    out += text;
  }
  return out;
}

class DrumsTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    track_ = &pP->Tracks[0];
    track_->Percussion = 1;
    track_->Rec.Strings = 6;
  }

  BeatEvent* NewEvent() {
    BeatEvent* ev = AllocEvent(track_->Cursor ? LinkOf(track_->Cursor) : &track_->FirstEvent);
    EXPECT_NE(ev, nullptr);
    track_->Cursor = ev;
    return ev;
  }

  // An interim entry as the note mapping leaves it for drum note `note` on `slot`.
  void Interim(BeatEvent* ev, int slot, uint8_t note, uint8_t durDyn = kEighthMf,
               uint32_t shift = 0) {
    // The note mapping tests show note 38 as 0xA6, an offset of 128, so 127 is the highest note
    // that fits the byte.
    ev->Slots[slot].Eff = static_cast<uint8_t>(note + kEffDrumInterim);
    ev->Slots[slot].DurDyn = durDyn;
    if (shift) {
      // The shift is stored once per event; the Taken bit tells which slots use it.
      ev->TupletShift = shift;
      ev->Slots[slot].Taken |= kTakenShifted;
    }
    ++track_->NoteCnt;
  }

  TrackState* track_ = nullptr;
};

TEST_F(DrumsTest, TrackBecomesEightDrumLines) {
  track_->Rec.Instrument = 24;
  track_->Rec.Tuning[8] = 77;
  MapDrums(track_);
  EXPECT_EQ(track_->Rec.Strings, 8);
  EXPECT_EQ(track_->Rec.DrumTab, 98);
  EXPECT_EQ(track_->Rec.Instrument, 25);
  const uint8_t tune[] = {35, 33, 42, 34, 39, 47, 43, 52};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(track_->Rec.Tuning[i], tune[i]) << "line " << i;
  EXPECT_EQ(track_->Rec.Tuning[8], 77);
}

TEST_F(DrumsTest, NotesMoveToTheLineOfTheirDrum) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, uint8_t>> Notes;  // slot, drum note
    const char* Want;
  };
  const Case cases[] = {
      {"bass drum and snare", {{0, 35}, {1, 38}}, "5:2/73/0/0 7:4/73/0/0 "},
      {"two crashes: the second goes to the ride line",
       {{0, 49}, {3, 57}},
       "0:1/73/0/0 1:7/73/0/0 "},
      {"open triangle has no line of its own", {{2, 81}}, "1:185/73/0/6 "},
      {"below every line: a MIDI drum entry", {{0, 27}}, "0:222/27/11/0 "},
      {"a later note's own line comes before an earlier note's search",
       {{0, 81}, {1, 51}},
       "1:1/73/0/0 3:185/73/0/7 "},
      {"a note of 101 fits the ride line's window", {{0, 101}}, "1:185/73/0/26 "},
      {"a note of 102 fits no line", {{0, 102}}, "0:222/102/11/0 "},
      {"every lined note from the first slot",
       {{0, 32}, {1, 36}, {2, 37}, {3, 40}, {4, 41}, {5, 60}},
       "0:12/73/0/0 1:222/36/11/0 2:222/40/11/0 5:1/73/0/0 6:1/73/0/0 7:1/73/0/0 "},
      {"six snares: own line, the bass drum line, then MIDI drums",
       {{0, 38}, {1, 38}, {2, 38}, {3, 38}, {4, 38}, {5, 38}},
       "0:222/38/11/0 1:222/38/11/0 2:222/38/11/0 3:222/38/11/0 5:2/73/0/0 7:7/73/0/0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    pP->Tracks[0] = TrackState{};
    track_->Percussion = 1;
    BeatEvent* ev = NewEvent();
    for (const auto& [slot, note] : c.Notes) Interim(ev, slot, note);
    uint32_t count = track_->NoteCnt;
    MapDrums(track_);
    EXPECT_EQ(LinesText(*ev), c.Want);
    EXPECT_EQ(track_->NoteCnt, count);
  }
}

// Velocity is 15 minus twice the top three bits of DurDyn: 0x49 has 2 there and gives 11, 0xE9 has
// 7 and gives 1.
TEST_F(DrumsTest, MidiDrumVelocityComesFromTheDynamic) {
  struct Case {
    const char* Name;
    uint8_t DurDyn;
    uint8_t WantEff;
  };
  const Case cases[] = {
      {"fff", 0x09, 15},
      {"mf, the default", 0x49, 11},
      {"ppp, as a tie is written", 0xE9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatEvent* ev = NewEvent();
    // Note 27 lies below the lowest line, so it becomes a MIDI drum in the first free slot, not in
    // slot 4 where it was.
    Interim(ev, 4, 27, c.DurDyn);
    MapDrums(track_);
    EXPECT_EQ(ev->Slots[0].Code, kCodeMidiDrum);
    EXPECT_EQ(ev->Slots[0].DurDyn, 27);
    EXPECT_EQ(ev->Slots[0].Eff, c.WantEff);
  }
}

// A shifted note keeps its shift on its new line, and a note that was not shifted
// takes none from the slot it lands on.
TEST_F(DrumsTest, TupletShiftGoesWithTheNote) {
  BeatEvent* ev = NewEvent();
  Interim(ev, 0, 38, 0x4B, 240240);
  Interim(ev, 1, 27, 0x49);
  MapDrums(track_);
  EXPECT_EQ(LinesText(*ev), "0:222/27/11/0 5:2/75/0/0 ");
  EXPECT_EQ(ShiftOf(*ev, ev->Slots[5]), 240240u);
  EXPECT_EQ(ShiftOf(*ev, ev->Slots[0]), 0u);
}

TEST_F(DrumsTest, CollectedSlotsAreCleared) {
  BeatEvent* ev = NewEvent();
  Interim(ev, 1, 42);
  // A leftover that must not survive the collection of the slot.
  ev->Slots[1].Xtra = 9;
  MapDrums(track_);
  EXPECT_EQ(LinesText(*ev), "2:1/73/0/0 ");
  EXPECT_EQ(ev->Slots[1].Code, 0);
  EXPECT_EQ(ev->Slots[1].DurDyn, 0);
  EXPECT_EQ(ev->Slots[1].Eff, 0);
  EXPECT_EQ(ev->Slots[1].Xtra, 0);
}

TEST_F(DrumsTest, RestStaysAndItsLineIsTaken) {
  BeatEvent* rest = NewEvent();
  rest->Slots[3].Code = kCodeRest;
  rest->Slots[3].DurDyn = 9;
  BeatEvent* ev = NewEvent();
  ev->Slots[3].Code = kCodeRest;
  ev->Slots[3].DurDyn = 9;
  Interim(ev, 0, 50);  // high tom: its line holds the rest
  MapDrums(track_);
  EXPECT_EQ(LinesText(*rest), "3:26/9/0/0 ");
  EXPECT_EQ(LinesText(*ev), "0:2/73/0/0 3:26/9/0/0 ");
}

// The empty event in the middle must not end the walk.
TEST_F(DrumsTest, EveryEventOfTheTrackIsMapped) {
  BeatEvent* a = NewEvent();
  Interim(a, 0, 35);
  BeatEvent* empty = NewEvent();
  BeatEvent* b = NewEvent();
  Interim(b, 5, 42);
  MapDrums(track_);
  EXPECT_EQ(LinesText(*a), "7:4/73/0/0 ");
  EXPECT_EQ(LinesText(*empty), "");
  EXPECT_EQ(LinesText(*b), "2:1/73/0/0 ");
  EXPECT_EQ(track_->NoteCnt, 2u);
}

// A track read with seven strings has interim entries on slot 6 too: they are mapped
// like the others, so no entry is left counted but unwritten.
TEST_F(DrumsTest, SeventhStringIsMappedLikeTheOthers) {
  track_->Rec.Strings = 7;
  BeatEvent* full = NewEvent();
  const uint8_t notes[7] = {35, 38, 42, 49, 51, 45, 41};
  for (int s = 0; s < 7; ++s) Interim(full, s, notes[s]);
  BeatEvent* seventh = NewEvent();
  Interim(seventh, 6, 38);
  BeatEvent* ownLine = NewEvent();
  Interim(ownLine, 6, 41, 0x49);
  MapDrums(track_);
  EXPECT_EQ(LinesText(*full),
            "0:1/73/0/0 1:1/73/0/0 2:1/73/0/0 4:1/73/0/0 5:2/73/0/0 6:1/73/0/0 7:4/73/0/0 ");
  EXPECT_EQ(LinesText(*seventh), "5:2/73/0/0 ");
  EXPECT_EQ(seventh->Slots[6].Eff, 0);
  EXPECT_EQ(LinesText(*ownLine), "6:1/73/0/0 ");  // the interim Eff does not stay on line 6
  EXPECT_EQ(track_->NoteCnt, 9u);
  EXPECT_EQ(pP->ElementTally[TallyDrum], 0u);
}

// From the note mapping to the drum lines: every counted note is written.
TEST_F(DrumsTest, NoteCountAgreesWithTheEntriesWritten) {
  track_->Rec.Strings = 7;
  const uint8_t notes[7] = {38, 38, 38, 38, 38, 38, 38};
  BeatEvent* ev = NewEvent();
  pP->DurCode = 9;
  pP->Dynamic = 6;
  pP->NoteType = kNoteNormal;
  for (uint8_t s = 0; s < 7; ++s) {
    pP->CurStr = s;
    pP->EfctFlags = FxFret;
    pP->Fret = notes[s];
    MapNote(ev, &ev->Slots[s], track_);
  }
  EXPECT_EQ(track_->NoteCnt, 7u);
  MapDrums(track_);
  uint32_t written = 0;
  for (const NoteSlot& slot : ev->Slots) written += slot.Code ? 1 : 0;
  EXPECT_EQ(written, track_->NoteCnt);
  EXPECT_EQ(LinesText(*ev),
            "0:222/38/11/0 1:222/38/11/0 2:222/38/11/0 3:222/38/11/0 4:222/38/11/0 5:2/73/0/0 "
            "7:7/73/0/0 ");
}

// Drum notes are MIDI notes: a fret byte above 127 has no drum and is dropped as one.
TEST_F(DrumsTest, FretAbove127IsADrumWithNoPlace) {
  BeatEvent* ev = NewEvent();
  pP->DurCode = 9;
  pP->Dynamic = 6;
  pP->NoteType = kNoteNormal;
  // 127 + 128 still fits the interim byte; 128 and 200 would overflow it, so they are tallied and
  // do not raise NoteCnt.
  const uint8_t frets[3] = {127, 128, 200};
  for (uint8_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(frets[s]);
    pP->CurStr = s;
    pP->EfctFlags = FxFret;
    pP->Fret = frets[s];
    MapNote(ev, &ev->Slots[s], track_);
  }
  EXPECT_EQ(track_->NoteCnt, 1u);
  EXPECT_EQ(pP->ElementTally[TallyDrum], 2u);
  MapDrums(track_);
  EXPECT_EQ(LinesText(*ev), "0:222/127/11/0 ");  // 127 fits no line window: a MIDI drum entry
}

}  // namespace
}  // namespace lorvane::test
