#include "svf/tab_text.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "context_fixture.h"
#include "conversion.h"
#include "core/beat_event.h"
#include "core/job.h"
#include "core/note_slot.h"
#include "document.h"
#include "event_song.h"
#include "examples.h"
#include "gp_file.h"
#include "notation/repeats.h"
#include "svf/writer.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

std::vector<TabTrack> Render(const std::vector<uint8_t>& bytes, uint32_t width = 100) {
  Decoded d = Decode(bytes);
  EXPECT_TRUE(d.Sound) << d.Fault;
  if (!d.Sound) return {};
  return RenderTab(*d.Doc, width);
}

// The plain text of every track, as `inspect --tab` prints it after the document's name.
std::string TabText(const std::vector<uint8_t>& bytes, uint32_t width = 100) {
  std::string out;
  for (const TabTrack& t : Render(bytes, width)) AppendTabText(t, &out);
  return out;
}

// What a guitarist reads on one string, left to right through the systems: each fret,
// "x" for a dead note and "o" for a MIDI drum note. A fret in parentheses belongs to a
// grace note or a trill, not to a note of the string.
std::vector<std::string> ReadBack(const TabTrack& t, uint32_t string) {
  std::vector<std::string> out;
  for (const TabSystem& s : t.Systems) {
    const std::string& line = s.Lines[string - 1].Text;
    for (size_t i = line.find('|'); i < line.size(); ++i) {
      char c = line[i];
      if (c == '(') {
        i = line.find(')', i);
      } else if (c >= '0' && c <= '9') {
        size_t end = line.find_first_not_of("0123456789", i);
        out.push_back(line.substr(i, end - i));
        i = end - 1;
      } else if (c == 'x' || c == 'o') {
        out.emplace_back(1, c);
      }
    }
  }
  return out;
}

// The same from the document's records of the string, in document order.
std::vector<std::string> RecordsOf(const Decoded& d, uint32_t track, uint32_t string) {
  std::vector<std::string> out;
  for (const SvfRecord& r : d.Records) {
    if (r.Kind == SvfPageMarker || r.Track != track || r.TrackString != string - 1) continue;
    if (r.Kind == SvfDrum) out.push_back("o");
    if (r.Kind == SvfNote) out.push_back(r.Effect == kEffDead ? "x" : std::to_string(r.Fret));
  }
  return out;
}

class TabTextTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
  }

  // The document of what the test put into the context; the context starts afresh.
  std::vector<uint8_t> Write() {
    EXPECT_EQ(WriteDocument(), 0) << Report();
    std::vector<uint8_t> doc(pP->SvfBuf, pP->SvfBuf + pP->SvfSz);
    Reset();
    return doc;
  }

  // One measure of 4/4 on a one-string track tuned to E, holding one note.
  std::vector<uint8_t> OneNote(uint8_t code, uint8_t durDyn, uint8_t eff, uint8_t xtra) {
    SetMeasures(1);
    TrackState& t = AddTrack(1, {32}, "Solo");
    PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, code, durDyn, eff, xtra);
    Activate({&t});
    return Write();
  }
};

