/*
 * Checks how ArrangeTracks picks, orders and numbers the tracks of a document, and how beat items
 * that find no free string are settled. The first tests fill a context by hand with tracks, counts
 * and pending items, run ArrangeTracks and read the outcome from the tracks, the active list, the
 * header and the tallies. One goes on through BuildNotice and WriteDocument and decodes the bytes.
 * The last group sends whole songs through Convert, where the same choices show as track names,
 * notice lines and records. Tests with a table renew the shared context pP for each row, since
 * tracks and tallies would otherwise carry over.
 */
#include "svf/arrange.h"

#include <string>
#include <vector>

#include "context_fixture.h"
#include "core/beat_event.h"
#include "core/memory.h"
#include "core/note_slot.h"
#include "core/tally.h"
#include "document.h"
#include "event_song.h"
#include "gp_file.h"
#include "svf/notice.h"
#include "svf/writer.h"

namespace lorvane::test {
namespace {

// One failure block of the report. A failure reported at two levels gives two such blocks in a
// row, each with its own closing text.
std::string FailureReport(const std::string& message) {
  return message + " in t.gp4\r\n" + kNotTranslated;
}

// The context takes seven tracks, so eight are the fewest that force a choice. Indexes into
// pP->Tracks count from 0, while the expected orders number the tracks from 1.
class ArrangeTest : public ContextTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the limits below are written into the context it makes.
    ContextTest::SetUp();
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
    SetMeasures(2);
  }

  // A track with one note, counted as `notes` notes: the arrangement reads the counts.
  TrackState& TrackWithNotes(uint32_t notes, uint16_t strings = 6, const char* name = "Track") {
    TrackState& t = AddTrack(strings, {}, name);
    PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, 1);
    // Set after PutNote, so the count is exactly `notes` whatever the one stored note added to it.
    t.NoteCnt = notes;
    return t;
  }

  // A percussion track kept as an ordinary one (drums option off), with standard tuning.
  TrackState& KeptPercussion(uint32_t notes, uint16_t strings = 6) {
    TrackState& t = TrackWithNotes(notes, strings, "Drums");
    // The two flags together make a track that can be merged into another one. With Percussion
    // alone a track gets the eight-line drum layout instead, as in
    // DrumTablatureTrackIsMappedNotTuned.
    t.Percussion = 1;
    t.PercAsInstr = 1;
    return t;
  }

  // The active list as source indexes, from 1.
  std::vector<int> ActiveOrder() const {
    std::vector<int> out;
    // The list holds the writing order. Empty tracks are not in it, but tracks beyond the limit
    // stay linked and a merged percussion track follows its partner, so it can be longer than
    // ActiveCount.
    for (const TrackState* t = pP->ActiveList; t; t = t->NextActive) out.push_back(t->SrcIndex + 1);
    return out;
  }
};

