/*
 * Checks the reader of the older layouts, versions 1.00 to 2.99, at two levels. The SongV1Test
 * cases build a file from a V1SongSpec, run ReadIdentification and then ReadSongV1 on it, and look
 * at the shared context pP. BuildSongV1 also records where each field landed, so a failure can be
 * matched to the exact offset and to the measure, track, beat and string counters in the report.
 * The OlderConversionTest cases run the whole conversion and check the decoded document.
 */
#include "gpread/song_v1.h"

#include <algorithm>
#include <cstring>

#include "context_fixture.h"
#include "conversion.h"
#include "core/beat_event.h"
#include "core/memory.h"
#include "core/note_slot.h"
#include "document.h"
#include "examples.h"
#include "failure_text.h"
#include "gp_file_v1.h"
#include "gpread/ident.h"
#include "notation/fields.h"

namespace lorvane::test {
namespace {

constexpr const char* kV100 = "FICHIER GUITARE PRO v1";
constexpr const char* kV102 = "FICHIER GUITARE PRO v1.02";
constexpr const char* kV103 = "FICHIER GUITARE PRO v1.03";
constexpr const char* kV221 = "FICHIER GUITAR PRO v2.21";

// Field positions inside the track details of a file above 1.02.
constexpr size_t kDetailFrets = 4;
// The name field runs from its size byte up to the flags, 42 bytes in all: the size byte itself
// and the 41 bytes that it has to declare.
constexpr size_t kDetailNameSize = 8;
constexpr size_t kDetailFlags = 50;
constexpr size_t kDetailVolume = 51;
constexpr size_t kDetailPan = 55;
// The reverb has no constant of its own: it is the next four-byte field, from 63 up to the capo at
// 67, which is why its failure is expected at kDetailChorus + 8.
constexpr size_t kDetailChorus = 59;
constexpr size_t kDetailCapo = 67;

class SongV1Test : public ContextTest {
 protected:
  // The identification block, then the older layout, from the start of the file.
  uint16_t Read(const V1SongSpec& song, V1SongOffsets* offsets = nullptr) {
    Attach(BuildSongV1(song, offsets));
    return ReadAttached();
  }
  // For bytes that a test has changed or cut itself. The identification has to be read first,
  // because it sets the version that decides which fields exist and leaves the input position at
  // the start of the song. If it fails, the song is not read at all.
  uint16_t ReadAttached() {
    if (ReadIdentification()) return 1;
    return ReadSongV1();
  }

