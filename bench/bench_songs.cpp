/*
 * Builds the benchmark songs in memory, from generated notes to finished file bytes. One generator
 * fills a song description and counts its notes; the test builders then turn that description into
 * a numbered-version file or a GPIF score in its container. The fixed songs are built on first use
 * and kept, while the lists of named files are put together afresh on each call, with their own
 * copies of the kept songs' bytes.
 */
#include "bench_songs.h"

#include "container_builder.h"
#include "examples.h"
#include "gp_file.h"
#include "gpif_builder.h"
#include "gpif_song.h"

namespace lorvane::bench {

using test::BeatSpec;
using test::MeasureSpec;
using test::NoteSpec;
using test::SongSpec;
using test::TrackSpec;

namespace {

// The total left in `notes` is the product of the four sizes: 2000 measures, 2 tracks, 8 beats and
// 2 notes a chord give 64000.
SongSpec SongOf(uint32_t measures, uint32_t tracks, uint32_t beats, uint32_t chord,
                const char* ident, uint64_t* notes) {
  SongSpec song;
  song.Ident = ident;
  song.Info[0] = "Benchmark";
  for (uint32_t m = 0; m < measures; ++m)
    song.Measures.push_back(MeasureSpec{m == 0 ? uint8_t{0x03} : uint8_t{0}});
  for (uint32_t t = 0; t < tracks; ++t) {
    TrackSpec track;
    track.Name = "Track " + std::to_string(t + 1);
    // Channels run from 1 to 16 and then repeat, so track 17 (t = 16) is on channel 1 again.
    track.Channel = t % 16 + 1;
    track.EffectChannel = track.Channel;
    song.Tracks.push_back(track);
  }
  *notes = 0;
  // Only 8 is told apart: another count gets the duration meant for 4 beats, and would not fill
  // the measure exactly.
  int8_t duration = beats == 8 ? 1 : 0;
  song.Beats.resize(measures);
  for (uint32_t m = 0; m < measures; ++m) {
    song.Beats[m].resize(tracks);
    for (uint32_t t = 0; t < tracks; ++t) {
      for (uint32_t i = 0; i < beats; ++i) {
        BeatSpec beat;
        beat.Duration = duration;
        for (uint32_t n = 0; n < chord; ++n) {
          // Strings count from 1 and frets stay within 0 to 19: measure 18, beat 3, second note
          // gives 22 % 20 = 2.
          beat.Notes.push_back(NoteSpec{.String = static_cast<int>(n + 1),
                                        .Fret = static_cast<uint8_t>((m + i + n) % 20)});
        }
        *notes += chord;
        song.Beats[m][t].push_back(beat);
      }
    }
  }
  return song;
}

// The long song's score in the container of its flavour.
Source LongGpif(test::gpif::Flavour kind) {
  Source out{{}, 0};
  // The same sizes as in LongSong and LongSongV5; change them together, or the timings of the
  // formats no longer compare.
  SongSpec song = SongOf(2000, 2, 8, 2, "FICHIER GUITAR PRO v5.10", &out.Notes);
  // Each flavour shares identical elements as its Guitar Pro writes them.
  bool gp6 = kind == test::gpif::Flavour::Gp6;
  auto shared = gp6 ? test::gpif::Sharing::All : test::gpif::Sharing::BeatsAndNotes;
  std::string score =
      test::gpif::ScoreXml(test::GpifFromSong(song, {.Kind = kind, .Shared = shared}));
  out.Bytes = gp6 ? test::GpxFile(score) : test::GpFile(score);
  return out;
}

}  // namespace

Source MakeSong(uint32_t measures, uint32_t tracks, uint32_t beats, uint32_t chord,
                const char* ident) {
  Source out{{}, 0};
  out.Bytes = test::BuildSong(SongOf(measures, tracks, beats, chord, ident, &out.Notes));
  return out;
}

const Source& SmallSong() {
  static const Source s = MakeSong(16, 1, 8, 1);
  return s;
}

const Source& LongSong() {
  static const Source s = MakeSong(2000, 2, 8, 2);
  return s;
}

const Source& LongSongV5() {
  static const Source s = MakeSong(2000, 2, 8, 2, "FICHIER GUITAR PRO v5.10");
  return s;
}

const Source& LongSongGp() {
  static const Source s = LongGpif(test::gpif::Flavour::Gp7);
  return s;
}

const Source& LongSongGpx() {
  static const Source s = LongGpif(test::gpif::Flavour::Gp6);
  return s;
}

const Source& WideSong() {
  static const Source s = MakeSong(150, 64, 4, 2);
  return s;
}

std::vector<NamedSource> BenchmarkSongs() {
  return {{"small.gp4", SmallSong().Bytes},  {"long.gp4", LongSong().Bytes},
          {"long.gp5", LongSongV5().Bytes},  {"long.gp", LongSongGp().Bytes},
          {"long.gpx", LongSongGpx().Bytes}, {"wide.gp4", WideSong().Bytes}};
}

std::vector<NamedSource> TreeSongs() {
  struct Shape {
    uint32_t Measures, Tracks, Beats, Chord;
  };
  const Shape shapes[] = {{8, 1, 4, 1},   {32, 1, 8, 1},  {64, 2, 8, 1}, {100, 2, 8, 2},
                          {150, 3, 8, 2}, {300, 1, 8, 3}, {120, 4, 4, 2}};
  std::vector<NamedSource> songs;
  for (const Shape& s : shapes) {
    // The name holds only measures and tracks ("song-8x1.gp4"), so two shapes that differ just in
    // beats or chord would share one.
    songs.push_back({"song-" + std::to_string(s.Measures) + "x" + std::to_string(s.Tracks) + ".gp4",
                     MakeSong(s.Measures, s.Tracks, s.Beats, s.Chord).Bytes});
  }
  // The batch's goals were set on a tree of versions 1 to 5, so the GPIF examples stay out of
  // it and the figures stay comparable; long.gp and long.gpx time that reader.
  for (test::Example& e : test::BundledExamples()) {
    // ".gp" has to end the name, so ".gp4" and ".gp5" files are kept.
    const bool gpif = e.Name.ends_with(".gp") || e.Name.ends_with(".gpx");
    if (!gpif) songs.push_back({e.Name, std::move(e.Bytes)});
  }
  return songs;
}

}  // namespace lorvane::bench
