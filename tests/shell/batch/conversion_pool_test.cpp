#include "shell/batch/conversion_pool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "examples.h"

namespace lorvane::test {
namespace {

struct PoolRun {
  std::string Log;          // every step handed on, in order
  std::vector<bool> Wrote;  // by ticket, as the pool answered
  std::vector<std::string> Documents;
};

// Queues the conversions of `sources` into `out`, a step between every two, and checks
// that no more than `window` steps wait at any moment.
PoolRun RunPool(const std::vector<std::string>& sources, const std::string& out, unsigned threads,
                size_t window) {
  PoolRun run;
  size_t queued = 0;
  size_t handedOn = 0;
  std::vector<uint64_t> tickets;
  {
    ConversionPool pool(threads, window);
    for (size_t i = 0; i < sources.size(); ++i) {
      std::string document = out + "/" + std::to_string(i) + ".svf";
      run.Documents.push_back(document);
      tickets.push_back(
          pool.Convert(sources[i], document, i % 3 ? "" : "dxr", [&](const PooledConversion& c) {
            ++handedOn;
            run.Log += c.Source + " -> " + std::to_string(c.Result) + "\n" + c.Report;
            for (int row = 0; row < kTallyRows; ++row) {
              if (c.Tally[row])
                run.Log +=
                    "tally " + std::to_string(row) + ": " + std::to_string(c.Tally[row]) + "\n";
            }
          }));
      ++queued;
      EXPECT_LE(queued - handedOn, window);
      pool.Then([&, i] {
        ++handedOn;
        run.Log += "step " + std::to_string(i) + "\n";
      });
      ++queued;
      EXPECT_LE(queued - handedOn, window);
    }
    for (uint64_t t : tickets) run.Wrote.push_back(pool.Wrote(t));
    pool.Finish();
    EXPECT_EQ(handedOn, queued);
  }
  return run;
}

// Conversions on four threads are handed on exactly as on one: the same steps in the
// same order, each conversion with its report and tally, and the same documents.
TEST(ConversionPoolTest, SeveralThreadsHandOnWhatOneThreadWould) {
  TempDir dir;
  fs::create_directories(dir / "in");
  std::vector<std::string> sources;
  int n = 0;
  for (int round = 0; round < 4; ++round) {
    for (const Example& e : BundledExamples()) {
      std::string whole = dir / ("in/" + std::to_string(n++) + "-" + e.Name);
      WriteFile(whole, e.Bytes);
      std::string cut = dir / ("in/" + std::to_string(n++) + "-cut-" + e.Name);
      WriteFile(cut, std::vector<uint8_t>(e.Bytes.begin(),
                                          e.Bytes.begin() + static_cast<long>(e.Bytes.size() / 3)));
      sources.push_back(whole);
      sources.push_back(cut);
    }
    sources.push_back(dir / "in/missing.gp4");
    std::string bad = dir / ("in/" + std::to_string(n++) + "-bad.gp4");
    WriteFile(bad, kNotATab);
    sources.push_back(bad);
  }
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "four");
  PoolRun one = RunPool(sources, dir / "one", 1, 3);
  PoolRun four = RunPool(sources, dir / "four", 4, 7);
  EXPECT_EQ(four.Log, one.Log);
  EXPECT_EQ(four.Wrote, one.Wrote);
  ASSERT_EQ(four.Documents.size(), one.Documents.size());
  size_t written = 0;
  for (size_t i = 0; i < one.Documents.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    EXPECT_EQ(fs::exists(one.Documents[i]), static_cast<bool>(one.Wrote[i]));
    EXPECT_EQ(fs::exists(four.Documents[i]), static_cast<bool>(four.Wrote[i]));
    if (one.Wrote[i]) {
      ++written;
      EXPECT_EQ(ReadFile(four.Documents[i]), ReadFile(one.Documents[i]));
    }
  }
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, sources.size());
  EXPECT_NE(one.Log.find("Bad file type"), std::string::npos);
}

// A conversion that no thread could take (a pool of one runs it as it is queued) and one
// the workers took are both known by their ticket, before and after they are handed on.
TEST(ConversionPoolTest, ATicketTellsWhetherItsDocumentWasWritten) {
  TempDir dir;
  const Example e = BundledExamples().front();
  WriteFile(dir / "good.gp4", e.Bytes);
  WriteFile(dir / "bad.gp4", kNotATab);
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    ConversionPool pool(threads, 16);
    std::vector<std::string> order;
    auto keep = [&](const PooledConversion& c) { order.push_back(c.Document); };
    uint64_t good = pool.Convert(dir / "good.gp4", dir / "good.svf", "", keep);
    uint64_t bad = pool.Convert(dir / "bad.gp4", dir / "bad.svf", "", keep);
    EXPECT_TRUE(pool.Wrote(good));
    EXPECT_FALSE(pool.Wrote(bad));
    pool.WaitForConversions();
    EXPECT_EQ(order, (std::vector<std::string>{dir / "good.svf", dir / "bad.svf"}));
    EXPECT_TRUE(pool.Wrote(good));
    EXPECT_FALSE(pool.Wrote(bad));
  }
}

}  // namespace
}  // namespace lorvane::test