  // Takes the identification line from pP->FileType, so it gives the right text only after the
  // file has been read. The offset is where reading stopped, just past the refused field, and the
  // four counters start at 1.
  std::string Failure(const std::string& message, size_t offset, int measure, int track,
                      int beat = 1, int string = 1) {
    return FailureText(message, "t.gp4", pP->FileType, static_cast<uint32_t>(offset), measure,
                       track, beat, string);
  }
};

TEST_F(SongV1Test, SongLevelItemsByVersion) {
  struct Case {
    const char* Ident;
    int32_t Tracks;
    uint8_t TripletFeel;  // read above 1.00
    int16_t Key;          // read above 1.02
  };
  // The specification carries every item for every version, and the ones a version does not store
  // have to stay 0. Up to 1.02 there is one track, from 1.03 on there are eight. 65535 is the
  // highest tempo accepted.
  const Case cases[] = {
      {kV100, 1, 0, 0},  {"FICHIER GUITARE PRO v1.01", 1, 1, 0},  {kV102, 1, 1, 0},
      {kV103, 8, 1, -3}, {"FICHIER GUITARE PRO v1.04", 8, 1, -3}, {kV221, 8, 1, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ident);
    Reset();
    V1SongSpec song = SimpleSongV1(c.Ident);
    song.Title = "Song";
    song.Author = "Someone";
    song.Instructions = "Play it";
    song.Tempo = 65535;
    song.TripletFeel = 1;
    song.Key = -3;
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->TrkNb, c.Tracks);
    EXPECT_EQ(pP->Hdr.TripletFeel, c.TripletFeel);
    EXPECT_EQ(pP->Hdr.KeySig, c.Key);
    EXPECT_EQ(pP->Measures[0].Key, c.Key);
    EXPECT_EQ(pP->Hdr.Tempo, 65535);
    EXPECT_STREQ(pP->Ident[IdentTitle].Text, "Song");
    EXPECT_EQ(pP->Ident[IdentTitle].Len, 4u);
    EXPECT_STREQ(pP->Ident[IdentAuthor].Text, "Someone");
    EXPECT_STREQ(pP->Ident[IdentInstructions].Text, "Play it");
    EXPECT_EQ(pP->Ident[IdentArtist].Len, 0u);
    EXPECT_EQ(pP->Hdr.MeasureCount, 1);
    // A field read in a version that lacks it, or left out in one that has it, would shift the
    // rest and show up here.
    EXPECT_EQ(pP->InPos, pP->InSz) << "read to the end";
    EXPECT_EQ(Report(), "");
  }
}

TEST_F(SongV1Test, AVersion100TrackHasTheFixedDetails) {
  V1SongSpec song = SimpleSongV1(kV100);
  song.Tracks[0].Instrument = 30;
  ASSERT_EQ(Read(song), 0) << Report();
  const TrackState& t = pP->Tracks[0];
  EXPECT_EQ(t.Rec.Strings, 6);
  // The seventh byte belongs to the comparison: a string beyond the track's own has to hold 0.
  const uint8_t tuning[] = {64, 59, 55, 50, 45, 40, 0};
  EXPECT_EQ(std::memcmp(t.Rec.Tuning, tuning, sizeof tuning), 0);
  EXPECT_EQ(t.AllStr, 0x3F);
  EXPECT_EQ(t.Rec.Instrument, 30);
  EXPECT_EQ(t.FretNb, 24u);
  EXPECT_EQ(t.Rec.Volume, 3);
  EXPECT_EQ(t.Rec.Pan, 7);
  EXPECT_STREQ(t.Rec.Name, "");
  EXPECT_EQ(t.Rec.Flags, 0);
  EXPECT_EQ(t.Rec.Capo, 0);
  EXPECT_EQ(t.Percussion, 0);
  EXPECT_EQ(pP->Tracks[1].Rec.Strings, 0) << "only one track";
}

TEST_F(SongV1Test, TheEighthTrackIsTheDrumTrack) {
  struct Case {
    const char* Name;
    uint8_t DrumsTab;
    uint8_t PercAsInstr;
    uint8_t Instrument;
    std::array<uint8_t, 6> Tuning;
  };
  // Without DrumsTab the drum track is shown as an instrument, so the instrument 5 and the tuning
  // of the file give way to 24 and the usual tuning. With DrumsTab both are kept as read. The fret
  // limit is 99 either way.
  const Case cases[] = {
      {"as an instrument", 0, 1, 24, {64, 59, 55, 50, 45, 40}},
      {"as drum tablature", 1, 0, 5, {35, 36, 37, 38, 39, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    pP->DrumsTab = c.DrumsTab;
    V1SongSpec song = SimpleSongV1(kV103);
    song.Tracks[7].Instrument = 5;
    song.Tracks[7].Tuning = {35, 36, 37, 38, 39, 40};
    ASSERT_EQ(Read(song), 0) << Report();
    const TrackState& drums = pP->Tracks[7];
    EXPECT_EQ(drums.Percussion, 1);
    EXPECT_EQ(drums.PercAsInstr, c.PercAsInstr);
    EXPECT_EQ(drums.Rec.Instrument, c.Instrument);
    EXPECT_EQ(std::memcmp(drums.Rec.Tuning, c.Tuning.data(), 6), 0);
    EXPECT_EQ(drums.FretNb, 99u);
    for (int t = 0; t < 7; ++t) EXPECT_EQ(pP->Tracks[t].Percussion, 0) << t;
  }
}

TEST_F(SongV1Test, StringCountsAndTheirBits) {
  struct Case {
    int32_t Strings;
    bool Accepted;
    uint8_t AllStr;
  };
  // AllStr has one bit for each string, counted from the low end: 4 strings give 0x0F and 6 give
  // 0x3F. A count of 3 or 7 is refused.
  const Case cases[] = {
      {3, false, 0}, {4, true, 0x0F}, {5, true, 0x1F}, {6, true, 0x3F}, {7, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Strings);
    Reset();
    V1SongSpec song = SimpleSongV1(kV103);
    song.Tracks[1].Strings = c.Strings;
    V1SongOffsets at;
    if (c.Accepted) {
      ASSERT_EQ(Read(song, &at), 0) << Report();
      EXPECT_EQ(pP->Tracks[1].AllStr, c.AllStr);
      EXPECT_EQ(pP->Tracks[1].Rec.Strings, c.Strings);
    } else {
      EXPECT_EQ(Read(song, &at), 1);
      // The count is the first field of the string definitions and four bytes wide, so the report
      // points 4 past their start, at track 2.
      EXPECT_EQ(Report(), Failure(" OutRange", at.StringDefinitions[1] + 4, 1, 2));
    }
  }
}

TEST_F(SongV1Test, FiveStringTrackNumbersItsStringsFromTheLowBit) {
  V1SongSpec song = SimpleSongV1(kV221);
  song.Tracks[0].Strings = 5;
  song.Tracks[0].Tuning = {67, 62, 57, 52, 47, 0};
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Tracks[0].AllStr, 0x1F);
  const uint8_t tuning[] = {67, 62, 57, 52, 47, 0};
  EXPECT_EQ(std::memcmp(pP->Tracks[0].Rec.Tuning, tuning, sizeof tuning), 0);
  // The notes of string 1 (bit 4) were mapped into slot 0.
  ASSERT_NE(pP->Tracks[0].FirstEvent, nullptr);
  EXPECT_EQ(pP->Tracks[0].FirstEvent->Slots[0].Code, 1);
}

TEST_F(SongV1Test, InstrumentMinusOne) {
  struct Case {
    const char* Name;
    const char* Ident;
    int Track;
    uint8_t DrumsTab;
    uint32_t FretNb;
  };
  // An instrument of -1 is not an error, unlike -2: it is read as 24, and the fret number becomes
  // the default for the kind of track, 24 for a guitar and 99 for drums. The zero frets set below
  // would be refused if they were read as a fret count.
  const Case cases[] = {
      {"1.02 guitar", kV102, 0, 0, 24},
      {"1.03 guitar", kV103, 0, 0, 24},
      {"1.03 drums", kV103, 7, 1, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    // The drum case needs DrumsTab, because a drum track shown as an instrument gets 24 whatever
    // the file says, and the -1 would not be tested.
    pP->DrumsTab = c.DrumsTab;
    V1SongSpec song = SimpleSongV1(c.Ident);
    song.Tracks[c.Track].Instrument = -1;
    song.Tracks[c.Track].Frets = 0;  // not in the file: four other bytes stand there
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->Tracks[c.Track].Rec.Instrument, 24);
    EXPECT_EQ(pP->Tracks[c.Track].FretNb, c.FretNb);
    EXPECT_EQ(pP->InPos, pP->InSz);
  }
}

// Every field of the track details, at both ends of its range, on the second track.
TEST_F(SongV1Test, TrackDetailRanges) {
  struct Case {
    const char* Name;
    int Track;
    V1TrackSpec Details;
    size_t FailsAfter;  // 0: accepted; else the end of the failing field inside the details
  };
  // Starts from a valid track and changes a single field, so that a refusal can only come from
  // that field.
  auto track = [](auto change) {
    V1TrackSpec t;
    t.Name = "Track";
    change(t);
    return t;
  };
  // The drum track has its own fret range, 87 up to but not including 100, where the other tracks
  // take from 3 and refuse 25. Volume reaches 128, while pan, chorus and reverb stop at 127. As an
  // example of the offsets, refused frets start at 4 and take four bytes, so the report points 8
  // bytes into the details.
  const Case cases[] = {
      {"instrument -2", 1, track([](V1TrackSpec& t) { t.Instrument = -2; }), 4},
      {"instrument 127", 1, track([](V1TrackSpec& t) { t.Instrument = 127; }), 0},
      {"instrument 128", 1, track([](V1TrackSpec& t) { t.Instrument = 128; }), 4},
      {"frets 2", 1, track([](V1TrackSpec& t) { t.Frets = 2; }), kDetailFrets + 4},
      {"frets 3", 1, track([](V1TrackSpec& t) { t.Frets = 3; }), 0},
      {"frets 25", 1, track([](V1TrackSpec& t) { t.Frets = 25; }), kDetailFrets + 4},
      {"drum frets 86", 7, track([](V1TrackSpec& t) { t.Frets = 86; }), kDetailFrets + 4},
      {"drum frets 87", 7, track([](V1TrackSpec& t) { t.Frets = 87; }), 0},
      {"drum frets 100", 7, track([](V1TrackSpec& t) { t.Frets = 100; }), kDetailFrets + 4},
      {"name field 40", 1, track([](V1TrackSpec& t) { t.NameSize = 40; }), kDetailNameSize + 1},
      {"name field 42", 1, track([](V1TrackSpec& t) { t.NameSize = 42; }), kDetailNameSize + 1},
      {"flags 15", 1, track([](V1TrackSpec& t) { t.Flags = 0x0F; }), 0},
      {"flags 16", 1, track([](V1TrackSpec& t) { t.Flags = 0x10; }), kDetailFlags + 1},
      {"volume 128", 1, track([](V1TrackSpec& t) { t.Volume = 128; }), 0},
      {"volume 129", 1, track([](V1TrackSpec& t) { t.Volume = 129; }), kDetailVolume + 4},
      {"pan 128", 1, track([](V1TrackSpec& t) { t.Pan = 128; }), kDetailPan + 4},
      {"chorus 128", 1, track([](V1TrackSpec& t) { t.Chorus = 128; }), kDetailChorus + 4},
      {"reverb 127", 1, track([](V1TrackSpec& t) { t.Reverb = 127; }), 0},
      {"reverb 128", 1, track([](V1TrackSpec& t) { t.Reverb = 128; }), kDetailChorus + 8},
      {"capo 12", 1, track([](V1TrackSpec& t) { t.Capo = 12; }), 0},
      {"capo 13", 1, track([](V1TrackSpec& t) { t.Capo = 13; }), kDetailCapo + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    V1SongSpec song = SimpleSongV1(kV103);
    song.Tracks[c.Track] = c.Details;
    V1SongOffsets at;
    uint16_t status = Read(song, &at);
    if (c.FailsAfter == 0) {
      EXPECT_EQ(status, 0) << Report();
      EXPECT_EQ(pP->InPos, pP->InSz);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Report(),
                Failure(" OutRange", at.TrackDetails[c.Track] + c.FailsAfter, 1, c.Track + 1));
    }
  }
}

TEST_F(SongV1Test, VolumeAndPanBecomeLevels) {
  struct Case {
    uint32_t Volume, Pan;
    uint8_t Level, Balance;
  };
  // Both scales run the other way and in steps of 8: the result is 15 minus the value divided by
  // 8. A volume of 8 gives 14 and 7 still gives 15; a pan of 64 gives 7. The volume 128 would come
  // to -1 and is held at 0.
  const Case cases[] = {
      {128, 8, 0, 14}, {127, 0, 0, 15}, {0, 64, 15, 7}, {8, 127, 14, 0}, {7, 63, 15, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.Volume) + " pan " + std::to_string(c.Pan));
    Reset();
    V1SongSpec song = SimpleSongV1(kV221);
    song.Tracks[2].Volume = c.Volume;
    song.Tracks[2].Pan = c.Pan;
    ASSERT_EQ(Read(song), 0) << Report();
    EXPECT_EQ(pP->Tracks[2].Rec.Volume, c.Level);
    EXPECT_EQ(pP->Tracks[2].Rec.Pan, c.Balance);
  }
}

TEST_F(SongV1Test, NameFlagsAndCapo) {
  V1SongSpec song = SimpleSongV1(kV103);
  // The file may carry 30 characters, but the track record keeps only the first 17. The field
  // still has to be skipped in full, or the flags after it would be read from the middle of the
  // name.
  song.Tracks[0].Name = "A name of exactly thirty chars";
  song.Tracks[0].Flags = 0x08;
  song.Tracks[0].Capo = 12;
  song.Tracks[1].Name = "Bass";
  song.Tracks[1].Flags = 0x07;
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_STREQ(pP->Tracks[0].Rec.Name, "A name of exactly");
  EXPECT_EQ(pP->Tracks[0].Rec.Flags, kTrackFlagTwelveString);
  EXPECT_EQ(pP->Tracks[0].Rec.Capo, 12);
  EXPECT_STREQ(pP->Tracks[1].Rec.Name, "Bass");
  EXPECT_EQ(pP->Tracks[1].Rec.Flags, 0) << "0x01, 0x02 and 0x04 have no effect";
  EXPECT_EQ(pP->InPos, pP->InSz) << "each name field consumed whole";
}

TEST_F(SongV1Test, ChorusAndReverbComeFromTheFirstTrackOnly) {
  V1SongSpec song = SimpleSongV1(kV221);
  song.Tracks[0].Chorus = 100;
  song.Tracks[0].Reverb = 50;
  // The other tracks get different values, so a reader that let a later track overwrite the header
  // would be noticed.
  for (int t = 1; t < 8; ++t) {
    song.Tracks[t].Chorus = 10;
    song.Tracks[t].Reverb = 20;
  }
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.Chorus, 100);
  EXPECT_EQ(pP->Hdr.Reverb, 50);
}

