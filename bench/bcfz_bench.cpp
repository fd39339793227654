// The BCFZ decoder on a .gpx of realistic size: a score of a few hundred KB of GPIF-like
// XML with the other entries Guitar Pro 6 writes, compressed by the test support's matcher.
// Reports the decoded image's bytes per second (bytes_per_second, and output_MBps in
// millions of bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "container_builder.h"
#include "core/memory.h"
#include "gpif/bcfz.h"

namespace lorvane::bench {
namespace {

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  uint32_t decoded = 0;
  for (auto _ : state) {
    uint8_t* image = nullptr;
    if (DecodeBcfz(file.data(), static_cast<uint32_t>(file.size()), &image, &decoded)) {
      state.SkipWithError("the stream was refused");
      break;
    }
    benchmark::DoNotOptimize(image);
    FreeMem(image);
  }
  double out = static_cast<double>(state.iterations()) * decoded;
  state.SetBytesProcessed(static_cast<int64_t>(out));
  state.counters["output_MBps"] = benchmark::Counter(out / 1e6, benchmark::Counter::kIsRate);
  state.counters["compressed_bytes"] = static_cast<double>(file.size());
  state.counters["image_bytes"] = decoded;
}

void BM_DecodeScoreImage(benchmark::State& state) {
  static const std::vector<uint8_t> file = test::GpxFile(test::ScoreLikeXml(400000));
  Decode(state, file);
}

// Literal runs only, the slowest stream for its output: three bytes a chunk at most.
void BM_DecodeLiterals(benchmark::State& state) {
  static const std::vector<uint8_t> file = [] {
    std::string xml = test::ScoreLikeXml(400000);
    test::BcfzWriter w;
    w.Literals("BCF");
    w.Literals("S");
    for (size_t i = 0; i < xml.size(); i += 3) w.Literals(std::string_view(xml).substr(i, 3));
    return w.File(static_cast<uint32_t>(4 + xml.size()));
  }();
  Decode(state, file);
}

BENCHMARK(BM_DecodeScoreImage);
BENCHMARK(BM_DecodeLiterals);

}  // namespace
}  // namespace lorvane::bench

BENCHMARK_MAIN();
