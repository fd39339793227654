/*
 * Builds Guitar Pro song structures byte by byte and checks what the reader makes of them: the
 * values it stores from accepted input and the report it gives for refused input. A test describes
 * a song as a SongSpec, writes it with the Put helpers into a ByteBuilder and hands the bytes to
 * ReadStructure, which returns 0 or 1. The results are then read from the shared state behind pP.
 * That state and the captured report outlive a run, so loops over cases call Reset before the next
 * one. Expected positions lie just past the bytes consumed, so refusals also fix the order in
 * which fields are read and tested.
 */
#include "gpread/song_v3.h"

#include "core/memory.h"
#include "song_v3_fixture.h"

namespace lorvane::test {
namespace {

// The ident is passed to ReadStructure beside the bytes and is not written in front of them, so
// offset 0 in these tests is the first byte of the song settings.
constexpr const char* kV3 = "FICHIER GUITAR PRO v3.00";
constexpr const char* kV4 = "FICHIER GUITAR PRO v4.06";
constexpr const char* kV500 = "FICHIER GUITAR PRO v5.00";
constexpr const char* kV510 = "FICHIER GUITAR PRO v5.10";

// Bytes of a track header from the flags byte to the end of the MIDI channel field.
constexpr size_t kTrackHeaderToChannel = 1 + 41 + 4 + 7 * 4 + 4 + 4;
// Song settings of a version 3 file: triplet feel, tempo, key.
constexpr size_t kSettingsV3 = 1 + 4 + 4;
// The table lies between the song settings and the measure count, so in version 3 the measure
// count starts at 9 + 768 = 777.
constexpr size_t kMidiTableSize = 64 * 12;

// A small valid song that the tests then alter. It needs one measure and one track because counts
// of 0 are refused, and flags 0x03 because the first measure must state both numerator (0x01) and
// denominator (0x02).
SongSpec OneMeasureSong(const char* ident = kV3) {
  SongSpec song;
  song.Ident = ident;
  song.Measures = {MeasureSpec{0x03, 4, 4}};
  song.Tracks = {TrackSpec{}};
  return song;
}

class SongV3ReaderTest : public SongV3Test {
 protected:
  // For songs whose header offsets don't matter to the test. A test that has to know or change an
  // offset writes the parts itself, starting with PutHead where the head is to be valid.
  uint16_t Read(const SongSpec& song) {
    ByteBuilder b;
    PutSongStructure(b, song);
    return ReadStructure(b.Bytes(), song.Ident);
  }