TEST_F(SongV1Test, SongFieldRanges) {
  struct Case {
    const char* Name;
    const char* Ident;
    void (*Change)(V1SongSpec&);
    size_t (*FailsAt)(const V1SongOffsets&);  // end of the failing field
    int Track;  // T: of the report: past the last track once the track loop is done
    const char* Message;
  };
  // Tempo, triplet feel and key are consecutive four-byte settings, which puts their ends at 4, 8
  // and 12. They come before the tracks and report track 1. The measure count comes after the
  // track loop, whose counter has then moved on: 9 after eight tracks, 2 after the single track of
  // 1.00.
  const Case cases[] = {
      {"tempo 65536", kV221, [](V1SongSpec& s) { s.Tempo = 65536; },
       [](const V1SongOffsets& o) { return o.Settings + 4; }, 1, " OutRange"},
      {"triplet feel 2", kV221, [](V1SongSpec& s) { s.TripletFeel = 2; },
       [](const V1SongOffsets& o) { return o.Settings + 8; }, 1, " OutRange"},
      {"key 8", kV221, [](V1SongSpec& s) { s.Key = 8; },
       [](const V1SongOffsets& o) { return o.Settings + 12; }, 1, " OutRange"},
      {"key -8", kV103, [](V1SongSpec& s) { s.Key = -8; },
       [](const V1SongOffsets& o) { return o.Settings + 12; }, 1, " OutRange"},
      {"no measure", kV221, [](V1SongSpec& s) { s.Measures.clear(); },
       [](const V1SongOffsets& o) { return o.MeasureCount + 4; }, 9, " OutRange"},
      {"no measure in 1.00", kV100, [](V1SongSpec& s) { s.Measures.clear(); },
       [](const V1SongOffsets& o) { return o.MeasureCount + 4; }, 2, " OutRange"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    V1SongSpec song = SimpleSongV1(c.Ident);
    c.Change(song);
    V1SongOffsets at;
    EXPECT_EQ(Read(song, &at), 1);
    // The offsets are known only after the file was built, so each case brings a function that
    // picks its own from them.
    EXPECT_EQ(Report(), Failure(c.Message, c.FailsAt(at), 1, c.Track));
  }
}

TEST_F(SongV1Test, ThreeTextsWithTheirOwnWidths) {
  V1SongSpec song = SimpleSongV1(kV221);
  song.Title = std::string(100, 'T');
  song.Author = std::string(50, 'A');
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  // The reader turns that byte into an underscore, so the text is not cut short there.
  song.Instructions = std::string("a\0b", 3);
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Ident[IdentTitle].Len, 100u);
  EXPECT_EQ(std::string(pP->Ident[IdentTitle].Text), std::string(100, 'T'));
  EXPECT_EQ(std::string(pP->Ident[IdentAuthor].Text), std::string(50, 'A'));
  EXPECT_STREQ(pP->Ident[IdentInstructions].Text, "a_b");

  // A length byte one beyond its field: the title's, then the author's.
  song.Title = "";
  song.Author = "";
  // The author's length byte lies 102 bytes after the title's. The limits are 100 and 50
  // characters, so 101 and 51 are refused, and at once: the report points just past the length
  // byte, before the text is read.
  for (size_t lengthByte : {size_t{0}, size_t{102}}) {
    SCOPED_TRACE(lengthByte);
    Reset();
    V1SongOffsets at;
    std::vector<uint8_t> bytes = BuildSongV1(song, &at);
    bytes[at.Texts + lengthByte] = lengthByte == 0 ? 101 : 51;
    Attach(bytes);
    EXPECT_EQ(ReadAttached(), 1);
    EXPECT_EQ(Report(), Failure(" OutRange", at.Texts + lengthByte + 1, 1, 1));
  }
}

