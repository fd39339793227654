/*
 * Checks how a finished beat is written into its event. A test opens a beat with NewBeat, sets the
 * beat's fields in pP and calls EndBeat, which writes rests and whole-beat ties into the slots at
 * once but parks tempo, instrument and text changes in the event. PlaceBeatEffects then moves
 * parked items into slots that are still free, so it has to run after EndBeat. Items without a
 * free slot stay pending, while brushes left over are counted.
 */
#include "notation/beat_items.h"

#include <cstdio>
#include <string>

#include "context_fixture.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane::test {
namespace {

constexpr uint8_t kEighth = 9;
constexpr uint8_t kEighthTriplet = 11;

// Every slot of an event, readable in a failure: "s:Code/DurDyn/Eff" for each in use.
std::string SlotsText(const BeatEvent& ev) {
  std::string out;
  for (int s = 0; s < kSlotsPerEvent; ++s) {
    const NoteSlot& slot = ev.Slots[s];
    // Code 0 marks a free slot, whatever its other bytes hold.
    if (!slot.Code) continue;
    char text[24];
    std::snprintf(text, sizeof text, "%d:%d/%d/%d ", s, slot.Code, slot.DurDyn, slot.Eff);
    out += text;
  }
  return out;
}

class BeatItemsTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    track_ = &pP->Tracks[0];
    track_->Rec.Strings = 6;
  }

  // The next beat of track 1: its event and cleared beat fields.
  BeatEvent* NewBeat(uint32_t flags = 0, uint8_t durCode = kEighth) {
    // The first event hangs from the track, later ones from the event under Cursor; moving Cursor
    // on below keeps the chain in order.
    BeatEvent* ev = AllocEvent(track_->Cursor ? LinkOf(track_->Cursor) : &track_->FirstEvent);
    EXPECT_NE(ev, nullptr);
    track_->Cursor = ev;
    pP->EfctFlags = flags;
    pP->DurCode = durCode;
    pP->BeatDur = 1;
    return ev;
  }

  TrackState* track_ = nullptr;
};

