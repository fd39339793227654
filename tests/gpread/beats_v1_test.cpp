#include "gpread/beats_v1.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstring>

#include "byte_builder.h"
#include "context_fixture.h"
#include "conversion.h"
#include "core/event_store.h"
#include "core/memory.h"
#include "core/tally.h"
#include "failure_text.h"
#include "gp_file_v1.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane::test {
namespace {

constexpr const char* kV100 = "FICHIER GUITARE PRO v1.00";
constexpr const char* kV101 = "FICHIER GUITARE PRO v1.01";
constexpr const char* kV102 = "FICHIER GUITARE PRO v1.02";
constexpr const char* kV103 = "FICHIER GUITARE PRO v1.03";
constexpr const char* kV104 = "FICHIER GUITARE PRO v1.04";
constexpr const char* kV221 = "FICHIER GUITAR PRO v2.21";

constexpr uint32_t kQuarter = 2882880;  // ticks

// Offsets inside a beat of a 2.21 file without mix, stroke, tuplet, effect, chord or
// text: length 0-3, duration 4, flags 5, flags 2 at 6, the three bitmaps 7-9, string
// data from 10. A 1.0x beat has no flags 2 and no grace bitmap: bitmaps 6-7, data from 8.
constexpr size_t kNoteBitmap221 = 7;
constexpr size_t kStringData221 = 10;

V1NoteSpec On(int string, uint8_t fret) {
  return V1NoteSpec{.String = string, .Fret = fret};
}

V1BeatSpec Beat(int8_t duration, std::vector<V1NoteSpec> notes) {
  V1BeatSpec beat;
  beat.Duration = duration;
  beat.Notes = std::move(notes);
  return beat;
}

V1BeatSpec Quarter(std::vector<V1NoteSpec> notes) {
  return Beat(0, std::move(notes));
}

class BeatsV1Test : public ContextTest {
 protected:
  // The song around the beats: the version, tracks of these string counts with 24
  // frets, and two 4/4 measures.
  void Prepare(const char* ident, std::vector<int> strings = {6}) {
    std::snprintf(pP->FileType, sizeof pP->FileType, "%s", ident);
    layout_ = LayoutOf(ident);
    pP->VerMaj = layout_.VerMaj;
    pP->VerMin = static_cast<uint16_t>(layout_.Version % 100);
    pP->Version = layout_.Version;
    strings_ = strings;
    pP->TrkNb = static_cast<int32_t>(strings.size());
    for (size_t t = 0; t < strings.size(); ++t) {
      pP->Tracks[t].Rec.Strings = static_cast<uint16_t>(strings[t]);
      pP->Tracks[t].AllStr = static_cast<uint8_t>((1u << strings[t]) - 1);
      pP->Tracks[t].FretNb = 24;
    }
    pP->Measures = static_cast<MeasureInfo*>(AllocZeroed(2 * sizeof(MeasureInfo)));
    for (int m = 0; m < 2; ++m) {
      pP->Measures[m].Num = 4;
      pP->Measures[m].Den = 4;
      ASSERT_EQ(SettleTimeSignature(&pP->Measures[m]), 0);
    }
    pP->Hdr.MeasureCount = 2;
  }

  // Writes the beats of every track and reads them as measure `measure`.
  uint16_t ReadMeasure(const std::vector<std::vector<V1BeatSpec>>& beats, uint16_t measure = 0) {
    ByteBuilder b;
    beatAt_.assign(beats.size(), {});
    std::vector<uint32_t> counts;
    for (size_t t = 0; t < beats.size(); ++t) {
      for (const V1BeatSpec& beat : beats[t])
        beatAt_[t].push_back(PutBeatV1(b, beat, layout_, strings_[t]));
      counts.push_back(static_cast<uint32_t>(beats[t].size()));
    }
    bytes_ = b.Bytes();
    return ReadRaw(bytes_, counts, measure);
  }
  uint16_t ReadOne(const V1BeatSpec& beat) { return ReadMeasure({{beat}}); }

  // Reads `bytes` as the beats of one measure, with these beat counts per track.
  uint16_t ReadRaw(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& counts,
                   uint16_t measure = 0) {
    for (size_t t = 0; t < counts.size(); ++t) pP->Tracks[t].BeatNb = counts[t];
    Attach(bytes);
    pP->CurMeas = measure;
    return ReadMeasureBeatsV1();
  }

  std::vector<BeatEvent*> Events(int track) const {
    std::vector<BeatEvent*> out;
    for (BeatEvent* ev = pP->Tracks[track].FirstEvent; ev; ev = ev->Next) out.push_back(ev);
    return out;
  }
  const NoteSlot& Slot(int track, size_t event, int slot) const {
    return Events(track).at(event)->Slots[slot];
  }

  std::string Failure(const std::string& message, size_t offset, int measure = 1, int track = 1,
                      int beat = 1, int string = 1) const {
    return FailureText(message, "t.gp4", pP->FileType, static_cast<uint32_t>(offset), measure,
                       track, beat, string);
  }