TEST_F(SongV1Test, MeasureRepeatsAndEndings) {
  struct Case {
    uint8_t Flags;
    std::vector<RepEntry> Entries;  // after entry 0, all at measure 1
    uint8_t RepStart, RepCount, Ending;
  };
  // Bit 0x01 is a start, 0x02 an end with its count, 0x04 an ending with its number. The count is
  // stored before the ending, but in the list the ending goes first: flags 0x06 give the ending 2,
  // then the end 3.
  const Case cases[] = {
      {0x00, {}, 0, 0, 0},
      {0x01, {{1, kRepStart, 0}}, 1, 0, 0},
      {0x02, {{1, kRepEnd, 3}}, 0, 3, 0},
      {0x04, {{1, kRepEnding, 2}}, 0, 0, 2},
      {0x06, {{1, kRepEnding, 2}, {1, kRepEnd, 3}}, 0, 3, 2},
      {0x07, {{1, kRepStart, 0}, {1, kRepEnding, 2}, {1, kRepEnd, 3}}, 1, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.Flags));
    Reset();
    V1SongSpec song = SimpleSongV1(kV221);
    song.Measures = {V1MeasureSpec{}, V1MeasureSpec{.Flags = c.Flags, .RepCount = 3, .Ending = 2}};
    ASSERT_EQ(Read(song), 0) << Report();
    ASSERT_EQ(pP->RepNb, 1 + c.Entries.size());
    for (size_t i = 0; i < c.Entries.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pP->RepList[i + 1].Measure, c.Entries[i].Measure);
      EXPECT_EQ(pP->RepList[i + 1].Kind, c.Entries[i].Kind);
      EXPECT_EQ(pP->RepList[i + 1].Value, c.Entries[i].Value);
    }
    EXPECT_EQ(pP->Measures[1].RepStart, c.RepStart);
    EXPECT_EQ(pP->Measures[1].RepCount, c.RepCount);
    EXPECT_EQ(pP->Measures[1].Ending, c.Ending);
  }
}