TEST_F(ArrangeTest, TuningNumbersAndOctaveShifts) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Midi;
    uint8_t Capo;
    std::vector<uint8_t> Tuning;
    uint8_t Excluded;
    uint32_t Shifted;      // "+track shifted one octave"
    uint32_t Unsupported;  // "+Track with tune not supported by Scrivane"
  };
  // A tuning number is 96 less the MIDI note and the capo: 96 - 64 - 2 = 30. A number above 80
  // moves the whole track down by 12, one as low as 19 moves it up: MIDI 40 and 15 give 56 and 81,
  // then 44 and 69. A second shift means unsupported: 80 and 25 give 16 and 71, go up to 28 and 83
  // and fall back to 16 and 71. Numbers are bytes, so MIDI 97 gives 255 and ends at 231, while
  // MIDI 252 gives 100 and is refused at 76, although 76 itself is in range.
  const Case cases[] = {
      {"standard guitar", {64, 59, 55, 50, 45, 40}, 0, {32, 37, 41, 46, 51, 56}, 0, 0, 0},
      {"standard guitar, capo 2", {64, 59, 55, 50, 45, 40}, 2, {30, 35, 39, 44, 49, 54}, 0, 0, 0},
      {"bass E1", {43, 38, 33, 28}, 0, {53, 58, 63, 68}, 0, 0, 0},
      {"lowest string at MIDI 16", {40, 16}, 0, {56, 80}, 0, 0, 0},
      {"lowest string at MIDI 15", {40, 15}, 0, {44, 69}, 0, 1, 0},
      {"highest string at MIDI 77", {77, 60}, 0, {31, 48}, 0, 1, 0},
      {"highest string at MIDI 77, capo 1", {77, 60}, 1, {30, 47}, 0, 1, 0},
      {"one string too low, then another too high", {80, 25}, 0, {16, 71}, TuneUnsupported, 0, 1},
      {"MIDI 97 wraps above 80", {97, 64}, 0, {231, 8}, TuneUnsupported, 0, 1},
      {"two shifts into range", {252}, 0, {76}, TuneUnsupported, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    TrackState& t = AddTrack(static_cast<uint16_t>(c.Midi.size()), c.Midi);
    t.Rec.Capo = c.Capo;
    // A second, ordinary track keeps the active list filled when `t` is excluded; without it the
    // call would fail for want of a track.
    TrackState& other = TrackWithNotes(1);
    PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, 1);
    EXPECT_EQ(ArrangeTracks(), 0) << Report();
    EXPECT_EQ(std::vector<uint8_t>(t.Rec.Tuning, t.Rec.Tuning + c.Midi.size()), c.Tuning);
    // The entry behind the last string has to stay zero, so neither the conversion nor a shift may
    // run past the track's own strings.
    EXPECT_EQ(t.Rec.Tuning[c.Midi.size()], 0);
    EXPECT_EQ(t.Excluded, c.Excluded);
    EXPECT_EQ(pP->ElementTally[TallyOctaveShift], c.Shifted);
    EXPECT_EQ(pP->ElementTally[TallyTuneNotSupported], c.Unsupported);
    EXPECT_EQ(other.Excluded, 0);
  }
}

TEST_F(ArrangeTest, EmptyTracksAreNotWritten) {
  struct Case {
    const char* Name;
    uint32_t NoteCnt, TextCnt, TempoCnt, RestCnt, InstrCnt;
    uint8_t Excluded;
  };
  // One note, text, tempo change or rest is enough to keep a track. Instrument changes do not
  // count, however many there are.
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0, 0, Empty},    {"instrument changes only", 0, 0, 0, 0, 3, Empty},
      {"a note", 1, 0, 0, 0, 0, 0},         {"a text", 0, 1, 0, 0, 0, 0},
      {"a tempo change", 0, 0, 1, 0, 0, 0}, {"a rest", 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    TrackWithNotes(2);
    TrackState& t = AddTrack(6);
    t.NoteCnt = c.NoteCnt;
    t.TextCnt = c.TextCnt;
    t.TempoCnt = c.TempoCnt;
    t.RestCnt = c.RestCnt;
    t.InstrCnt = c.InstrCnt;
    EXPECT_EQ(ArrangeTracks(), 0);
    EXPECT_EQ(t.Excluded, c.Excluded);
    EXPECT_EQ(ActiveOrder(), c.Excluded ? std::vector<int>{1} : (std::vector<int>{1, 2}));
    // Tempo changes and rests keep a track alive but add nothing to its rank: the row with one
    // rest is active with key 0.
    EXPECT_EQ(t.SortKey, c.Excluded ? 0u : c.NoteCnt + c.TextCnt);
  }
}

TEST_F(ArrangeTest, SevenTracksKeepTheirSourceOrder) {
  const uint32_t notes[] = {1, 5, 3, 9, 2, 7, 4};
  for (uint32_t n : notes) TrackWithNotes(n);
  ASSERT_EQ(ArrangeTracks(), 0);
  // The counts are out of order on purpose: up to the limit nothing is sorted. Strings are
  // numbered through along the list, so the seventh track starts at 6 * 6 = 36.
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(pP->ActiveCount, 7);
  EXPECT_EQ(pP->Hdr.StringCount, 42);
  EXPECT_EQ(pP->Tracks[6].Rec.FirstString, 36);
  EXPECT_EQ(pP->ElementTally[TallyTrack], 0u);
  EXPECT_EQ(pP->Hdr.Always2At230, 2);
  EXPECT_EQ(pP->Hdr.Always2At239, 2);
}