// The slot is half the string count, rounded down: 6 and 7 strings give slot 3, 5 and 4 give slot
// 2. The rest status alone is not enough; FxRest must be set too, since OptSil can be left from an
// earlier beat.
TEST_F(BeatItemsTest, RestTakesTheMiddleString) {
  struct Case {
    const char* Name;
    uint16_t Strings;
    uint32_t Flags;
    uint8_t OptSil;
    const char* Want;
  };
  const Case cases[] = {
      {"six strings", 6, FxRest, kBeatRest, "3:26/9/0 "},
      {"seven strings", 7, FxRest, kBeatRest, "3:26/9/0 "},
      {"five strings", 5, FxRest, kBeatRest, "2:26/9/0 "},
      {"four strings", 4, FxRest, kBeatRest, "2:26/9/0 "},
      {"empty beat", 6, FxRest, kBeatEmpty, ""},
      {"status kept from an earlier rest", 6, 0, kBeatRest, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh track state lets RestCnt start from zero in each row.
    pP->Tracks[0] = TrackState{};
    track_->Rec.Strings = c.Strings;
    BeatEvent* ev = NewBeat(c.Flags);
    pP->OptSil = c.OptSil;
    EndBeat(ev);
    EXPECT_EQ(SlotsText(*ev), c.Want);
    EXPECT_EQ(track_->RestCnt, *c.Want ? 1u : 0u);
    EXPECT_EQ(ShiftOf(*ev, ev->Slots[3]), 0u);
  }
}

// Position 1 in the tuplet moves the rest by one step of 1/48 of a whole note.
TEST_F(BeatItemsTest, TupletRestIsShifted) {
  BeatEvent* ev = NewBeat(FxRest | FxXlet, kEighthTriplet);
  ev->TupletPos = 1;
  ev->Length = kWholeNoteTicks / 12;
  pP->OptSil = kBeatRest;
  EndBeat(ev);
  EXPECT_EQ(SlotsText(*ev), "3:26/11/0 ");
  EXPECT_EQ(ShiftOf(*ev, ev->Slots[3]), kWholeNoteTicks / 48);
}

// The beat has no note to carry a brush, so each flag that passes KeptEffects is counted: with
// both set and the first masked off, one remains.
TEST_F(BeatItemsTest, UnplacedBrushesAreCounted) {
  struct Case {
    const char* Name;
    uint32_t Flags;
    uint32_t Kept;
    uint32_t Want;
  };
  const Case cases[] = {
      {"none", 0, ~0u, 0},
      {"first-note brush", FxBrushFirst, ~0u, 1},
      {"last-note brush", FxBrushLast, ~0u, 1},
      {"both", FxBrushFirst | FxBrushLast, ~0u, 2},
      {"masked off", FxBrushFirst | FxBrushLast, ~FxBrushFirst, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    pP->ElementTally[TallyBrush] = 0;
    pP->KeptEffects = c.Kept;
    BeatEvent* ev = NewBeat(c.Flags);
    EndBeat(ev);
    EXPECT_EQ(pP->ElementTally[TallyBrush], c.Want);
    EXPECT_EQ(SlotsText(*ev), "");
  }
}

// MapNote leaves the brush flag alone when it makes no entry, so EndBeat finds it still set and
// counts it.
TEST_F(BeatItemsTest, BrushOnNotesWithoutFretIsCountedOnce) {
  BeatEvent* ev = NewBeat(FxBrushFirst);
  pP->CurStr = 0;
  pP->NoteType = kNoteNormal;  // read without its type and fret: no FxFret
  MapNote(ev, &ev->Slots[0], track_);
  EndBeat(ev);
  EXPECT_EQ(pP->ElementTally[TallyBrush], 1u);
  EXPECT_EQ(SlotsText(*ev), "");
}

TEST_F(BeatItemsTest, WholeBeatTieContinuesEveryStringThatHasANote) {
  BeatEvent* first = NewBeat();
  EndBeat(first);
  auto set = [](NoteSlot& s, uint8_t code, uint8_t durDyn, uint8_t eff, uint8_t xtra) {
    s.Code = code;
    s.DurDyn = durDyn;
    s.Eff = eff;
    s.Xtra = xtra;
  };
  set(first->Slots[0], kCodeInstrument, 30, 0, 0);
  set(first->Slots[1], kCodeTempo, 44, 1, 0);
  set(first->Slots[2], 0x86, 0x49, 0, 0x60);  // fret 5 with a natural harmonic mark
  set(first->Slots[3], kCodeRest, kEighth, 0, 0);
  set(first->Slots[4], kCodeText, 0, 0, 0);
  set(first->Slots[5], 185, 0x49, 7, 4);  // fret 28 with an artificial harmonic
  // Marks Xtra as the fret extension and Eff as an effect code, which the tie needs in order to
  // continue both.
  first->Slots[5].Taken = kTakenXtraWhole | kTakenEff;

  BeatEvent* tied = NewBeat(FxTieBeat, 12);
  EndBeat(tied);
  // Both tied notes get 236 = 0xE0 + 12, the lowest dynamic and the new beat's duration. Code 0x86
  // loses its mark bit and becomes 6, and the harmonic moves from Xtra to Eff 6. Slots holding a
  // change, a rest or a text are passed over.
  EXPECT_EQ(SlotsText(*tied), "2:6/236/6 5:185/236/7 ");
  EXPECT_EQ(tied->Slots[5].Xtra, 4);
  EXPECT_EQ(track_->NoteCnt, 2u);
  EXPECT_EQ(track_->LastNote[2], &tied->Slots[2]);
  EXPECT_EQ(track_->LastNote[5], &tied->Slots[5]);
  EXPECT_EQ(track_->LastNote[0], nullptr);
  EXPECT_EQ(pP->CurStr, 6);  // the loop ran over the string field
}

TEST_F(BeatItemsTest, WholeBeatTieNeedsAnEarlierEventAndNoRest) {
  BeatEvent* first = NewBeat(FxTieBeat);
  EndBeat(first);
  EXPECT_EQ(SlotsText(*first), "");
  // Gives the next beat something to tie to, so that its rest is what prevents the tie.
  first->Slots[1].Code = 4;

  BeatEvent* rest = NewBeat(FxTieBeat | FxRest);
  pP->OptSil = kBeatRest;
  EndBeat(rest);
  EXPECT_EQ(SlotsText(*rest), "3:26/9/0 ");
  EXPECT_EQ(track_->NoteCnt, 0u);
}

// The accepted range is 2 to 500. As unsigned, -5 is a huge number, so it ends at the upper limit
// and not at the lower.
TEST_F(BeatItemsTest, TempoIsParkedWithinItsRange) {
  struct Case {
    const char* Name;
    int32_t MixTempo;
    uint16_t Want;
  };
  const Case cases[] = {
      {"0 becomes 2", 0, 2},
      {"1 becomes 2", 1, 2},
      {"2", 2, 2},
      {"120", 120, 120},
      {"300", 300, 300},
      {"500", 500, 500},
      {"501 becomes 500", 501, 500},
      {"600 becomes 500", 600, 500},
      {"negative, taken unsigned, becomes 500", -5, 500},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BeatEvent* ev = NewBeat(FxTempo);
    pP->MixTempo = c.MixTempo;
    EndBeat(ev);
    EXPECT_EQ(ev->Pending, TempoPending);
    EXPECT_EQ(ev->Tempo, c.Want);
    EXPECT_EQ(track_->TempoCnt, ++n);
    EXPECT_EQ(pP->EfctFlags & FxTempo, 0u);
  }
}

TEST_F(BeatItemsTest, InstrumentAndTextAreParked) {
  BeatEvent* ev = NewBeat(FxMidi | FxText);
  pP->MixVal[0] = 30;
  // Above 127, so a signed byte could not carry it through.
  pP->CurText = 200;
  EndBeat(ev);
  EXPECT_EQ(ev->Pending, InstrPending | TextPending);
  EXPECT_EQ(ev->Instrument, 30);
  EXPECT_EQ(ev->TextIdx, 200);
  EXPECT_EQ(track_->InstrCnt, 1u);
  EXPECT_EQ(track_->TextCnt, 1u);
  EXPECT_EQ(track_->TempoCnt, 0u);
  EXPECT_EQ(pP->EfctFlags & (FxMidi | FxText), 0u);
  EXPECT_EQ(SlotsText(*ev), "");

  // Masked off, an item is not parked.
  pP->KeptEffects = ~FxMidi;
  BeatEvent* masked = NewBeat(FxMidi);
  EndBeat(masked);
  EXPECT_EQ(masked->Pending, 0);
  EXPECT_EQ(track_->InstrCnt, 1u);
}

TEST_F(BeatItemsTest, PendingItemsTakeFreeSlotsFromTheLastStringDown) {
  struct Case {
    const char* Name;
    uint16_t Strings;
    uint8_t UsedSlots;  // bit s: slot s holds a note
    uint8_t Pending;
    const char* Want;
    uint8_t WantPending;
  };
  const uint8_t all = InstrPending | TempoPending | TextPending;
  // Instrument, tempo and text are placed in that order, going down from the last string. With
  // slot 5 used they land on slots 4, 3 and 2, and tempo 300 is split into 44 and 1, as 1 * 256 +
  // 44 = 300. Mask 0x3B leaves slot 2 free: the instrument goes there and the others remain
  // pending.
  const Case cases[] = {
      {"note on string 6, all three items", 6, 0x20, all,
       "2:29/7/0 3:254/44/1 4:126/30/0 5:4/73/0 ", 0},
      {"every string in use", 6, 0x3F, all,
       "0:4/73/0 1:4/73/0 2:4/73/0 3:4/73/0 4:4/73/0 5:4/73/0 ", all},
      {"one free slot takes the instrument", 6, 0x3B, all,
       "0:4/73/0 1:4/73/0 2:126/30/0 3:4/73/0 4:4/73/0 5:4/73/0 ", TempoPending | TextPending},
      {"text alone", 6, 0, TextPending, "5:29/7/0 ", 0},
      {"tempo and text", 4, 0x01, TempoPending | TextPending, "0:4/73/0 2:29/7/0 3:254/44/1 ", 0},
      {"drum tablature has eight lines", 8, 0, TextPending, "7:29/7/0 ", 0},
      {"a merged record never passes slot 7", 12, 0, TextPending, "7:29/7/0 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    track_->Rec.Strings = c.Strings;
    BeatEvent* ev = NewBeat();
    for (int s = 0; s < kSlotsPerEvent; ++s) {
      if (!(c.UsedSlots & (1 << s))) continue;
      ev->Slots[s].Code = 4;
      ev->Slots[s].DurDyn = 0x49;
    }
    ev->Pending = c.Pending;
    ev->Instrument = 30;
    ev->Tempo = 300;
    ev->TextIdx = 7;
    PlaceBeatEffects(track_, ev);
    EXPECT_EQ(SlotsText(*ev), c.Want);
    EXPECT_EQ(ev->Pending, c.WantPending);
  }
}

TEST_F(BeatItemsTest, RestBeatWithTextKeepsItsRest) {
  BeatEvent* ev = NewBeat(FxRest | FxText);
  pP->OptSil = kBeatRest;
  // Index 0 is a valid text, so its presence must come from Pending and not from the index.
  pP->CurText = 0;
  EndBeat(ev);
  EXPECT_EQ(SlotsText(*ev), "3:26/9/0 ");
  PlaceBeatEffects(track_, ev);
  EXPECT_EQ(SlotsText(*ev), "3:26/9/0 5:29/0/0 ");
  EXPECT_EQ(ev->Pending, 0);
  EXPECT_EQ(pP->CurStr, 5);  // the string field stops where the last item went
}

TEST_F(BeatItemsTest, TempoChangeIsWrittenLowByteFirst) {
  BeatEvent* ev = NewBeat(FxTempo);
  pP->MixTempo = 120;
  EndBeat(ev);
  PlaceBeatEffects(track_, ev);
  EXPECT_EQ(SlotsText(*ev), "5:254/120/0 ");
}

}  // namespace
}  // namespace lorvane::test