  // The song settings, channel table and counts of `song`; measure and track headers follow.
  static void PutHead(ByteBuilder& b, const SongSpec& song) {
    // The counts come from the two vectors, so a test that expects success must then write as many
    // headers as the vectors hold, measures before tracks.
    PutSongSettings(b, song);
    PutMidiTable(b, song);
    b.U32(static_cast<uint32_t>(song.Measures.size()));  // measure count
    b.I32(static_cast<int32_t>(song.Tracks.size()));     // track count
  }
};

TEST_F(SongV3ReaderTest, SongSettingsOfVersion3) {
  SongSpec song = OneMeasureSong();
  song.TripletFeel = 1;
  song.Tempo = 90;
  song.Key = -2;
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.TripletFeel, 1);
  EXPECT_EQ(pP->Hdr.Tempo, 90);
  EXPECT_EQ(pP->Hdr.KeySig, -2);
  EXPECT_EQ(pP->MinorNb, 0);
  // MidiTable points into the input buffer itself, at offset 1 + 4 + 4 = 9, right behind the key.
  EXPECT_EQ(pP->MidiTable, pP->InBuf + kSettingsV3);
  // Reaching the input size exactly shows that the last track header was taken whole and no byte
  // was left over.
  EXPECT_EQ(pP->InPos, pP->InSz);
}

TEST_F(SongV3ReaderTest, Version4LyricsAreSkippedAndTheMinorFlagCounts) {
  SongSpec song = OneMeasureSong(kV4);
  // The tempo lies behind the lyrics, so it comes out as 132 if exactly the bytes of these five
  // lines, empty ones included, are skipped.
  song.Lyrics = {"la la", "", "a longer line of lyrics", "", "x"};
  song.Minor = 1;
  song.Tempo = 132;
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.Tempo, 132);
  EXPECT_EQ(pP->MinorNb, 1);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// Both key limits are tested from outside: 8 and -8 are refused, which also shows that the key is
// read as a signed value. A tempo of 65536 is the first that no longer fits 16 bits.
TEST_F(SongV3ReaderTest, SongSettingRanges) {
  struct Case {
    const char* Name;
    const char* Ident;
    size_t FieldEnd;  // offset just after the field
    void (*Break)(ByteBuilder&);
  };
  // Each case writes the settings itself, the broken field last.
  const Case cases[] = {
      {"triplet feel 2", kV3, 1, [](ByteBuilder& b) { b.U8(2); }},
      {"tempo 65536", kV3, 5,
       [](ByteBuilder& b) {
         b.U8(0);       // triplet feel
         b.U32(65536);  // tempo
       }},
      {"key 8", kV3, 9,
       [](ByteBuilder& b) {
         b.U8(0);     // triplet feel
         b.U32(120);  // tempo
         b.I32(8);    // key
       }},
      {"key -8", kV3, 9,
       [](ByteBuilder& b) {
         b.U8(0);     // triplet feel
         b.U32(120);  // tempo
         b.I32(-8);   // key
       }},
      {"negative lyrics track", kV4, 5,
       [](ByteBuilder& b) {
         b.U8(0);    // triplet feel
         b.I32(-1);  // lyrics track
       }},
      {"negative lyric length", kV4, 13,
       [](ByteBuilder& b) {
         b.U8(0);    // triplet feel
         b.I32(0);   // lyrics track
         b.I32(1);   // starting measure
         b.I32(-5);  // text length
       }},
      {"minor flag 2", kV4, 54,
       [](ByteBuilder& b) {
         b.U8(0);   // triplet feel
         b.I32(0);  // lyrics track
         // An empty lyric line still takes 8 bytes, so the minor byte ends at 1 + 4 + 5 * 8 + 4 +
         // 4 + 1 = 54.
         for (int i = 0; i < 5; ++i) {
           b.I32(1);  // starting measure
           b.I32(0);  // text length
         }
         b.U32(120);  // tempo
         b.I32(0);    // key
         b.U8(2);     // minor
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    c.Break(b);
    // Plenty of bytes after the broken field make sure that the read stops because of its value
    // and not because the input ends.
    b.Zeros(800);
    EXPECT_EQ(ReadStructure(b.Bytes(), c.Ident), 1);
    // The first two numbers after the position are the measure and the track. Both are still 1
    // here because no header has been read yet.
    EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(c.FieldEnd), 1, 1, 1, 1));
    Reset();
  }
}

// The length 5 is in range by itself, so the read goes on to the text and fails there. The
// position stays at the end of the input, 1 + 4 + 4 + 4 = 13.
TEST_F(SongV3ReaderTest, LyricTextCutShortIsReported) {
  ByteBuilder b;
  b.U8(0);   // triplet feel
  b.I32(0);  // lyrics track
  b.I32(1);  // starting measure
  b.I32(5);  // text length, with nothing after it
  EXPECT_EQ(ReadStructure(b.Bytes(), kV4), 1);
  EXPECT_EQ(Report(), Failure(" EOF", static_cast<uint32_t>(b.Size()), 1, 1, 1, 1));
}

// A table with no bytes at all has its own message, while a table that is cut short goes unnoticed
// until the next field is read.
TEST_F(SongV3ReaderTest, MidiTableMissingOrCut) {
  ByteBuilder b;
  b.U8(0);     // triplet feel
  b.U32(120);  // tempo
  b.I32(0);    // key
  EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
  EXPECT_EQ(Report(), Failure("V3 Tuning table", kSettingsV3, 1, 1, 1, 1));

  // Without this the report of the first read would still be in the capture when the second one is
  // compared.
  capture_.Clear();
  b.Zeros(100);  // part of the table: the skip takes it, the measure count finds nothing
  EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
  // The skip stops at the end of the input, 9 + 100 = 109, and does not run past it by the 668
  // bytes that are lacking.
  EXPECT_EQ(Report(), Failure(" EOF", kSettingsV3 + 100, 1, 1, 1, 1));
}

TEST_F(SongV3ReaderTest, MeasureAndTrackCountRanges) {
  struct Case {
    uint32_t Measures;
    int32_t Tracks;
    bool Accepted;
    size_t FieldEnd;
  };
  // The counts start at 777, so a bad measure count is reported at 781 and a bad track count at
  // 785. FieldEnd isn't used by the accepted case.
  const size_t counts = kSettingsV3 + kMidiTableSize;
  const Case cases[] = {
      {0, 1, false, counts + 4},  {65536, 1, false, counts + 4}, {1, 0, false, counts + 8},
      {1, 65, false, counts + 8}, {1, -1, false, counts + 8},    {1, 64, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Measures) + " measures, " + std::to_string(c.Tracks) + " tracks");
    SongSpec song = OneMeasureSong();
    ByteBuilder b;
    PutSongSettings(b, song);
    PutMidiTable(b, song);
    b.U32(c.Measures);  // measure count
    b.I32(c.Tracks);    // track count
    PutMeasureHeader(b, MeasureSpec{0x03, 4, 4});
    // A refused count stops the read before any header, so the 64 track headers are written for
    // the accepted case alone.
    for (int i = 0; c.Accepted && i < c.Tracks; ++i) PutTrackHeader(b, TrackSpec{});
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), c.Accepted ? 0 : 1);
    EXPECT_EQ(Report(), c.Accepted
                            ? ""
                            : Failure(" OutRange", static_cast<uint32_t>(c.FieldEnd), 1, 1, 1, 1));
    Reset();
  }
}

TEST_F(SongV3ReaderTest, MeasureArrayRefused) {
  SongSpec song = OneMeasureSong();
  ByteBuilder b;
  PutSongStructure(b, song);
  // Makes the first allocation fail; 0 below switches the failure off again before the report is
  // compared.
  FailAllocationAt(1);
  EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
  FailAllocationAt(0);
  // Position 781 is just past the measure count, so the measure array is requested before the
  // track count is read.
  EXPECT_EQ(Report(),
            Failure("Can't get memory for measures", kSettingsV3 + kMidiTableSize + 4, 1, 1, 1, 1));
}

// A measure takes over whichever half of the signature its header leaves out, and a later measure
// replaces the longest one only if it is strictly longer.
TEST_F(SongV3ReaderTest, SignaturesAreInheritedAndTheLongestMeasureKept) {
  SongSpec song = OneMeasureSong();
  song.Measures = {
      MeasureSpec{0x03, 3, 4},  // 3/4
      MeasureSpec{0x01, 4, 0},  // numerator only: 4/4
      MeasureSpec{0x00},        // 4/4 again
      MeasureSpec{0x03, 2, 2},  // 2/2: as long as 4/4, the earlier stays the longest
      MeasureSpec{0x02, 0, 8},  // denominator only: 2/8
  };
  ASSERT_EQ(Read(song), 0) << Report();
  const uint8_t num[] = {3, 4, 4, 2, 2};
  const uint8_t den[] = {4, 4, 4, 2, 8};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pP->Measures[i].Num, num[i]);
    EXPECT_EQ(pP->Measures[i].Den, den[i]);
    // A whole note is 11531520 units, which divides evenly by these denominators: 3/4 gives 3 *
    // 2882880 = 8648640 and 2/8 gives 2 * 1441440 = 2882880.
    EXPECT_EQ(pP->Measures[i].Length, num[i] * (11531520u / den[i]));
  }
  EXPECT_EQ(pP->Hdr.MeasureCount, 5);
  // The song's signature is that of its longest measure, not of its first, which is 3/4. The 2/2
  // measure is just as long and would give 2 here if ties replaced the earlier one.
  EXPECT_EQ(pP->Hdr.SigNum, 4);
  EXPECT_EQ(pP->Hdr.SigDen, 4);
  EXPECT_EQ(pP->LongestMeas, 11531520u);
  // The same length counted in 256ths of a whole note: 4/4 gives 256.
  EXPECT_EQ(pP->LongestMeas256, 256u);
}