TEST_F(ArrangeTest, EightTracksAreSortedAndTheSmallestLeftOut) {
  // equal keys (tracks 3 and 6, tracks 1 and 8) keep their source order
  const uint32_t notes[] = {4, 9, 6, 1, 8, 6, 2, 4};
  for (uint32_t n : notes) TrackWithNotes(n, 4);
  ASSERT_EQ(ArrangeTracks(), 0);
  // Along the list the keys are 9, 8, 6, 6, 4, 4, 2, 1. Track 4 comes eighth: it stays linked but
  // is marked OverLimit and adds nothing to the 7 * 4 = 28 strings.
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{2, 5, 3, 6, 1, 8, 7, 4}));
  EXPECT_EQ(pP->ActiveCount, 7);
  EXPECT_EQ(pP->Tracks[3].Excluded, OverLimit);
  EXPECT_EQ(pP->ElementTally[TallyTrack], 1u);
  EXPECT_EQ(pP->Hdr.StringCount, 28);
  // Each start is the number of strings ahead in the list. Track 8 stands sixth, so it starts at 5
  // * 4 = 20. Track 4 has no place and its entry is skipped.
  const int firstStrings[] = {16, 0, 8, 0, 4, 12, 24, 20};  // by source track
  for (int i = 0; i < 8; ++i) {
    if (i == 3) continue;
    EXPECT_EQ(pP->Tracks[i].Rec.FirstString, firstStrings[i]) << "track " << i + 1;
  }
}

TEST_F(ArrangeTest, PercussionTrackMergedIntoTheLastFittingTrack) {
  struct Row {
    uint32_t Notes;
    uint16_t Strings;
    bool Percussion;
  };
  // A pair may have 12 strings at most. Seen from the end, track 8 would make 7 + 6 = 13 and is
  // passed over; track 7 makes 4 + 6 = 10 and takes the percussion track, although tracks 2 and 5
  // would fit too.
  const Row rows[] = {{100, 7, false}, {90, 6, false}, {80, 6, true},  {70, 7, false},
                      {60, 6, false},  {50, 7, false}, {40, 4, false}, {30, 7, false}};
  for (const Row& s : rows) {
    if (s.Percussion) {
      KeptPercussion(s.Notes, s.Strings);
    } else {
      TrackWithNotes(s.Notes, s.Strings);
    }
  }
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{1, 2, 4, 5, 6, 7, 3, 8}));
  EXPECT_TRUE(pP->Tracks[6].HasMerged);
  EXPECT_TRUE(pP->Tracks[2].Merged);
  // A pair fills one place, so eight tracks count as seven. The strings still run through both
  // halves: 7 + 6 + 7 + 6 + 7 = 33 lie ahead of the partner, its 4 lead to 37 and the 6 of the
  // percussion track to 43.
  EXPECT_EQ(pP->ActiveCount, 7);
  EXPECT_EQ(pP->Tracks[6].Rec.FirstString, 33);
  EXPECT_EQ(pP->Tracks[2].Rec.FirstString, 37);
  EXPECT_EQ(pP->Tracks[7].Rec.FirstString, 43);
  EXPECT_EQ(pP->Hdr.StringCount, 50);
  EXPECT_EQ(pP->ElementTally[TallyDrumsAdded], 1u);
  EXPECT_EQ(pP->ElementTally[TallyTrack], 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pP->Tracks[i].Excluded, 0) << "track " << i + 1;
}

TEST_F(ArrangeTest, PercussionTrackWithoutPartnerCompetesForAPlace) {
  // Seven strings and seven more make 14, too many for a pair with any other track here. The
  // percussion track is then ranked by its own 5 notes, between 6 and 4, and the track with 2
  // notes loses its place.
  KeptPercussion(5, 7);
  for (uint32_t n : {9, 8, 7, 6, 4, 3, 2}) TrackWithNotes(n, 7);
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{2, 3, 4, 5, 1, 6, 7, 8}));
  EXPECT_EQ(pP->Tracks[7].Excluded, OverLimit);
  EXPECT_EQ(pP->ElementTally[TallyTrack], 1u);
  EXPECT_EQ(pP->ElementTally[TallyDrumsAdded], 0u);
  EXPECT_FALSE(pP->Tracks[0].Merged);
}

