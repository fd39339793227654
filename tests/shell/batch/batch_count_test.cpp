/*
 * Checks that counting a batch's files ahead gives the number the batch then handles. Count runs
 * CountBatchFiles to its end, FilesTheBatchConverts runs RunBatch over the same entries, and both
 * must match the row's number. The other tests count through FileCount while the current directory
 * moves, and with the stop flag already set.
 */
#include "shell/batch/batch_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "batch_fixture.h"
#include "conversion.h"
#include "shell/batch/batch.h"

namespace lorvane::test {
namespace {

// What the batch itself hands to a conversion over the same list: the count must agree.
uint64_t FilesTheBatchConverts(const std::vector<std::string>& entries, const std::string& dest) {
  std::vector<const char*> list;
  for (const std::string& e : entries) list.push_back(e.c_str());
  ReportCapture report;
  DiagnosticCapture diagnostics;
  BatchTally tally =
      RunBatch(list.data(), list.size(), dest.c_str(), "", Progress{nullptr, nullptr});
  // The files made here are plain text that fails to convert, so failures must be counted too.
  return uint64_t{tally.Converted} + tally.Failed;
}

uint64_t Count(const std::vector<std::string>& entries, const std::string& dest) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> counted{0};
  EXPECT_TRUE(CountBatchFiles(entries, dest, stop, &counted));
  return counted.load();
}

TEST(BatchCountTest, CountsWhatTheBatchConvertsByItsOwnRules) {
  TempDir dir;
  MakeTree(dir.Path(),
           {"rock/a.gp4", "rock/B.GP3", "rock/notes.txt", "rock/xgp3", "rock/live/c.gtp",
            "rock/live/deep/d.gp5", "rock/empty/", "single.gp4", "out/"});
  fs::create_directory_symlink(dir / "rock/live", dir / "rock/link");  // not followed
  // A file whose document's path would pass the longest path is passed over.
  const std::string deep = FolderOfLength(dir / "rock/long", 250);
  // The name brings the path to 250 + 1 + 24 = 275 characters.
  WriteFile(deep + "/" + std::string(20, 'n') + ".gp4", kNotATab);
  const std::string out = dir / "out";
  struct Row {
    const char* Name;
    std::vector<std::string> Entries;
    uint64_t Files;
  };
  // The tree's 4 are a.gp4, B.GP3, c.gtp and d.gp5; xgp3 has no dot. A missing file named as an
  // entry still counts. Repeats are not merged: 4 + 1 + 2 = 7.
  const Row rows[] = {
      {"a tree", {dir / "rock"}, 4},
      {"a tree given with its separator", {dir / "rock/"}, 4},
      {"file entries, one missing", {dir / "single.gp4", dir / "none.gp4"}, 2},
      {"a tree that holds the destination", {dir.Path().string()}, 0},
      {"everything twice", {dir / "rock", dir / "single.gp4", dir / "rock/live"}, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Count(row.Entries, out), row.Files);
    EXPECT_EQ(FilesTheBatchConverts(row.Entries, out), row.Files);
    // Each row starts with an empty destination, whatever the batch run before it left there.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
  }
}

TEST(BatchCountTest, CountsOnAThreadOfItsOwnWithoutTheCurrentDirectory) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "rock/live/b.gp4", "out/"});
  // Declared after dir, so it is destroyed first and the current directory leaves the tree before
  // dir goes.
  CurrentDirGuard cwd;
  fs::current_path(dir / "rock/live");
  FileCount count({dir / "rock"}, dir / "out");
  // The batch moves the current directory as it walks; the count is not led astray.
  for (int i = 0; i < 50 && !count.Finished(); ++i) {
    fs::current_path(i % 2 ? dir / "rock" : dir / "out");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Allows about one more second for a slow count.
  for (int i = 0; i < 500 && !count.Finished(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(count.Finished());
  EXPECT_EQ(count.Files(), 2u);
}

TEST(BatchCountTest, StopsWhenAsked) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "out/"});
  std::atomic<bool> stop{true};
  std::atomic<uint64_t> counted{0};
  EXPECT_FALSE(CountBatchFiles({dir / "rock"}, dir / "out", stop, &counted));
  EXPECT_EQ(counted.load(), 0u);
}

}  // namespace
}  // namespace lorvane::test