TEST_F(SongV3ReaderTest, FirstMeasureMustGiveItsSignature) {
  // One half of the signature is not enough, as there is no earlier measure to inherit the other
  // from. Flag 0x04, a repeat start, shows that a header with other flags fails in the same way.
  for (uint8_t flags : {0x00, 0x01, 0x02, 0x04}) {
    SCOPED_TRACE(flags);
    SongSpec song = OneMeasureSong();
    song.Measures = {MeasureSpec{flags, 4, 4}};
    ByteBuilder b;
    PutHead(b, song);
    size_t at = PutMeasureHeader(b, song.Measures[0]);
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
    // The position is one byte into the header, so both flags are tested before the numerator or
    // denominator is read.
    EXPECT_EQ(Report(), Failure("Sig V3 no 1rst", static_cast<uint32_t>(at + 1), 1, 1, 1, 1));
    Reset();
  }
}

TEST_F(SongV3ReaderTest, SignatureTheTargetCannotHold) {
  SongSpec song = OneMeasureSong();
  // The numerator 21 passes the range test of the field but is then refused as a signature, with
  // the denominator 4 inherited from the first measure. This failure has its own result code and a
  // report without a file position.
  song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{0x01, 21}};
  EXPECT_EQ(Read(song), 1);
  EXPECT_EQ(pP->ResultCode, ResMeasure);
  EXPECT_EQ(Report(), std::string("Measure 21/4 is unknown to Scrivane in t.gp4\r\n") + kV3 +
                          "\r\n" + kNotTranslated);
}

TEST_F(SongV3ReaderTest, MeasureHeaderFieldRanges) {
  struct Case {
    const char* Name;
    MeasureSpec Second;
    // Fields whose flag is not set take no bytes, so a lone field ends at 2: the flags byte and
    // itself. The minor byte follows the key and ends at 3.
    size_t FieldSize;  // bytes of the second header up to and including the bad field
  };
  const Case cases[] = {
      {"numerator 0", MeasureSpec{0x01, 0}, 2},
      {"numerator 33", MeasureSpec{0x01, 33}, 2},
      {"denominator 33", MeasureSpec{0x02, 4, 33}, 2},
      {"repeat count 0", MeasureSpec{0x08, 4, 4, 0}, 2},
      {"repeat count 100", MeasureSpec{0x08, 4, 4, 100}, 2},
      {"ending 0", MeasureSpec{0x10, 4, 4, 0, 0}, 2},
      {"ending 100", MeasureSpec{0x10, 4, 4, 0, 100}, 2},
      {"key 8", MeasureSpec{.Flags = 0x40, .Key = 8}, 2},
      {"minor 2", MeasureSpec{.Flags = 0x40, .Minor = 2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SongSpec song = OneMeasureSong();
    song.Measures = {MeasureSpec{0x03, 4, 4}, c.Second};
    ByteBuilder b;
    PutHead(b, song);
    PutMeasureHeader(b, song.Measures[0]);
    size_t at = PutMeasureHeader(b, c.Second);
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
    // The measure number is 2 because the broken header is the second one.
    EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + c.FieldSize), 2, 1, 1, 1));
    Reset();
  }
}

TEST_F(SongV3ReaderTest, RepeatMarksInReadingOrderWithTheEndingFirst) {
  SongSpec song = OneMeasureSong();
  song.Measures = {
      MeasureSpec{0x07, 4, 4},        // repeat start
      MeasureSpec{0x18, 4, 4, 2, 1},  // repeat end x2 and ending 1
      MeasureSpec{0x10, 4, 4, 0, 2},  // ending 2
      MeasureSpec{0x08, 4, 4, 3},     // repeat end x3
  };
  ASSERT_EQ(Read(song), 0) << Report();
  // The list holds one repeat start more than the file marks: measure 0 has a single 0x04 but two
  // entries. In measure 1 the ending comes before the repeat end, although the repeat count is
  // given first in the header. The last two members of an entry are not compared.
  const RepEntry expected[] = {
      {0, kRepStart, 0, 0, 0}, {0, kRepStart, 0, 0, 0},  {1, kRepEnding, 1, 0, 0},
      {1, kRepEnd, 2, 0, 0},   {2, kRepEnding, 2, 0, 0}, {3, kRepEnd, 3, 0, 0},
  };
  ASSERT_EQ(pP->RepNb, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pP->RepList[i].Measure, expected[i].Measure);
    EXPECT_EQ(pP->RepList[i].Kind, expected[i].Kind);
    EXPECT_EQ(pP->RepList[i].Value, expected[i].Value);
  }
  EXPECT_EQ(pP->Measures[0].RepStart, 1);
  EXPECT_EQ(pP->Measures[1].RepCount, 2);
  EXPECT_EQ(pP->Measures[1].Ending, 1);
}

TEST_F(SongV3ReaderTest, FullRepeatListDropsTheEndingWithoutExchange) {
  SongSpec song = OneMeasureSong();
  song.Measures.assign(255, MeasureSpec{0x04});  // 254 repeat starts after the first entry's place
  song.Measures[0].Flags = 0x07;
  song.Measures[254] = MeasureSpec{0x18, 4, 4, 2, 1};
  ASSERT_EQ(Read(song), 0) << Report();
  // One entry at the front and 254 repeat starts fill 255 places. The repeat end of the last
  // measure takes the 256th, so its ending finds no room.
  ASSERT_EQ(pP->RepNb, 256);
  EXPECT_EQ(pP->RepList[255].Kind, kRepEnd);
  EXPECT_EQ(pP->RepList[255].Value, 2);
  // With the ending dropped, nothing may be moved in front of the repeat end. An exchange made
  // regardless would put the repeat end here and the repeat start behind it.
  EXPECT_EQ(pP->RepList[254].Kind, kRepStart);
  EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], 1u);
}

