// The tablature text of whole documents, decoded and drawn as `inspect --tab` draws them
// (100 columns), on one thread: the documents of the batch tree's songs and of the long and
// wide songs, converted first. Reports megabytes (10^6 bytes) of document per second.
// LORVANE_TAB_DOCUMENTS names a folder of documents to time instead, every ".svf" in it
// and below, such as a converted corpus.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_songs.h"
#include "convert/translate.h"
#include "core/job.h"
#include "core/memory.h"
#include "svf/inspector.h"
#include "svf/tab_text.h"

namespace lorvane::bench {
namespace {

constexpr uint32_t kWidth = 100;

std::vector<std::vector<uint8_t>> ConvertedSongs() {
  std::vector<NamedSource> songs = TreeSongs();
  for (NamedSource& s : BenchmarkSongs()) songs.push_back(std::move(s));
  std::vector<std::vector<uint8_t>> documents;
  for (const NamedSource& s : songs) {
    ConversionJob job{};
    job.InBuf = s.Bytes.data();
    job.InSz = static_cast<uint32_t>(s.Bytes.size());
    job.SrcName = s.Name.c_str();
    if (TranslateJob(&job)) continue;
    documents.emplace_back(job.OutBuf, job.OutBuf + job.OutSz);
    FreeMem(job.OutBuf);
  }
  return documents;
}

std::vector<std::vector<uint8_t>> DocumentsIn(const char* folder) {
  std::vector<std::vector<uint8_t>> documents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".svf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    documents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return documents;
}

void BM_TabText(benchmark::State& state) {
  const char* folder = std::getenv("LORVANE_TAB_DOCUMENTS");
  static const std::vector<std::vector<uint8_t>> documents =
      folder ? DocumentsIn(folder) : ConvertedSongs();
  uint64_t bytes = 0;
  for (const std::vector<uint8_t>& d : documents) bytes += d.size();
  auto doc = std::make_unique<SvfDocument>();
  uint64_t shown = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& d : documents) {
      char message[kInspectMessageSize];
      if (InspectDocument(d.data(), static_cast<uint32_t>(d.size()), doc.get(), message)) {
        state.SkipWithError(message);
        return;
      }
      std::string text;
      for (const TabTrack& t : RenderTab(*doc, kWidth)) AppendTabText(t, &text);
      shown += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  auto done = static_cast<double>(state.iterations() * bytes);
  state.SetBytesProcessed(static_cast<int64_t>(done));
  state.counters["documents"] = static_cast<double>(documents.size());
  state.counters["document_bytes"] = static_cast<double>(bytes);
  state.counters["text_over_document"] = static_cast<double>(shown) / done;
  state.counters["document_MB_per_s"] = benchmark::Counter(done / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TabText);

}  // namespace
}  // namespace lorvane::bench

BENCHMARK_MAIN();