// The only track that fits is numbered beyond the limit: the pair it makes with the
// percussion track is left out whole, each counted.
TEST_F(ArrangeTest, PartnerBeyondTheLimit) {
  KeptPercussion(50, 6);
  // These seven would each make 7 + 6 = 13 strings with the percussion track, which leaves track 9
  // with 4 + 6 = 10. Its single note puts it eighth, and the percussion track follows it there in
  // spite of its own 50 notes.
  for (uint32_t n : {40, 39, 38, 37, 36, 35, 34}) TrackWithNotes(n, 7);
  TrackWithNotes(1, 4);
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 1}));
  EXPECT_TRUE(pP->Tracks[8].HasMerged);
  EXPECT_TRUE(pP->Tracks[0].Merged);
  EXPECT_EQ(pP->Tracks[8].Excluded, OverLimit);
  EXPECT_EQ(pP->Tracks[0].Excluded, OverLimit);
  EXPECT_EQ(pP->ElementTally[TallyTrack], 2u);
  // A merge that is not written does not count as drums added. The 49 strings are those of the
  // seven tracks that remain.
  EXPECT_EQ(pP->ElementTally[TallyDrumsAdded], 0u);
  EXPECT_EQ(pP->ActiveCount, 7);
  EXPECT_EQ(pP->Hdr.StringCount, 49);
}

TEST_F(ArrangeTest, TwoPercussionTracksMergeOneAfterTheOther) {
  for (uint32_t n : {90, 80, 70, 60, 50, 40, 30}) TrackWithNotes(n, 6);
  KeptPercussion(20);
  KeptPercussion(10);
  ASSERT_EQ(ArrangeTracks(), 0);
  // Track 8 goes first and takes the last track that fits, track 7. A track accepts one percussion
  // track only, so track 9 moves up to track 6. Five single tracks and two pairs fill the seven
  // places.
  EXPECT_EQ(ActiveOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 7, 8}));
  EXPECT_EQ(pP->ElementTally[TallyDrumsAdded], 2u);
  EXPECT_TRUE(pP->Tracks[6].HasMerged);
  EXPECT_TRUE(pP->Tracks[5].HasMerged);
  EXPECT_EQ(pP->ActiveCount, 7);
}

TEST_F(ArrangeTest, DrumTablatureTrackIsMappedNotTuned) {
  TrackState& t = AddTrack(6);
  t.Percussion = 1;
  BeatEvent* ev = AddEvent(t, 0, 0, kQuarter);
  ev->Slots[0].Eff = 35 + kEffDrumInterim;  // bass drum, as the note mapping leaves it
  ev->Slots[0].DurDyn = 0x49;
  // The slot was filled directly, so the count is raised by hand; with all counts at zero the
  // track would be taken as empty.
  ++t.NoteCnt;
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(t.Rec.Strings, 8);
  EXPECT_EQ(t.Rec.DrumTab, 98);
  EXPECT_EQ(std::vector<uint8_t>(t.Rec.Tuning, t.Rec.Tuning + 8),
            (std::vector<uint8_t>{35, 33, 42, 34, 39, 47, 43, 52}));
  // A code is the fret plus one, so 4 means fret 3. The note has moved from slot 0 to the last of
  // the eight lines.
  EXPECT_EQ(ev->Slots[7].Code, 4);
  EXPECT_EQ(pP->Hdr.StringCount, 8);
  EXPECT_EQ(pP->ElementTally[TallyOctaveShift], 0u);
}

TEST_F(ArrangeTest, FallbackToTheFirstEmptyTrackThatFits) {
  AddTrack(2, {97, 64});  // empty and unsupported
  AddTrack(4, {43, 38, 33, 28});
  AddTrack(6);
  // No track has anything to play, so the fallback takes the first one with a supported tuning and
  // clears its exclusion. Track 3 would do as well but comes later.
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(ActiveOrder(), std::vector<int>{2});
  EXPECT_EQ(pP->Tracks[1].Excluded, 0);
  EXPECT_EQ(pP->Tracks[1].Rec.FirstString, 0);
  EXPECT_EQ(pP->Hdr.StringCount, 4);
  EXPECT_EQ(pP->ActiveCount, 1);
  EXPECT_EQ(pP->ElementTally[TallyTuneNotSupported], 0u);  // only non-empty tracks count
}

