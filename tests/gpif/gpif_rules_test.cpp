// What a GPIF score holds that version 5 cannot, or holds otherwise: each row a score and
// the 5.10 song whose document it must give but for the notice, and the whole notice,
// with the tally rows the score's own content raises.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "core/ident_rec.h"
#include "core/job.h"
#include "document.h"
#include "gp_file.h"
#include "gpif_builder.h"
#include "gpif_song.h"

namespace lorvane::test {
namespace {

using gpif::Flavour;

constexpr uint16_t k510 = 510;

NoteSpec On(int string, uint8_t fret) {
  return NoteSpec{.String = string, .Fret = fret};
}

BeatSpec Beat(int8_t duration, std::vector<NoteSpec> notes) {
  return BeatSpec{.Duration = duration, .Notes = std::move(notes)};
}

// A beat of no status and no notes: what a beat whose notes all lack a position gives.
BeatSpec Empty(int8_t duration) {
  return BeatSpec{.Duration = duration};
}

BeatSpec Rest(int8_t duration) {
  return BeatSpec{.Flags = 0x40, .Status = 2, .Duration = duration};
}

BeatSpec WithMix(BeatSpec beat, const MixSpec& mix) {
  beat.Flags |= 0x10;
  beat.Mix = MixTableChange(mix, k510);
  return beat;
}

BeatSpec WithBeatEffects(BeatSpec beat, const BeatEffectsSpec& fx) {
  beat.Flags |= 0x08;
  beat.Effects = BeatEffects(fx, k510);
  return beat;
}

BeatSpec WithText(BeatSpec beat, std::string text) {
  beat.Flags |= 0x04;
  beat.Text = std::move(text);
  return beat;
}

NoteSpec With(int string, uint8_t fret, const NoteEffectsSpec& fx) {
  return NoteSpec{.String = string, .Flags = 0x28, .Fret = fret, .Effects = NoteEffects(fx, k510)};
}

std::vector<BeatSpec> Quarters(uint8_t fret) {
  std::vector<BeatSpec> beats;
  for (uint8_t i = 0; i < 4; ++i)
    beats.push_back(Beat(0, {On(1 + i, static_cast<uint8_t>(fret + i))}));
  return beats;
}

// The voice a version 5 file gives a measure it leaves empty: one empty beat.
BeatSpec EmptyVoiceBeat() {
  return BeatSpec{.Flags = 0x40, .Status = 0};
}

const TrackSpec kDrums{.Flags = 0x01, .Name = "Drums", .Channel = 10, .EffectChannel = 10};

// A 5.10 song of 4/4 measures, the beats [measure][track].
SongSpec Song(std::vector<std::vector<std::vector<BeatSpec>>> beats,
              std::vector<TrackSpec> tracks = {TrackSpec{}}) {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  song.Measures.assign(beats.size(), MeasureSpec{});
  song.Measures[0].Flags = 0x03;
  song.Tracks = std::move(tracks);
  song.Beats = std::move(beats);
  song.Channels[9].Program = 0;  // the drum channel
  return song;
}

SongSpec Song(std::vector<std::vector<BeatSpec>> measures) {
  std::vector<std::vector<std::vector<BeatSpec>>> beats;
  for (auto& m : measures) beats.push_back({std::move(m)});
  return Song(std::move(beats));
}

gpif::ScoreSpec Score(const SongSpec& song, Flavour kind = Flavour::Gp7) {
  return GpifFromSong(song, {.Kind = kind});
}

// Voice 1 of track t's first staff in measure m.
std::vector<gpif::BeatSpec>& Beats(gpif::ScoreSpec& score, size_t m, size_t t = 0) {
  return score.MasterBars.at(m).Bars.at(t)->Voices.at(0)->Beats;
}

gpif::NoteSpec Note(int string, int fret) {
  return gpif::NoteSpec{.String = string, .Fret = fret};
}

gpif::BeatSpec Grace(std::vector<gpif::NoteSpec> notes) {
  return gpif::BeatSpec{
      .GraceNotes = "BeforeBeat", .Rhythm = {.NoteValue = "64th"}, .Notes = std::move(notes)};
}

gpif::BeatSpec Main(std::string value, std::vector<gpif::NoteSpec> notes) {
  return gpif::BeatSpec{.Rhythm = {.NoteValue = std::move(value)}, .Notes = std::move(notes)};
}

gpif::RhythmSpec Value(std::string value, int dots = 0, int num = 0, int den = 0) {
  return gpif::RhythmSpec{
      .NoteValue = std::move(value), .Dots = dots, .TupletNum = num, .TupletDen = den};
}

// The whole notice of a converted score: its first line and, when the tally counts
// anything, the block that lists it.
std::string Notice(const char* version, const std::string& tally) {
  std::string text = "Translated from GUITAR PRO v";
  text += version;
  text += " by LVN V1.61\r\n\r\n";
  if (!tally.empty()) {
    text += "Following tablature elements or effects have been suppressed\r\n";
    text += tally;
    text += "\r\n";
  }
  return text;
}

struct Rule {
  std::string Name;
  gpif::ScoreSpec Score;
  SongSpec Expected;  // the 5.10 song whose document the score gives, but for the notice
  std::string Tally;  // the notice's tally lines
  bool Rests = true;  // false: the score's rests fill no bar time the 5.10 song has
  std::string Texts;  // the notice's lines after the tally block
};

Rule NotesWithoutPosition() {
  SongSpec base =
      Song({{Beat(0, {On(6, 3)}), Beat(0, {On(1, 1)}), Beat(0, {On(1, 1)}), Beat(0, {On(2, 2)})}});
  gpif::ScoreSpec score = Score(base, Flavour::Gp6);
  std::vector<gpif::BeatSpec>& beats = Beats(score, 0);
  auto& chord = beats[0].Notes;
  chord.push_back(gpif::NoteSpec{.Fret = 2, .Properties = {{"String", "<String>3.5</String>"}}});
  chord.push_back(Note(6, 1));    // a seventh string on a six-string track
  chord.push_back(Note(1, -1));   // a fret below 0
  chord.push_back(Note(1, 256));  // and above 255
  chord.push_back(Note(0, 5));    // a second note on the first note's string
  beats[1].Notes = {gpif::NoteSpec{.ToneStep = "C", .Octave = 4}};  // pitch only
  beats[2].Notes = {gpif::NoteSpec{.String = 2}};                   // no fret
  SongSpec expected = base;
  expected.Beats[0][0][1] = Empty(0);
  expected.Beats[0][0][2] = Empty(0);
  return {"notes with no version 5 position", score, expected, "- Note without string:7\r\n"};
}

Rule DrumNotesBeyondTheKit() {
  SongSpec base =
      Song({{Quarters(0),
             {Beat(0, {On(1, 36), On(2, 38), On(3, 42), On(4, 46), On(5, 49), On(6, 51)}),
              Beat(0, {On(1, 40)}), Beat(0, {On(1, 35)})}}},
           {TrackSpec{}, kDrums});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::BeatSpec>& kit = Beats(score, 0, 1);
  kit[0].Notes.push_back(gpif::NoteSpec{.String = 0, .Fret = 57, .Midi = 57});
  kit[1].Notes = {gpif::NoteSpec{.String = 0, .Fret = 44, .Midi = 300}};
  SongSpec expected = base;
  expected.Beats[0][1][1] = Empty(0);
  return {"drum notes beyond the kit's strings or 0..255", score, expected,
          "- Note without string:2\r\n"};
}

// Midi/Number first, then Element with Variation, then Fret; strings 1, 2, ... in the
// order of Notes.
Rule DrumNoteNumbers(Flavour kind) {
  SongSpec base = Song({{Quarters(0), {Beat(0, {On(1, 35)})}}}, {TrackSpec{}, kDrums});
  gpif::ScoreSpec score = Score(base, kind);
  Beats(score, 0, 1)[0].Notes = {
      gpif::NoteSpec{.Fret = 40, .Midi = 36},
      gpif::NoteSpec{.Element = 1, .Variation = 2},
      gpif::NoteSpec{.Fret = 40},
      gpif::NoteSpec{.Element = 17, .Variation = 0},  // no such element: a snare
      gpif::NoteSpec{.Element = 13, .Variation = 3},  // no such variation: the first
      gpif::NoteSpec{.Fret = 44, .Midi = 42, .Element = 0, .Variation = 0},
  };
  SongSpec expected = base;
  expected.Beats[0][1] = {
      Beat(0, {On(1, 36), On(2, 37), On(3, 40), On(4, 38), On(5, 49), On(6, 42)})};
  return {kind == Flavour::Gp6 ? "drum notes by Midi, Element and Variation, Fret (6)"
                               : "drum notes by Midi, Element and Variation, Fret (7)",
          score, expected, ""};
}

// A rhythm with no version 5 form keeps its exact length: the next beat starts where the
// score puts it, which the 5.10 song reaches through a rest.
Rule UnheldRhythm(std::string name, std::vector<gpif::BeatSpec> bar, std::vector<BeatSpec> same,
                  std::string tally, MeasureSpec measure = MeasureSpec{.Flags = 0x03}) {
  SongSpec base = Song({{Beat(0, {On(1, 0)})}});
  base.Measures[0] = measure;
  gpif::ScoreSpec score = Score(base);
  Beats(score, 0) = std::move(bar);
  SongSpec expected = base;
  expected.Beats[0][0] = std::move(same);
  return {std::move(name), score, expected, std::move(tally), false};
}

// The beat a tempo change falls on is found by the exact lengths: at 0.8 of the bar, still
// the double-dotted half, where its version 5 form would have ended at 0.75.
Rule TempoByExactLengths() {
  Rule rule = UnheldRhythm(
      "a tempo change placed by exact lengths",
      {gpif::BeatSpec{.Rhythm = Value("Half", 2), .Notes = {Note(5, 1)}},
       Main("Eighth", {Note(5, 2)})},
      {WithMix(BeatSpec{.Flags = 0x01, .Duration = -1, .Notes = {On(1, 1)}}, {.Tempo = 80}),
       Rest(1), Beat(1, {On(1, 2)})},
      "- Rhythm:1\r\n");
  rule.Score.Automations.push_back(gpif::Tempo(0, "0.8", "80 2"));
  return rule;
}

std::vector<Rule> UnheldRhythms() {
  gpif::RhythmSpec secondary = Value("Eighth", 0, 3, 2);
  secondary.Xml.Children = "<SecondaryTuplet num=\"3\" den=\"2\" />\n";
  BeatSpec triplet{.Flags = 0x20, .Duration = 1, .Tuplet = 3, .Notes = {On(1, 1)}};
  return {
      UnheldRhythm("a double-dotted half",
                   {gpif::BeatSpec{.Rhythm = Value("Half", 2), .Notes = {Note(5, 1)}},
                    Main("Eighth", {Note(5, 2)})},
                   {BeatSpec{.Flags = 0x01, .Duration = -1, .Notes = {On(1, 1)}}, Rest(1),
                    Beat(1, {On(1, 2)})},
                   "- Rhythm:1\r\n"),
      UnheldRhythm("a double whole", {Main("DoubleWhole", {Note(5, 1)})},
                   {Beat(-2, {On(1, 1)}), Rest(-2)}, "- Rhythm:1\r\n",
                   MeasureSpec{.Flags = 0x03, .Num = 8}),
      UnheldRhythm("128ths, a rest among them",
                   {Main("128th", {Note(5, 1)}), Main("128th", {}), Main("Quarter", {Note(5, 2)})},
                   {Beat(4, {On(1, 1)}), Beat(0, {On(1, 2)})}, "- Rhythm:2\r\n"),
      UnheldRhythm("a tuplet of another ratio",
                   {gpif::BeatSpec{.Rhythm = Value("Eighth", 0, 2, 3), .Notes = {Note(5, 1)}},
                    Main("Quarter", {Note(5, 2)})},
                   {Beat(1, {On(1, 1)}), Rest(2), Beat(0, {On(1, 2)})}, "- Rhythm:1\r\n"),
      UnheldRhythm("a nested tuplet",
                   {gpif::BeatSpec{.Rhythm = secondary, .Notes = {Note(5, 1)}},
                    gpif::BeatSpec{.Rhythm = secondary, .Notes = {Note(5, 1)}},
                    gpif::BeatSpec{.Rhythm = secondary, .Notes = {Note(5, 1)}}},
                   {triplet, triplet, triplet}, "- Rhythm:3\r\n"),
      UnheldRhythm(
          "past its bar's end",
          {Main("Half", {Note(5, 1)}),
           gpif::BeatSpec{.Rhythm = Value("Half", 2), .Notes = {Note(5, 2)}}},
          {Beat(-1, {On(1, 1)}), BeatSpec{.Flags = 0x01, .Duration = -1, .Notes = {On(1, 2)}}},
          "- Note out of measure:1\r\n- Rhythm:1\r\n", MeasureSpec{.Flags = 0x03, .Num = 2}),
  };
}

// Only the first staff is read: every note id of the others counts, in every voice,
// grace beats included.
Rule SecondStaff(Flavour kind) {
  SongSpec base = Song({{Quarters(0), Quarters(5)}},
                       {TrackSpec{.Name = "Piano"}, TrackSpec{.Name = "Guitar", .Channel = 2}});
  gpif::ScoreSpec score = Score(base, kind);
  if (kind == Flavour::Gp6) {
    score.Tracks[0].Instrument = "a-piano-gs";
  } else {
    score.Tracks[0].Staves = 2;
  }
  gpif::BarSpec lower{
      .Clef = "F4",
      .Voices = {gpif::VoiceSpec{.Beats = {Main("Quarter", {Note(0, 1), Note(1, 1)}),
                                           Grace({Note(2, 2)}), Main("Half", {Note(2, 3)})}},
                 gpif::VoiceSpec{.Beats = {Main("Whole", {Note(3, 3)})}}}};
  auto& bars = score.MasterBars[0].Bars;
  bars.insert(bars.begin() + 1, lower);
  return {kind == Flavour::Gp6 ? "a grand staff's second staff (6)" : "a second staff (7)", score,
          base, "- Second staff:5\r\n"};
}

// Playable effects with no version 5 field; of tapping, slapping and popping the first
// present is kept.
Rule OtherEffects() {
  SongSpec base = Song({Quarters(3), Quarters(3), Quarters(3)});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::BeatSpec>& first = Beats(score, 0);
  first[0].Fadding = "FadeOut";
  first[1].Fadding = "VolumeSwell";
  first[2].Arpeggio = "Up";
  first[3].Slapped = true;
  first[3].Popped = true;
  std::vector<gpif::BeatSpec>& second = Beats(score, 1);
  second[0].Notes[0].Tapped = true;
  second[0].Slapped = true;
  second[1].Notes[0].LeftHandTapped = true;
  second[2].Golpe = "Thumb";
  second[3].DeadSlapped = true;
  std::vector<gpif::BeatSpec>& third = Beats(score, 2);
  third[0].Notes[0].SlideFlags = 64;  // a pick slide, no slide of version 5
  third[1].Notes[0].SlideFlags = 65;  // a shift slide and a pick slide
  third[2].Notes[0].HarmonicType = "Feedback";
  third[3].Notes[0].Ornament = "Turn";
  SongSpec expected = base;
  expected.Beats[0][0][3] = WithBeatEffects(expected.Beats[0][0][3], {.TapSlapPop = 2});
  expected.Beats[1][0][0] = WithBeatEffects(expected.Beats[1][0][0], {.TapSlapPop = 1});
  expected.Beats[2][0][1].Notes[0] = With(2, 4, {.Slide = 1});
  return {"effects with no version 5 field", score, expected, "- Other effect:12\r\n"};
}

// Voices 2 to 4 are read, never mapped: their note ids count, looked up or not.
Rule OtherVoices() {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  auto& voices = score.MasterBars[0].Bars[0]->Voices;
  voices.push_back(
      gpif::VoiceSpec{.Beats = {Main("Half", {Note(0, 1), Note(1, 1)}), Main("Half", {})}});
  voices.push_back(
      gpif::VoiceSpec{.Beats = {Grace({Note(2, 2)}),
                                Main("Whole", {gpif::NoteSpec{.ToneStep = "D", .Octave = 3}})}});
  voices.push_back(gpif::VoiceSpec{
      .Beats = {
          gpif::BeatSpec{.FreeText = "hidden", .Rhythm = Value("Half"), .Notes = {Note(3, 3)}},
          gpif::BeatSpec{.Rhythm = Value("Half"), .NotesText = "999"}}});
  // A fifth word is one more voice that is not converted.
  voices.push_back(gpif::VoiceSpec{.Beats = {Main("Whole", {Note(4, 4)})}});
  return {"voices 2 to 4, and a fifth", score, base, "- Text:1\r\n- Second voice:7\r\n"};
}

// A grace note takes the main note on its string; where there is none, or it cannot be
// held, it is counted.
Rule GraceNotesWithoutMainNote() {
  SongSpec base = Song({{{Beat(0, {On(1, 5), On(2, 5)}), Beat(0, {On(3, 5)}), Beat(0, {On(4, 5)}),
                          Beat(0, {On(5, 5)})},
                         {Beat(-2, {On(1, 36)})}}},
                       {TrackSpec{}, kDrums});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::BeatSpec>& beats = Beats(score, 0);
  std::vector<gpif::BeatSpec> voice = {
      Grace({Note(3, 2)}),  // on the third string, where the first beat has no note
      beats[0],
      Grace({Note(3, 1)}),  // replaced by the next on its string
      Grace({Note(3, 3)}),
      beats[1],
      Grace({Note(2, 30)}),  // above the track's 24 frets
      beats[2],
      Grace({gpif::NoteSpec{.ToneStep = "E", .Octave = 4}}),  // no position
      beats[3],
      Grace({Note(0, 1), Note(1, 1)}),  // no main beat follows
  };
  beats = voice;
  std::vector<gpif::BeatSpec>& kit = Beats(score, 0, 1);
  kit.insert(kit.begin(), Grace({gpif::NoteSpec{.String = 0, .Fret = 38, .Midi = 38}}));
  SongSpec expected = base;
  expected.Beats[0][0][1] = Beat(0, {With(3, 5, {.Grace = GraceSpec{.Fret = 3}})});
  return {"grace notes that find no main note", score, expected,
          "- Appogiature:6\r\n- Note without string:1\r\n"};
}

// A bar where the first track has no main beat gets the empty beat of version 5, which
// carries the bar's tempo change.
Rule EmptyVoiceCarriesTempo() {
  SongSpec base = Song({Quarters(0), Quarters(1), Quarters(2), Quarters(3), Quarters(4)});
  gpif::ScoreSpec score = Score(base);
  score.MasterBars[1].Bars[0].reset();             // bar -1
  Beats(score, 2) = {Grace({Note(5, 1)})};         // only a grace beat
  score.MasterBars[3].Bars[0]->Voices[0].reset();  // voice -1
  Beats(score, 4).clear();                         // a voice without Beats
  score.Automations.push_back(gpif::Tempo(1, "0.5", "80 2"));
  score.Automations.push_back(gpif::Tempo(2, "0", "70 2"));
  score.Automations.push_back(gpif::Tempo(3, "0.75", "60 2"));
  score.Automations.push_back(gpif::Tempo(4, "0.25", "50 2"));
  SongSpec expected = base;
  for (size_t m = 1; m <= 4; ++m) {
    int32_t tempo = m == 1 ? 80 : m == 2 ? 70 : m == 3 ? 60 : 50;
    expected.Beats[m][0] = {WithMix(EmptyVoiceBeat(), {.Tempo = tempo})};
  }
  return {"the empty voice of a bar carries its tempo change", score, expected,
          "- Appogiature:1\r\n"};
}

Rule TempoChangesOnOneBeat() {
  SongSpec base = Song({Quarters(0), Quarters(1)});
  gpif::ScoreSpec score = Score(base);
  score.Automations = {gpif::Tempo(0, "0", "120 2"),   gpif::Tempo(0, "0.3", "100 2"),
                       gpif::Tempo(0, "0.4", "110 2"),  // the same beat: the last is kept
                       gpif::Tempo(1, "-0.5", "90 2"),  // before the bar: its first beat
                       gpif::Tempo(1, "1.5", "130 2"),  // past its end: the last beat
                       gpif::Tempo(5, "0", "60 2"),     // past the last bar
                       gpif::Tempo(1, "0.5", "-10 2")};
  SongSpec expected = base;
  expected.Beats[0][0][1] = WithMix(expected.Beats[0][0][1], {.Tempo = 110});
  expected.Beats[1][0][0] = WithMix(expected.Beats[1][0][0], {.Tempo = 90});
  expected.Beats[1][0][2] = WithMix(expected.Beats[1][0][2], {.Tempo = 0});
  expected.Beats[1][0][3] = WithMix(expected.Beats[1][0][3], {.Tempo = 130});
  return {"tempo changes that land on one beat, or outside the bars", score, expected,
          "- Tempo change:2\r\n"};
}

// bpm times the unit's quarter notes, rounded half up; any other unit counts as a quarter.
Rule TempoUnits() {
  SongSpec base = Song({Quarters(0), Quarters(1)});
  gpif::ScoreSpec score = Score(base);
  score.Automations = {gpif::Tempo(0, "0", "60 3"),      gpif::Tempo(0, "2.5e-1", "200 1"),
                       gpif::Tempo(0, "0.5", "100.5 2"), gpif::Tempo(0, "0.75", "33.5 3"),
                       gpif::Tempo(1, "0", "75 7"),      gpif::Tempo(1, "0.25", "64"),
                       gpif::Tempo(1, "0.5", "52.5 4"),  gpif::Tempo(1, "0.75", "40 5 9")};
  SongSpec expected = base;
  expected.Tempo = 90;
  const int32_t tempos[2][4] = {{-1, 100, 101, 50}, {75, 64, 105, 120}};
  for (size_t m = 0; m < 2; ++m) {
    for (size_t b = 0; b < 4; ++b) {
      if (tempos[m][b] >= 0)
        expected.Beats[m][0][b] = WithMix(expected.Beats[m][0][b], {.Tempo = tempos[m][b]});
    }
  }
  return {"tempo units and rounding", score, expected, ""};
}

// Guitar Pro 7: Sound automations in bar and position order; a change to the program in
// force is none, a change replaced on its beat is counted.
Rule InstrumentChanges() {
  SongSpec base = Song({Quarters(0), Quarters(1), Quarters(2)});
  base.Channels[0].Program = 27;
  gpif::ScoreSpec score = Score(base);
  gpif::TrackSpec& track = score.Tracks[0];
  gpif::SoundSpec clean{.Name = "Clean", .Program = 27};
  gpif::SoundSpec distorted{.Name = "Distorted", .Program = 30};
  gpif::SoundSpec again{.Name = "Clean again", .Program = 27};
  track.Sounds = {clean, distorted, again};
  auto sound = [](int bar, const char* position, const gpif::SoundSpec& s) {
    return gpif::AutomationSpec{
        .Type = "Sound", .Bar = bar, .Position = position, .Value = gpif::SoundRef(s)};
  };
  track.Automations = std::vector<gpif::AutomationSpec>{
      sound(2, "0.2", again),
      sound(1, "0.6", again),
      sound(0, "0", clean),
      sound(1, "0", distorted),
      sound(2, "0.1", distorted),
      sound(1, "0.5", distorted),
      sound(7, "0", distorted),  // past the last bar
      sound(1, "0.7", gpif::SoundSpec{.Name = "Unknown"}),
  };
  SongSpec expected = base;
  expected.Beats[1][0][0] = WithMix(expected.Beats[1][0][0], {.Instrument = 30});
  expected.Beats[1][0][2] = WithMix(expected.Beats[1][0][2], {.Instrument = 27});
  expected.Beats[2][0][0] = WithMix(expected.Beats[2][0][0], {.Instrument = 27});
  return {"instrument changes", score, expected, "- Midi change:1\r\n"};
}

// Each character Windows-1252 lacks becomes '?', one per code point; then each text is
// cut to its field.
Rule Windows1252Texts() {
  SongSpec base = Song({{Beat(0, {On(1, 1)})}});
  gpif::ScoreSpec score = Score(base);
  score.Title =
      "\xCE\xA9mega \xE2\x98\x83 \xE2\x82\xAC\xE2\x80\x9A\xC6\x92 \xC5\xB8\xC3\xBF "
      "\xC2\x81\xC2\x9F \xF0\x9D\x84\x9E";
  score.Artist = std::string(300, 'x');
  score.Tracks[0].Name =
      "Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x98\x83 and a name past forty characters";
  Beats(score, 0)[0].FreeText =
      "\xC3\xBC"
      "ber \xE2\x9C\x93";
  SongSpec expected = base;
  expected.Info[IdentTitle] = "?mega ? \x80\x82\x83 \x9F\xFF ?? ?";
  expected.Info[IdentArtist] = std::string(255, 'x');
  expected.Tracks[0].Name = std::string(
                                "Gr\xF6\xDF"
                                "e ? and a name past forty characters")
                                .substr(0, 40);
  expected.Beats[0][0][0] = WithText(expected.Beats[0][0][0],
                                     "\xFC"
                                     "ber ?");
  return {"texts in Windows-1252",
          score,
          expected,
          "",
          true,
          "Original artist:\"" + std::string(255, 'x') + "\"\r\n"};
}

// 50 characters, each one byte in Windows-1252.
Rule LongBeatTexts() {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  std::string e50, e51;
  for (int i = 0; i < 50; ++i) e50 += "\xC3\xA9";
  e51 = e50 + "\xC3\xA9";
  std::vector<gpif::BeatSpec>& beats = Beats(score, 0);
  beats[0].FreeText = std::string(60, 'a');
  beats[1].FreeText = std::string(50, 'b');
  beats[2].FreeText = e50;
  beats[3].FreeText = e51;
  SongSpec expected = base;
  std::vector<BeatSpec>& v = expected.Beats[0][0];
  v[0] = WithText(v[0], std::string(50, 'a'));
  v[1] = WithText(v[1], std::string(50, 'b'));
  v[2] = WithText(v[2], std::string(50, '\xE9'));
  v[3] = WithText(v[3], std::string(50, '\xE9'));
  return {"beat texts over 50 characters", score, expected, "- Text:2\r\n"};
}

Rule TripletFeels(std::string name, std::vector<std::string> feels, std::vector<uint8_t> same,
                  std::string tally) {
  std::vector<std::vector<BeatSpec>> measures(feels.size(), Quarters(0));
  SongSpec base = Song(measures);
  gpif::ScoreSpec score = Score(base);
  SongSpec expected = base;
  for (size_t m = 0; m < feels.size(); ++m) {
    score.MasterBars[m].TripletFeel = feels[m];
    expected.Measures[m].TripletFeel = same[m];
  }
  return {std::move(name), score, expected, std::move(tally)};
}

Rule RepeatsAndEndings() {
  SongSpec base = Song({Quarters(0), Quarters(1), Quarters(2), Quarters(3), Quarters(4),
                        Quarters(5), Quarters(6), Quarters(7)});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::MasterBarSpec>& bars = score.MasterBars;
  bars[0].RepeatStart = true;
  bars[1].RepeatEnd = true;  // a count of 0 plays twice
  bars[2].RepeatStart = true;
  bars[2].RepeatCount = 5;  // on a start-only bar: no count
  bars[3].RepeatEnd = true;
  bars[3].RepeatCount = 1;
  bars[6].AlternateEndings = "1 9";  // no ninth ending in version 5
  bars[7].AlternateEndings = "2 3";
  SongSpec expected = base;
  std::vector<MeasureSpec>& m = expected.Measures;
  m[0].Flags |= 0x04;
  m[1] = MeasureSpec{.Flags = 0x08, .RepCount = 1};
  m[2] = MeasureSpec{.Flags = 0x04};
  m[3] = MeasureSpec{.Flags = 0x08, .RepCount = 1};
  m[6] = MeasureSpec{.Flags = 0x10, .EndingMask = 0x01};
  m[7] = MeasureSpec{.Flags = 0x10, .EndingMask = 0x06};
  return {"repeat counts below 2, endings above 8", score, expected, "- Alternate endings:1\r\n"};
}

Rule KeyModes() {
  SongSpec base = Song({Quarters(0), Quarters(1), Quarters(2)});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::MasterBarSpec>& bars = score.MasterBars;
  bars[0].AccidentalCount = 2;
  bars[0].Mode = "minor";
  bars[1].AccidentalCount = 2;
  bars[1].Mode = " Minor\n";
  bars[2].AccidentalCount = 2;
  bars[2].Mode = "MINOR";
  // What a master bar holds that version 5 has no field for.
  bars[1].Xml.Children =
      "<FreeTime "
      "/>\n<Fermatas><Fermata><Type>Medium</Type><Offset>0/1</Offset></Fermata></Fermatas>\n"
      "<XProperties><XProperty id=\"1124139010\"><Int>8</Int></XProperty></XProperties>\n";
  SongSpec expected = base;
  expected.Measures = {MeasureSpec{.Flags = 0x43, .Key = 2},
                       MeasureSpec{.Flags = 0x40, .Key = 2, .Minor = 1},
                       MeasureSpec{.Flags = 0x40, .Key = 2}};
  return {"minor only when the mode is Minor", score, expected, ""};
}

Rule TrackOrder(std::string name, std::string order, std::vector<size_t> tracks) {
  std::vector<TrackSpec> specs = {
      TrackSpec{.Name = "First"},
      TrackSpec{.Name = "Second", .Strings = 4, .Tuning = {43, 38, 33, 28, 0, 0, 0}, .Channel = 2}};
  std::vector<std::vector<BeatSpec>> beats = {Quarters(0), {Beat(-2, {On(4, 5)})}};
  SongSpec base = Song({beats}, specs);
  gpif::ScoreSpec score = Score(base);
  score.TracksText = order;
  SongSpec expected = base;
  expected.Tracks.clear();
  expected.Beats[0].clear();
  std::vector<std::optional<gpif::BarSpec>> bars;
  for (size_t t : tracks) {
    expected.Tracks.push_back(specs[t]);
    expected.Beats[0].push_back(beats[t]);
    bars.push_back(score.MasterBars[0].Bars[t]);
  }
  score.MasterBars[0].Bars = bars;
  return {std::move(name), score, expected, ""};
}

Rule VolumeAndPan() {
  SongSpec base = Song({{Quarters(0), Quarters(1), Quarters(2)}},
                       {TrackSpec{.Name = "A"}, TrackSpec{.Name = "B", .Channel = 2},
                        TrackSpec{.Name = "C", .Channel = 3}});
  gpif::ScoreSpec score = Score(base);
  std::vector<std::string> words(13, "0.5");
  auto strip = [&](const char* pan, const char* volume) {
    std::vector<std::string> w = words;
    w[11] = pan;
    w[12] = volume;
    std::string text;
    for (const std::string& s : w) text += s + " ";
    return text;
  };
  score.Tracks[0].ChannelStrip = strip("1.2", "0.9");  // pan 19 is held to 16
  score.Tracks[1].ChannelStrip = "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5";  // 12 words
  score.Tracks[2].ChannelStrip = strip("-0.1", "0.03");
  SongSpec expected = base;
  expected.Channels[0] = ChannelSpec{.Volume = 14, .Pan = 16};
  expected.Channels[1] = ChannelSpec{.Volume = 13, .Pan = 8};
  expected.Channels[2] = ChannelSpec{.Volume = 0, .Pan = 0};
  return {"volume and pan from the channel strip", score, expected, ""};
}

// Guitar Pro 7: the Sound that the first automation at the start names; none: the first.
Rule ProgramOfSounds(bool named) {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  gpif::SoundSpec first{.Name = "First", .Program = 41};
  gpif::SoundSpec second{.Name = "Second", .Program = 42};
  score.Tracks[0].Sounds = {first, second};
  score.Tracks[0].Automations = named ? std::vector<gpif::AutomationSpec>{gpif::AutomationSpec{
                                            .Type = "Sound", .Value = gpif::SoundRef(second)}}
                                      : std::vector<gpif::AutomationSpec>{};
  SongSpec expected = base;
  expected.Channels[0].Program = named ? 42 : 41;
  return {named ? "the program of the Sound named at the start"
                : "the program of the first Sound when none is named",
          score, expected, ""};
}

// An instrument change falls on a beat of its own track, found by that track's lengths.
Rule InstrumentChangeOnItsTrack() {
  SongSpec base = Song({{Quarters(0), {Beat(-1, {On(1, 1)}), Beat(-1, {On(1, 2)})}},
                        {Quarters(1), {Beat(-2, {On(1, 3)})}}},
                       {TrackSpec{.Name = "One"}, TrackSpec{.Name = "Two", .Channel = 2}});
  gpif::ScoreSpec score = Score(base);
  gpif::TrackSpec& two = score.Tracks[1];
  gpif::SoundSpec other{.Name = "Other", .Program = 40};
  two.Sounds.push_back(other);
  two.Automations = std::vector<gpif::AutomationSpec>{
      gpif::AutomationSpec{.Type = "Sound", .Value = gpif::SoundRef(two.Sounds[0])},
      gpif::AutomationSpec{
          .Type = "Sound", .Bar = 0, .Position = "0.6", .Value = gpif::SoundRef(other)}};
  SongSpec expected = base;
  expected.Beats[0][1][1] = WithMix(expected.Beats[0][1][1], {.Instrument = 40});
  return {"an instrument change on its own track's beat", score, expected, ""};
}

// The first automation at the start that names a Sound with a program; the value and each
// of the Sound's names matched with their white space trimmed.
Rule ProgramOfTheFirstSoundWithOne() {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  gpif::SoundSpec silent{.Name = "Silent", .Program = std::nullopt};
  gpif::SoundSpec first{.Name = "First", .Program = 41};
  gpif::SoundSpec second{.Name = " Second\n", .Program = 42};
  score.Tracks[0].Sounds = {first, silent, second};
  score.Tracks[0].Automations = std::vector<gpif::AutomationSpec>{
      gpif::AutomationSpec{.Type = "Sound", .Value = gpif::SoundRef(silent)},
      gpif::AutomationSpec{.Type = "Sound", .Value = "  " + second.Path + ";Second;User\n"}};
  SongSpec expected = base;
  expected.Channels[0].Program = 42;
  return {"the program of the first Sound named with one", score, expected, ""};
}

// Guitar Pro 6: GeneralMidi's program; a drum track's entry holds 0 whatever it says.
Rule ProgramOfGeneralMidi() {
  SongSpec base = Song({{Quarters(0), {Beat(-2, {On(1, 36)})}}}, {TrackSpec{}, kDrums});
  gpif::ScoreSpec score = Score(base, Flavour::Gp6);
  score.Tracks[0].Program = 40;
  score.Tracks[1].Program = 35;
  SongSpec expected = base;
  expected.Channels[0].Program = 40;
  return {"the program of GeneralMidi", score, expected, ""};
}

Rule EmptyNotesList() {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  Beats(score, 0)[2].NotesText = "";
  SongSpec expected = base;
  expected.Beats[0][0][2] = Rest(0);
  return {"an empty Notes list is a rest", score, expected, ""};
}

// The forms a score may give a field in that version 5 gives one way: numbers with a
// point and white space, accent bits with no version 5 flag, an open finger, a wide
// vibrato, a tuplet of equal terms, a dot count of 0, an unknown dynamic, a grace beat's
// text and effects, a trill below the string, a tempo without unit, bar or position.
Rule OtherForms() {
  SongSpec base = Song({Quarters(0), Quarters(0), Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  std::vector<gpif::BeatSpec>& first = Beats(score, 0);
  first[0].Notes[0] = gpif::NoteSpec{
      .Accent = 9,
      .Properties = {{"String", "<String> 5 </String>"}, {"Fret", "<Fret>0.000000</Fret>"}}};
  first[0].Rhythm = Value("Quarter", 0, 2, 2);
  first[1].Notes[0].Accent = 2;
  first[1].Notes[0].LeftFingering = "Open";
  first[1].Rhythm.Xml.Children = "<AugmentationDot count=\"0\" />\n";
  first[2].Notes[0].Vibrato = "Wide";
  first[2].Dynamic = "XYZ";
  first[3].Notes[0].Trill = 40;  // below the D string's 50
  first[3].Dynamic = "";
  std::vector<gpif::BeatSpec>& second = Beats(score, 1);
  second[0].VibratoWTremBar = "Slight";
  second[1].Properties = {{"Brush", ""}};
  gpif::BeatSpec grace =
      Grace({gpif::NoteSpec{.String = 3, .Fret = 1, .HopoOrigin = true, .Bend = gpif::BendSpec{}}});
  grace.Rhythm = Value("Eighth");
  grace.FreeText = "dropped";
  grace.Fadding = "FadeIn";
  second.insert(second.begin() + 2, grace);
  gpif::BarSpec& bar = *score.MasterBars[1].Bars[0];
  bar.Voices[0]->Id = "77";
  bar.VoicesText = "77";  // one word, not four
  std::vector<gpif::BeatSpec>& third = Beats(score, 2);
  third[0].Notes[0].Fret = 200;  // past the track's frets: MapNote settles it
  third[0].Notes[0].HopoDestination = true;
  third[1].Notes[0].TieDestination = true;  // a tie before a dead note
  third[1].Notes[0].Muted = true;
  third[2].Notes[0].Accent = 8;  // with a fingering: no flag of version 5 for the accent
  third[2].Notes[0].RightFingering = "A";
  // Elements that version 5 has no field for, or drops too.
  third[3].Xml.Children =
      "<Legato origin=\"true\" destination=\"false\" />\n<Ottavia>8va</Ottavia>\n"
      "<Hairpin>Crescendo</Hairpin>\n<Wah>Open</Wah>\n<Timer>1</Timer>\n"
      "<Rasgueado>ii_1</Rasgueado>\n<Slashed />\n<Bank>D-Steel</Bank>\n<Variation>1</Variation>\n"
      "<Lyrics><Line><![CDATA[la]]></Line></Lyrics>\n";
  score.Automations = {
      gpif::Tempo(1, "0", "90 2"),
      gpif::AutomationSpec{.Bar = std::nullopt, .Position = std::nullopt, .Value = "100"},
      gpif::AutomationSpec{.Type = "SyncPoint", .Bar = 1, .Value = "1 2"}};
  SongSpec expected = base;
  expected.Tempo = 100;
  std::vector<BeatSpec>& a = expected.Beats[0][0];
  a[0].Notes[0] = With(1, 0, {.Staccato = true});
  a[1].Notes[0].Flags |= 0x80;
  a[2].Notes[0] = With(3, 2, {.Vibrato = true});
  std::vector<BeatSpec>& b = expected.Beats[1][0];
  b[0] = WithMix(WithBeatEffects(b[0], {.WideVibrato = true}), {.Tempo = 90});
  b[1] = WithBeatEffects(b[1], {.StrokeDown = 1});
  b[2].Notes[0] = With(3, 2, {.Grace = GraceSpec{.Fret = 1, .Transition = 2}});
  std::vector<BeatSpec>& c = expected.Beats[2][0];
  c[0].Notes[0].Fret = 200;
  c[1].Notes[0].Type = 2;
  c[2].Notes[0].Flags |= 0x80;
  return {"other forms of version 5 fields", score, expected, "- trill:1\r\n- finger info:2\r\n"};
}

// Guitar Pro 6: a track without a tuning has six strings in standard tuning; a second
// staff by the instrument's name; the whammy bar's values without the bar are nothing.
Rule Gp6Forms() {
  SongSpec base = Song({{Quarters(0), Quarters(2)}},
                       {TrackSpec{.Name = "One"}, TrackSpec{.Name = "Two", .Channel = 2}});
  gpif::ScoreSpec score = Score(base, Flavour::Gp6);
  score.Tracks[0].Tuning.clear();
  score.Tracks[1].Instrument = "e-piano-GrandStaff";
  // Transposition and the partial capo: dropped.
  score.Tracks[0].Xml.Children =
      "<PartSounding><TranspositionPitch>-12</TranspositionPitch></PartSounding>\n";
  score.Tracks[0].Properties = {{"PartialCapoFret", "<Fret>3</Fret>"},
                                {"PartialCapoStringFlags", "<Flags>7</Flags>"}};
  score.MasterBars[0].Bars.push_back(std::nullopt);
  Beats(score, 0)[1].Properties = {{"WhammyBarOriginValue", "<Float>-50</Float>"},
                                   {"WhammyBarDestinationValue", "<Float>0</Float>"}};
  return {"Guitar Pro 6 tracks without tuning, a grand staff by name", score, base, ""};
}

// Notices split at CR LF, CR or LF, their trailing empty lines dropped, each cut to 255;
// white space alone is a text.
Rule NoticeAndTexts() {
  SongSpec base = Song({Quarters(0)});
  gpif::ScoreSpec score = Score(base);
  score.Notices = "one\r\ntwo\rthree\n\n  \n" + std::string(300, 'n') + "\n\r\n\n";
  score.Title = " ";
  score.Artist = "a]]>b";
  score.WordsAndMusic = "dropped";
  score.Automations[0].Xml.Children = "<Text><![CDATA[Allegro]]></Text>\n";
  score.Words = "w";
  score.Music = "w";
  SongSpec expected = base;
  expected.Notice = {"one", "two", "three", "", "  ", std::string(255, 'n')};
  expected.Info[IdentTitle] = " ";
  expected.Info[IdentArtist] = "a]]>b";
  expected.Info[IdentAuthor] = "w";
  return {"notice lines, and texts of white space",
          score,
          expected,
          "",
          true,
          "Original artist:\"a]]>b\"\r\nOriginal notice:\r\none\r\ntwo\r\nthree\r\n\r\n  \r\n" +
              std::string(255, 'n') + "\r\n\r\n"};
}

std::vector<Rule> Rules() {
  std::vector<Rule> rules = {
      NotesWithoutPosition(),
      DrumNotesBeyondTheKit(),
      DrumNoteNumbers(Flavour::Gp6),
      DrumNoteNumbers(Flavour::Gp7),
      SecondStaff(Flavour::Gp6),
      SecondStaff(Flavour::Gp7),
      OtherEffects(),
      OtherVoices(),
      GraceNotesWithoutMainNote(),
      EmptyVoiceCarriesTempo(),
      TempoChangesOnOneBeat(),
      TempoUnits(),
      InstrumentChanges(),
      Windows1252Texts(),
      LongBeatTexts(),
      TripletFeels("triplet feels version 5 cannot hold",
                   {"Triplet8th", "Dotted8th", "Scottish16th", "Triplet8th"}, {1, 0, 0, 1},
                   "- Triplet feel:4\r\n"),
      TripletFeels("a first bar version 5 cannot hold", {"Dotted8th", "Triplet8th"}, {0, 1},
                   "- Triplet feel:2\r\n"),
      TripletFeels("triplet feels by their trimmed names",
                   {"NoTripletFeel", " Triplet16th\n", "Foo", ""}, {0, 2, 0, 0},
                   "- Triplet feel:2\r\n"),
      RepeatsAndEndings(),
      KeyModes(),
      TrackOrder("tracks in the order of MasterTrack", "1 0", {1, 0}),
      TrackOrder("a track listed twice", "1 1", {1, 1}),
      TrackOrder("no track list: document order", "", {0, 1}),
      VolumeAndPan(),
      ProgramOfSounds(true),
      ProgramOfSounds(false),
      ProgramOfGeneralMidi(),
      ProgramOfTheFirstSoundWithOne(),
      InstrumentChangeOnItsTrack(),
      EmptyNotesList(),
      OtherForms(),
      Gp6Forms(),
      NoticeAndTexts(),
  };
  for (Rule& r : UnheldRhythms()) rules.push_back(std::move(r));
  rules.push_back(TempoByExactLengths());
  return rules;
}

const char* VersionOf(const gpif::ScoreSpec& score) {
  return score.Kind == Flavour::Gp6 ? "6.00" : score.Kind == Flavour::Gp7 ? "7.00" : "8.00";
}

TEST(GpifRulesTest, EachRuleGivesItsDocumentAndNotice) {
  std::vector<Rule> rules;
  try {
    rules = Rules();
  } catch (const std::invalid_argument& e) {
    FAIL() << e.what();
  }
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.Name);
    for (uint32_t options : {0u, OptDrumsTab}) {
      SCOPED_TRACE("options " + std::to_string(options));
      Conversion expected = Convert(BuildSong(rule.Expected), options, "song");
      ASSERT_EQ(expected.Result, 0) << expected.Report;
      if (getenv("SHOWE"))
        printf("ROW %s %u: [%s]\n", rule.Name.c_str(), options,
               Decode(expected.Document).Notice.c_str());
      Conversion g = Convert(gpif::ScoreFile(rule.Score), options, "song");
      EXPECT_EQ(g.Result, 0) << g.Report;
      if (g.Result) continue;
      EXPECT_EQ(g.Report, "");
      EXPECT_TRUE(SameButNotice(expected.Document, g.Document, rule.Rests));
      Decoded doc = Decode(g.Document);
      EXPECT_EQ(doc.Notice, Notice(VersionOf(rule.Score), rule.Tally) + rule.Texts);
    }
  }
}

}  // namespace
}  // namespace lorvane::test
