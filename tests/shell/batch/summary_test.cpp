/*
 * Checks the one-line texts that sum up a batch, finished or stopped, and the step from a batch's
 * tally to the summary they are made from. The file count in them is converted plus failed; files
 * passed over are shown but not added.
 */
#include "shell/batch/summary.h"

#include <gtest/gtest.h>

#include <string>

namespace lorvane {
namespace {

TEST(FormatBatchSummary, CountsFilesAndRoundsTheTimeToTenths) {
  struct Row {
    const char* Name;
    BatchSummary Summary;
    const char* Text;
  };
  // Milliseconds are rounded half up to tenths: 1449 gives 1.4 and 1450 gives 1.5, while 9950
  // carries into 10.0. In the last row the sum, 8589934590, needs more than 32 bits though each
  // count fits in them.
  const Row rows[] = {
      {"a large batch",
       {14187, 13, 2, 0, 1400},
       "14200 files: 14187 converted, 13 failed (2 renamed), 0 passed over, 1.4 s"},
      {"nothing",
       {0, 0, 0, 0, 0},
       "0 files: 0 converted, 0 failed (0 renamed), 0 passed over, 0.0 s"},
      {"one file",
       {0, 1, 0, 3, 12},
       "1 file: 0 converted, 1 failed (0 renamed), 3 passed over, 0.0 s"},
      {"just under a half tenth",
       {2, 0, 0, 0, 1449},
       "2 files: 2 converted, 0 failed (0 renamed), 0 passed over, 1.4 s"},
      {"a half tenth rounds up",
       {2, 0, 0, 0, 1450},
       "2 files: 2 converted, 0 failed (0 renamed), 0 passed over, 1.5 s"},
      {"up into the next second",
       {2, 0, 0, 0, 9950},
       "2 files: 2 converted, 0 failed (0 renamed), 0 passed over, 10.0 s"},
      {"counts past 32 bits",
       {4294967295u, 4294967295u, 0, 4294967295u, 3723456},
       "8589934590 files: 4294967295 converted, 4294967295 failed (0 renamed), "
       "4294967295 passed over, 3723.5 s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FormatBatchSummary(row.Summary), row.Text);
  }
}

TEST(FormatStoppedSummary, SaysWhereTheBatchStoppedThenWhatWasDone) {
  struct Row {
    const char* Name;
    BatchSummary Summary;
    std::optional<uint64_t> Total;
    const char* Text;
  };
  // With a total, "file" or "files" agrees with the total, so "0 of 1 file"; without one it agrees
  // with the number done.
  const Row rows[] = {
      {"out of a total",
       {4711, 13, 0, 2, 61240},
       60000,
       "Stopped after 4724 of 60000 files: 4711 converted, 13 failed (0 renamed), 2 passed over, "
       "61.2 s"},
      {"before the walk had counted them all",
       {4711, 13, 1, 0, 1400},
       std::nullopt,
       "Stopped after 4724 files: 4711 converted, 13 failed (1 renamed), 0 passed over, 1.4 s"},
      {"one file",
       {1, 0, 0, 0, 50},
       std::nullopt,
       "Stopped after 1 file: 1 converted, 0 failed (0 renamed), 0 passed over, 0.1 s"},
      {"out of one",
       {0, 0, 0, 0, 0},
       1,
       "Stopped after 0 of 1 file: 0 converted, 0 failed (0 renamed), 0 passed over, 0.0 s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FormatStoppedSummary(row.Summary, row.Total), row.Text);
  }
}

TEST(SummaryOf, TakesTheTallysCounts) {
  // The numbers all differ, so a swapped field would show: renamed stands last in the tally but
  // third in the summary.
  BatchTally tally{7, 2, 4, true, 3};
  BatchSummary summary = SummaryOf(tally, 2345);
  EXPECT_EQ(FormatBatchSummary(summary),
            "9 files: 7 converted, 2 failed (3 renamed), 4 passed over, 2.3 s");
}

}  // namespace
}  // namespace lorvane