TEST_F(SongV3ReaderTest, MarkerIsSkippedWhole) {
  SongSpec song = OneMeasureSong();
  song.Measures = {MeasureSpec{.Flags = 0x23, .Num = 4, .Den = 4, .Marker = "Verse"},
                   MeasureSpec{0x01, 3}};
  ASSERT_EQ(Read(song), 0) << Report();
  // The numerator of the next measure is right only if the reader stands exactly at the end of the
  // marker.
  EXPECT_EQ(pP->Measures[1].Num, 3);

  Reset();
  ByteBuilder b;
  PutHead(b, song);
  size_t at = PutMeasureHeader(b, MeasureSpec{0x23, 4, 4});
  // The size follows the flags, numerator and denominator at offset 3 and takes 4 bytes, so the
  // refusal is reported at offset 7, before any of the marker's text is read.
  b.Poke32(at + 3, 91);  // marker field size
  EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
  EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + 7), 1, 1, 1, 1));
}

TEST_F(SongV3ReaderTest, KeyChangesAndMinorKeys) {
  struct Case {
    int32_t SongKey;
    int8_t HeaderKey;
    uint8_t Minor;
    uint8_t KeyChange;
    uint16_t MinorNb;
  };
  // KeyChange is set when a header's key differs from the song's key. The first case turns minor
  // with the same key 1: it counts in MinorNb but is no key change.
  const Case cases[] = {
      {1, 1, 1, 0, 1}, {-2, -2, 0, 0, 0}, {-2, -3, 0, 1, 0}, {0, 7, 1, 1, 1}, {0, -7, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.SongKey) + " " + std::to_string(c.HeaderKey));
    SongSpec song = OneMeasureSong();
    song.Key = c.SongKey;
    song.Measures = {MeasureSpec{0x03, 4, 4},
                     MeasureSpec{.Flags = 0x40, .Key = c.HeaderKey, .Minor = c.Minor}};
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->KeyChange, c.KeyChange);
    EXPECT_EQ(pP->MinorNb, c.MinorNb);
    EXPECT_EQ(pP->Measures[0].Key, c.SongKey);  // no key in the header: the song key
    EXPECT_EQ(pP->Measures[1].Key, c.HeaderKey);
    EXPECT_EQ(pP->Measures[1].Minor, c.Minor);
    Reset();
  }
}

TEST_F(SongV3ReaderTest, DoubleBarIsCounted) {
  SongSpec song = OneMeasureSong();
  song.Measures = {MeasureSpec{0x83, 4, 4}, MeasureSpec{0x80}, MeasureSpec{}};
  ASSERT_EQ(Read(song), 0) << Report();
  // The flag 0x80 counts with or without a signature in the same header, and the third measure,
  // which lacks it, adds nothing.
  EXPECT_EQ(pP->ElementTally[TallyDoubleBar], 2u);
}

TEST_F(SongV3ReaderTest, TrackHeaderFields) {
  SongSpec song = OneMeasureSong();
  // The tuning holds seven values whatever the string count, so the last three here are filler
  // that must not reach the track record.
  TrackSpec bass{.Flags = 0x02,
                 .Name = "A name of thirty characters...",
                 .Strings = 4,
                 .Tuning = {0x12B, 38, 33, 28, 99, 98, 97},
                 .Channel = 3,
                 .Frets = 32,
                 .Capo = 12};
  song.Tracks = {TrackSpec{.Strings = 7, .Tuning = {64, 59, 55, 50, 45, 40, 35}}, bass,
                 TrackSpec{.Name = ""}};
  song.Channels[2].Program = 33;
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->TrkNb, 3);
  const TrackState& seven = pP->Tracks[0];
  EXPECT_EQ(seven.Rec.Strings, 7);
  // One bit for each string, filled from 0x40 downwards: seven strings give 0x7F, six give 0x7E
  // and four give 0x78.
  EXPECT_EQ(seven.AllStr, 0x7F);
  EXPECT_EQ(seven.Rec.Tuning[6], 35);
  EXPECT_EQ(seven.Rec.Instrument, 25);
  EXPECT_STREQ(seven.Rec.Name, "Track 1");
  const TrackState& four = pP->Tracks[1];
  EXPECT_EQ(four.AllStr, 0x78);
  EXPECT_EQ(four.Rec.Flags, kTrackFlagTwelveString);
  EXPECT_EQ(four.Rec.Tuning[0], 0x2B);  // the low 8 bits
  EXPECT_EQ(four.Rec.Tuning[3], 28);
  EXPECT_EQ(four.Rec.Tuning[4], 0);  // beyond the string count
  // Channels count from 1 in the track header, so channel 3 takes its program from Channels[2].
  EXPECT_EQ(four.Rec.Instrument, 33);
  EXPECT_EQ(four.Rec.Capo, 12);
  EXPECT_EQ(four.FretNb, 32u);
  // The record keeps 17 characters and a closing zero. The comparison covers the whole array, so
  // it also proves that the zero is there.
  EXPECT_EQ(std::string(four.Rec.Name, sizeof four.Rec.Name),
            std::string("A name of thirty ", 17) + '\0');
  EXPECT_EQ(pP->Tracks[2].AllStr, 0x7E);
  EXPECT_EQ(pP->Tracks[2].Rec.Name[0], '\0');
  EXPECT_EQ(pP->Tracks[3].AllStr, 0);  // beyond the track count
  EXPECT_EQ(pP->InPos, pP->InSz);
}

