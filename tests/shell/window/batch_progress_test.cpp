/*
 * Pins down the progress text of a batch: a clock reading, an estimate of the time left, and the
 * line that joins both to the file counts. The functions take plain counts and milliseconds, so
 * the rows need no window or timer.
 */
#include "shell/window/batch_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lorvane {
namespace {

TEST(ClockText, MinutesAndSecondsWithHoursWhenThereAreSome) {
  struct Row {
    uint64_t Milliseconds;
    const char* Text;
  };
  // Parts of a second are dropped, so 3599999 ms still reads 59:59, and hours run on past a day.
  const Row rows[] = {{0, "0:00"},          {999, "0:00"},         {7400, "0:07"},
                      {754000, "12:34"},    {3599999, "59:59"},    {3600000, "1:00:00"},
                      {3723000, "1:02:03"}, {90000000, "25:00:00"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Milliseconds);
    EXPECT_EQ(ClockText(row.Milliseconds), row.Text);
  }
}

TEST(TimeLeft, AtThePaceSoFarOnceItCanBeTold) {
  struct Row {
    const char* Name;
    uint64_t Done;
    uint64_t Total;
    uint64_t Elapsed;
    std::optional<uint64_t> Left;
  };
  // The estimate is the files left times the time per file done, moved up a second: 75 files at
  // 3000 / 25 ms make 9000, and 10000 is expected.
  const Row rows[] = {
      {"before the first file", 0, 100, 5000, std::nullopt},
      {"during the first second", 50, 100, 999, std::nullopt},
      {"half done in 10 s", 50, 100, 10000, 11000},  // rounded up to a whole second
      {"a quarter done in 3 s", 25, 100, 3000, 10000},
      {"all done", 100, 100, 4000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TimeLeft(row.Done, row.Total, row.Elapsed), row.Left);
  }
}

TEST(ProgressText, FilesDoneOfTheTotalTheTimeElapsedAndLeft) {
  struct Row {
    const char* Name;
    uint64_t Done;
    std::optional<uint64_t> Total;
    uint64_t Elapsed;
    const char* Text;
  };
  // For 2:21, the 55276 files left at 12000 / 4724 ms make about 140413 ms, which goes up to 141
  // s.
  const Row rows[] = {
      {"still counting", 4724, std::nullopt, 12000, "4724 files, 0:12 elapsed"},
      {"one file, still counting", 1, std::nullopt, 300, "1 file, 0:00 elapsed"},
      {"the total known, too early to tell", 12, 60000, 800, "12 of 60000, 0:00 elapsed"},
      {"the total known", 4724, 60000, 12000, "4724 of 60000, 0:12 elapsed, 2:21 left"},
      {"out of one", 0, 1, 0, "0 of 1, 0:00 elapsed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ProgressText(row.Done, row.Total, row.Elapsed), row.Text);
  }
}

}  // namespace
}  // namespace lorvane