TEST_F(ArrangeTest, NoTrackAtAll) {
  AddTrack(2, {97, 64});
  AddTrack(2, {10, 90});
  // The second track gives the numbers 86 and 6, and a shift either way leaves one of them out of
  // range. The fallback therefore finds nothing, and the call fails instead of leaving an empty
  // list.
  EXPECT_EQ(ArrangeTracks(), 1);
  EXPECT_EQ(pP->ResultCode, ResNoTrack);
  EXPECT_EQ(Report(), FailureReport("No active and compatible track"));
}

// Beat items on a six-string beat whose strings are all taken by notes.
class SettleTest : public ArrangeTest {
 protected:
  // Slots 0 to 5 are filled whatever the track's string count is, so this suits six-string tracks.
  // An item pended on the beat afterwards must move to a later beat or be dropped.
  BeatEvent* FullBeat(TrackState& t, uint16_t measure, uint32_t start, uint32_t length) {
    BeatEvent* ev = AddEvent(t, measure, start, length);
    for (int s = 0; s < 6; ++s) PutNote(t, ev, s, 1);
    return ev;
  }
};

TEST_F(SettleTest, ItemsTakeFreeSlotsFromTheLastString) {
  TrackState& t = AddTrack(6);
  BeatEvent* ev = AddEvent(t, 0, 0, kQuarter);
  PutNote(t, ev, 5, 1);
  PendText(t, ev, 0);
  PendTempo(t, ev, 300);
  PendInstrument(t, ev, 30);
  ASSERT_EQ(ArrangeTracks(), 0);
  // The items were pended in the opposite order, so the result shows a fixed one: instrument
  // change, tempo, text, going down from the last free slot. Everything fits, so no beat is split
  // off.
  EXPECT_EQ(ev->Slots[4].Code, kCodeInstrument);
  EXPECT_EQ(ev->Slots[3].Code, kCodeTempo);
  EXPECT_EQ(ev->Slots[2].Code, kCodeText);
  EXPECT_EQ(ev->Pending, 0);
  EXPECT_EQ(ev->Next, nullptr);
}

TEST_F(SettleTest, TextMovesToTheNextSixtyFourth) {
  struct Case {
    const char* Name;
    uint32_t Length;
    bool NextInMeasure;
    bool Split;
  };
  const Case cases[] = {
      {"1/64 beat followed in its measure: the next beat takes it", kSixtyFourth, true, false},
      {"quarter beat: split", kQuarter, true, true},
      {"1/64 beat, the next beat in the next measure: split", kSixtyFourth, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    TrackState& t = AddTrack(6);
    BeatEvent* ev = FullBeat(t, 0, kQuarter, c.Length);
    PendText(t, ev, 7);
    // The next beat starts where the full one ends or, in the last row, at the start of measure 2.
    // There it cannot receive the text, because an item stays within its measure.
    BeatEvent* next =
        AddEvent(t, c.NextInMeasure ? 0 : 1, c.NextInMeasure ? kQuarter + c.Length : 0, kQuarter);
    PutNote(t, next, 0, 1);
    ASSERT_EQ(ArrangeTracks(), 0);
    BeatEvent* receiver = ev->Next;
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver == next, !c.Split);
    EXPECT_EQ(ev->Length, kSixtyFourth);
    if (c.Split) {
      EXPECT_EQ(receiver->Next, next);
      EXPECT_EQ(receiver->Measure, 0);
      EXPECT_EQ(receiver->Start, kQuarter + kSixtyFourth);
      // The old beat keeps 1/64 and the new one gets the rest: 15/64 of a quarter. In the last row
      // nothing is left, so the new beat has length 0 and exists only to carry the text.
      EXPECT_EQ(receiver->Length, c.Length - kSixtyFourth);
    }
    EXPECT_EQ(receiver->Slots[5].Code, kCodeText);
    // For a text, DurDyn holds its index in the pool, here the 7 given to PendText.
    EXPECT_EQ(receiver->Slots[5].DurDyn, 7);
    EXPECT_EQ(ev->Pending, 0);
    EXPECT_EQ(t.TextCnt, 1u);
    EXPECT_EQ(pP->ElementTally[TallyText], 0u);
  }
}