  V1Layout layout_;
  std::vector<int> strings_;
  std::vector<std::vector<size_t>> beatAt_;
  std::vector<uint8_t> bytes_;
};

TEST_F(BeatsV1Test, LengthsInBothUnits) {
  struct Case {
    const char* Ident;
    uint32_t Length;
    uint32_t Ticks;
  };
  const Case cases[] = {
      {kV101, 96, kQuarter},  {kV100, 1, 30030}, {kV100, 1920, 57657600},
      {kV102, 480, kQuarter}, {kV102, 1, 6006},  {kV221, 1920, 11531520},
      {kV221, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Ident) + " length " + std::to_string(c.Length));
    Reset();
    Prepare(c.Ident);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Length = c.Length;
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    ASSERT_EQ(Events(0).size(), 1u);
    EXPECT_EQ(Events(0)[0]->Length, c.Ticks);
    EXPECT_EQ(pP->InPos, bytes_.size());
  }
  for (const char* ident : {kV100, kV221}) {
    SCOPED_TRACE(ident);
    Reset();
    Prepare(ident);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Length = 1921;
    EXPECT_EQ(ReadOne(beat), 1);
    EXPECT_EQ(Report(), Failure(" OutRange", 4));
  }
}

TEST_F(BeatsV1Test, BeatsPastTheMeasureEndAreReadAndCounted) {
  Prepare(kV221, {6, 4});
  std::vector<V1BeatSpec> six;
  for (uint8_t f = 0; f < 6; ++f) six.push_back(Quarter({On(1, f)}));
  std::vector<V1BeatSpec> four(4, Quarter({On(2, 7)}));
  ASSERT_EQ(ReadMeasure({six, four}), 0) << Report();
  std::vector<BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 4u);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i]->Measure, 0);
    EXPECT_EQ(events[i]->Start, i * kQuarter);
    EXPECT_EQ(events[i]->Length, kQuarter);
    EXPECT_EQ(events[i]->Slots[0].Code, i + 1);
  }
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 2u) << "the fifth and the sixth beat";
  EXPECT_EQ(pP->Tracks[0].NoteCnt, 4u) << "their notes are not mapped";
  EXPECT_EQ(Events(1).size(), 4u);
  EXPECT_EQ(pP->InPos, bytes_.size());
}

TEST_F(BeatsV1Test, AWholeNoteThenAnythingIsPastTheEnd) {
  Prepare(kV103);
  ASSERT_EQ(ReadMeasure({{Beat(-2, {On(1, 0)}), Quarter({On(1, 1)})}}), 0) << Report();
  EXPECT_EQ(Events(0).size(), 1u);
  EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 1u);
}

TEST_F(BeatsV1Test, MeasuresFollowOneAnotherInTheTrackList) {
  Prepare(kV221, {6, 6});
  ASSERT_EQ(ReadMeasure({{Quarter({On(1, 0)}), Beat(-1, {On(1, 1)})}, {}}), 0) << Report();
  ASSERT_EQ(ReadMeasure({{Beat(-1, {On(1, 2)}), Beat(-1, {On(1, 3)})}, {}}, 1), 0) << Report();
  std::vector<BeatEvent*> events = Events(0);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2]->Measure, 1);
  EXPECT_EQ(events[2]->Start, 0u);
  EXPECT_EQ(events[3]->Start, 2 * kQuarter);
  EXPECT_EQ(PrevEvent(events[2]), events[1]);
  EXPECT_EQ(PrevEvent(events[0]), nullptr);
  EXPECT_EQ(pP->Tracks[0].Cursor, events[3]);
  EXPECT_EQ(pP->Tracks[1].FirstEvent, nullptr) << "no beats, no events";
}

TEST_F(BeatsV1Test, RestsAndTiedBeatsReadNoNotes) {
  Prepare(kV221, {6, 4});
  V1BeatSpec rest = Quarter({});
  rest.Flags = 0x08;
  V1BeatSpec tied = Quarter({});
  tied.Flags = 0x40;
  ASSERT_EQ(ReadMeasure({{Quarter({On(2, 5), On(6, 3)}), tied, rest, Quarter({On(1, 0)})}, {rest}}),
            0)
      << Report();
  EXPECT_EQ(pP->InPos, bytes_.size()) << "no bitmaps after a rest or a tied beat";
  EXPECT_EQ(pP->OptSil, 2);
  // The tied beat continues both notes of the beat before it, with a tie's dynamic.
  EXPECT_EQ(Slot(0, 1, 1).Code, 6);
  EXPECT_EQ(Slot(0, 1, 5).Code, 4);
  EXPECT_EQ(Slot(0, 1, 1).DurDyn, 6 | 0xE0);
  // A rest sits in the middle slot: 3 of six strings, 2 of four.
  EXPECT_EQ(Slot(0, 2, 3).Code, kCodeRest);
  EXPECT_EQ(Slot(0, 2, 3).DurDyn, 6);
  EXPECT_EQ(Slot(1, 0, 2).Code, kCodeRest);
  EXPECT_EQ(Slot(0, 3, 0).Code, 1);
}

