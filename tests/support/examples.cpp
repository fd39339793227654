#include "examples.h"

#include "core/context.h"
#include "gp_file.h"
#include "gp_file_v1.h"
#include "gpif_builder.h"
#include "gpif_song.h"

namespace lorvane::test {

namespace {

BeatSpec Quarter(std::vector<NoteSpec> notes) {
  BeatSpec beat;
  beat.Notes = std::move(notes);
  return beat;
}

NoteSpec On(int string, uint8_t fret) {
  return NoteSpec{.String = string, .Fret = fret};
}

// Version 3.00: one guitar track, a C major arpeggio, a rest and a chord.
SongSpec FirstSteps() {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v3.00";
  song.Info[IdentTitle] = "First Steps";
  song.Info[IdentAuthor] = "lorvane examples";
  song.Tempo = 96;
  song.Measures = {MeasureSpec{0x03, 4, 4}, MeasureSpec{}};
  song.Tracks = {TrackSpec{.Name = "Guitar"}};
  BeatSpec rest;
  rest.Flags = 0x40;
  rest.Status = 2;
  BeatSpec half = Quarter({On(2, 1), On(3, 0), On(4, 2), On(5, 3)});
  half.Duration = -1;
  song.Beats = {
      {{Quarter({On(5, 3)}), Quarter({On(4, 2)}), Quarter({On(3, 0)}), Quarter({On(2, 1)})}},
      {{rest, Quarter({On(1, 0)}), half}},
  };
  return song;
}

// Version 4.06: guitar and bass, a repeated riff with a hammer-on, a text and eighths.
SongSpec Riff() {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v4.06";
  song.Info[IdentTitle] = "Riff";
  song.Info[IdentArtist] = "lorvane examples";
  song.Notice = {"Made by the example generator"};
  song.Tempo = 132;
  song.Channels[2].Program = 33;  // fingered bass on channel 3
  song.Measures = {MeasureSpec{0x07, 4, 4}, MeasureSpec{0x08, 4, 4, 1}};
  TrackSpec bass;
  bass.Name = "Bass";
  bass.Strings = 4;
  bass.Tuning = {43, 38, 33, 28, 0, 0, 0};
  bass.Channel = 3;
  bass.EffectChannel = 4;
  song.Tracks = {TrackSpec{.Name = "Lead"}, bass};

  BeatSpec intro = Quarter({On(3, 5)});
  intro.Flags = 0x04;
  intro.Text = "Intro";
  NoteSpec hammer = On(3, 7);
  hammer.Flags = 0x28;
  hammer.Effects = {0x02, 0x00};  // hammer-on, no second effects byte bits
  BeatSpec eighthA = Quarter({On(2, 5)});
  eighthA.Duration = 1;
  BeatSpec eighthB = Quarter({On(2, 8)});
  eighthB.Duration = 1;
  BeatSpec whole = Quarter({On(4, 0)});
  whole.Duration = -2;
  std::vector<BeatSpec> lead = {intro, Quarter({hammer}), eighthA, eighthB,
                                Quarter({On(3, 5), On(4, 7)})};
  song.Beats = {
      {lead, {whole}},
      {{Quarter({On(1, 5)}), Quarter({On(1, 8)}), Quarter({On(2, 5)}), Quarter({On(2, 8)})},
       {whole}},
  };
  return song;
}

// Version 5.10: a melody over a bass line in the second voice, which the target has no
// room for; a repeat with a first and second ending, and notes that slide and ring.
SongSpec Duet() {
  constexpr uint16_t k510 = 510;
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  song.Info[IdentTitle] = "Duet";
  song.Info[IdentAuthor] = "lorvane examples";
  song.Music = "lorvane examples";
  song.Tempo = 88;
  song.Measures = {MeasureSpec{0x07, 3, 4},
                   MeasureSpec{.Flags = 0x18, .RepCount = 1, .EndingMask = 0x01},
                   MeasureSpec{.Flags = 0x10, .EndingMask = 0x02}};
  song.Tracks = {TrackSpec{.Name = "Guitar"}};
  NoteSpec slide = On(2, 5);
  slide.Flags = 0x28;
  slide.Effects = NoteEffects({.Slide = 2}, k510);
  NoteSpec ringing = On(3, 4);
  ringing.Flags = 0x28;
  ringing.Effects = NoteEffects({.Hammer = true, .LetRing = true}, k510);
  BeatSpec dotted = Quarter({On(1, 0)});
  dotted.Flags = 0x01;
  BeatSpec eighth = Quarter({On(1, 3)});
  eighth.Duration = 1;
  BeatSpec held = Quarter({On(2, 1)});
  held.Duration = -1;
  held.Flags = 0x01;
  song.Beats = {
      {{Quarter({slide}), Quarter({On(2, 7)}), Quarter({ringing})}},
      {{dotted, eighth, Quarter({On(2, 3)})}},
      {{held}},
  };
  BeatSpec bass = Quarter({On(6, 0)});
  bass.Duration = -1;
  bass.Flags = 0x01;
  song.Voice2 = {
      {{bass}}, {{bass}}, {{Quarter({On(5, 3)}), Quarter({On(5, 2)}), Quarter({On(6, 3)})}}};
  return song;
}

V1BeatSpec Beat(int8_t duration, std::vector<V1NoteSpec> notes) {
  V1BeatSpec beat;
  beat.Duration = duration;
  beat.Notes = std::move(notes);
  return beat;
}

V1NoteSpec Fret(int string, uint8_t fret) {
  return V1NoteSpec{.String = string, .Fret = fret};
}

// Version 1.00 (a one-digit version): one guitar, lengths in 1/384 whole notes, a
// dotted quarter, a triplet run and a rest.
V1SongSpec Lullaby() {
  V1SongSpec song;
  song.Ident = "FICHIER GUITARE PRO v1";
  song.Title = "Lullaby";
  song.Author = "lorvane examples";
  song.Instructions = "Slowly";
  song.Tempo = 72;
  song.Tracks = DefaultTracksV1(LayoutOf(song.Ident));
  song.Measures = {V1MeasureSpec{3, 4}, V1MeasureSpec{3, 4}};
  V1BeatSpec dotted = Beat(0, {Fret(2, 1)});
  dotted.Flags = 0x10;
  V1BeatSpec triplet = Beat(1, {Fret(1, 0)});
  triplet.Flags = 0x20;
  V1BeatSpec rest = Beat(0, {});
  rest.Flags = 0x08;
  song.Beats = {
      {{dotted, Beat(1, {Fret(3, 0)}), Beat(0, {Fret(2, 3), Fret(5, 3)})}},
      {{triplet, triplet, triplet, Beat(0, {Fret(3, 2)}), rest}},
  };
  return song;
}

// Version 1.03: eight tracks, of which guitar, bass and the drum track play; a repeated
// measure, a text with its own length byte and a chord of the older layout.
V1SongSpec Quartet() {
  V1SongSpec song;
  song.Ident = "FICHIER GUITARE PRO v1.03";
  song.Title = "Quartet";
  song.Author = "lorvane examples";
  song.Tempo = 110;
  song.TripletFeel = 0;
  song.Key = 1;
  song.Tracks = DefaultTracksV1(LayoutOf(song.Ident));
  song.Tracks[0].Name = "Guitar";
  song.Tracks[0].Chorus = 20;
  song.Tracks[0].Reverb = 40;
  song.Tracks[1].Name = "Bass";
  song.Tracks[1].Strings = 4;
  song.Tracks[1].Tuning = {43, 38, 33, 28, 0, 0};
  song.Tracks[1].Instrument = 33;
  song.Tracks[1].Pan = 32;
  song.Measures = {V1MeasureSpec{.Flags = 0x01}, V1MeasureSpec{.Flags = 0x02, .RepCount = 1}};
  V1BeatSpec intro = Beat(0, {Fret(3, 0), Fret(4, 2), Fret(5, 2)});
  intro.Flags = 0x03;
  intro.Text = "Intro";
  intro.Chord = V1ChordSpec{.Name = "Am", .Padding = 3};
  std::vector<V1BeatSpec> guitar = {intro, Beat(0, {Fret(2, 1)}), Beat(0, {Fret(3, 2)}),
                                    Beat(0, {Fret(2, 1)})};
  std::vector<V1BeatSpec> bass = {Beat(-1, {Fret(2, 0)}), Beat(-1, {Fret(3, 3)})};
  std::vector<V1BeatSpec> drums = {Beat(0, {Fret(1, 36)}), Beat(0, {Fret(2, 38)}),
                                   Beat(0, {Fret(1, 36)}), Beat(0, {Fret(2, 38), Fret(3, 42)})};
  std::vector<std::vector<V1BeatSpec>> measure(8);
  measure[0] = guitar;
  measure[1] = bass;
  measure[7] = drums;
  song.Beats = {measure, measure};
  return song;
}

// Version 2.21: a tempo change, a down stroke, a grace note, a bend, a dead note,
// vibrato, dynamics, a chord of the newer layout and a first and second ending.
V1SongSpec Strokes() {
  V1SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v2.21";
  song.Title = "Strokes";
  song.Author = "lorvane examples";
  song.Tempo = 100;
  song.Tracks = DefaultTracksV1(LayoutOf(song.Ident));
  song.Tracks[0].Name = "Rhythm";
  song.Measures = {V1MeasureSpec{.Flags = 0x01},
                   V1MeasureSpec{.Flags = 0x06, .RepCount = 1, .Ending = 1},
                   V1MeasureSpec{.Flags = 0x04, .Ending = 2}};
  V1BeatSpec chord = Beat(0, {Fret(2, 1), Fret(3, 0), Fret(4, 2), Fret(5, 3)});
  chord.Flags = 0x02;
  chord.Flags2 = 0x03;
  chord.Mix = V1MixSpec{.Flags = 0x20, .Tempo = 120};
  chord.Stroke = 1;
  chord.Chord = V1ChordSpec{.Name = "C", .Frets = 0, .Barres = 1};
  V1NoteSpec grace = Fret(3, 2);
  grace.Grace = V1GraceSpec{.Fret = 0, .Dynamic = 5, .Duration = 2};
  V1NoteSpec bend = Fret(2, 3);
  bend.Effect = 5;
  bend.Dynamic = 7;
  V1BeatSpec vibrato = Beat(0, {Fret(1, 5)});
  vibrato.Flags = 0x04;
  vibrato.Effect = 1;
  V1BeatSpec first = Beat(-2, {Fret(5, 3), Fret(4, 100)});
  V1BeatSpec second = Beat(-2, {Fret(6, 3), Fret(5, 2)});
  song.Beats = {
      {{chord, Beat(0, {grace}), Beat(0, {bend}), vibrato}},
      {{first}},
      {{second}},
  };
  return song;
}

}  // namespace

SongSpec Solo() {
  SongSpec song = Duet();
  song.Info[IdentTitle] = "Solo";
  song.Voice2.clear();
  return song;
}

std::vector<Example> BundledExamples() {
  return {
      {"first-steps.gp3", BuildSong(FirstSteps())},
      {"riff.gp4", BuildSong(Riff())},
      {"duet.gp5", BuildSong(Duet())},
      // The duet's first voice alone, as Guitar Pro 6 and 7 save it.
      {"solo-gp6.gpx", ScoreFile(GpifFromSong(Solo(), {.Kind = gpif::Flavour::Gp6}))},
      {"solo-gp7.gp", ScoreFile(GpifFromSong(Solo(), {.Kind = gpif::Flavour::Gp7}))},
      {"lullaby.gtp", BuildSongV1(Lullaby())},
      {"quartet.gtp", BuildSongV1(Quartet())},
      {"strokes.gtp", BuildSongV1(Strokes())},
  };
}

}  // namespace lorvane::test
