// Whole conversions of in-memory sources: a small song, a long song (as a version 4
// and as a version 5 file, and as a GPIF score in a .gp and a .gpx), a song of 64 tracks, and
// the files of a folder. Reports the source
// bytes and notes converted per second, and the memory a conversion holds at its end (when it holds
// the most: nothing is freed before it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_songs.h"
#include "convert/translate.h"
#include "gpif/container.h"
#include "gpif/score_xml.h"
#include "core/beat_event.h"
#include "core/context.h"
#include "core/job.h"
#include "core/measure_info.h"
#include "core/memory.h"

namespace lorvane::bench {
namespace {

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
  uint64_t heap = blocks * sizeof(EventBlock) +
                  uint64_t{pP->Hdr.MeasureCount} * sizeof(MeasureInfo) + pP->Notice2Len + job.OutSz;
  FreeContext();
  FreeMem(job.OutBuf);
  double source = static_cast<double>(s.Bytes.size());
  state.counters["source_bytes"] = source;
  state.counters["document_bytes"] = job.OutSz;
  state.counters["peak_bytes"] = source + static_cast<double>(heap);  // the caller holds the source
  state.counters["peak_over_source"] = (source + static_cast<double>(heap)) / source;
  state.counters["peak_over_source_plus_doc"] =
      (source + static_cast<double>(heap)) / (source + job.OutSz);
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
  state.counters["notes"] = benchmark::Counter(static_cast<double>(state.iterations() * s.Notes),
                                               benchmark::Counter::kIsRate);
  CountMemory(state, s);
}

void BM_SmallSong(benchmark::State& state) {
  Convert(state, SmallSong());
}
void BM_LongSong(benchmark::State& state) {
  Convert(state, LongSong());
}
void BM_LongSongV5(benchmark::State& state) {
  Convert(state, LongSongV5());
}
// A version 6 to 8 song, stage by stage: the container (inflate or BCFZ), the XML (the
// checks and pugixml), and the rest (the walk and mapping, and the document), each timed
// apart over the same runs; counters give each stage's share of the whole and its rate.
void ConvertByStages(benchmark::State& state, const Source& s) {
  using Clock = std::chrono::steady_clock;
  double container = 0, xml = 0, whole = 0;
  uint64_t scoreBytes = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    ScoreBytes score{};
    ContainerKind kind = ContainerOf(s.Bytes.data(), static_cast<uint32_t>(s.Bytes.size()));
    if (ExtractScore(s.Bytes.data(), static_cast<uint32_t>(s.Bytes.size()), kind, &score)) {
      state.SkipWithError("the container failed");
      break;
    }
    Clock::time_point t1 = Clock::now();
    {
      ScoreXml parsed;
      uint8_t* own = score.Owned ? const_cast<uint8_t*>(score.Data) : nullptr;
      if (parsed.Parse(score.Data, score.Size, own) != ScoreXml::Load::Parsed) {
        state.SkipWithError("the XML failed");
        FreeMem(score.Owned);
        break;
      }
    }
    Clock::time_point t2 = Clock::now();
    scoreBytes = score.Size;
    FreeMem(score.Owned);
    ConversionJob job = JobFor(s);
    Clock::time_point t3 = Clock::now();
    if (TranslateJob(&job)) {
      state.SkipWithError("the conversion failed");
      break;
    }
    Clock::time_point t4 = Clock::now();
    FreeMem(job.OutBuf);
    container += std::chrono::duration<double>(t1 - t0).count();
    xml += std::chrono::duration<double>(t2 - t1).count();
    whole += std::chrono::duration<double>(t4 - t3).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.Bytes.size()));
  double runs = static_cast<double>(state.iterations());
  double rest = whole - container - xml;
  state.counters["score_bytes"] = static_cast<double>(scoreBytes);
  state.counters["container_share"] = container / whole;
  state.counters["xml_share"] = xml / whole;
  state.counters["walk_share"] = rest / whole;
  state.counters["container_MBps"] = static_cast<double>(scoreBytes) * runs / container / 1e6;
  state.counters["xml_MBps"] = static_cast<double>(scoreBytes) * runs / xml / 1e6;
}

void BM_LongSongGp(benchmark::State& state) {
  Convert(state, LongSongGp());
}
void BM_LongSongGpx(benchmark::State& state) {
  Convert(state, LongSongGpx());
}
void BM_LongSongGpStages(benchmark::State& state) {
  ConvertByStages(state, LongSongGp());
}
void BM_LongSongGpxStages(benchmark::State& state) {
  ConvertByStages(state, LongSongGpx());
}
void BM_SixtyFourTracks(benchmark::State& state) {
  Convert(state, WideSong());
}

// The files of scripts/bench-batch's tree, one after another: the converter's share of
// a batch, in microseconds per kilobyte of source.
void BM_TreeSongs(benchmark::State& state) {
  static const std::vector<NamedSource> songs = TreeSongs();
  uint64_t bytes = 0;
  for (const NamedSource& s : songs) bytes += s.Bytes.size();
  for (auto _ : state) {
    for (const NamedSource& s : songs) {
      ConversionJob job{};
      job.InBuf = s.Bytes.data();
      job.InSz = static_cast<uint32_t>(s.Bytes.size());
      job.SrcName = "bench.gp4";
      if (TranslateJob(&job)) {
        state.SkipWithError("the conversion failed");
        return;
      }
      benchmark::DoNotOptimize(job.OutBuf);
      FreeMem(job.OutBuf);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // Printed with its prefix: 9u is 9 microseconds per kilobyte.
  state.counters["seconds_per_kb"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1024,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The Guitar Pro files of a folder tree named by LORVANE_BENCH_SOURCES (a corpus of real
// files, say), read into memory first; those that do not convert are left out. Skipped
// when the variable is not set.
void BM_FolderSources(benchmark::State& state) {
  static const std::vector<std::vector<uint8_t>> sources = [] {
    std::vector<std::vector<uint8_t>> kept;
    const char* folder = std::getenv("LORVANE_BENCH_SOURCES");
    if (!folder) return kept;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      ConversionJob job{};
      job.InBuf = bytes.data();
      job.InSz = static_cast<uint32_t>(bytes.size());
      if (bytes.empty() || TranslateJob(&job)) continue;
      FreeMem(job.OutBuf);
      kept.push_back(std::move(bytes));
    }
    return kept;
  }();
  if (sources.empty()) {
    state.SkipWithError("LORVANE_BENCH_SOURCES names no folder of convertible files");
    return;
  }
  uint64_t bytes = 0;
  for (const auto& s : sources) bytes += s.size();
  for (auto _ : state) {
    for (const auto& s : sources) {
      ConversionJob job{};
      job.InBuf = s.data();
      job.InSz = static_cast<uint32_t>(s.size());
      job.SrcName = "bench";
      (void)TranslateJob(&job);
      benchmark::DoNotOptimize(job.OutBuf);
      FreeMem(job.OutBuf);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(sources.size());
}

BENCHMARK(BM_SmallSong);
BENCHMARK(BM_LongSong);
BENCHMARK(BM_LongSongV5);
BENCHMARK(BM_LongSongGp);
BENCHMARK(BM_LongSongGpx);
BENCHMARK(BM_LongSongGpStages);
BENCHMARK(BM_LongSongGpxStages);
BENCHMARK(BM_SixtyFourTracks);
BENCHMARK(BM_TreeSongs);
BENCHMARK(BM_FolderSources);

}  // namespace
}  // namespace lorvane::bench

BENCHMARK_MAIN();
