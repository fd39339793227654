#include "shell/window/running_batch.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "examples.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

// A tree of songs and a file that is no tab, into an existing destination.
class RunningBatchTest : public ::testing::Test {
 protected:
  RunningBatchTest() {
    fs::create_directories(temp_ / "rock/live");
    fs::create_directories(temp_ / "out");
    const std::vector<Example> examples = BundledExamples();
    WriteFile(temp_ / "rock/a.gp4", examples[0].Bytes);
    WriteFile(temp_ / "rock/live/b.gp4", examples[1].Bytes);
    WriteFile(temp_ / "notes.gp4", kNotATab);
  }

  // Runs the batch to its end on this thread's event loop; what it said, taken at the end.
  RunningBatch::Taken Run(RunningBatch& batch) {
    QEventLoop wait;
    EXPECT_TRUE(batch.Start({temp_ / "rock", temp_ / "notes.gp4"}, temp_ / "out/", "",
                            [&wait] { wait.quit(); }));
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);  // never for ever
    wait.exec();
    batch.Wait();
    return batch.Take();
  }

  TempDir temp_;
  QObject window_;
};

TEST_F(RunningBatchTest, HandsOnWhatTheBatchSaidInItsOrderToBeTakenAtOnce) {
  RunningBatch batch(&window_, false, [] { ADD_FAILURE() << "no step is shown on its own"; });
  RunningBatch::Taken taken = Run(batch);
  std::string report;
  for (const RunningBatch::Piece& piece : taken.Pieces) {
    EXPECT_FALSE(piece.Aside);
    report += piece.Text;
  }
  EXPECT_EQ(report, "\r\n" + (temp_ / "rock") + " OK\r\n" + BadFileType(temp_ / "notes.gp4"));
  ASSERT_EQ(taken.Rows.size(), 3u);
  EXPECT_EQ(taken.Rows[2].What, Outcome::Failed);
  EXPECT_EQ(taken.Done, 3u);
  EXPECT_EQ(taken.Status, " 3\t" + (temp_ / "out/notes.svf"));
  // The count beside the batch comes to the files the batch converted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return batch.Total().has_value(); }));
  EXPECT_EQ(batch.Total(), 3u);
  BatchTally tally = batch.Tally();
  EXPECT_EQ(tally.Converted, 2u);
  EXPECT_EQ(tally.Failed, 1u);
  // Taken once, it waits no more.
  EXPECT_TRUE(batch.Take().Pieces.empty());
}

TEST_F(RunningBatchTest, ShowsEveryStepInTurnWhenAsked) {
  int steps = 0;
  RunningBatch* running = nullptr;
  std::vector<std::string> statuses;
  RunningBatch batch(&window_, true, [&] {
    ++steps;
    statuses.push_back(running->Take().Status);
  });
  running = &batch;
  Run(batch);
  // Three files announced and three handed on, the tree's line besides.
  EXPECT_GE(steps, 7);
  EXPECT_EQ(statuses.back(), " 3\t" + (temp_ / "out/notes.svf"));
}

TEST_F(RunningBatchTest, AStopHaltsTheBatchBeforeItsNextFile) {
  RunningBatch batch(&window_, false, [] {});
  batch.AskStop();
  RunningBatch::Taken taken = Run(batch);
  std::string report;
  for (const RunningBatch::Piece& piece : taken.Pieces) report += piece.Text;
  EXPECT_EQ(report, "*** Halted by user ***\r\n");
  EXPECT_TRUE(batch.Tally().Halted);
  EXPECT_EQ(taken.Done, 0u);
}

}  // namespace
}  // namespace lorvane::test
