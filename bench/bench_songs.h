// The songs the benchmarks convert, composed with the test support's file builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lorvane::bench {

struct Source {
  std::vector<uint8_t> Bytes;
  uint64_t Notes;
};

// `measures` measures of 4/4 on `tracks` tracks, each measure `beats` equal beats (4 or
// 8) of `chord` notes on neighbouring strings, frets moving through the neck, in the
// layout of `ident` (version 5: the second voice as Guitar Pro leaves it unused).
Source MakeSong(uint32_t measures, uint32_t tracks, uint32_t beats, uint32_t chord,
                const char* ident = "FICHIER GUITAR PRO v4.06");

const Source& SmallSong();    // 16 measures, 1 track
const Source& LongSong();     // 2000 measures, 2 tracks
const Source& LongSongV5();   // the same as a version 5.10 file
const Source& LongSongGp();   // the same as a GPIF score in a .gp (Guitar Pro 7)
const Source& LongSongGpx();  // and in a .gpx (Guitar Pro 6, identical beats and notes shared)
const Source& WideSong();     // 150 measures, 64 tracks

struct NamedSource {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

// The songs above as files: "small.gp4", "long.gp4", "long.gp5", "long.gp", "long.gpx",
// "wide.gp4".
std::vector<NamedSource> BenchmarkSongs();

// The files of a batch tree, in turn: songs of a few kilobytes to some tens (1 to 4
// tracks, 8 to 300 measures) and the bundled examples of versions 1 to 5.
std::vector<NamedSource> TreeSongs();

}  // namespace lorvane::bench