TEST_F(SongV1Test, AFullRepeatListKeepsTheRepeatEndUnexchanged) {
  V1SongSpec song = SimpleSongV1(kV221);
  song.Measures[0] = V1MeasureSpec{.Flags = 0x06, .RepCount = 3, .Ending = 2};
  // Leaves one free entry, which the repeat end takes. The ending is then only counted, and no
  // exchange may follow, since the entry before the end does not belong to this measure.
  pP->RepNb = 255;
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->RepNb, 256);
  EXPECT_EQ(pP->RepList[255].Kind, kRepEnd);
  EXPECT_EQ(pP->RepList[255].Value, 3);
  EXPECT_EQ(pP->ElementTally[TallyTooManyRepetitions], 1u);
}

TEST_F(SongV1Test, MeasureHeaderRanges) {
  struct Case {
    const char* Name;
    V1MeasureSpec Measure;
    size_t FailsAfter;  // from the header's start
  };
  // Header of a one-track file: numerator, denominator, 8 bytes, beat count, 8 bytes, flags.
  const Case cases[] = {
      {"numerator 0", V1MeasureSpec{.Num = 0}, 1},
      {"numerator 33", V1MeasureSpec{.Num = 33}, 1},
      {"denominator 0", V1MeasureSpec{.Den = 0}, 2},
      {"denominator 33", V1MeasureSpec{.Den = 33}, 2},
      {"flags 8", V1MeasureSpec{.Flags = 0x08}, 23},
      {"repeat count 0", V1MeasureSpec{.Flags = 0x02, .RepCount = 0}, 24},
      {"repeat count 100", V1MeasureSpec{.Flags = 0x02, .RepCount = 100}, 24},
      {"ending 0", V1MeasureSpec{.Flags = 0x04, .Ending = 0}, 24},
      {"ending 100", V1MeasureSpec{.Flags = 0x06, .RepCount = 99, .Ending = 100}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    V1SongSpec song = SimpleSongV1(kV100);
    // The faulty header is the second one, so the report has to show measure 2 and the counters
    // that the first measure left behind: one track, four beats and six strings, each plus one.
    // The flags end at byte 23 of the header, a repeat count at 24 and an ending after it at 25.
    // The last case uses the valid count 99 to get as far as the ending.
    song.Measures.push_back(c.Measure);
    song.Beats.resize(1);  // the second measure has no beats
    V1SongOffsets at;
    EXPECT_EQ(Read(song, &at), 1);
    // The loops of the first measure's beats leave their counters one past the last
    // track, beat and string they read.
    EXPECT_EQ(Report(), Failure(" OutRange", at.Measures[1] + c.FailsAfter, 2, 2, 5, 7));
  }
}

TEST_F(SongV1Test, TimeSignatures) {
  struct Case {
    uint8_t Num, Den;
    bool Accepted;
  };
  const Case cases[] = {{2, 1, true},   {1, 16, true},   {20, 16, true},
                        {1, 32, false}, {21, 16, false}, {5, 6, false}};
  for (const Case& c : cases) {
    std::string sig = std::to_string(c.Num) + "/" + std::to_string(c.Den);
    SCOPED_TRACE(sig);
    Reset();
    V1SongSpec song = SimpleSongV1(kV103);
    song.Measures[0] = V1MeasureSpec{c.Num, c.Den};
    song.Beats.clear();
    if (c.Accepted) {
      ASSERT_EQ(Read(song), 0) << Report();
      // The whole note of 11531520 units divides evenly by every accepted denominator, so nothing
      // is lost: 1/16 gives 720720 and 20/16 gives 14414400.
      EXPECT_EQ(pP->Measures[0].Length, c.Num * (11531520u / c.Den));
    } else {
      EXPECT_EQ(Read(song), 1);
      EXPECT_EQ(pP->ResultCode, ResMeasure);
      // An unknown signature is reported with the identification but without a position line,
      // because the bytes could be read and only their meaning is refused.
      EXPECT_EQ(Report(), "Measure " + sig +
                              " is unknown to Scrivane in t.gp4\r\nFICHIER GUITARE PRO v1.03\r\n" +
                              kNotTranslated);
    }
  }
}

TEST_F(SongV1Test, TheLongestMeasureGivesTheSongSignature) {
  V1SongSpec song = SimpleSongV1(kV221);
  // The second and third measures are both one whole note long. The first of them decides, so the
  // song gets 4/4 and not 2/2.
  song.Measures = {V1MeasureSpec{3, 4}, V1MeasureSpec{4, 4}, V1MeasureSpec{2, 2}};
  song.Beats.clear();
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Hdr.SigNum, 4);
  EXPECT_EQ(pP->Hdr.SigDen, 4);
  EXPECT_EQ(pP->LongestMeas, 11531520u);
  EXPECT_EQ(pP->LongestMeas256, 256u);
  EXPECT_EQ(pP->Measures[0].Length, 8648640u);
  EXPECT_EQ(pP->Measures[2].DenLog2, 1);
}