// Each distinct place of a measure takes a column as wide as its widest cell, with one
// column between places: notes that sound together stand one above the other, later ones
// further right, and no two cells touch whatever their widths. A measure is as wide as it
// has places, an empty one as wide as one note.
TEST_F(TabTextTest, PlacesTakeColumnsAsWideAsTheirWidestCell) {
  SetMeasures(4);
  TrackState& t = AddTrack(6, {32, 37, 41, 46, 51, 56}, "Lead");
  BeatEvent* chord = AddEvent(t, 0, 0, kQuarter);
  PutNote(t, chord, 0, 13);                                                // e: 12
  PutNote(t, chord, 1, 4);                                                 // B: 3
  PutNote(t, AddEvent(t, 0, kQuarter, kQuarter), 2, 6, 0x49, kEffHammer);  // G: 5h
  BeatEvent* late = AddEvent(t, 0, 2 * kQuarter, kQuarter);
  PutNote(t, late, 1, 11, 0x49, kEffArtHarm);  // B: [10]
  PutNote(t, late, 5, 4);                      // E: 3
  // measure 2: two half notes
  PutNote(t, AddEvent(t, 1, 0, 2 * kQuarter), 0, 1);
  PutNote(t, AddEvent(t, 1, 2 * kQuarter, 2 * kQuarter), 0, 3);
  // measure 3: nothing; measure 4: sixteenths, and a rest that only takes its place
  PutRest(t, AddEvent(t, 3, 0, kQuarter), 6);
  for (uint32_t i = 4; i < 16; ++i) {
    PutNote(t, AddEvent(t, 3, i * kQuarter / 4, kQuarter / 4), 5, static_cast<uint8_t>(i % 3 + 1));
  }
  Activate({&t});
  EXPECT_EQ(TabText(Write()),
            "\n"
            "Track 1 \"Lead\": 6 strings, tuning E A D G B E, no capo\n"
            "\n"
            "  1\n"
            "e|-12---------|-0-2-|---|---------------------------|\n"
            "B|-3-----[10]-|-----|---|---------------------------|\n"
            "G|----5h------|-----|---|---------------------------|\n"
            "D|------------|-----|---|---------------------------|\n"
            "A|------------|-----|---|---------------------------|\n"
            "E|-------3----|-----|---|---1-2-0-1-2-0-1-2-0-1-2-0-|\n"
            "\n"
            "[n] artificial harmonic, h hammer-on/pull-off\n");
}

// Records that share one place of a string (two beats that start together) take a place
// each, in their order, so that neither hides the other.
TEST_F(TabTextTest, RecordsOnOnePlaceKeepApart) {
  SetMeasures(1);
  TrackState& t = AddTrack(2, {32, 37}, "Lead");
  BeatEvent* first = AddEvent(t, 0, 0, kQuarter);
  PutNote(t, first, 0, 4);
  PutNote(t, first, 1, 6);
  PutNote(t, AddEvent(t, 0, 0, kQuarter), 0, 8);
  PutNote(t, AddEvent(t, 0, kQuarter, kQuarter), 1, 13);
  Activate({&t});
  std::vector<uint8_t> bytes = Write();
  Decoded d = Decode(bytes);
  ASSERT_TRUE(d.Sound) << d.Fault;
  ASSERT_EQ(d.Records[0].Position, d.Records[1].Position);
  std::vector<TabTrack> tracks = RenderTab(*d.Doc, 100);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].Systems[0].Lines[0].Text, "E|-3-7----|");
  EXPECT_EQ(tracks[0].Systems[0].Lines[1].Text, "B|-5---12-|");
}