TEST_F(SongV3ReaderTest, DrumTrackWithAndWithoutDrumTablature) {
  for (uint8_t drumsTab : {0, 1}) {
    SCOPED_TRACE(drumsTab ? "Drums Tab" : "as instrument");
    SongSpec song = OneMeasureSong();
    song.Tracks = {
        TrackSpec{.Flags = 0x01, .Tuning = {1, 2, 3, 4, 5, 6, 7}, .Channel = 10, .Frets = 24}};
    // A program of 300 would be refused on an ordinary track, where 128 is already too high.
    song.Channels[9].Program = 300;  // not tested on a drum track
    // Set before the read because it decides how a drum track is stored: as drum tablature with
    // its own tuning, or as an instrument with a standard one.
    pP->DrumsTab = drumsTab;
    ASSERT_EQ(Read(song), 0) << Report();
    const TrackState& t = pP->Tracks[0];
    EXPECT_EQ(t.Percussion, 1);
    EXPECT_EQ(t.PercAsInstr, drumsTab ? 0 : 1);
    const uint8_t standard[] = {64, 59, 55, 50, 45, 40};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Rec.Tuning[i], drumsTab ? i + 1 : standard[i]) << i;
    // As tablature the program is cut to its low 8 bits, 300 - 256 = 44. As an instrument the
    // file's program is replaced by 24.
    EXPECT_EQ(t.Rec.Instrument, drumsTab ? 300 % 256 : 24);
    Reset();
  }
}

TEST_F(SongV3ReaderTest, ChannelLevelsBecomeTrackAndSongLevels) {
  struct Case {
    uint8_t Level;
    uint8_t Volume, Pan, Effect;
  };
  // The 17 levels from 0 to 16 must fit 16 values, so two neighbours share one: 9 and 10 both give
  // volume 6, and 6 and 7 both give pan 6. Volume runs backwards, with 0 the loudest level's
  // value. Chorus and reverb are the level times 8 less 1, so 16 gives 127 and 10 gives 79, but
  // level 0 stays 0.
  const Case cases[] = {{16, 0, 15, 127}, {10, 6, 9, 79}, {9, 6, 8, 71}, {8, 7, 7, 63},
                        {7, 8, 6, 55},    {6, 9, 6, 47},  {1, 14, 1, 7}, {0, 15, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Level);
    SongSpec song = OneMeasureSong();
    song.Channels[4] =
        ChannelSpec{.Volume = c.Level, .Pan = c.Level, .Chorus = c.Level, .Reverb = c.Level};
    song.Tracks = {TrackSpec{.Channel = 5}};
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->Tracks[0].Rec.Volume, c.Volume);
    EXPECT_EQ(pP->Tracks[0].Rec.Pan, c.Pan);
    EXPECT_EQ(pP->Hdr.Reverb, c.Effect);
    EXPECT_EQ(pP->Hdr.Chorus, c.Effect);
    Reset();
  }
}

// Chorus and reverb belong to the whole song, so each track overwrites the values of the one
// before. Channel 2 has levels 2 and 1, which give 15 and 7, and the 127 of the first track is
// lost.
TEST_F(SongV3ReaderTest, TheLastTrackDecidesChorusAndReverb) {
  SongSpec song = OneMeasureSong();
  song.Channels[0] = ChannelSpec{.Chorus = 16, .Reverb = 16};
  song.Channels[1] = ChannelSpec{.Chorus = 2, .Reverb = 1};
  song.Tracks = {TrackSpec{.Channel = 1}, TrackSpec{.Channel = 2}};
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.Chorus, 15);
  EXPECT_EQ(pP->Hdr.Reverb, 7);
}

TEST_F(SongV3ReaderTest, ChannelRefusals) {
  struct Case {
    const char* Message;
    ChannelSpec Channel;
    uint8_t TrackFlags;
  };
  // The first four cases break a second setting as well, and the message shows which is tested
  // first: volume, then pan, reverb, chorus and last the program. The final case is a drum track,
  // whose volume is tested like any other.
  const Case cases[] = {
      {"V3 volume", ChannelSpec{.Volume = 17, .Pan = 200}, 0},
      {"V3 panoramic", ChannelSpec{.Pan = 17, .Reverb = 200}, 0},
      {"V3 reverb", ChannelSpec{.Chorus = 200, .Reverb = 17}, 0},
      {"V3 chorus", ChannelSpec{.Program = 1000, .Chorus = 17}, 0},
      {"MIDI V3", ChannelSpec{.Program = 128}, 0},
      {"MIDI V3", ChannelSpec{.Program = -1}, 0},
      {"V3 volume", ChannelSpec{.Volume = 255}, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    SongSpec song = OneMeasureSong();
    song.Channels[1] = c.Channel;
    song.Tracks = {TrackSpec{}, TrackSpec{.Flags = c.TrackFlags, .Channel = 2}};
    ByteBuilder b;
    PutHead(b, song);
    PutMeasureHeader(b, song.Measures[0]);
    PutTrackHeader(b, song.Tracks[0]);
    size_t at = PutTrackHeader(b, song.Tracks[1]);
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
    // The measure loop has run its course when the track headers are read.
    EXPECT_EQ(Report(),
              Failure(c.Message, static_cast<uint32_t>(at + kTrackHeaderToChannel), 2, 2, 1, 1));
    Reset();
  }
}

TEST_F(SongV3ReaderTest, InstrumentOfADrumTrackIsNotTested) {
  SongSpec song = OneMeasureSong();
  song.Channels[9].Program = -1;
  song.Tracks = {TrackSpec{.Flags = 0x01, .Channel = 10}};
  pP->DrumsTab = 1;
  ASSERT_EQ(Read(song), 0) << Report();
  // The program -1 is stored as its low 8 bits, 255, while on an ordinary track it is refused.
  EXPECT_EQ(pP->Tracks[0].Rec.Instrument, 255);
}

// Real files declare 32 frets on ordinary tracks and 24 on drum tracks: every track
// takes 1 to 99.
TEST_F(SongV3ReaderTest, FretCountOfEveryTrack) {
  struct Case {
    uint8_t Flags;
    uint32_t Frets;
    bool Accepted;
  };
  const Case cases[] = {{0x00, 0, false},   {0x00, 1, true},   {0x00, 32, true}, {0x00, 99, true},
                        {0x00, 100, false}, {0x01, 0, false},  {0x01, 1, true},  {0x01, 24, true},
                        {0x01, 99, true},   {0x01, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Flags) + " " + std::to_string(c.Frets));
    SongSpec song = OneMeasureSong();
    song.Tracks = {TrackSpec{.Flags = c.Flags, .Frets = c.Frets}};
    ByteBuilder b;
    PutHead(b, song);
    PutMeasureHeader(b, song.Measures[0]);
    size_t at = PutTrackHeader(b, song.Tracks[0]);
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), c.Accepted ? 0 : 1);
    if (c.Accepted) {
      EXPECT_EQ(pP->Tracks[0].FretNb, c.Frets);
    } else {
      // The fret count ends 8 bytes after the channel field: 4 for the effect channel and 4 for
      // itself, at offset 90 of the header. The measure number is 2 because the single measure has
      // been passed.
      EXPECT_EQ(
          Report(),
          Failure(" OutRange", static_cast<uint32_t>(at + kTrackHeaderToChannel + 8), 2, 1, 1, 1));
    }
    Reset();
  }
}