TEST_F(BeatsV1Test, DurationCodes) {
  struct Case {
    int8_t Duration;
    uint8_t Flags;
    uint8_t DurCode;
    uint32_t Bits;  // FxDot and FxXlet left set
  };
  const Case cases[] = {
      {1, 0x00, 9, 0},      {1, 0x10, 7, FxDot},   {1, 0x20, 11, FxXlet}, {1, 0x30, 9, 0},
      {0, 0x20, 8, FxXlet}, {4, 0x20, 18, 0},      {4, 0x10, 16, FxDot},  {-2, 0x10, 0, 0},
      {-1, 0x10, 1, FxDot}, {3, 0x20, 17, FxXlet}, {-2, 0x00, 0, 0},      {-2, 0x20, 2, FxXlet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("duration " + std::to_string(c.Duration) + " flags " + std::to_string(c.Flags));
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Beat(c.Duration, {On(1, 0)});
    beat.Flags = c.Flags;
    beat.Length = 480;  // the length plays no part in the code
    beat.TupletKind = 2;
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    EXPECT_EQ(pP->DurCode, c.DurCode);
    EXPECT_EQ(pP->EfctFlags & (FxDot | FxXlet), c.Bits);
    EXPECT_EQ(Slot(0, 0, 0).DurDyn & 0x1F, c.DurCode);
    if (c.Bits & FxXlet) {
      EXPECT_EQ(pP->Xlet, 3u);
    }
    EXPECT_EQ(pP->InPos, bytes_.size()) << "the tuplet kind is read in every case";
  }
}

TEST_F(BeatsV1Test, TupletKindRange) {
  struct Case {
    int8_t Duration;
    uint8_t Kind;
    bool Accepted;
  };
  const Case cases[] = {{1, 0, false}, {1, 1, true}, {1, 3, true}, {1, 4, false}, {4, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("duration " + std::to_string(c.Duration) + " kind " + std::to_string(c.Kind));
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Beat(c.Duration, {On(1, 0)});
    beat.Flags = 0x20;
    beat.TupletKind = c.Kind;
    if (c.Accepted) {
      EXPECT_EQ(ReadOne(beat), 0) << Report();
    } else {
      EXPECT_EQ(ReadOne(beat), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", 8));
    }
  }
}

TEST_F(BeatsV1Test, NoteBitmapsOfTheLowBits) {
  struct Case {
    const char* Name;
    int Strings;
    std::vector<int> NoteStrings;
    std::optional<uint8_t> Bitmap;
  };
  const Case cases[] = {
      {"0x21 on six strings", 6, {1, 6}, std::nullopt},
      {"0x3F on six strings", 6, {1, 2, 3, 4, 5, 6}, std::nullopt},
      {"0x40 on six strings", 6, {}, 0x40},
      {"0x0F on four strings", 4, {1, 2, 3, 4}, std::nullopt},
      {"0x10 on four strings", 4, {}, 0x10},
      {"0x1F on five strings", 5, {1, 2, 3, 4, 5}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(kV221, {c.Strings});
    V1BeatSpec beat = Quarter({});
    for (int s : c.NoteStrings) beat.Notes.push_back(On(s, static_cast<uint8_t>(s)));
    beat.NoteBitmap = c.Bitmap;
    if (c.Bitmap) {
      EXPECT_EQ(ReadOne(beat), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", kNoteBitmap221 + 1));
      continue;
    }
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    for (int s = 1; s <= c.Strings; ++s) {
      SCOPED_TRACE(s);
      bool played = std::find(c.NoteStrings.begin(), c.NoteStrings.end(), s) != c.NoteStrings.end();
      EXPECT_EQ(Slot(0, 0, s - 1).Code, played ? s + 1 : 0);
    }
    EXPECT_EQ(pP->BmpNote, 0) << "every bit removed as its note is read";
  }
}

TEST_F(BeatsV1Test, EffectAndGraceBitmapsAreBoundedToo) {
  for (size_t bitmap : {kNoteBitmap221 + 1, kNoteBitmap221 + 2}) {
    SCOPED_TRACE(bitmap);
    Reset();
    Prepare(kV221);
    ByteBuilder b;
    PutBeatV1(b, Quarter({}), layout_, 6);
    std::vector<uint8_t> bytes = b.Bytes();
    bytes[bitmap] = 0x40;
    EXPECT_EQ(ReadRaw(bytes, {1}), 1);
    EXPECT_EQ(Report(), Failure(" OutRange", bitmap + 1));
  }
}

// The layouts themselves, byte by byte, apart from the builder.
TEST_F(BeatsV1Test, BeatLayoutOfBothGenerations) {
  Prepare(kV103);
  ByteBuilder old;
  old.U32(480);  // length, 1/1920 whole notes
  old.I8(0);     // quarter
  old.U8(0x00);  // flags 1
  old.U8(0x21);  // notes on strings 1 and 6
  old.U8(0x20);  // a note effect on string 1
  old.U8(5);     // string 1: fret
  old.U8(1);     //   note effect code without data
  old.U8(3);     // string 6: fret
  ASSERT_EQ(ReadRaw(old.Bytes(), {1}), 0) << Report();
  EXPECT_EQ(pP->InPos, old.Size());
  EXPECT_EQ(Slot(0, 0, 0).Code, 6);
  EXPECT_EQ(Slot(0, 0, 5).Code, 4);
  EXPECT_EQ(Slot(0, 0, 0).DurDyn, 6 | (2 << 5)) << "dynamic 6 when the file gives none";

  Reset();
  Prepare(kV221);
  ByteBuilder b;
  b.U32(240);  // length, 1/1920 whole notes
  b.I8(1);     // eighth
  b.U8(0x00);  // flags 1
  b.U8(0x00);  // flags 2
  b.U8(0x21);  // notes on strings 1 and 6
  b.U8(0x00);  // no note effect
  b.U8(0x01);  // a grace note on string 6
  b.U8(7);     // string 1: fret
  b.U8(8);     //   dynamic
  b.U8(3);     // string 6: fret
  b.U8(6);     //   dynamic
  b.U8(5);     //   grace note: fret
  b.U8(4);     //     dynamic
  b.U8(2);     //     duration
  ASSERT_EQ(ReadRaw(b.Bytes(), {1}), 0) << Report();
  EXPECT_EQ(pP->InPos, b.Size());
  EXPECT_EQ(Events(0)[0]->Length, kQuarter / 2);
  EXPECT_EQ(Slot(0, 0, 0).Code, 8);
  EXPECT_EQ(Slot(0, 0, 0).DurDyn, 9);
  EXPECT_EQ(Slot(0, 0, 5).Code, 4 | kCodeGraceBit);
  EXPECT_EQ(Slot(0, 0, 5).Xtra, 5 | 0x20);
  EXPECT_EQ(pP->AppoDyn, 4);
  EXPECT_EQ(pP->AppoDur, 2);
}

TEST_F(BeatsV1Test, Frets) {
  struct Case {
    const char* Name;
    bool Drums;
    uint8_t Fret;
    const char* Refusal;  // none: accepted
    uint8_t NoteType;
  };
  const Case cases[] = {
      {"0", false, 0, nullptr, kNoteNormal},
      {"24", false, 24, nullptr, kNoteNormal},
      {"25", false, 25, "Bad fret", 0},
      {"99", false, 99, "Bad fret", 0},
      {"100 dead", false, 100, nullptr, kNoteDead},
      {"101", false, 101, "Bad fret", 0},
      {"255", false, 255, "Bad fret", 0},
      {"drum 0", true, 0, nullptr, kNoteNormal},
      {"drum 99", true, 99, nullptr, kNoteNormal},
      {"drum 100", true, 100, "Bad fret percu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(kV221);
    pP->Tracks[0].Percussion = c.Drums;
    pP->Tracks[0].PercAsInstr = c.Drums;
    uint16_t status = ReadOne(Quarter({On(3, c.Fret)}));
    if (c.Refusal) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Report(), Failure(c.Refusal, kStringData221 + 1, 1, 1, 1, 3));
      continue;
    }
    ASSERT_EQ(status, 0) << Report();
    EXPECT_EQ(pP->NoteType, c.NoteType);
    const NoteSlot& slot = Slot(0, 0, 2);
    if (c.Drums) {
      EXPECT_EQ(slot.Code, kCodeMidiDrum);
      EXPECT_EQ(slot.DurDyn, c.Fret);
    } else if (c.NoteType == kNoteDead) {
      EXPECT_EQ(slot.Code, kCodeDeadOrFret0);
      EXPECT_EQ(slot.Eff, kEffDead);
    } else {
      EXPECT_EQ(slot.Code, c.Fret + 1);
    }
  }
}

TEST_F(BeatsV1Test, Dynamics) {
  struct Case {
    const char* Ident;
    uint8_t Dynamic;
    bool Accepted;
    uint8_t DurDyn;  // of a quarter note
  };
  const Case cases[] = {
      {kV103, 0, true, 0x46},  // no dynamic in the file: 6
      {kV221, 8, true, 0x06}, {kV221, 1, true, 0xE6}, {kV221, 6, true, 0x46},
      {kV221, 0, false, 0},   {kV221, 9, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Ident) + " dynamic " + std::to_string(c.Dynamic));
    Reset();
    Prepare(c.Ident);
    V1NoteSpec note = On(1, 0);
    note.Dynamic = c.Dynamic;
    if (!c.Accepted) {
      EXPECT_EQ(ReadOne(Quarter({note})), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", kStringData221 + 2));
      continue;
    }
    ASSERT_EQ(ReadOne(Quarter({note})), 0) << Report();
    EXPECT_EQ(Slot(0, 0, 0).DurDyn, c.DurDyn);
  }
}

TEST_F(BeatsV1Test, NoteEffectCodes) {
  for (uint8_t code = 0; code <= 8; ++code) {
    SCOPED_TRACE(static_cast<int>(code));
    Reset();
    Prepare(kV221);
    V1NoteSpec note = On(1, 0);
    note.Effect = code;
    V1BeatSpec beat = Quarter({note});
    std::vector<uint8_t> bytes;
    {
      ByteBuilder b;
      PutBeatV1(b, beat, layout_, 6);
      bytes = b.Bytes();
    }
    if (code == 0 || code == 8) {
      // The builder takes 0 as no effect: give string 1 an effect code all the same.
      bytes[kNoteBitmap221 + 1] = 0x20;
      bytes.insert(bytes.begin() + kStringData221 + 2, code);
      EXPECT_EQ(ReadRaw(bytes, {1}), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", kStringData221 + 3));
      continue;
    }
    ASSERT_EQ(ReadRaw(bytes, {1}), 0) << Report();
    bool bend = code == 5 || code == 6;
    EXPECT_EQ(pP->InPos, kStringData221 + 3 + (bend ? 8u : 0u));
    EXPECT_EQ(pP->ElementTally[TallyBend], bend ? 1u : 0u);
    EXPECT_EQ(Slot(0, 0, 0).Code, 1) << "nothing else of the note changes";
  }
}

TEST_F(BeatsV1Test, GraceNotes) {
  struct Case {
    const char* Name;
    uint32_t FretNb;
    V1GraceSpec Grace;
    const char* Refusal;  // none: accepted
    size_t FailsAfter;
  };
  const Case cases[] = {
      {"fret 3", 24, {3, 6, 1}, nullptr, 0},
      {"fret 24 of 24", 24, {24, 6, 1}, nullptr, 0},
      {"fret 25 of 24", 24, {25, 6, 1}, "AppoFret", kStringData221 + 3},
      {"fret 21 of 20", 20, {21, 6, 1}, "AppoFret", kStringData221 + 3},
      {"fret 100 dead", 24, {100, 6, 1}, nullptr, 0},
      {"dynamic 0", 24, {3, 0, 1}, " OutRange", kStringData221 + 4},
      {"dynamic 9", 24, {3, 9, 1}, " OutRange", kStringData221 + 4},
      {"duration 0", 24, {3, 6, 0}, " OutRange", kStringData221 + 5},
      {"duration 3", 24, {3, 6, 3}, nullptr, 0},
      {"duration 4", 24, {3, 6, 4}, " OutRange", kStringData221 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(kV221);
    pP->Tracks[0].FretNb = c.FretNb;
    V1NoteSpec note = On(1, 0);
    note.Grace = c.Grace;
    uint16_t status = ReadOne(Quarter({note}));
    if (c.Refusal) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Report(), Failure(c.Refusal, c.FailsAfter));
      continue;
    }
    ASSERT_EQ(status, 0) << Report();
    EXPECT_TRUE(pP->EfctFlags & FxGrace);
    const NoteSlot& slot = Slot(0, 0, 0);
    if (c.Grace.Fret == 100) {
      EXPECT_EQ(pP->AppoFret, -1);
      EXPECT_EQ(pP->ElementTally[TallyDeadAppogiature], 1u);
      EXPECT_EQ(slot.Code, 1);
    } else {
      EXPECT_EQ(pP->AppoFret, c.Grace.Fret);
      EXPECT_EQ(slot.Code, 1 | kCodeGraceBit);
      EXPECT_EQ(slot.Xtra, c.Grace.Fret | 0x20) << "always without transition";
    }
  }
}

TEST_F(BeatsV1Test, AGraceNoteWithoutItsNoteIsSkippedAndCounted) {
  Prepare(kV221);
  V1BeatSpec beat = Quarter({On(1, 4), On(3, 2)});
  beat.GraceOnly = {2, 6};
  ASSERT_EQ(ReadOne(beat), 0) << Report();
  EXPECT_EQ(pP->InPos, bytes_.size());
  EXPECT_EQ(pP->ElementTally[TallyAppogiatureWithoutNote], 2u);
  EXPECT_EQ(Slot(0, 0, 0).Code, 5);
  EXPECT_EQ(Slot(0, 0, 1).Code, 0);
  EXPECT_EQ(Slot(0, 0, 2).Code, 3);
}

TEST_F(BeatsV1Test, BeatEffectCodes) {
  struct Case {
    uint8_t Code;
    uint32_t Bit;
  };
  const Case cases[] = {
      {1, FxVibrato}, {2, FxWideVib}, {3, FxTremBar}, {4, FxFadeIn},  {5, FxTap},
      {6, FxSlap},    {7, FxPop},     {8, FxNatHarm}, {9, FxArtHarm}, {112, 0},
  };
  constexpr uint32_t kEffects =
      FxVibrato | FxWideVib | FxTremBar | FxFadeIn | FxTap | FxSlap | FxPop | FxNatHarm | FxArtHarm;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Code));
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Quarter({});
    beat.Flags = 0x0C;  // a rest with a beat effect, so that no note takes the effect
    beat.Effect = c.Code;
    ASSERT_EQ(ReadMeasure({{beat, Quarter({On(1, 0)})}}), 0) << Report();
    EXPECT_EQ(pP->InPos, bytes_.size()) << "the tremolo bar's 8 bytes are skipped";
    EXPECT_EQ(Events(0).size(), 2u);
    // The next beat starts afresh.
    EXPECT_EQ(pP->EfctFlags & kEffects, 0u);
    Reset();
    Prepare(kV221);
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    EXPECT_EQ(pP->EfctFlags & kEffects, c.Bit);
  }
}

TEST_F(BeatsV1Test, UnknownBeatEffectCodes) {
  struct Case {
    uint8_t Code;
    std::string Report;
  };
  const Case cases[] = {
      {0, ""},
      {10, "NYOpt1Efct inconnu 0xa\r\n"},
      {111, "NYOpt1Efct inconnu 0x6f\r\n"},
      {113, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Code));
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Flags = 0x04;
    beat.Effect = c.Code;
    EXPECT_EQ(ReadOne(beat), 1);
    // Offsets: length, duration, flags 1, flags 2, then the effect code.
    EXPECT_EQ(Report(), c.Report + Failure(c.Report.empty() ? " OutRange" : "NYOpt1Efct", 8));
  }
}