// Every effect code and mark the document can hold has its sign, each once and in one
// order around the fret; what has no common sign is "*". The signs in use are listed.
TEST_F(TabTextTest, EffectsAndMarksHaveTheirSigns) {
  struct Row {
    const char* Name;
    uint8_t Code, DurDyn, Eff, Xtra;
    const char* Line;
    const char* Legend;
  };
  constexpr uint8_t kMarks = kCodeMarkBit;
  constexpr uint8_t kGrace = kCodeGraceBit;
  const Row rows[] = {
      {"plain", 6, 0x49, 0, 0, "E|-5-|", ""},
      {"open string", 1, 0x49, 0, 0, "E|-0-|", ""},
      {"fret 24", 25, 0x49, 0, 0, "E|-24-|", ""},
      {"fret 30", kCodeExtendedFret, 0x49, 0, 6, "E|-30-|", ""},
      {"hammer as the effect", 6, 0x49, kEffHammer, 0, "E|-5h-|", "h hammer-on/pull-off"},
      {"hammer as a mark", kMarks | 6, 0x49, 0, kMarkHammer, "E|-5h-|", "h hammer-on/pull-off"},
      {"slide", 6, 0x49, kEffSlide, 0, "E|-5/-|", "/ slide"},
      {"vibrato", 6, 0x49, kEffVibrato, 0, "E|-5~-|", "~ vibrato"},
      {"wide vibrato", 6, 0x49, kEffWideVib, 0, "E|-5~~-|", "~~ wide vibrato"},
      {"palm mute", 6, 0x49, kEffPalmMute, 0, "E|-5PM-|", "PM palm mute"},
      {"tap", 13, 0x49, kEffTap, 0, "E|-12t-|", "t tap"},
      {"slap", kMarks | 6, 0x49, 0, kMarkSlap, "E|-5s-|", "s slap"},
      {"natural harmonic", 13, 0x49, kEffNatHarm, 0, "E|-<12>-|", "<n> natural harmonic"},
      {"natural harmonic as a mark", kMarks | 13, 0x49, 0, kMarkNatHarm, "E|-<12>-|",
       "<n> natural harmonic"},
      {"artificial harmonic", 6, 0x49, kEffArtHarm, 0, "E|-[5]-|", "[n] artificial harmonic"},
      {"artificial harmonic as a mark", kMarks | 6, 0x49, 0, kMarkArtHarm, "E|-[5]-|",
       "[n] artificial harmonic"},
      {"a harmonic and a hammer", kMarks | 13, 0x49, kEffNatHarm, kMarkHammer, "E|-<12>h-|",
       "<n> natural harmonic, h hammer-on/pull-off"},
      {"dead note", 1, 0x49, kEffDead, 0, "E|-x-|", "x dead note"},
      {"dead note with a hammer", kMarks | 1, 0x49, kEffDead, kMarkHammer, "E|-xh-|",
       "x dead note, h hammer-on/pull-off"},
      {"tie", 6, 0xE9, 0, 0, "E|-_5-|", "_ tied note"},
      {"tied harmonic past fret 24", kCodeExtendedFret, 0xE9, kEffNatHarm, 3, "E|-_<27>-|",
       "_ tied note, <n> natural harmonic"},
      {"grace note", kGrace | 6, 0x49, 0, kGracePlain | 3, "E|-(3)5-|", "(n) grace note on fret n"},
      {"grace note sliding", kGrace | 6, 0x49, 0, kGraceSlide | 7, "E|-(7)/5-|",
       "(n)/ grace note sliding into its note"},
      {"grace note bent", kGrace | 6, 0x49, 0, kGraceBend | 3, "E|-(3)b5-|",
       "(n)b grace note bent into its note"},
      {"trill", kGrace | 6, 0x49, 0, kGraceTrill | 7, "E|-5tr(7)-|", "tr(n) trill with fret n"},
      {"grace note and vibrato", kGrace | 6, 0x49, kEffVibrato, kGracePlain | 3, "E|-(3)5~-|",
       "(n) grace note on fret n, ~ vibrato"},
      {"brush as the effect", 6, 0x49, kEffBrush, 0, "E|-5*-|", "* brush"},
      {"brush as a mark", kMarks | 6, 0x49, 0, kMarkBrush, "E|-5*-|", "* brush"},
      {"fade in", kMarks | 6, 0x49, 0, kMarkFadeIn, "E|-5*-|", "* fade in"},
      {"staccato", kMarks | 6, 0x49, 0, kMarkStaccato, "E|-5*-|", "* staccato"},
      {"let ring", kMarks | 6, 0x49, 0, kMarkLetRing, "E|-5*-|", "* let ring"},
      {"brush and slap, one mark each", kMarks | 6, 0x49, 0, kMarkBrush | kMarkSlap, "E|-5s*-|",
       "s slap, * brush"},
      {"an effect code the mapping never writes", 6, 0x49, 12, 0, "E|-5*-|", "* effect code 12"},
      {"a mark the mapping never writes", kMarks | 6, 0x49, 0, 0x33, "E|-5*-|",
       "* mark 0x30 or mark 0x03"},
      {"a grace transition the mapping never writes", kGrace | 6, 0x49, 0, 0x80 | 3, "E|-(3)*5-|",
       "* grace transition 0x80"},
      {"MIDI drum note", kCodeMidiDrum, 38, 11, 0, "E|-o-|", "o MIDI drum note"},
      {"rest", kCodeRest, 6, 0, 0, "E|---|", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    std::vector<TabTrack> tracks = Render(OneNote(r.Code, r.DurDyn, r.Eff, r.Xtra));
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0].Systems.size(), 1u);
    EXPECT_EQ(tracks[0].Systems[0].Lines[0].Text, r.Line);
    std::string legend;
    for (const std::string& line : tracks[0].Legend) legend += line;
    EXPECT_EQ(legend, r.Legend);
  }
}