TEST_F(SongV3ReaderTest, TrackHeaderFieldRanges) {
  struct Case {
    const char* Name;
    size_t Field;  // offset of the field inside the header
    uint32_t Value;
    bool Byte;
  };
  // The offsets follow from the field sizes: the flags take 1 byte and the name 41, so the string
  // count is at 42; 4 bytes more and seven tunings of 4 bytes lead to the port at 74. The fret
  // count at 86 has a test of its own.
  const Case cases[] = {
      {"flags 8", 0, 8, true},
      {"name length 41", 1, 41, true},
      {"string count 0", 42, 0, false},
      {"string count 8", 42, 8, false},
      {"port 0", 74, 0, false},
      {"port 5", 74, 5, false},
      {"channel 0", 78, 0, false},
      {"channel 65", 78, 65, false},
      {"effect channel 0", 82, 0, false},
      {"effect channel 65", 82, 65, false},
      {"capo 13", 90, 13, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SongSpec song = OneMeasureSong();
    ByteBuilder b;
    PutHead(b, song);
    PutMeasureHeader(b, song.Measures[0]);
    size_t at = PutTrackHeader(b, song.Tracks[0]);
    // Flags and name length are single bytes. Writing 4 bytes there would spoil the fields behind
    // them, and the reported position would be wrong for a field of the other width.
    if (c.Byte) {
      b.Poke8(at + c.Field, static_cast<uint8_t>(c.Value));
    } else {
      b.Poke32(at + c.Field, c.Value);
    }
    EXPECT_EQ(ReadStructure(b.Bytes(), kV3), 1);
    EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(at + c.Field + (c.Byte ? 1 : 4)),
                                2, 1, 1, 1));
    Reset();
  }
}

// ---- version 5

TEST_F(SongV3ReaderTest, Version5SongSettingsAndSections) {
  for (const char* ident : {kV500, kV510}) {
    SCOPED_TRACE(ident);
    SongSpec song = OneMeasureSong(ident);
    song.Lyrics = {"la la", "", "", "", "x"};
    song.Tempo = 90;
    song.Key = -3;
    song.Minor = 1;
    song.Measures[0].TripletFeel = 1;
    song.Tracks = {TrackSpec{}, TrackSpec{.Flags = 0x01, .Channel = 10}};
    // Writes the settings a second time just to measure them, as their length depends on the
    // version and the lyrics. The channel table must start right behind.
    ByteBuilder settings;
    PutSongSettings(settings, song);
    ByteBuilder b;
    PutSongStructure(b, song);
    ASSERT_EQ(ReadStructure(b.Bytes(), ident), 0) << Report();
    EXPECT_EQ(pP->Hdr.Tempo, 90);
    EXPECT_EQ(pP->Hdr.KeySig, -3);
    EXPECT_EQ(pP->MinorNb, 1);
    EXPECT_EQ(pP->Hdr.TripletFeel, 1);
    EXPECT_EQ(pP->MidiTable, pP->InBuf + settings.Size());
    EXPECT_EQ(pP->TrkNb, 2);
    EXPECT_EQ(pP->Tracks[1].Percussion, 1);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

TEST_F(SongV3ReaderTest, Version5FieldRanges) {
  struct Case {
    const char* Name;
    MeasureSpec Second;
    size_t FieldEnd;  // 0: accepted; else bytes of the second header up to the bad field
    uint8_t RepCount;
  };
  // RepCount counts repeats, one less than the plays in the case names: two plays are stored as 1
  // and 100 plays as 99. Without other fields the triplet feel is byte 3, after the flags and a
  // blank. With a numerator come 1 byte for it and 4 for the beams, so it ends at 8.
  const Case cases[] = {
      {"one play", MeasureSpec{.Flags = 0x08, .RepCount = 0}, 2, 0},
      {"two plays", MeasureSpec{.Flags = 0x08, .RepCount = 1}, 0, 1},
      {"100 plays", MeasureSpec{.Flags = 0x08, .RepCount = 99}, 0, 99},
      {"101 plays", MeasureSpec{.Flags = 0x08, .RepCount = 100}, 2, 0},
      {"ending mask 0", MeasureSpec{.Flags = 0x10, .EndingMask = 0}, 2, 0},
      {"triplet feel 2", MeasureSpec{.TripletFeel = 2}, 0, 0},
      {"triplet feel 3", MeasureSpec{.TripletFeel = 3}, 3, 0},
      {"triplet feel 3 after the beams", MeasureSpec{.Flags = 0x01, .Num = 3, .TripletFeel = 3}, 8,
       0},
  };
  for (const char* ident : {kV500, kV510}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ident) + " " + c.Name);
      SongSpec song = OneMeasureSong(ident);
      song.Measures = {MeasureSpec{0x03, 4, 4}, c.Second};
      ByteBuilder b;
      PutSongStructure(b, song);
      size_t at = 0;
      if (c.FieldEnd) {
        // The second header, found from the end: it is followed by the blank, one track
        // header and the blank after it.
        ByteBuilder tail;
        PutMeasureHeader(tail, c.Second, VersionOf(ident));
        tail.U8(0);
        PutTrackHeader(tail, song.Tracks[0], VersionOf(ident));
        tail.U8(0);
        at = b.Size() - tail.Size();
      }
      EXPECT_EQ(ReadStructure(b.Bytes(), ident), c.FieldEnd ? 1 : 0);
      if (c.FieldEnd) {
        EXPECT_EQ(Report(),
                  Failure(" OutRange", static_cast<uint32_t>(at + c.FieldEnd), 2, 1, 1, 1));
      } else {
        // An accepted case needs no offset, so `at` stays 0 and the report must be empty.
        EXPECT_EQ(Report(), "");
        EXPECT_EQ(pP->Measures[1].RepCount, c.RepCount);
      }
      Reset();
    }
  }
}