TEST_F(SongV1Test, EachMeasureHeaderGivesTheBeatCountOfEveryTrack) {
  V1SongSpec song = SimpleSongV1(kV103);
  V1BeatSpec half;
  half.Duration = -1;
  half.Notes = {V1NoteSpec{.String = 4, .Fret = 2}};
  // Beats are indexed by measure, then track, then beat. The second track gets two beats in the
  // first measure and one in the second; a track without beats is still given a count of 0 in each
  // header.
  song.Beats[0].resize(8);
  song.Beats[0][1] = {half, half};
  song.Measures.push_back(V1MeasureSpec{});
  song.Beats.push_back(std::vector<std::vector<V1BeatSpec>>(8));
  song.Beats[1][1] = {half};
  ASSERT_EQ(Read(song), 0) << Report();
  EXPECT_EQ(pP->Tracks[0].BeatNb, 0u) << "the last measure's counts";
  EXPECT_EQ(pP->Tracks[1].BeatNb, 1u);
  int events = 0;
  // The events of all measures of a track form one chain, so the two beats and the one after them
  // are counted together, while BeatNb holds only the last header's number.
  for (const BeatEvent* ev = pP->Tracks[1].FirstEvent; ev; ev = ev->Next) ++events;
  EXPECT_EQ(events, 3);
  EXPECT_EQ(pP->Tracks[0].FirstEvent->Measure, 0);
  EXPECT_EQ(pP->Tracks[1].Cursor->Measure, 1);
  EXPECT_EQ(pP->Tracks[2].FirstEvent, nullptr);
}

TEST_F(SongV1Test, MeasuresThatCannotBeAllocated) {
  V1SongSpec song = SimpleSongV1(kV103);
  V1SongOffsets at;
  Attach(BuildSongV1(song, &at));
  ASSERT_EQ(ReadIdentification(), 0);
  // Set after the identification was read, so that the first allocation of ReadSongV1 is the one
  // to fail. It is put back to 0 before the report is compared.
  FailAllocationAt(1);
  EXPECT_EQ(ReadSongV1(), 1);
  FailAllocationAt(0);
  // The position is just past the measure count, which has to be known before room is asked for,
  // and the track counter is 9 because all eight tracks were read by then.
  EXPECT_EQ(Report(), Failure("Can't get memory for measures", at.MeasureCount + 4, 1, 9));
}

// The bundled examples of this layout read to their end with every beat in its measure.
TEST_F(SongV1Test, BundledExamplesReadCleanly) {
  struct Case {
    std::string Name;
    uint16_t Version;
    std::vector<int> Events;  // per track
  };
  // The number of entries in Events is also the expected number of tracks: one for 1.00, eight for
  // the later files even when most of them are silent.
  const Case cases[] = {
      {"lullaby.gtp", 100, {8}},
      {"quartet.gtp", 103, {8, 4, 0, 0, 0, 0, 0, 8}},
      {"strokes.gtp", 221, {6, 0, 0, 0, 0, 0, 0, 0}},
  };
  std::vector<Example> examples = BundledExamples();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    auto e = std::find_if(examples.begin(), examples.end(),
                          [&](const Example& x) { return x.Name == c.Name; });
    ASSERT_NE(e, examples.end());
    Attach(e->Bytes);
    ASSERT_EQ(ReadAttached(), 0) << Report();
    EXPECT_EQ(pP->Version, c.Version);
    EXPECT_EQ(pP->InPos, pP->InSz);
    EXPECT_EQ(pP->ElementTally[TallyNoteOutOfMeasure], 0u);
    ASSERT_EQ(pP->TrkNb, static_cast<int32_t>(c.Events.size()));
    for (size_t t = 0; t < c.Events.size(); ++t) {
      int events = 0;
      for (const BeatEvent* ev = pP->Tracks[t].FirstEvent; ev; ev = ev->Next) ++events;
      EXPECT_EQ(events, c.Events[t]) << "track " << t + 1;
    }
  }
}