// The string names come from the document's tuning numbers, which hold the capo: the
// names are those of the strings as tuned, the capo beside them, as tab writers give them.
TEST_F(TabTextTest, TuningNamesAndCapo) {
  struct Row {
    const char* Name;
    int32_t Strings;
    std::array<uint32_t, 7> Tuning;
    uint32_t Capo;
    const char* Heading;
    std::vector<std::string> Labels;  // from string 1
  };
  const Row rows[] = {
      {"standard",
       6,
       {64, 59, 55, 50, 45, 40},
       0,
       "Track 1 \"Track 1\": 6 strings, tuning E A D G B E, no capo",
       {"e", "B", "G", "D", "A", "E"}},
      {"drop D",
       6,
       {64, 59, 55, 50, 45, 38},
       0,
       "Track 1 \"Track 1\": 6 strings, tuning D A D G B E, no capo",
       {"E", "B", "G", "d", "A", "D"}},
      {"seven strings",
       7,
       {64, 59, 55, 50, 45, 40, 35},
       0,
       "Track 1 \"Track 1\": 7 strings, tuning B E A D G B E, no capo",
       {"e", "b", "G", "D", "A", "E", "B"}},
      {"bass",
       4,
       {43, 38, 33, 28},
       0,
       "Track 1 \"Track 1\": 4 strings, tuning E A D G, no capo",
       {"G", "D", "A", "E"}},
      {"capo 2",
       6,
       {64, 59, 55, 50, 45, 40},
       2,
       "Track 1 \"Track 1\": 6 strings, tuning E A D G B E, capo 2",
       {"e", "B", "G", "D", "A", "E"}},
      {"half a step down",
       6,
       {63, 58, 54, 49, 44, 39},
       0,
       "Track 1 \"Track 1\": 6 strings, tuning D# G# C# F# A# D#, no capo",
       {"d#", "A#", "F#", "C#", "G#", "D#"}},
      {"open D",
       6,
       {62, 57, 54, 50, 45, 38},
       0,
       "Track 1 \"Track 1\": 6 strings, tuning D A D F# A D, no capo",
       {"d ", "a ", "F#", "d ", "A ", "D "}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SongSpec song = SimpleSong("FICHIER GUITAR PRO v4.06");
    song.Tracks[0].Strings = r.Strings;
    song.Tracks[0].Tuning = r.Tuning;
    song.Tracks[0].Capo = r.Capo;
    Conversion c = Convert(BuildSong(song));
    ASSERT_EQ(c.Result, 0) << c.Report;
    std::vector<TabTrack> tracks = Render(c.Document);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].Heading, r.Heading);
    std::vector<std::string> labels;
    for (const TabLine& l : tracks[0].Systems[0].Lines)
      labels.push_back(l.Text.substr(0, l.Text.find('|')));
    EXPECT_EQ(labels, r.Labels);
  }
}

struct Mark {
  uint16_t Measure;
  uint8_t Kind;
  uint8_t Value;
};

// Repeat signs stand where the playing order is the song with stretches of it played
// again, the play count above the closing sign; any other order (endings among them) has
// no sign, since "|:" and ":|" would tell another order.
TEST_F(TabTextTest, PlainRepeatsHaveSignsAndPlayCounts) {
  struct Row {
    const char* Name;
    uint16_t Measures;
    std::vector<Mark> Marks;  // after the start at measure 0 that every song has
    const char* Numbers;
    const char* Line;
  };
  const Row rows[] = {
      {"no repeat", 3, {}, "  1", "E|-0-|-0-|-0-|"},
      {"the first two measures twice",
       4,
       {{1, kRepEnd, 1}},
       "   1      x2",
       "E|:-0-|-0-:|-0-|-0-|"},
      {"three times", 3, {{0, kRepEnd, 2}}, "   1  x3", "E|:-0-:|-0-|-0-|"},
      {"a stretch inside",
       5,
       {{1, kRepStart, 0}, {2, kRepEnd, 1}},
       "  1           x2",
       "E|-0-|:-0-|-0-:|-0-|-0-|"},
      {"two repeats back to back",
       4,
       {{0, kRepEnd, 1}, {1, kRepStart, 0}, {2, kRepEnd, 1}},
       "   1  x2         x2",
       "E|:-0-:||:-0-|-0-:|-0-|"},
      {"the whole song", 2, {{1, kRepEnd, 1}}, "   1      x2", "E|:-0-|-0-:|"},
      {"first and second ending",
       4,
       {{1, kRepEnding, 1}, {1, kRepEnd, 1}, {2, kRepEnding, 2}},
       "  1",
       "E|-0-|-0-|-0-|-0-|"},
      {"a repeat end played through", 3, {{1, kRepEnd, 0}}, "  1", "E|-0-|-0-|-0-|"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SetMeasures(r.Measures);
    for (const Mark& m : r.Marks) ASSERT_TRUE(AddRepeatMark(m.Measure, m.Kind, m.Value));
    TrackState& t = AddTrack(1, {32}, "Solo");
    for (uint16_t m = 0; m < r.Measures; ++m) PutNote(t, AddEvent(t, m, 0, kWhole), 0, 1);
    Activate({&t});
    std::vector<TabTrack> tracks = Render(Write());
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0].Systems.size(), 1u);
    EXPECT_EQ(tracks[0].Systems[0].Numbers, r.Numbers);
    EXPECT_EQ(tracks[0].Systems[0].Lines[0].Text, r.Line);
  }
}