// The song's triplet feel is the first measure's eighths; every measure that differs
// from the first, and a first measure in sixteenths, is counted.
TEST_F(SongV3ReaderTest, Version5TripletFeelOfEveryMeasure) {
  struct Case {
    std::vector<uint8_t> Feels;
    uint8_t Song;
    uint32_t Counted;
  };
  // For {0, 1, 2} the second and third measure differ from the first, which gives 2. For {2, 1, 0}
  // both later ones differ and the first is in sixteenths, which gives 3, while {2, 2, 2} counts
  // the first measure alone. A song that starts in sixteenths gets the feel 0.
  const Case cases[] = {
      {{0, 0, 0}, 0, 0}, {{1, 1, 1}, 1, 0}, {{1, 0, 1}, 1, 1}, {{0, 1, 2}, 0, 2},
      {{2, 2, 2}, 0, 1}, {{2, 1, 0}, 0, 3}, {{1}, 1, 0},       {{2}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Feels));
    SongSpec song = OneMeasureSong(kV500);
    song.Measures.clear();
    for (uint8_t feel : c.Feels) song.Measures.push_back(MeasureSpec{.TripletFeel = feel});
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->Hdr.TripletFeel, c.Song);
    EXPECT_EQ(pP->ElementTally[TallyTripletFeel], c.Counted);
    Reset();
  }
}

