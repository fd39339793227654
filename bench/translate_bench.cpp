// Whole conversions of in-memory sources: a small song, a long song and a song of 64
// tracks. Reports the source bytes and notes converted per second, and the memory a
// conversion holds at its end (when it holds the most: nothing is freed before it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/context.h"
#include "core/job.h"
#include "core/memory.h"
#include "gp_file.h"

namespace lorvane::bench {
namespace {

using test::BeatSpec;
using test::MeasureSpec;
using test::NoteSpec;
using test::SongSpec;
using test::TrackSpec;

struct Source {
  std::vector<uint8_t> Bytes;
  uint64_t Notes;
};

// `measures` measures of 4/4 on `tracks` tracks, each measure `beats` equal beats (4 or
// 8) of `chord` notes on neighbouring strings, frets moving through the neck.
Source MakeSong(uint32_t measures, uint32_t tracks, uint32_t beats, uint32_t chord) {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v4.06";
  song.Info[0] = "Benchmark";
  for (uint32_t m = 0; m < measures; ++m) song.Measures.push_back(MeasureSpec{m == 0 ? uint8_t{0x03} : uint8_t{0}});
  for (uint32_t t = 0; t < tracks; ++t) {
    TrackSpec track;
    track.Name = "Track " + std::to_string(t + 1);
    track.Channel = t % 16 + 1;
    track.EffectChannel = track.Channel;
    song.Tracks.push_back(track);
  }
  Source out{{}, 0};
  int8_t duration = beats == 8 ? 1 : 0;
  song.Beats.resize(measures);
  for (uint32_t m = 0; m < measures; ++m) {
    song.Beats[m].resize(tracks);
    for (uint32_t t = 0; t < tracks; ++t) {
      for (uint32_t i = 0; i < beats; ++i) {
        BeatSpec beat;
        beat.Duration = duration;
        for (uint32_t n = 0; n < chord; ++n) {
          beat.Notes.push_back(NoteSpec{.String = static_cast<int>(n + 1),
                                        .Fret = static_cast<uint8_t>((m + i + n) % 20)});
        }
        out.Notes += chord;
        song.Beats[m][t].push_back(beat);
      }
    }
  }
  out.Bytes = test::BuildSong(song);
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
const Source& WideSong() {
  static const Source s = MakeSong(150, 64, 4, 2);
  return s;
}

ConversionJob JobFor(const Source& s) {
  ConversionJob job{};
  job.InBuf = s.Bytes.data();
  job.InSz = static_cast<uint32_t>(s.Bytes.size());
  job.SrcName = "bench.gp4";
  return job;
}

// Heap the converter holds at the end of one conversion: event blocks, measures, the
// source's notice and the document.
void CountMemory(benchmark::State& state, const Source& s) {
  ConversionJob job = JobFor(s);
  if (Translate(&job)) {
    FreeContext();
    return;
  }
  uint64_t blocks = 0;
  for (const EventBlock* b = pP->FirstBlock; b; b = b->NextBlock) ++blocks;
  uint64_t heap = blocks * sizeof(EventBlock) + uint64_t{pP->Hdr.MeasureCount} * sizeof(MeasureInfo) +
                  pP->Notice2Len + job.OutSz;
  FreeContext();
  FreeMem(job.OutBuf);
  double source = static_cast<double>(s.Bytes.size());
  state.counters["source_bytes"] = source;
  state.counters["document_bytes"] = job.OutSz;
  state.counters["peak_bytes"] = source + static_cast<double>(heap);  // the caller holds the source
  state.counters["peak_over_source"] = (source + static_cast<double>(heap)) / source;
  state.counters["peak_over_source_plus_doc"] = (source + static_cast<double>(heap)) / (source + job.OutSz);
}

void Convert(benchmark::State& state, const Source& s) {
  for (auto _ : state) {
    ConversionJob job = JobFor(s);
    uint16_t result = TranslateJob(&job);
    if (result) {
      state.SkipWithError("the conversion failed");
      break;
    }
    benchmark::DoNotOptimize(job.OutBuf);
    FreeMem(job.OutBuf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.Bytes.size()));
  state.counters["notes"] =
      benchmark::Counter(static_cast<double>(state.iterations() * s.Notes), benchmark::Counter::kIsRate);
  CountMemory(state, s);
}

void BM_SmallSong(benchmark::State& state) { Convert(state, SmallSong()); }
void BM_LongSong(benchmark::State& state) { Convert(state, LongSong()); }
void BM_SixtyFourTracks(benchmark::State& state) { Convert(state, WideSong()); }

BENCHMARK(BM_SmallSong);
BENCHMARK(BM_LongSong);
BENCHMARK(BM_SixtyFourTracks);

}  // namespace
}  // namespace lorvane::bench

BENCHMARK_MAIN();