// A drum tablature track shows a line per drum line, named after its kind of drum, with
// an "x" at each hit; a drum note that found no line of its own is a MIDI drum note.
TEST_F(TabTextTest, DrumTablatureHasLinesOfHits) {
  SongSpec song = SimpleSong("FICHIER GUITAR PRO v4.06");
  song.Tracks[0] = TrackSpec{.Flags = 0x01, .Name = "Drums", .Channel = 10, .EffectChannel = 10};
  auto hit = [](int string, uint8_t drum) { return NoteSpec{.String = string, .Fret = drum}; };
  BeatSpec together;
  together.Notes = {hit(1, 42), hit(2, 38), hit(3, 36)};  // hi-hat, snare, bass drum
  BeatSpec crashes;
  crashes.Notes = {hit(1, 49), hit(2, 57)};  // the second crash goes to the ride's line
  BeatSpec low;
  low.Notes = {hit(1, 27)};  // below every line
  BeatSpec bass;
  bass.Notes = {hit(1, 35)};
  song.Beats = {{{together, crashes, low, bass}}};
  Conversion c = Convert(BuildSong(song), OptDrumsTab);
  ASSERT_EQ(c.Result, 0) << c.Report;
  EXPECT_EQ(TabText(c.Document),
            "\n"
            "Track 1 \"Drums\": 8 strings, drum tablature, no capo\n"
            "\n"
            "   1\n"
            "CC|---x-o---|\n"
            "RC|---x-----|\n"
            "HH|-x-------|\n"
            "HT|---------|\n"
            "MT|---------|\n"
            "SD|-x-------|\n"
            "FT|---------|\n"
            "BD|-x-----x-|\n"
            "\n"
            "x hit, o MIDI drum note\n");
}

// Measures fill a system up to the width and the next starts a new one; a measure wider
// than a whole system goes on in the next, broken between two places and with no bar
// where it breaks.
TEST_F(TabTextTest, SystemsWrapAtTheWidth) {
  SetMeasures(4);
  TrackState& t = AddTrack(2, {32, 37}, "Lead");  // E and B
  for (uint16_t m = 0; m < 4; ++m) {
    uint32_t notes = m == 2 ? 16 : 4;
    for (uint32_t i = 0; i < notes; ++i) {
      PutNote(t, AddEvent(t, m, i * kWhole / notes, kWhole / notes), static_cast<int>(i % 2),
              static_cast<uint8_t>(11 + i % 10));
    }
  }
  Activate({&t});
  EXPECT_EQ(TabText(Write(), 40),
            "\n"
            "Track 1 \"Lead\": 2 strings, tuning B E, no capo\n"
            "\n"
            "  1\n"
            "E|-10----12----|-10----12----|\n"
            "B|----11----13-|----11----13-|\n"
            "\n"
            "  3\n"
            "E|-10----12----14----16----18----10----\n"
            "B|----11----13----15----17----19----11-\n"
            "\n"
            "  3\n"
            "E|-12----14----|-10----12----|\n"
            "B|----13----15-|----11----13-|\n");
}