// Every prefix of a small valid file fails, having consumed all it was given, with its
// message at the end of the input: a skip that finds nothing left says " EOF" too.
TEST_F(SongV1Test, EveryCutFileFails) {
  for (const char* ident : {kV100, kV103, kV221}) {
    SCOPED_TRACE(ident);
    V1SongSpec song = SimpleSongV1(ident);
    song.Title = "Cut";
    // Adds a repeat count and an ending to the file, so that the cuts fall on these optional bytes
    // as well.
    song.Measures[0].Flags = 0x06;
    std::vector<uint8_t> whole = BuildSongV1(song);

    // The identification block takes 26 + 6 = 32 bytes in these versions. Shorter pieces fail
    // inside it, where the report can lack the position line that is checked below.
    for (size_t n = 32; n < whole.size(); ++n) {
      SCOPED_TRACE(n);
      Reset();
      Attach(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
      ASSERT_EQ(ReadAttached(), 1);
      EXPECT_EQ(pP->InPos, n);
      const std::string& report = Report();
      char ofs[32];
      std::snprintf(ofs, sizeof ofs, "Ofs 0x%08zx ", n);
      // What stands before " in " is the bare message. RSEOF2 comes from a text cut in its middle,
      // as in the song's title; the other reads give " EOF".
      std::string head = report.substr(0, report.find(" in "));
      EXPECT_TRUE(head == " EOF" || head == "RSEOF2") << report;
      EXPECT_NE(report.find(std::string("\r\n") + ofs), std::string::npos) << report;
      EXPECT_EQ(report.size() - report.rfind(kNotTranslated), std::strlen(kNotTranslated))
          << report;
    }
  }
}

// ---- whole conversions of older files, checked through the document inspector

std::vector<uint8_t> ExampleBytes(const std::string& name) {
  for (const Example& e : BundledExamples()) {
    if (e.Name == name) return e.Bytes;
  }
  // Records the failure without ending the test, as a fatal assertion cannot be used in a function
  // that returns a value. The caller goes on with no bytes.
  ADD_FAILURE() << "no example " << name;
  return {};
}

struct Converted {
  Conversion C;
  Decoded D;
};

// Also demands an empty report, so a conversion that succeeds with a message fails here. The
// checks do not stop the test, so callers have to assert D.Sound before they use D.Doc.
Converted ConvertSound(const std::vector<uint8_t>& source, uint32_t options = 0) {
  Converted out;
  out.C = Convert(source, options, "song.gtp");
  EXPECT_EQ(out.C.Result, 0) << out.C.Report;
  EXPECT_EQ(out.C.Report, "");
  out.D = Decode(out.C.Document);
  EXPECT_TRUE(out.D.Sound) << out.D.Fault;
  return out;
}

// Strings are counted from 0. Offsets are in 1/256 of a whole note, so quarters stand at 0, 64,
// 128 and 192. A triplet divides the quarter's 64 by three, and 21.33 and 42.67 are cut to 21 and
// 42.
Rec Note(uint32_t m, uint32_t s, uint32_t offset, uint8_t code, uint8_t durDyn) {
  return Rec{SvfNote, m, 0, s, offset, code, durDyn, 0, 0};
}

TEST(OlderConversionTest, Version100FileConvertsWhole) {
  Converted c = ConvertSound(ExampleBytes("lullaby.gtp"));
  ASSERT_TRUE(c.D.Sound);
  const SvfDocument& doc = *c.D.Doc;
  EXPECT_EQ(doc.MeasureCount, 2);
  EXPECT_EQ(doc.SigNum, 3);
  EXPECT_EQ(doc.SigDen, 4);
  EXPECT_EQ(doc.Tempo, 72);
  EXPECT_STREQ(doc.InfoTexts[0], "Lullaby");
  EXPECT_STREQ(doc.InfoTexts[1], "lorvane examples");
  EXPECT_STREQ(doc.InfoTexts[2], "Slowly");
  ASSERT_EQ(doc.TrackCount, 1u);
  EXPECT_EQ(doc.Tracks[0].Volume, 3);
  EXPECT_EQ(doc.Tracks[0].Pan, 7);
  EXPECT_TRUE(c.D.Pairs.empty());
  EXPECT_EQ(c.D.Notice, "Translated from GUITARE PRO v1.00 by LVN V1.61\r\n\r\n");
  // Lengths in 1/384 whole notes: a dotted quarter, an eighth and a quarter; then a
  // triplet run (placed where it sounds), a quarter and a rest.
  const std::vector<Rec> expected = {
      Note(0, 1, 0, 2, 4 | 0x40),
      Note(0, 1, 128, 4, 6 | 0x40),
      Note(0, 2, 96, 1, 9 | 0x40),
      Note(0, 4, 128, 4, 6 | 0x40),
      Note(1, 0, 0, 1, 11 | 0x40),
      Note(1, 0, 21, 1, 11 | 0x40),
      Note(1, 0, 42, 1, 11 | 0x40),
      Note(1, 2, 64, 3, 6 | 0x40),
      Rec{SvfRest, 1, 0, 3, 128, kCodeRest, 6, 0, 0},
  };
  // Within a measure the records run string by string and not in order of time: the note at 128 on
  // string 1 comes before the one at 96 on string 2.
  EXPECT_TRUE(SameRecords(expected, TrackRecords(c.D, 0)));
}

TEST(OlderConversionTest, Version103FileWithItsDrumTrack) {
  struct Case {
    const char* Name;
    uint32_t Options;
    uint8_t DrumTab;
    uint8_t Instrument;
  };
  const Case cases[] = {{"as an instrument", 0, 0, 24}, {"as drum tablature", OptDrumsTab, 98, 25}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Converted c = ConvertSound(ExampleBytes("quartet.gtp"), k.Options);
    ASSERT_TRUE(c.D.Sound);
    const SvfDocument& doc = *c.D.Doc;
    // Only tracks 1, 2 and 8 have events in this file, so the drum track, eighth in the source, is
    // at index 2 in the document.
    ASSERT_EQ(doc.TrackCount, 3u) << "the five silent tracks are left out";
    EXPECT_STREQ(doc.Tracks[0].Name, "Guitar");
    EXPECT_STREQ(doc.Tracks[1].Name, "Bass");
    EXPECT_EQ(doc.Tracks[1].Pan, 11);
    EXPECT_STREQ(doc.Tracks[2].Name, "Drums");
    EXPECT_EQ(doc.Tracks[2].DrumTab, k.DrumTab);
    EXPECT_EQ(doc.Tracks[2].Instrument, k.Instrument);
    EXPECT_EQ(doc.KeySig, 1);
    EXPECT_EQ(doc.Chorus, 20);
    EXPECT_EQ(doc.Reverb, 40);
    EXPECT_EQ(c.D.Texts, std::vector<std::string>{"Intro"});
    EXPECT_EQ(c.D.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {1, 2}}));
    EXPECT_EQ(TrackRecords(c.D, 1).size(), 4u);
    // The drum track has 8 events but 10 records, because one event can hold notes on several
    // strings.
    EXPECT_EQ(TrackRecords(c.D, 2).size(), 10u) << "every drum note of both measures";
  }
}