TEST_F(SettleTest, TextAndTempoMoveTogether) {
  TrackState& t = AddTrack(6);
  BeatEvent* ev = FullBeat(t, 0, 0, kQuarter);
  PendText(t, ev, 1);
  PendTempo(t, ev, 140);
  PendInstrument(t, ev, 12);
  ASSERT_EQ(ArrangeTracks(), 0);
  BeatEvent* split = ev->Next;
  ASSERT_NE(split, nullptr);
  // The order is the same as on a beat with free slots, tempo before text, so the tempo gets the
  // last string.
  EXPECT_EQ(split->Slots[5].Code, kCodeTempo);
  EXPECT_EQ(split->Slots[5].DurDyn, 140);
  EXPECT_EQ(split->Slots[4].Code, kCodeText);
  EXPECT_EQ(split->Slots[3].Code, 0);
  // the instrument change never moves
  EXPECT_EQ(pP->ElementTally[TallyMidiChange], 1u);
  EXPECT_EQ(t.InstrCnt, 0u);
  // Moving the text and the tempo cleared their bits; the bit of the dropped instrument change
  // stays.
  EXPECT_EQ(ev->Pending, InstrPending);
}

TEST_F(SettleTest, WhatCannotMoveIsDropped) {
  struct Case {
    const char* Name;
    uint32_t Start;
    bool ReceiverHasText;
    uint32_t Text;   // "+Text"
    uint32_t Tempo;  // "+Tempo change"
  };
  // In the first row 1/64 later is already the next measure, so both items are lost. In the second
  // the receiver can hold only one text, so the moved one is lost, while the tempo goes on. That
  // receiver is full too, so the tempo and its own text have to move once more.
  const Case cases[] = {
      {"1/64 before the end of the measure", kWhole - kSixtyFourth, false, 1, 1},
      {"the next beat has a text of its own", kQuarter, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // a fresh context for each row
    SetUp();
    TrackState& t = AddTrack(6);
    BeatEvent* ev = FullBeat(t, 0, c.Start, kSixtyFourth);
    PendText(t, ev, 0);
    PendTempo(t, ev, 100);
    if (c.ReceiverHasText) {
      BeatEvent* next = FullBeat(t, 0, c.Start + kSixtyFourth, kSixtyFourth);
      PendText(t, next, 1);
    }
    ASSERT_EQ(ArrangeTracks(), 0);
    EXPECT_EQ(pP->ElementTally[TallyText], c.Text);
    EXPECT_EQ(pP->ElementTally[TallyTempoChange], c.Tempo);
    uint32_t texts = c.ReceiverHasText ? 2 : 1;
    // A dropped item is taken off the track's count as well as added to the tally, which keeps the
    // count in step with what is left.
    EXPECT_EQ(t.TextCnt, texts - c.Text);
    EXPECT_EQ(t.TempoCnt, 1 - c.Tempo);
    EXPECT_TRUE(ev->Pending & TextPending);  // dropped items keep their bit
  }
}

TEST_F(SettleTest, TracksBeyondTheLimitAreSettledToo) {
  for (uint32_t n : {20, 19, 18, 17, 16, 15, 14}) TrackWithNotes(n);
  TrackState& last = AddTrack(6);
  BeatEvent* ev = FullBeat(last, 0, 0, kQuarter);
  PendText(last, ev, 0);
  ASSERT_EQ(ArrangeTracks(), 0);
  EXPECT_EQ(last.Excluded, OverLimit);
  ASSERT_NE(ev->Next, nullptr);
  EXPECT_EQ(ev->Next->Slots[5].Code, kCodeText);
}

TEST_F(SettleTest, SplitWithoutMemoryFails) {
  TrackState& t = AddTrack(6);
  BeatEvent* ev = FullBeat(t, 0, 0, kQuarter);
  PendText(t, ev, 0);
  // 1 event, all in the first block: the split needs the block to be full
  while (pP->LastBlock->Filled < kEventsPerBlock) AddEvent(t, 1, 0, kQuarter);
  // With the block full, the event for the split needs a new block, and that is the allocation
  // made to fail. The failure is reported twice, hence the two blocks below.
  FailAllocationAt(1);
  EXPECT_EQ(ArrangeTracks(), 1);
  FailAllocationAt(0);
  EXPECT_EQ(Report(), FailureReport("Can't allocate BM") + FailureReport("PostAlloc"));
  EXPECT_EQ(ev->Next->Measure, 1);  // nothing was linked in
}

// Arranged, noticed and written: the text of a full beat lands 1/64 note (4 positions)
// later on the last string.
TEST_F(SettleTest, MovedTextIsWrittenASixtyFourthLater) {
  AddPoolText("Solo");
  TrackState& t = AddTrack(6);
  BeatEvent* ev = FullBeat(t, 0, kQuarter, kQuarter);
  PendText(t, ev, 0);
  // The steps depend on each other: the notice lists what arranging has tallied, and the document
  // contains the notice.
  ASSERT_EQ(ArrangeTracks(), 0);
  ASSERT_EQ(BuildNotice(), 0);
  ASSERT_EQ(WriteDocument(), 0);
  EXPECT_EQ(pP->SvfEnd, pP->SvfSz);
  Decoded d = Decode(pP->SvfBuf, pP->SvfSz);
  ASSERT_TRUE(d.Sound) << d.Fault;
  std::vector<Rec> expected;
  // Records run string by string within a measure. A quarter is 64 positions, so the text of the
  // beat at 64 stands at 68, behind the note of the sixth string.
  for (uint32_t s = 0; s < 6; ++s) {
    expected.push_back(Rec{SvfNote, 0, 0, s, 64, 1, 0x49});
    if (s == 5) expected.push_back(Rec{SvfText, 0, 0, 5, 68, kCodeText, 0});
  }
  EXPECT_TRUE(SameRecords(expected, d.Places));
  EXPECT_EQ(d.Texts, std::vector<std::string>{"Solo"});
}

}  // namespace
}  // namespace lorvane::test