TEST_F(BeatsV1Test, MixChange) {
  Prepare(kV221);
  V1BeatSpec beat = Quarter({On(1, 0)});
  beat.Flags2 = 0x02;
  beat.Mix = V1MixSpec{.Flags = 0x3F, .Tempo = 200, .Instrument = 30};
  ASSERT_EQ(ReadOne(beat), 0) << Report();
  EXPECT_EQ(pP->InPos, bytes_.size());
  const BeatEvent* ev = Events(0)[0];
  EXPECT_EQ(ev->Pending, TempoPending | InstrPending);
  EXPECT_EQ(ev->Tempo, 200);
  EXPECT_EQ(ev->Instrument, 30);
  for (TallyRow row : {TallyVolumeChange, TallyPanChange, TallyChorusChange, TallyReverbChange}) {
    EXPECT_EQ(pP->ElementTally[row], 1u) << kTallyNames[row];
  }
}

TEST_F(BeatsV1Test, MixChangesOfABeatPastTheEndStillCount) {
  Prepare(kV221);
  std::vector<V1BeatSpec> beats(4, Quarter({On(1, 0)}));
  V1BeatSpec late = Quarter({On(1, 0)});
  late.Flags2 = 0x02;
  late.Mix = V1MixSpec{.Flags = 0x13, .Instrument = 4};  // reverb, volume, instrument
  beats.push_back(late);
  ASSERT_EQ(ReadMeasure({beats}), 0) << Report();
  EXPECT_EQ(pP->ElementTally[TallyReverbChange], 1u);
  EXPECT_EQ(pP->ElementTally[TallyVolumeChange], 1u);
  EXPECT_EQ(pP->ElementTally[TallyPanChange], 0u);
  for (const BeatEvent* ev : Events(0)) EXPECT_EQ(ev->Pending, 0);
}