TEST(OlderConversionTest, Version221FileWithEndingsStrokeAndBend) {
  Converted c = ConvertSound(ExampleBytes("strokes.gtp"));
  ASSERT_TRUE(c.D.Sound);
  EXPECT_EQ(c.D.Pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {1, 1}, {3, 3}}));
  // What could not be carried over is counted in the notice and not in the report, which
  // ConvertSound has already required to be empty.
  EXPECT_NE(c.D.Notice.find("- Bend(/Rel) suppressed or changed:1\r\n"), std::string::npos)
      << c.D.Notice;
  std::vector<Rec> records = TrackRecords(c.D, 0);
  // A tempo change is a record of its own among the notes, and its DurDyn field holds the new
  // tempo instead of a length.
  auto tempo =
      std::find_if(records.begin(), records.end(), [](const Rec& r) { return r.Kind == SvfTempo; });
  ASSERT_NE(tempo, records.end());
  EXPECT_EQ(tempo->DurDyn, 120);
  // The down stroke marks the chord's last note (string 5), the grace note its note.
  EXPECT_TRUE(std::count(records.begin(), records.end(),
                         Rec{SvfNote, 0, 0, 4, 0, 4 | 0x80, 6 | 0x40, 0, 0x50}));
  EXPECT_TRUE(std::count(records.begin(), records.end(),
                         Rec{SvfNote, 0, 0, 2, 64, 3 | 0x40, 6 | 0x40, 0, 0x20}));
  EXPECT_TRUE(std::count(records.begin(), records.end(),
                         Rec{SvfNote, 1, 0, 3, 0, 1, 0 | 0x40, kEffDead, 0}));
}

TEST(OlderConversionTest, EveryOlderVersionConverts) {
  for (const char* ident :
       {"FICHIER GUITARE PRO v1", "FICHIER GUITARE PRO v1.01", "FICHIER GUITARE PRO v1.02",
        "FICHIER GUITARE PRO v1.03", "FICHIER GUITARE PRO v1.04", "FICHIER GUITAR PRO v2.00",
        "FICHIER GUITAR PRO v2.99"}) {
    SCOPED_TRACE(ident);
    Converted c = ConvertSound(BuildSongV1(SimpleSongV1(ident)));
    ASSERT_TRUE(c.D.Sound);
    // From 1.03 on the source has eight tracks, but the seven without beats are dropped, so every
    // version gives the same single track and the same four records.
    EXPECT_EQ(c.D.Doc->TrackCount, 1u);
    const std::vector<Rec> expected = {Note(0, 0, 0, 1, 6 | 0x40), Note(0, 0, 64, 2, 6 | 0x40),
                                       Note(0, 0, 128, 3, 6 | 0x40), Note(0, 0, 192, 4, 6 | 0x40)};
    EXPECT_TRUE(SameRecords(expected, TrackRecords(c.D, 0)));
  }
}

TEST(OlderConversionTest, ACutFileFailsWithItsPosition) {
  V1SongSpec song = SimpleSongV1("FICHIER GUITARE PRO v1.03");
  V1SongOffsets at;
  std::vector<uint8_t> bytes = BuildSongV1(song, &at);
  // The cut falls just before the fret of the third beat's first note, so the beat's other fields
  // are read and the report has to name beat 3 and string 1.
  size_t fret = at.Beats[0][0][2] + 8;  // length, duration, flags, two bitmaps
  bytes.resize(fret);
  Conversion c = Convert(bytes, 0, "song.gtp");
  EXPECT_EQ(c.Result, 1);
  EXPECT_EQ(c.Report, FailureText(" EOF", "song.gtp", "FICHIER GUITARE PRO v1.03",
                                  static_cast<uint32_t>(fret), 1, 1, 3, 1));
  EXPECT_TRUE(c.Document.empty());
}

TEST(OlderConversionTest, NoPrefixOfAFileMakesADocument) {
  for (const char* name : {"lullaby.gtp", "strokes.gtp"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> whole = ExampleBytes(name);
    // Starts at a single byte and so covers cuts inside the identification too. The reason may
    // differ from cut to cut; what has to hold is a result other than 0 and no document.
    for (size_t n = 1; n < whole.size(); ++n) {
      Conversion c =
          Convert(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
      ASSERT_NE(c.Result, 0) << n;
      ASSERT_TRUE(c.Document.empty()) << n;
    }
  }
}

}  // namespace
}  // namespace lorvane::test