// Guitar Pro puts the ending mask after the key and the beams, in the place where other
// headers have a blank.
TEST_F(SongV3ReaderTest, Version5HeaderFieldsInTheirOrder) {
  SongSpec song = OneMeasureSong(kV510);
  song.Key = 0;
  // Flags 0x79 set the numerator, repeat end, ending, marker and key together but no denominator.
  // A field read out of order would shift the values of those after it, so the checks below cover
  // the order as a whole.
  MeasureSpec outro{.Flags = 0x79,
                    .Num = 3,
                    .RepCount = 1,
                    .Marker = "Outro",
                    .Key = 4,
                    .Minor = 1,
                    .Beams = {2, 2, 2, 0},
                    .EndingMask = 0x02};
  song.Measures = {MeasureSpec{0x03, 4, 4}, outro};
  ASSERT_EQ(Read(song), 0) << Report();
  const MeasureInfo& m = pP->Measures[1];
  EXPECT_EQ(m.Num, 3);
  // Inherited from the first measure, as flag 0x02 is not set.
  EXPECT_EQ(m.Den, 4);
  EXPECT_EQ(m.RepCount, 1);
  EXPECT_EQ(m.Ending, 2);
  EXPECT_EQ(m.Key, 4);
  EXPECT_EQ(m.Minor, 1);
  EXPECT_EQ(pP->KeyChange, 1);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// The blanks between headers, the beams and the blank in place of an ending mask take
// any value; a version 5 track may set every flag, of which only the drums and the
// twelve strings count.
TEST_F(SongV3ReaderTest, Version5BlanksAndTrackFlags) {
  SongSpec song = OneMeasureSong(kV510);
  song.Measures = {MeasureSpec{.Flags = 0x03, .Beams = {255, 255, 255, 255}}, MeasureSpec{}};
  // 0xFF includes the drum flag 0x01 and the twelve-string flag 0x02; 0xFC sets the other six and
  // must leave no trace in the record.
  song.Tracks = {TrackSpec{.Flags = 0xFF, .Channel = 10}, TrackSpec{.Flags = 0xFC}};
  ByteBuilder b;
  PutSongStructure(b, song);
  // The bytes are changed in a copy after writing, at places counted back from the end, where the
  // tracks and their blanks have a known size.
  std::vector<uint8_t> bytes = b.Bytes();
  ByteBuilder tracks;
  tracks.U8(0);
  PutTrackHeader(tracks, song.Tracks[0], 510);
  PutTrackHeader(tracks, song.Tracks[1], 510);
  tracks.U8(0);
  size_t first = bytes.size() - tracks.Size();
  bytes[first] = 0xFF;             // the blank before the first track
  bytes[bytes.size() - 1] = 0xFF;  // the blank after the last
  // Counting back from `first`, the second header is the triplet feel at 1, the blank at 2 and the
  // flags at 3, with the blank before it at 4. The flags and the feel are left alone because their
  // values do matter.
  bytes[first - 4] = 0xFF;         // the blank before the second header (flags, blank, feel)
  bytes[first - 2] = 0xFF;         // the second header's blank in place of an ending mask
  ASSERT_EQ(ReadStructure(bytes, kV510), 0) << Report();
  EXPECT_EQ(pP->Tracks[0].Percussion, 1);
  EXPECT_EQ(pP->Tracks[0].Rec.Flags, kTrackFlagTwelveString);
  EXPECT_EQ(pP->Tracks[1].Percussion, 0);
  EXPECT_EQ(pP->Tracks[1].Rec.Flags, 0);
  EXPECT_EQ(pP->InPos, pP->InSz);
}

// The fields that version 4 has too keep its ranges where version 5 moves them (the
// tempo behind the page setup and the tempo's name, the key behind the 5.10 byte that
// hides the tempo); that byte takes any value.
TEST_F(SongV3ReaderTest, Version5KeepsTheRangesOfVersion4Fields) {
  // The values serve as indexes into `places` below, so both must keep the same order.
  enum Field { Tempo, HideTempo, Key, Minor, Frets, Capo };
  struct Case {
    const char* Name;
    Field At;
    uint32_t Value;
    bool Accepted;
  };
  const Case cases[] = {
      {"tempo 65535", Tempo, 65535, true},
      {"tempo 65536", Tempo, 65536, false},
      {"tempo hidden: 255", HideTempo, 255, true},
      {"key -7", Key, static_cast<uint32_t>(-7), true},
      {"key 7", Key, 7, true},
      {"key -8", Key, static_cast<uint32_t>(-8), false},
      {"key 8", Key, 8, false},
      {"minor 1", Minor, 1, true},
      {"minor 2", Minor, 2, false},
      {"1 fret", Frets, 1, true},
      {"99 frets", Frets, 99, true},
      {"no fret", Frets, 0, false},
      {"100 frets", Frets, 100, false},
      {"capo 12", Capo, 12, true},
      {"capo 13", Capo, 13, false},
  };
  for (const char* ident : {kV500, kV510}) {
    bool v510 = VersionOf(ident) >= 510;
    SongSpec song = OneMeasureSong(ident);
    ByteBuilder settings;
    PutSongSettings(settings, song);
    ByteBuilder track;
    PutTrackHeader(track, song.Tracks[0], VersionOf(ident));
    ByteBuilder whole;
    PutSongStructure(whole, song);
    // The settings end with the tempo, the 5.10 byte, the key and the minor byte; the
    // track header comes last but for the blank after it.
    size_t minor = settings.Size() - 1;
    size_t key = minor - 4;
    // In version 5.00 this offset is the last byte of the tempo, not a field of its own, which is
    // why the HideTempo case is skipped there.
    size_t hide = key - 1;
    size_t tempo = v510 ? hide - 4 : key - 4;
    // The track header starts its own size plus the final blank before the end. The fret count
    // follows the channel field and the 4 bytes of the effect channel, and the capo follows the
    // fret count.
    size_t frets = whole.Size() - 1 - track.Size() + kTrackHeaderToChannel + 4;
    struct Place {
      size_t Offset;
      size_t Width;
      int Measure;  // of the position line
    };
    // Settings fail while the measure number is still 1. The track header is read after the one
    // measure, so its failures show 2.
    const Place places[] = {{tempo, 4, 1}, {hide, 1, 1},  {key, 4, 1},
                            {minor, 1, 1}, {frets, 4, 2}, {frets + 4, 4, 2}};
    for (const Case& c : cases) {
      if (c.At == HideTempo && !v510) continue;
      SCOPED_TRACE(std::string(ident) + " " + c.Name);
      const Place& p = places[c.At];
      // A fresh copy for each case keeps one broken field from reaching the next.
      ByteBuilder b = whole;
      if (p.Width == 1) {
        b.Poke8(p.Offset, static_cast<uint8_t>(c.Value));
      } else {
        b.Poke32(p.Offset, c.Value);
      }
      EXPECT_EQ(ReadStructure(b.Bytes(), ident), c.Accepted ? 0 : 1);
      if (c.Accepted) {
        EXPECT_EQ(Report(), "");
        EXPECT_EQ(pP->InPos, pP->InSz);
      } else {
        // The position is the end of the field, so its width has to be added to its offset.
        EXPECT_EQ(Report(), Failure(" OutRange", static_cast<uint32_t>(p.Offset + p.Width),
                                    p.Measure, 1, 1, 1));
      }
      Reset();
    }
  }
}

// Every prefix of a valid song structure fails, reporting the cut, a skip of padding or
// lyrics that finds nothing included.
TEST_F(SongV3ReaderTest, EveryPrefixFails) {
  for (const char* ident : {kV3, kV4, kV500, kV510}) {
    SongSpec song = OneMeasureSong(ident);
    song.Lyrics = {"abc", "", "", "", "d"};
    // The two measures use an ending, a marker, a double bar, a key and a repeat end between them,
    // so that the cuts fall inside many kinds of fields.
    song.Measures = {MeasureSpec{0x33, 4, 4, 0, 1, "Intro"},
                     MeasureSpec{0xC8, 4, 4, 2, 0, "", 1, 1}};
    song.Tracks = {TrackSpec{.Name = "Lead"},
                   TrackSpec{.Flags = 0x01, .Name = "Drums", .Channel = 10}};
    ByteBuilder b;
    PutSongStructure(b, song);
    // Starts with empty input and stops one byte short of the whole, so even a lone missing byte
    // at the end has to be noticed.
    for (size_t n = 0; n < b.Size(); ++n) {
      SCOPED_TRACE(std::string(ident) + " prefix " + std::to_string(n));
      ASSERT_EQ(ReadStructure(b.Prefix(n), ident), 1);
      const std::string& r = Report();
      // rfind with position 0 matches at the start of the text alone, so the message has to open
      // the report. Which of the three appears depends on whether the cut meets a field, a skip or
      // the start of the channel table.
      bool reported = r.rfind(" EOF in ", 0) == 0 || r.rfind("RSEOF2 in ", 0) == 0 ||
                      r.rfind("V3 Tuning table in ", 0) == 0;
      EXPECT_TRUE(reported) << r;
      // A failed read may not leave the position beyond the input, even after a skip longer than
      // what remains.
      EXPECT_LE(pP->InPos, pP->InSz);
      Reset();
    }
    // The uncut structure must pass, or the failures above could come from the song itself and
    // would prove nothing about the cuts.
    EXPECT_EQ(ReadStructure(b.Bytes(), ident), 0) << Report();
    Reset();
  }
}

}  // namespace
}  // namespace lorvane::test