TEST_F(BeatsV1Test, MixChangeRanges) {
  struct Case {
    const char* Name;
    V1MixSpec Mix;
    size_t FailsAfter;  // 0: accepted
    uint16_t Tempo;
  };
  const Case cases[] = {
      {"flags 0x40", V1MixSpec{.Flags = 0x40}, 8, 0},
      {"instrument 127", V1MixSpec{.Flags = 0x01, .Instrument = 127}, 0, 0},
      {"instrument 128", V1MixSpec{.Flags = 0x01, .Instrument = 128}, 9, 0},
      {"any tempo", V1MixSpec{.Flags = 0x20, .Tempo = 0xFFFFFFFF}, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Flags2 = 0x02;
    beat.Mix = c.Mix;
    if (c.FailsAfter) {
      EXPECT_EQ(ReadOne(beat), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", c.FailsAfter));
      continue;
    }
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    if (c.Tempo) {
      EXPECT_EQ(Events(0)[0]->Tempo, c.Tempo);
    }
  }
}

TEST_F(BeatsV1Test, Strokes) {
  struct Case {
    uint8_t Direction;
    int MarkedSlot;  // -1: refused
  };
  // A down stroke marks the beat's last note, an up stroke its first.
  const Case cases[] = {{0, -1}, {1, 5}, {2, 0}, {3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Direction));
    Reset();
    Prepare(kV221);
    V1BeatSpec beat = Quarter({On(1, 3), On(6, 3)});
    beat.Flags2 = 0x01;
    beat.Stroke = c.Direction;
    if (c.MarkedSlot < 0) {
      EXPECT_EQ(ReadOne(beat), 1);
      EXPECT_EQ(Report(), Failure(" OutRange", 8));
      continue;
    }
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    EXPECT_EQ(pP->InPos, bytes_.size());
    for (int s : {0, 5}) {
      SCOPED_TRACE(s);
      EXPECT_EQ(Slot(0, 0, s).Xtra, s == c.MarkedSlot ? 0x50 : 0);
    }
  }
  Reset();
  Prepare(kV221);
  V1BeatSpec beat = Quarter({On(1, 3)});
  beat.Flags2 = 0x04;
  EXPECT_EQ(ReadOne(beat), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", 7));
}

TEST_F(BeatsV1Test, OnlyMajorVersion2HasTheSecondFlagsByte) {
  Prepare(kV104);
  V1BeatSpec beat = Quarter({On(1, 3)});
  beat.Flags2 = 0x03;  // not written for 1.04
  ASSERT_EQ(ReadOne(beat), 0) << Report();
  EXPECT_EQ(pP->InPos, bytes_.size());
  EXPECT_EQ(Slot(0, 0, 0).Xtra, 0) << "no stroke";
}

TEST_F(BeatsV1Test, ChordDiagramsOfBothLayouts) {
  struct Case {
    const char* Name;
    const char* Ident;
    V1ChordSpec Chord;
  };
  const Case cases[] = {
      {"older, no padding", kV103, V1ChordSpec{.Name = "Am"}},
      {"older, padding 7", kV103, V1ChordSpec{.Name = "Am", .Padding = 7}},
      {"older, empty name", kV102, V1ChordSpec{.Name = "", .Padding = 3}},
      {"older, longest name", kV100, V1ChordSpec{.Name = std::string(20, 'c'), .Padding = 1}},
      {"newer, F 12", kV104, V1ChordSpec{.Name = "E", .Frets = 12}},
      {"newer, F 0", kV104, V1ChordSpec{.Name = "E", .Frets = 0}},
      {"newer, F 255", kV221, V1ChordSpec{.Name = "E", .Frets = 255}},
      {"newer, F 256", kV221, V1ChordSpec{.Name = "E", .Frets = 256}},
      {"newer, F with the top bit", kV221, V1ChordSpec{.Name = "E", .Frets = 0x80000100}},
      {"newer, barres", kV221, V1ChordSpec{.Name = "E", .Frets = 12, .Barres = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(c.Ident);
    V1BeatSpec beat = Quarter({On(1, 2)});
    beat.Flags = 0x02;
    beat.Chord = c.Chord;
    ASSERT_EQ(ReadOne(beat), 0) << Report();
    EXPECT_EQ(pP->InPos, bytes_.size());
    EXPECT_EQ(Slot(0, 0, 0).Code, 3) << "the notes after the chord are read in step";
  }
}

TEST_F(BeatsV1Test, ChordDiagramRefusals) {
  struct Case {
    const char* Name;
    const char* Ident;
    V1ChordSpec Chord;
    const char* Message;
    size_t FailsAfter;  // 0: at the end of the input
  };
  // 1.0x offsets: length 0-3, duration 4, flags 5, then the chord.
  const Case cases[] = {
      {"older, field size 0", kV103, V1ChordSpec{.Name = "Am", .FieldSize = 0}, " OutRange", 7},
      {"older, name of 21", kV103, V1ChordSpec{.Name = std::string(21, 'c')}, " OutRange", 8},
      {"newer, name of 21", kV104, V1ChordSpec{.Name = std::string(21, 'c')}, " OutRange", 7},
      // A name longer than its field: the 8-bit rest wraps to 254 bytes, which take the
      // rest of the input, and the bitmaps are not there.
      {"older, name beyond its field", kV103, V1ChordSpec{.Name = "Am", .FieldSize = 1}, " EOF", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(c.Ident);
    V1BeatSpec beat = Quarter({On(1, 2)});
    beat.Flags = 0x02;
    beat.Chord = c.Chord;
    EXPECT_EQ(ReadOne(beat), 1);
    EXPECT_EQ(Report(), Failure(c.Message, c.FailsAfter ? c.FailsAfter : bytes_.size()));
  }
}

TEST_F(BeatsV1Test, TextsGoToThePool) {
  struct Case {
    const char* Ident;
    std::string Text;
  };
  const Case cases[] = {
      {kV103, "abcd"}, {kV100, ""}, {kV104, "Intro"}, {kV221, std::string(50, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Ident) + " " + c.Text);
    Reset();
    Prepare(c.Ident);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Flags = 0x01;
    beat.Text = c.Text;
    ASSERT_EQ(ReadMeasure({{beat, beat}}), 0) << Report();
    EXPECT_EQ(pP->InPos, bytes_.size());
    EXPECT_EQ(pP->Hdr.TextCount, 1) << "the same text once";
    EXPECT_EQ(std::string(pP->TextPool), c.Text);
    for (const BeatEvent* ev : Events(0)) {
      EXPECT_EQ(ev->Pending, TextPending);
      EXPECT_EQ(ev->TextIdx, 0);
    }
  }
}

TEST_F(BeatsV1Test, TextRefusals) {
  struct Case {
    const char* Name;
    const char* Ident;
    std::string Text;
    std::optional<uint8_t> Inner;
    std::string Before;  // report lines before the failure reports
    bool ReadFails;      // the string read itself reports first
    size_t FailsAfter;
  };
  // 1.0x offsets: length 0-3, duration 4, flags 5, the text's length byte 6.
  const Case cases[] = {
      {"inner length 60", kV103, "abcd", 60, "txtsz:60 V < 104\r\n", false, 12},
      {"inner length 50", kV103, std::string(49, 'a'), 50, "txtsz:50 V < 104\r\n", false, 57},
      {"51 characters", kV104, std::string(51, 'a'), std::nullopt, "", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Prepare(c.Ident);
    V1BeatSpec beat = Quarter({On(1, 0)});
    beat.Flags = 0x01;
    beat.Text = c.Text;
    beat.TextInnerLength = c.Inner;
    EXPECT_EQ(ReadOne(beat), 1);
    std::string expected = c.Before;
    if (c.ReadFails) expected += Failure(" OutRange", c.FailsAfter);
    expected += Failure("AddText", c.FailsAfter);
    EXPECT_EQ(Report(), expected);
  }
}

TEST_F(BeatsV1Test, ATextThatFindsThePoolFullIsCounted) {
  Prepare(kV221);
  pP->Hdr.TextCount = 255;  // 255 empty texts
  pP->TextPoolUsed = 255;
  V1BeatSpec beat = Quarter({On(1, 0)});
  beat.Flags = 0x01;
  beat.Text = "new";
  ASSERT_EQ(ReadOne(beat), 0) << Report();
  EXPECT_EQ(pP->CurText, -1);
  EXPECT_EQ(pP->ElementTally[TallyText], 1u);
  EXPECT_EQ(Events(0)[0]->Pending, 0);
}

TEST_F(BeatsV1Test, FailuresNameTheirMeasureTrackBeatAndString) {
  Prepare(kV221, {6, 6});
  std::vector<V1BeatSpec> second = {Quarter({On(1, 0)}), Quarter({On(1, 0)}),
                                    Quarter({On(2, 1), On(4, 25)})};
  EXPECT_EQ(ReadMeasure({{Quarter({On(1, 0)})}, second}, 1), 1);
  // String 2's fret and dynamic come before string 4's fret.
  EXPECT_EQ(Report(), Failure("Bad fret", beatAt_[1][2] + kStringData221 + 3, 2, 2, 3, 4));
}

// Beats of no length all start at the measure's start, so any number of them has an event.
TEST_F(BeatsV1Test, ABeatCountBeyond255IsReadInFull) {
  Prepare(kV221);
  V1BeatSpec grain = Quarter({On(1, 0)});
  grain.Length = 0;
  std::vector<V1BeatSpec> beats(300, grain);
  ASSERT_EQ(ReadMeasure({beats}), 0) << Report();
  EXPECT_EQ(pP->InPos, bytes_.size());
  EXPECT_EQ(Events(0).size(), 300u);

  Reset();
  Prepare(kV221);
  beats.back().Notes[0].Fret = 25;
  EXPECT_EQ(ReadMeasure({beats}), 1);
  // The 300th beat is shown as beat 44: the position is 8 bits wide.
  EXPECT_EQ(Report(), Failure("Bad fret", beatAt_[0][299] + kStringData221 + 1, 1, 1, 44, 1));
}

TEST_F(BeatsV1Test, AnEventThatCannotBeAllocated) {
  Prepare(kV221);
  FailAllocationAt(1);
  uint16_t status = ReadOne(Quarter({On(1, 0)}));
  FailAllocationAt(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Report(), Failure("Can't allocate BM", 0));
}

struct CutCase {
  const char* Ident;
  std::vector<uint8_t> Bytes;
  std::vector<uint32_t> Counts;  // beats per track
};

// A 2.21 measure on a six-string and a four-string track that uses every field.
CutCase RichMeasure221() {
  CutCase c{kV221, {}, {3, 1}};
  ByteBuilder b;
  // Track 1, beat 1: a dotted triplet eighth with everything a beat can carry.
  b.U32(240);       // length
  b.I8(1);          // eighth
  b.U8(0x37);       // flags 1: text, chord, beat effect, dotted, tuplet
  b.U8(0x03);       // flags 2: stroke, mix change
  b.U8(0x3F);       // mix change: every item
  b.U32(150);       //   tempo
  b.U8(0);          //   ignored
  b.Raw({40, 0});   //   reverb
  b.Raw({30, 0});   //   chorus
  b.Raw({64, 0});   //   pan
  b.Raw({100, 0});  //   volume
  b.U8(30);         //   instrument
  b.U8(2);          // stroke up
  b.U8(0);          //   ignored
  b.U8(3);          // tuplet kind
  b.U8(3);          // beat effect: tremolo bar
  b.Zeros(8);       //   its data, skipped
  b.ByteStr("C");   // chord name
  b.U8(0);          //   ignored
  b.U32(0);         //   F: eight values follow
  for (int i = 0; i < 8; ++i) b.U32(0);
  b.U32(1);  //   barre count: six values follow
  for (int i = 0; i < 6; ++i) b.U32(0);
  b.ByteStr("Verse");  // text
  b.U8(0x23);          // notes on strings 1, 5 and 6
  b.U8(0x20);          // a note effect on string 1
  b.U8(0x30);          // grace notes on strings 1 and 2
  b.U8(5);             // string 1: fret
  b.U8(7);             //   dynamic
  b.U8(5);             //   bend
  b.Zeros(6);          //     skipped
  b.Raw({0, 0});       //     ignored
  b.Raw({3, 6, 2});    //   grace note: fret, dynamic, duration
  b.Raw({3, 6, 1});    // string 2: grace note without a note, skipped
  b.U8(2);             // string 5: fret
  b.U8(6);             //   dynamic
  b.U8(100);           // string 6: dead note
  b.U8(6);             //   dynamic
  // Track 1, beat 2: a rest; beat 3: tied to the beat before.
  b.U32(480);
  b.I8(0);
  b.U8(0x08);
  b.U8(0x00);
  b.U32(480);
  b.I8(0);
  b.U8(0x40);
  b.U8(0x00);
  // Track 2, beat 1: a whole note with an instrument change.
  b.U32(1920);  // length
  b.I8(-2);     // whole
  b.U8(0x00);   // flags 1
  b.U8(0x02);   // flags 2: mix change
  b.U8(0x01);   //   instrument
  b.U8(33);
  b.U8(0x08);  // a note on string 1
  b.U8(0x00);  // no effect
  b.U8(0x00);  // no grace note
  b.U8(3);     // fret
  b.U8(6);     // dynamic
  c.Bytes = b.Bytes();
  return c;
}

// A 1.03 measure: an older chord with padding, a text with its own length byte, a bend.
CutCase RichMeasure103() {
  CutCase c{kV103, {}, {2, 1}};
  ByteBuilder b;
  b.U32(480);       // length
  b.I8(0);          // quarter
  b.U8(0x07);       // flags 1: text, chord, beat effect
  b.U8(1);          // vibrato
  b.U8(6);          // chord field size
  b.ByteStr("Am");  //   name
  b.Zeros(3);       //   rest of the field, skipped
  b.ByteStr(
      "\x04"
      "abcd");    // text with its own length byte
  b.U8(0x21);     // notes on strings 1 and 6
  b.U8(0x20);     // a note effect on string 1
  b.U8(3);        // string 1: fret
  b.U8(6);        //   bend and release
  b.Zeros(6);     //     skipped
  b.Raw({0, 0});  //     ignored
  b.U8(100);      // string 6: dead note
  b.U32(480);     // beat 2: length
  b.I8(0);        //   quarter
  b.U8(0x18);     //   flags 1: rest, dotted
  b.U32(1920);    // track 2: length
  b.I8(-2);       //   whole
  b.U8(0x00);     //   flags 1
  b.U8(0x08);     //   a note on string 1
  b.U8(0x00);     //   no effect
  b.U8(12);       //   fret
  c.Bytes = b.Bytes();
  return c;
}

// Every prefix of a valid measure fails, having consumed what it was given, with its
// message at the end of the input: a skip that finds nothing left says " EOF" too.
TEST_F(BeatsV1Test, EveryCutMeasureFails) {
  for (const CutCase& c : {RichMeasure221(), RichMeasure103()}) {
    SCOPED_TRACE(c.Ident);
    Reset();
    Prepare(c.Ident, {6, 4});
    ASSERT_EQ(ReadRaw(c.Bytes, c.Counts), 0) << Report();
    EXPECT_EQ(pP->InPos, c.Bytes.size());
    for (size_t n = 0; n < c.Bytes.size(); ++n) {
      SCOPED_TRACE(n);
      Reset();
      Prepare(c.Ident, {6, 4});
      ASSERT_EQ(
          ReadRaw(std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.begin() + static_cast<long>(n)),
                  c.Counts),
          1);
      EXPECT_EQ(pP->InPos, n);
      const std::string& report = Report();
      char ofs[32];
      std::snprintf(ofs, sizeof ofs, "\r\nOfs 0x%08zx ", n);
      std::string head = report.substr(0, report.find(" in "));
      EXPECT_TRUE(head == " EOF" || head == "RSEOF2") << report;
      EXPECT_NE(report.find(ofs), std::string::npos) << report;
      ASSERT_GE(report.size(), std::strlen(kNotTranslated));
      EXPECT_EQ(report.substr(report.size() - std::strlen(kNotTranslated)), kNotTranslated);
    }
  }
}

}  // namespace
}  // namespace lorvane::test