// ---- whole conversions of Guitar Pro sources

namespace lorvane::test {
namespace {

// Eight six-string tracks, track t holding kNotes[t] eighth notes in its one measure;
// track 3 may be a drum track.
SongSpec EightTracks(bool drums) {
  // The note counts are the sort keys. Tracks 6 and 8 tie with 2, tracks 2 and 4 with 1, so the
  // order of equal keys shows and track 4 ends up last.
  const uint32_t kNotes[8] = {3, 1, 4, 1, 5, 2, 6, 2};
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v3.00";
  song.Measures = {MeasureSpec{}};
  song.Beats.assign(1, std::vector<std::vector<BeatSpec>>(8));
  for (uint32_t t = 0; t < 8; ++t) {
    TrackSpec track;
    track.Name = "Track " + std::to_string(t + 1);
    if (drums && t == 2) {
      track.Flags = 0x01;
      track.Frets = 99;
      track.Channel = 10;
    }
    song.Tracks.push_back(track);
    for (uint32_t i = 0; i < kNotes[t]; ++i) {
      // On the drum track the fret is the drum note itself; 38 comes back as the value of the drum
      // records.
      uint8_t fret = drums && t == 2 ? 38 : static_cast<uint8_t>(i);
      song.Beats[0][t].push_back(
          BeatSpec{.Duration = 1, .Notes = {NoteSpec{.String = 1, .Fret = fret}}});
    }
  }
  return song;
}

std::vector<std::string> TrackNames(const Decoded& d) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < d.Doc->TrackCount; ++i) out.emplace_back(d.Doc->Tracks[i].Name);
  return out;
}

// The version in the stamp comes from the song's identification, so this text suits only songs
// marked v3.00.
const std::string kStamp = "Translated from GUITAR PRO v3.00 by LVN V1.61\r\n\r\n";
const std::string kListHead = "Following tablature elements or effects have been suppressed\r\n";

TEST(ArrangedConversionTest, EightTracksWithoutPercussion) {
  Conversion c = Convert(BuildSong(EightTracks(false)));
  ASSERT_EQ(c.Result, 0) << c.Report;
  Decoded d = Decode(c.Document);
  ASSERT_TRUE(d.Sound) << d.Fault;
  // The keys are 6, 5, 4, 3, 2, 2, 1. Track 4 also has one note but comes after track 2 in the
  // source, so it is the one left out.
  EXPECT_EQ(TrackNames(d), (std::vector<std::string>{"Track 7", "Track 5", "Track 3", "Track 1",
                                                     "Track 6", "Track 8", "Track 2"}));
  EXPECT_EQ(d.Notice, kStamp + kListHead + "- Track:1\r\n\r\n");
  EXPECT_EQ(d.Doc->StringCount, 42);
  EXPECT_EQ(TrackRecords(d, 0).size(), 6u);
}

