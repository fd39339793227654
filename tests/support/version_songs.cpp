/*
 * Builds two songs as specifications that the song builders can turn into bytes: one laid out for
 * the version its identification names, and one for 5.10 alone. Small helpers make notes and
 * beats, larger ones gather them into one beat list per track and measure. Chord diagrams, effects
 * and mix tables are encoded to bytes while the beats are put together, so the version must be
 * known by then. Flags and items are set separately and have to agree.
 */
#include "version_songs.h"

#include "core/context.h"

namespace lorvane::test {

namespace {

NoteSpec On(int string, uint8_t fret) {
  return NoteSpec{.String = string, .Fret = fret};
}

// In this code bit 0x08 is set on the notes that carry an effects block and on no others, so a
// note with effects has to come from here or set the bit itself.
NoteSpec WithEffects(int string, uint8_t fret, const NoteEffectsSpec& fx, uint16_t version) {
  return NoteSpec{
      .String = string, .Flags = 0x28, .Fret = fret, .Effects = NoteEffects(fx, version)};
}

// The flags keep their default, so a caller that adds a tuplet, a text or effects sets the
// matching bit as well.
BeatSpec Beat(int8_t duration, std::vector<NoteSpec> notes) {
  return BeatSpec{.Duration = duration, .Notes = std::move(notes)};
}

// A chord diagram of the newer layout, the same in versions 4 and 5 (107 bytes).
std::vector<uint8_t> ChordDiagram(const char* name) {
  // The sizes add up to the 107 bytes when the name field takes 21: 1 + 16 + 21 + 69.
  return Section([&](ByteBuilder& b) {
    b.I8(1);               // format: newer
    b.Zeros(16);           // sharp, blanks, root, type, extension, bass, tonality, add
    b.FixedStr(name, 20);  // name
    b.Zeros(69);           // alterations, first fret, frets, barres, omissions, fingering
  });
}

std::vector<BeatSpec> GuitarMeasure(uint16_t v, int measure) {
  // Counted in quarters, the eight beats last 1 for the intro, 1 for the three triplet eighths,
  // 0.75 for the dotted eighth, 0.25 each for the strummed beat and the rest and 0.5 for the lead:
  // 3.75, which fits a 4/4 measure.
  BeatSpec intro =
      Beat(0, {WithEffects(1, 5, {.Grace = GraceSpec{.Fret = 3, .Transition = 1}}, v),
               WithEffects(2, 7, {.Slide = 2}, v), WithEffects(3, 12, {.Harmonic = 1}, v)});
  intro.Flags = 0x1E;  // chord, text, effects, mix table
  intro.Chord = ChordDiagram("Em");
  intro.Text = measure == 0 ? "Intro" : "again";
  intro.Effects = BeatEffects({.StrokeDown = 3}, v);
  intro.Mix = MixTableChange(
      {.Instrument = 30, .Values = {10, -1, 4, -1, -1, 2}, .Tempo = 140, .AllTracks = 1}, v);

  BeatSpec triplet = Beat(1, {WithEffects(2, 5, {.Hammer = true}, v)});
  triplet.Flags = 0x20;
  triplet.Tuplet = 3;
  BeatSpec bent = triplet;
  bent.Notes = {WithEffects(2, 7, {.Bend = true}, v)};
  BeatSpec ringing = triplet;
  ringing.Notes = {WithEffects(3, 4, {.LetRing = true, .Staccato = true}, v)};

  BeatSpec dotted =
      Beat(1, {NoteSpec{.String = 4, .Type = 3, .Fret = 9}, NoteSpec{.String = 3, .Type = 2},
               NoteSpec{.String = 5, .Flags = 0xB4, .Dynamic = 8, .Fret = 2},
               NoteSpec{.String = 6, .Flags = 0x60, .Fret = 3}});
  dotted.Flags = 0x01;

  BeatSpec strummed = Beat(2, {On(4, 2), On(5, 2), On(6, 0)});
  strummed.Flags = 0x08;
  strummed.Effects = BeatEffects({.WideVibrato = true,
                                  .FadeIn = true,
                                  .TapSlapPop = 2,
                                  .TremoloBar = true,
                                  .StrokeUp = 2,
                                  .PickStroke = 1},
                                 v);
  BeatSpec rest{.Flags = 0x40, .Status = 2, .Duration = 2};

  BeatSpec lead =
      Beat(1, {WithEffects(1, 10, {.PalmMute = true, .TremoloPicking = 2, .Vibrato = true}, v),
               WithEffects(2, 8, {.Grace = GraceSpec{.Fret = 0, .Dead = true}, .Slide = 254}, v),
               WithEffects(3, 9, {.Slide = 255, .Harmonic = 15, .TrillFret = 11}, v),
               WithEffects(4, 7, {.Harmonic = 3}, v)});
  return {intro, triplet, bent, ringing, dotted, strummed, rest, lead};
}

}  // namespace

SongSpec SharedSong(const std::string& ident) {
  // The version only picks the encodings; notes, measures and tracks are the same for each
  // identification, which is what makes the converted documents comparable.
  uint16_t v = VersionOf(ident);
  SongSpec song;
  song.Ident = ident;
  song.Info = {"Shared", "both ways", "lorvane", "tests", "the words", "", "tab by us", "play"};
  song.Notice = {"written twice", "alike"};
  song.TripletFeel = 1;
  song.Tempo = 104;
  song.Key = -2;
  song.Minor = 1;
  song.Lyrics = {"la", "", "", "", "li"};
  // Channels are indexed from 0 here but numbered from 1 in the tracks: index 2 is channel 3 of
  // the bass, index 3 is channel 4 of the twelve-string.
  song.Channels[2].Program = 33;
  song.Channels[3].Program = 24;
  song.Channels[3].Chorus = 8;
  song.Channels[3].Reverb = 4;
  song.Measures = {MeasureSpec{0x47, 4, 4, 0, 0, "", -2, 0}, MeasureSpec{0x28, 4, 4, 1, 0, "Verse"},
                   MeasureSpec{0x10, 4, 4, 0, 1}, MeasureSpec{0x58, 4, 4, 2, 2, "", 1, 1},
                   MeasureSpec{0x83, 3, 4}};
  song.Tracks = {
      TrackSpec{.Name = "Lead guitar with a long name"},
      TrackSpec{.Name = "Bass",
                .Strings = 4,
                .Tuning = {43, 38, 33, 28, 0, 0, 0},
                .Channel = 3,
                .EffectChannel = 3,
                .Frets = 30},
      TrackSpec{.Flags = 0x01, .Name = "Drums", .Channel = 10, .EffectChannel = 10},
      TrackSpec{.Flags = 0x02, .Name = "Twelve", .Channel = 4, .EffectChannel = 5, .Capo = 2}};
  // Half plus two quarters, four quarters and one whole note: each of the three lists lasts a full
  // 4/4 measure. Fret 27 stays within the 30 frets given to the bass.
  std::vector<BeatSpec> bass = {Beat(-1, {On(3, 0)}), Beat(0, {On(4, 27)}), Beat(0, {On(2, 5)})};
  std::vector<BeatSpec> kit = {Beat(0, {On(1, 36), On(2, 38)}), Beat(0, {On(3, 42)}),
                               Beat(0, {On(1, 36)}), Beat(0, {On(4, 49), On(5, 35)})};
  std::vector<BeatSpec> twelve = {Beat(-2, {On(2, 1), On(3, 0), On(4, 2), On(5, 3)})};
  for (int m = 0; m < 5; ++m) {
    std::vector<BeatSpec> guitar = GuitarMeasure(v, m);
    if (m == 4) guitar.resize(4);  // 3/4: the last beats fall past the measure's end
    song.Beats.push_back({guitar, bass, kit, twelve});
  }
  return song;
}

namespace {

constexpr uint16_t k510 = 510;

// Every item of a version 5 note's effects, the version 5 ones in their own encoding.
std::vector<uint8_t> AllNoteEffectsV5() {
  // Hammer-on, let ring, staccato, palm mute and vibrato are flag bits and nothing more; the other
  // items follow the two flag bytes with data of their own, in the fixed order written here.
  return Section([](ByteBuilder& b) {
    b.U8(0x1B);  // bend, hammer-on, let ring, grace note
    b.U8(0x7F);  // staccato, palm mute, tremolo picking, slide, harmonic, trill, vibrato
    b.I8(2);     // bend: bend and release
    b.I32(100);  // value
    // Must equal the number of values in the loop, since it tells how many points of 4 + 4 + 1
    // bytes follow.
    b.I32(3);    // points
    for (int32_t value : {0, 100, 0}) {
      b.I32(value ? 30 : 0);  // position
      b.I32(value);
      b.U8(0);  // vibrato
    }
    b.U8(2);     // grace fret
    b.U8(6);     // grace dynamic
    b.U8(2);     // grace transition: bend
    b.U8(1);     // grace duration
    b.U8(0x03);  // grace flags: dead, on the beat
    b.U8(3);     // tremolo picking speed
    b.U8(0x14);  // slide: out downwards, in from below
    b.U8(2);     // harmonic: artificial
    b.U8(7);     // pitch
    b.I8(1);     // accidental
    b.U8(2);     // octave
    b.I8(4);     // trill fret
    b.U8(3);     // trill period
  });
}

// The caller passes exactly the bytes that the bits of `ef2` call for, in the order tremolo
// picking, slide, harmonic, trill. So 0x18 with 0x28 and 4 is a slide, then a harmonic, and 0x24
// with 2, 3 and 1 is a tremolo speed, then the fret and period of a trill.
std::vector<uint8_t> NoteEffects2(uint8_t ef2, std::initializer_list<uint8_t> items) {
  return Section([&](ByteBuilder& b) {
    b.U8(0x00);  // NoteEf
    b.U8(ef2);   // NoteEf2
    b.Raw(items);
  });
}

std::vector<BeatSpec> EveryEffectVoiceOne() {
  // Harmonics 2 to 5 sit on strings 1 to 4, the first inside the full set of effects. Their
  // lengths differ: type 2 has three more bytes, type 3 one, types 4 and 5 none.
  BeatSpec all{
      .Flags = 0x1E,
      .Duration = 1,
      .Chord = ChordDiagram("D/F#"),
      .Text = "everything",
      .Effects =
          BeatEffects({.TapSlapPop = 1, .TremoloBar = true, .StrokeUp = 4, .PickStroke = 2}, k510),
      .Mix = MixTableChange(
          {.Instrument = 27, .Values = {12, 3, 5, 6, 1, 2}, .Tempo = 96, .AllTracks = 0x3F}, k510),
      .Notes =
          {NoteSpec{.String = 1,
                    .Flags = 0xB9,
                    .Dynamic = 7,
                    .Fret = 5,
                    .Effects = AllNoteEffectsV5(),
                    .Percent = 0.5,
                    .Flags2 = 0x02},
           NoteSpec{.String = 2, .Flags = 0x2A, .Fret = 6, .Effects = NoteEffects2(0x10, {3, 17})},
           NoteSpec{
               .String = 3, .Flags = 0x68, .Fret = 7, .Effects = NoteEffects2(0x18, {0x28, 4})},
           NoteSpec{.String = 4, .Flags = 0x28, .Fret = 5, .Effects = NoteEffects2(0x10, {5})},
           NoteSpec{.String = 5, .Type = 3, .Fret = 0},
           NoteSpec{.String = 6, .Flags = 0x24, .Fret = 3}},
      .Display = 0x0801};
  std::vector<BeatSpec> beats = {all};
  for (uint8_t i = 0; i < 5; ++i) {
    // Five sixteenths in the time of four fill one quarter. As i runs from 0 to 4 they use strings
    // 1 to 5 and frets 0 to 4.
    BeatSpec quintuplet = Beat(2, {On(1 + i % 6, i)});
    quintuplet.Flags = 0x20;
    quintuplet.Tuplet = 5;
    quintuplet.Display = i == 0 ? 0x0200 : i == 4 ? 0x0400 : 0;
    beats.push_back(quintuplet);
  }
  beats.push_back(BeatSpec{.Flags = 0x41, .Status = 2, .Duration = 1});  // dotted rest
  beats.push_back(BeatSpec{.Flags = 0x40, .Status = 0, .Duration = 0});  // empty beat
  return beats;
}

// A text, notes with effects of their own and a mix table change, in every measure.
std::vector<BeatSpec> EveryEffectVoiceTwo(const char* words) {
  // Two quarters and a half rest fill a 4/4 measure.
  BeatSpec text = Beat(
      0, {NoteSpec{.String = 6, .Flags = 0xA0, .Fret = 0},
          NoteSpec{.String = 5, .Flags = 0x28, .Fret = 2, .Effects = NoteEffects2(0x24, {2, 3, 1})},
          NoteSpec{.String = 4, .Flags = 0x04}});
  text.Flags = 0x04;
  text.Text = words;
  BeatSpec changes =
      Beat(0, {NoteSpec{.String = 3,
                        .Flags = 0x28,
                        .Type = 2,
                        .Fret = 2,
                        .Effects = NoteEffects(
                            {.Grace = GraceSpec{.Fret = 1}, .Slide = 254, .TrillFret = 4}, k510)}});
  changes.Flags = 0x18;
  changes.Effects = BeatEffects({.FadeIn = true, .StrokeDown = 1}, k510);
  changes.Mix =
      MixTableChange({.Instrument = 5, .Values = {8, 3, -1, -1, -1, -1}, .Tempo = 90}, k510);
  BeatSpec rest{.Flags = 0x40, .Status = 2, .Duration = -1};
  return {text, changes, rest};
}

}  // namespace

SongSpec EveryEffectSong() {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  song.Info = {"Every effect", "", "lorvane", "", "Words", "", "", ""};
  song.Music = "Music";
  song.Directions[0] = 3;  // coda
  song.Directions[2] = 1;  // segno
  song.Tempo = 96;
  // Ending mask 0x05 has bits 0 and 2 set, for endings 1 and 3.
  song.Measures = {
      MeasureSpec{.Flags = 0x03, .TripletFeel = 2},
      MeasureSpec{.Flags = 0x1C, .RepCount = 1, .EndingMask = 0x05, .TripletFeel = 1},
      MeasureSpec{.Flags = 0x60, .Marker = "Bridge", .Key = 3, .Minor = 1, .TripletFeel = 2},
      MeasureSpec{.Flags = 0x81, .Num = 2, .Beams = {2, 2, 0, 0}, .TripletFeel = 0}};
  song.Tracks = {TrackSpec{.Flags = 0xC8, .Name = "Guitar"},
                 TrackSpec{.Flags = 0x49, .Name = "Kit", .Channel = 10, .EffectChannel = 10}};
  std::vector<BeatSpec> quarters = {Beat(0, {On(2, 1)}), Beat(0, {On(3, 2)}), Beat(0, {On(4, 3)}),
                                    Beat(0, {On(5, 4)})};
  std::vector<BeatSpec> kit = {Beat(0, {On(1, 36), On(2, 42)}), Beat(0, {On(2, 38)})};
  std::vector<BeatSpec> kitTwo = {Beat(-1, {On(3, 49)})};
  // Indexed by measure, then track, and `Voice2` below in the same way. The last measure is 2/4,
  // so the single half note fills it, and its kit track has no beats at all.
  song.Beats = {{EveryEffectVoiceOne(), kit},
                {quarters, kit},
                {quarters, kit},
                {{Beat(-1, {On(1, 12)})}, {}}};
  // Voice 1 of the first measure has a mix table change, of the second none; the first
  // text is also voice 1's.
  song.Voice2 = {{EveryEffectVoiceTwo("everything"), kitTwo},
                 {EveryEffectVoiceTwo("second"), kitTwo},
                 {},
                 {{}, {}}};
  song.EndByte = 0;
  return song;
}

}  // namespace lorvane::test
