#include "examples.h"

#include "core/context.h"
#include "gp_file.h"

namespace lorvane::test {

namespace {

BeatSpec Quarter(std::vector<NoteSpec> notes) {
  BeatSpec beat;
  beat.Notes = std::move(notes);
  return beat;
}

NoteSpec On(int string, uint8_t fret) { return NoteSpec{.String = string, .Fret = fret}; }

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
  std::vector<BeatSpec> lead = {intro, Quarter({hammer}), eighthA, eighthB, Quarter({On(3, 5), On(4, 7)})};
  song.Beats = {
      {lead, {whole}},
      {{Quarter({On(1, 5)}), Quarter({On(1, 8)}), Quarter({On(2, 5)}), Quarter({On(2, 8)})}, {whole}},
  };
  return song;
}

}  // namespace

std::vector<Example> BundledExamples() {
  return {
      {"first-steps.gp3", BuildSong(FirstSteps())},
      {"riff.gp4", BuildSong(Riff())},
  };
}

}  // namespace lorvane::test