TEST(ArrangedConversionTest, EightTracksWithAPercussionTrackToMerge) {
  Conversion c = Convert(BuildSong(EightTracks(true)));
  ASSERT_EQ(c.Result, 0) << c.Report;
  Decoded d = Decode(c.Document);
  ASSERT_TRUE(d.Sound) << d.Fault;
  // Track 3 alone would rank third and push track 4 out. Merged into track 4, the last track that
  // fits with 6 + 6 = 12 strings, it leaves room for all, and the star marks the pair's name.
  EXPECT_EQ(TrackNames(d), (std::vector<std::string>{"Track 7", "Track 5", "Track 1", "Track 6",
                                                     "Track 8", "Track 2", "*Track 4"}));
  EXPECT_EQ(d.Notice, kStamp + kListHead + "- Drums added to instrument track:1\r\n\r\n");
  EXPECT_EQ(d.Doc->StringCount, 48);
  const SvfTrackInfo& merged = d.Doc->Tracks[6];
  EXPECT_EQ(merged.Strings, 12);
  EXPECT_EQ(merged.FirstString, 36);
  EXPECT_EQ(std::vector<uint8_t>(merged.Tuning, merged.Tuning + 12),
            (std::vector<uint8_t>{32, 37, 41, 46, 51, 56, 32, 37, 41, 46, 51, 56}));
  std::vector<Rec> expected = {Rec{SvfNote, 0, 6, 0, 0, 1, 0x49}};
  // The partner's six strings come first, so the drum notes lie on string index 6 of the pair. An
  // eighth is 32 positions.
  for (uint32_t i = 0; i < 4; ++i)
    expected.push_back(Rec{SvfDrum, 0, 6, 6, 32 * i, kCodeMidiDrum, 38, 11});
  EXPECT_TRUE(SameRecords(expected, TrackRecords(d, 6)));
}

TEST(ArrangedConversionTest, EightTracksWithADrumTablatureTrack) {
  Conversion c = Convert(BuildSong(EightTracks(true)), OptDrumsTab);
  ASSERT_EQ(c.Result, 0) << c.Report;
  Decoded d = Decode(c.Document);
  ASSERT_TRUE(d.Sound) << d.Fault;
  // As tablature the drum track is no candidate for a merge. It keeps its third place with 4
  // notes, and track 4 is left out again.
  EXPECT_EQ(TrackNames(d), (std::vector<std::string>{"Track 7", "Track 5", "Track 3", "Track 1",
                                                     "Track 6", "Track 8", "Track 2"}));
  EXPECT_EQ(d.Notice, kStamp + kListHead + "- Track:1\r\n\r\n");
  const SvfTrackInfo& drums = d.Doc->Tracks[2];
  EXPECT_EQ(drums.Strings, 8);
  EXPECT_EQ(drums.DrumTab, 98);
  EXPECT_EQ(drums.Instrument, 25);
  std::vector<Rec> expected;
  for (uint32_t i = 0; i < 4; ++i)
    expected.push_back(Rec{SvfNote, 0, 2, 5, 32 * i, 2, 0x49});  // snare: line 6, fret 1
  EXPECT_TRUE(SameRecords(expected, TrackRecords(d, 2)));
}

TEST(ArrangedConversionTest, NoTrackToWrite) {
  SongSpec song = SimpleSong();
  // MIDI 97 next to 64 is unsupported, as in the tuning table. The beats are removed as well, so
  // the track is empty, and the fallback cannot take it either.
  song.Tracks[0].Tuning = {97, 64, 55, 50, 45, 40, 0};
  song.Beats.clear();
  Conversion c = Convert(BuildSong(song));
  EXPECT_EQ(c.Result, ResNoTrack);
  EXPECT_EQ(
      c.Report,
      std::string("No active and compatible track in song.gp3\r\nFICHIER GUITAR PRO v3.00\r\n") +
          kNotTranslated);
}

}  // namespace
}  // namespace lorvane::test
