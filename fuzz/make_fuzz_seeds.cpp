// Writes the fuzz target's seed corpus into a folder: the bundled examples and songs
// composed with the byte builder (every version layout, effects of every kind, drums,
// repeats, texts, many tracks, two event blocks, both voices of version 5) and GPIF scores
// in .gpx and .gp containers, each behind an option byte.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "container_builder.h"
#include "core/job.h"
#include "examples.h"
#include "gp_file.h"
#include "gp_file_v1.h"
#include "gpif_builder.h"
#include "gpif_song.h"
#include "version_songs.h"

namespace lorvane::test {
namespace {

struct Seed {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

BeatSpec Beat(int8_t duration, std::vector<NoteSpec> notes = {}) {
  BeatSpec beat;
  beat.Duration = duration;
  beat.Notes = std::move(notes);
  return beat;
}

NoteSpec On(int string, uint8_t fret) {
  return NoteSpec{.String = string, .Fret = fret};
}

std::vector<uint8_t> Mix(bool v4) {
  return Section([&](ByteBuilder& b) {
    const int8_t values[7] = {
        4, 8, 3, -1, 5, -1, 2};  // instrument, volume, pan, chorus, reverb, phaser, tremolo
    for (int8_t v : values) b.I8(v);
    b.I32(100);  // tempo
    for (int i = 1; i < 7; ++i) {
      if (values[i] >= 0) b.U8(0);  // transition
    }
    b.U8(2);             // tempo transition
    if (v4) b.U8(0x7F);  // applies to all tracks
  });
}

std::vector<uint8_t> BeatEffects(bool v4) {
  return Section([&](ByteBuilder& b) {
    b.U8(0x60);          // effects byte 1: stroke, tapping
    if (v4) b.U8(0x06);  // effects byte 2: tremolo bar, pick stroke
    b.U8(1);             // tapping
    if (v4) {
      b.U8(1);     // tremolo bar type
      b.I32(9);    // value
      b.I32(1);    // points
      b.Zeros(9);  // one point
    } else {
      b.U32(0);  // the four bytes after the kind
    }
    b.U8(0);          // stroke, first byte
    b.U8(3);          // stroke, second byte
    if (v4) b.U8(1);  // pick stroke
  });
}

std::vector<uint8_t> NoteEffects(bool v4) {
  return Section([&](ByteBuilder& b) {
    b.U8(0x11);          // NoteEf: grace note, bend
    if (v4) b.U8(0x7F);  // NoteEf2: every item
    b.U8(1);             // bend type
    b.I32(50);           // value
    b.I32(2);            // points
    b.Zeros(18);         // two points
    b.I8(3);             // grace fret
    b.U8(6);             // grace dynamic
    b.U8(2);             // grace transition
    b.U8(1);             // grace duration
    if (v4) {
      b.U8(2);  // tremolo picking speed
      b.U8(2);  // slide
      b.U8(1);  // harmonic
      b.I8(5);  // trill fret
      b.U8(1);  // trill period
    }
  });
}

std::vector<uint8_t> Chord(bool v4) {
  return Section([&](ByteBuilder& b) {
    b.I8(1);  // format: new
    if (v4) {
      b.Zeros(16);            // head
      b.FixedStr("Am7", 20);  // name
      b.Zeros(69);            // tail
    } else {
      for (int i = 0; i < 6; ++i) b.I32(0);   // head
      b.U8(0);                                // one byte before the name
      b.FixedStr("Am7", 20);                  // name
      b.Zeros(2);                             // two bytes after the name
      for (int i = 0; i < 19; ++i) b.I32(0);  // tail
    }
  });
}

// Two tracks and a drum track; repeats with endings, a marker, a key change, a double
// bar, every beat and note field.
SongSpec Rich(const std::string& ident) {
  bool v4 = ident[20] == '4';
  SongSpec song;
  song.Ident = ident;
  song.Info = {"Rich", "seed", "lorvane", "", "", "", "", ""};
  song.Notice = {"first line", "second line"};
  song.Measures = {MeasureSpec{0x07, 4, 4}, MeasureSpec{0x30, 4, 4, 0, 1, "Verse"},
                   MeasureSpec{0x58, 4, 4, 2, 2, "", 2, 1}, MeasureSpec{0x93, 3, 4, 0, 2}};
  TrackSpec drums{.Flags = 0x01, .Name = "Drums", .Channel = 10, .EffectChannel = 10};
  song.Tracks = {TrackSpec{.Name = "Lead"}, TrackSpec{.Name = "Bass", .Strings = 4, .Channel = 3},
                 drums};
  BeatSpec rich{.Flags = 0x7E,
                .Status = 2,
                .Duration = 2,
                .Tuplet = 3,
                .Chord = Chord(v4),
                .Text = "go",
                .Effects = BeatEffects(v4),
                .Mix = Mix(v4),
                .Notes = {NoteSpec{.String = 1,
                                   .Flags = 0xBF,
                                   .Duration = 2,
                                   .Tuplet = 3,
                                   .Fret = 3,
                                   .Effects = NoteEffects(v4)},
                          NoteSpec{.String = 3, .Flags = 0x20, .Type = 2},
                          NoteSpec{.String = 6, .Flags = 0x30, .Type = 3, .Dynamic = 8}}};
  BeatSpec text = Beat(0, {On(2, 5)});
  text.Flags = 0x04;
  text.Text = "chorus";
  BeatSpec rest{.Flags = 0x40, .Status = 2};
  BeatSpec dotted = Beat(1, {On(1, 30)});
  dotted.Flags = 0x01;
  std::vector<BeatSpec> lead = {
      rich, text, dotted, Beat(1, {On(2, 255)}), rest, Beat(0, {On(4, 7), On(5, 7)})};
  std::vector<BeatSpec> bass = {Beat(-1, {On(3, 0)}), Beat(-1, {On(4, 2)})};
  std::vector<BeatSpec> kit = {Beat(0, {On(1, 36), On(2, 38)}), Beat(0, {On(3, 42)}),
                               Beat(0, {On(1, 36)}), Beat(0, {On(5, 49)})};
  song.Beats = {
      {lead, bass, kit}, {lead, bass, kit}, {{Beat(-2, {On(1, 1)})}, bass, kit}, {{rest}, {}, kit}};
  return song;
}

// More tracks than the target holds, two of them percussion.
SongSpec ManyTracks(uint32_t count) {
  SongSpec song = SimpleSong("FICHIER GUITAR PRO v4.06");
  song.Tracks.clear();
  song.Beats[0].clear();
  for (uint32_t t = 0; t < count; ++t) {
    TrackSpec track;
    track.Name = "T" + std::to_string(t + 1);
    track.Flags = t % 5 == 4 ? 0x01 : 0x00;
    track.Channel = t % 16 + 1;
    track.EffectChannel = track.Channel;
    song.Tracks.push_back(track);
    song.Beats[0].push_back({Beat(0, {On(1, static_cast<uint8_t>(t))}), Beat(-1, {On(2, 35)})});
  }
  return song;
}

// One track of 4/4 eighths: past 512 beats the events take a second block.
SongSpec Long(uint32_t measures) {
  SongSpec song = SimpleSong("FICHIER GUITAR PRO v4.06");
  song.Measures.assign(measures, MeasureSpec{});
  song.Measures[0].Flags = 0x03;
  song.Beats.assign(measures, {{}});
  for (uint32_t m = 0; m < measures; ++m) {
    for (uint8_t i = 0; i < 8; ++i) song.Beats[m][0].push_back(Beat(1, {On(1 + i % 6, i)}));
  }
  return song;
}

// A version 1 or 2 song in the layout of `ident`: every beat flag, mix and chord.
V1SongSpec RichV1(const std::string& ident) {
  V1Layout layout = LayoutOf(ident);
  V1SongSpec song;
  song.Ident = ident;
  song.Title = "Rich";
  song.Author = "seed";
  song.Tracks = DefaultTracksV1(layout);
  song.Measures = {V1MeasureSpec{.Flags = 0x01},
                   V1MeasureSpec{.Flags = 0x06, .RepCount = 1, .Ending = 1},
                   V1MeasureSpec{.Num = 3, .Flags = 0x04, .Ending = 2}};
  V1BeatSpec chord;
  chord.Flags = 0x07;
  chord.Text = "A";
  chord.Effect = 1;
  chord.Notes = {V1NoteSpec{.String = 2, .Fret = 1}, V1NoteSpec{.String = 3, .Fret = 100}};
  if (layout.VerMaj >= 2) {
    chord.Flags2 = 0x03;
    chord.Mix = V1MixSpec{.Flags = 0x21, .Tempo = 90, .Instrument = 5};
    chord.Notes.push_back(V1NoteSpec{.String = 4,
                                     .Fret = 2,
                                     .Dynamic = 7,
                                     .Effect = 5,
                                     .Grace = V1GraceSpec{.Fret = 1, .Dynamic = 5, .Duration = 2}});
  }
  V1BeatSpec triplet;
  triplet.Duration = 1;
  triplet.Flags = 0x20;
  triplet.Notes = {V1NoteSpec{.String = 1, .Fret = 3}};
  V1BeatSpec rest;
  rest.Flags = 0x08;
  V1BeatSpec dotted;
  dotted.Flags = 0x10;
  dotted.Notes = {V1NoteSpec{.String = 5, .Fret = 0}};
  std::vector<std::vector<V1BeatSpec>> first(song.Tracks.size());
  first[0] = {chord, triplet, triplet, triplet, rest};
  std::vector<std::vector<V1BeatSpec>> second(song.Tracks.size());
  second[0] = {dotted, rest};
  if (song.Tracks.size() > 1) second[1] = {dotted};
  std::vector<std::vector<V1BeatSpec>> third(song.Tracks.size());
  third[0] = {rest, rest, rest};
  song.Beats = {first, second, third};
  return song;
}

// A 5.10 song that a GPIF score can hold: a guitar and a drum kit, grace notes, note and
// beat effects, a tuplet, a text, a tempo change, a repeat with an ending, a key change.
SongSpec GpifSong() {
  constexpr uint16_t k510 = 510;
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  song.Info = {"Rich", "seed", "lorvane", "", "words", "", "", ""};
  song.Music = "music";
  song.Notice = {"first line", "second line"};
  song.Measures = {MeasureSpec{.Flags = 0x47, .Key = -1},
                   MeasureSpec{.Flags = 0x38, .RepCount = 1, .Ending = 1, .Marker = "Out"},
                   MeasureSpec{.Flags = 0x81, .Num = 3}};
  song.Tracks = {TrackSpec{.Name = "Lead"},
                 TrackSpec{.Flags = 0x01, .Name = "Kit", .Channel = 10, .EffectChannel = 10}};
  song.Channels[9].Program = 0;
  auto with = [&](int string, uint8_t fret, const NoteEffectsSpec& fx) {
    return NoteSpec{
        .String = string, .Flags = 0x28, .Fret = fret, .Effects = test::NoteEffects(fx, k510)};
  };
  BeatSpec effects{.Flags = 0x1C,
                   .Duration = 1,
                   .Text = "go",
                   .Effects = test::BeatEffects({.FadeIn = true, .StrokeUp = 2}, k510),
                   .Mix = MixTableChange({.Tempo = 150}, k510),
                   .Notes = {with(1, 5, {.Grace = GraceSpec{.Fret = 3, .Transition = 1}}),
                             with(2, 7, {.Bend = true, .Vibrato = true}),
                             with(3, 7, {.Slide = 2, .Harmonic = 1})}};
  BeatSpec triplet = Beat(1, {with(2, 5, {.Hammer = true, .TrillFret = 7})});
  triplet.Flags = 0x20;
  BeatSpec dead = Beat(0, {NoteSpec{.String = 4, .Flags = 0x34, .Type = 3, .Dynamic = 3}});
  BeatSpec rest{.Flags = 0x40, .Status = 2, .Duration = 0};
  std::vector<BeatSpec> lead = {effects, triplet, triplet, triplet, dead, rest};
  std::vector<BeatSpec> kit = {Beat(0, {On(1, 36), On(2, 42)}), Beat(0, {On(1, 38)}),
                               Beat(-1, {On(1, 49), On(2, 35)})};
  song.Beats = {{lead, kit}, {lead, kit}, {{Beat(-1, {On(6, 0)}), rest}, kit}};
  return song;
}

// The GPIF score of GpifSong with what only GPIF holds: a second voice, a second staff,
// rhythms without a version 5 form, notes without a position, a whammy bar, instrument and
// tempo automations, texts beyond Windows-1252.
gpif::ScoreSpec RichGpifScore(gpif::Flavour kind) {
  gpif::ScoreSpec score = GpifFromSong(GpifSong(), {.Kind = kind, .Shared = gpif::Sharing::All});
  score.Title = "Rich \xE2\x98\x83";
  gpif::BarSpec& bar = *score.MasterBars[0].Bars[0];
  bar.Voices.push_back(gpif::VoiceSpec{
      .Beats = {gpif::BeatSpec{.Rhythm = {.NoteValue = "Half", .Dots = 2},
                               .Notes = {gpif::NoteSpec{.String = 1, .Fret = 3}}},
                gpif::BeatSpec{.Rhythm = {.NoteValue = "128th"},
                               .Notes = {gpif::NoteSpec{.ToneStep = "C", .Octave = 4}}}}});
  std::vector<gpif::BeatSpec>& beats = bar.Voices[0]->Beats;
  beats.push_back(gpif::BeatSpec{.Rhythm = {.NoteValue = "Eighth", .TupletNum = 15, .TupletDen = 8},
                                 .Whammy = gpif::WhammySpec{},
                                 .Notes = {gpif::NoteSpec{.Accent = 9, .String = 2, .Fret = 1}}});
  score.Automations.push_back(gpif::Tempo(2, "0.5", "100 3"));
  if (kind != gpif::Flavour::Gp6) {
    score.Tracks[0].Staves = 2;
    for (gpif::MasterBarSpec& m : score.MasterBars) {
      m.Bars.insert(
          m.Bars.begin() + 1,
          gpif::BarSpec{
              .Voices = {gpif::VoiceSpec{
                  .Beats = {gpif::BeatSpec{.Rhythm = {.NoteValue = "Whole"},
                                           .Notes = {gpif::NoteSpec{.String = 0, .Fret = 1}}}}}}});
    }
    gpif::SoundSpec other{.Name = "Other", .Program = 30};
    score.Tracks[0].Sounds.push_back(other);
    score.Tracks[0].Automations = std::vector<gpif::AutomationSpec>{
        gpif::AutomationSpec{.Type = "Sound", .Value = gpif::SoundRef(score.Tracks[0].Sounds[0])},
        gpif::AutomationSpec{
            .Type = "Sound", .Bar = 1, .Position = "0.5", .Value = gpif::SoundRef(other)}};
  }
  return score;
}

// Containers of the score alone, so that the fuzzer's changes fall mostly in the score.
std::vector<uint8_t> LeanGpx(const std::string& score) {
  return CompressBcfz(BcfsImage({{"score.gpif", score}}));
}
std::vector<uint8_t> LeanGp(const std::string& score) {
  return ZipArchive({{"Content/score.gpif", score}});
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  for (Example& e : BundledExamples()) seeds.push_back({e.Name, std::move(e.Bytes)});
  for (const char* ident :
       {"FICHIER GUITAR PRO v3.00", "FICHIER GUITAR PRO v4.00", "FICHIER GUITAR PRO v4.06"}) {
    seeds.push_back({std::string("rich-") + (ident + 20), BuildSong(Rich(ident))});
  }
  for (const char* ident :
       {"FICHIER GUITAR PRO v4.06", "FICHIER GUITAR PRO v5.00", "FICHIER GUITAR PRO v5.10"}) {
    seeds.push_back({std::string("shared-") + (ident + 20), BuildSong(SharedSong(ident))});
  }
  seeds.push_back({"every-effect-5.10", BuildSong(EveryEffectSong())});
  seeds.push_back({"simple-5.00", BuildSong(SimpleSong("FICHIER GUITAR PRO v5.00"))});
  seeds.push_back({"simple-5.10", BuildSong(SimpleSong("FICHIER GUITAR PRO v5.10"))});
  seeds.push_back({"tracks-9", BuildSong(ManyTracks(9))});
  seeds.push_back({"tracks-20", BuildSong(ManyTracks(20))});
  seeds.push_back({"long-70", BuildSong(Long(70))});
  std::string simple6 = gpif::ScoreXml(
      GpifFromSong(SimpleSong("FICHIER GUITAR PRO v5.10"), {.Kind = gpif::Flavour::Gp6}));
  std::string simple7 = gpif::ScoreXml(
      GpifFromSong(SimpleSong("FICHIER GUITAR PRO v5.10"), {.Kind = gpif::Flavour::Gp7}));
  std::string rich6 = gpif::ScoreXml(RichGpifScore(gpif::Flavour::Gp6));
  std::string rich8 = gpif::ScoreXml(RichGpifScore(gpif::Flavour::Gp8));
  seeds.push_back({"gpif-simple-6.gpx", LeanGpx(simple6)});
  seeds.push_back({"gpif-simple-6-image.gpx", BcfsImage({{"score.gpif", simple6}})});
  seeds.push_back({"gpif-simple-7.gp", LeanGp(simple7)});
  seeds.push_back({"gpif-rich-6.gpx", LeanGpx(rich6)});
  seeds.push_back({"gpif-rich-8.gp", LeanGp(rich8)});
  seeds.push_back(
      {"gpif-rich-7-whole.gp", GpFile(gpif::ScoreXml(RichGpifScore(gpif::Flavour::Gp7)))});
  for (const char* ident :
       {"FICHIER GUITARE PRO v1", "FICHIER GUITARE PRO v1.01", "FICHIER GUITARE PRO v1.02",
        "FICHIER GUITARE PRO v1.03", "FICHIER GUITARE PRO v1.04", "FICHIER GUITAR PRO v2.00",
        "FICHIER GUITAR PRO v2.21"}) {
    seeds.push_back({std::string("rich-v1-") + (ident + 20), BuildSongV1(RichV1(ident))});
  }
  return seeds;
}

// Each seed goes out once with the report alone and once with other options.
constexpr uint8_t kOptionSets[] = {
    OptReport,
    OptReport | OptDrumsTab | OptSv262 | OptVerLine | OptNoStamp,
    OptNoChange | OptForce,
};

}  // namespace
}  // namespace lorvane::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  int written = 0;
  for (const lorvane::test::Seed& s : lorvane::test::Seeds()) {
    for (uint8_t options : lorvane::test::kOptionSets) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "-%02x", options);
      std::string path = std::string(argv[1]) + "/" + s.Name + suffix;
      std::ofstream out(path, std::ios::binary);
      out.put(static_cast<char>(options));
      out.write(reinterpret_cast<const char*>(s.Bytes.data()),
                static_cast<std::streamsize>(s.Bytes.size()));
      if (!out) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds in %s\n", written, argv[1]);
  return 0;
}