// However long the track and narrow the width, every line fits, every measure comes once
// and in order, and every string reads back as the notes of its records.
TEST_F(TabTextTest, ALongTrackAtTheNarrowestWidth) {
  SetMeasures(64);
  TrackState& t = AddTrack(6, {32, 37, 41, 46, 51, 56}, "Long");
  for (uint16_t m = 0; m < 64; ++m) {
    uint32_t notes = 1u << (m % 5);  // whole notes to sixteenths
    for (uint32_t i = 0; i < notes; ++i) {
      BeatEvent* ev = AddEvent(t, m, i * kWhole / notes, kWhole / notes);
      int s = static_cast<int>((m + i) % 6);
      uint8_t code = static_cast<uint8_t>(1 + (m * 7 + i) % 25);
      PutNote(t, ev, s, (m + i) % 9 == 0 ? static_cast<uint8_t>(kCodeGraceBit | code) : code, 0x49,
              (m + i) % 7 == 0 ? kEffDead : 0, kGracePlain | 2);
      if (i % 3 == 0) PutNote(t, ev, (s + 3) % 6, static_cast<uint8_t>(1 + (m + i) % 25));
    }
  }
  Activate({&t});
  std::vector<uint8_t> bytes = Write();
  Decoded d = Decode(bytes);
  ASSERT_TRUE(d.Sound) << d.Fault;
  std::vector<TabTrack> tracks = RenderTab(*d.Doc, kTabMinWidth);
  ASSERT_EQ(tracks.size(), 1u);
  uint32_t next = 1;
  for (const TabSystem& s : tracks[0].Systems) {
    EXPECT_TRUE(s.FirstMeasure == next || s.FirstMeasure + 1 == next) << s.FirstMeasure;
    next = s.LastMeasure + 1;
    EXPECT_EQ(s.Numbers.substr(0, s.Numbers.find_first_not_of(' ')), "  ");
    EXPECT_EQ(std::stoul(s.Numbers), s.FirstMeasure);
    EXPECT_LE(s.Numbers.size(), kTabMinWidth);
    for (const TabLine& l : s.Lines) EXPECT_LE(l.Text.size(), kTabMinWidth) << l.Text;
  }
  EXPECT_EQ(next, 65u);
  for (uint32_t s = 1; s <= 6; ++s) {
    SCOPED_TRACE("string " + std::to_string(s));
    EXPECT_EQ(ReadBack(tracks[0], s), RecordsOf(d, 0, s));
  }
  for (const std::string& l : tracks[0].Legend) EXPECT_LE(l.size(), kTabMinWidth) << l;
}

// The tab of every bundled example's document, kept as the format's examples: a change
// to these texts is a change of what users see. After a deliberate change, write them
// again with `lorvane-cli inspect --tab DOCUMENT | tail -n +2`.
TEST_F(TabTextTest, BundledExamplesAsExpected) {
  const char* root = std::getenv("LORVANE_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  struct Document {
    std::string Name;
    const std::vector<uint8_t>* Source;
    uint32_t Options;
  };
  std::vector<Example> examples = BundledExamples();
  std::vector<Document> documents;
  for (const Example& e : examples) {
    documents.push_back({e.Name.substr(0, e.Name.find('.')), &e.Bytes, 0});
    if (e.Name == "quartet.gtp") documents.push_back({"quartet-drums", &e.Bytes, OptDrumsTab});
  }
  for (const Document& doc : documents) {
    SCOPED_TRACE(doc.Name);
    Conversion c = Convert(*doc.Source, doc.Options);
    ASSERT_EQ(c.Result, 0) << c.Report;
    std::vector<uint8_t> expected =
        ReadFile(std::string(root) + "/tests/svf/tab_text/" + doc.Name + ".txt");
    EXPECT_EQ(TabText(c.Document), std::string(expected.begin(), expected.end()));
  }
}

// The renderer keeps nothing between calls: documents rendered at once on several threads
// come out as they do one at a time.
TEST_F(TabTextTest, RendersOnManyThreadsAtOnce) {
  std::vector<std::vector<uint8_t>> documents;
  std::vector<std::string> alone;
  for (const Example& e : BundledExamples()) {
    Conversion c = Convert(e.Bytes);
    ASSERT_EQ(c.Result, 0) << e.Name;
    documents.push_back(c.Document);
    alone.push_back(TabText(c.Document, 60));
  }
  std::vector<std::string> together(documents.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < documents.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) together[i] = TabText(documents[i], 60);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace lorvane::test
