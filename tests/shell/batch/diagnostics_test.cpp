/*
 * Checks where DiagnosticPrintf sends its text: to the standard output by default, to a
 * DiagnosticCapture while one is in scope, and nowhere once the sink is null. The chosen sink
 * lasts beyond the call that sets it, so the first test ends by putting the standard output back.
 */
#include "shell/batch/diagnostics.h"

#include <string>

#include <gtest/gtest.h>

#include "batch_fixture.h"

namespace lorvane::test {
namespace {

TEST(DiagnosticsTest, GoToTheStandardOutputUnlessSentElsewhere) {
  testing::internal::CaptureStdout();
  DiagnosticPrintf("Pas un directory %s\n", "/out/rock");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pas un directory /out/rock\n");

  {
    DiagnosticCapture capture;
    testing::internal::CaptureStdout();
    DiagnosticPrintf("CreateDir impossible %s\n", "/out/rock");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(capture.Text(), "CreateDir impossible /out/rock\n");
  }

  SetDiagnosticSink(nullptr, nullptr);
  testing::internal::CaptureStdout();
  DiagnosticPrintf("Pathname too long : %s/%s\n", "/out", "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  DiagnosticsToStdout();
}

TEST(DiagnosticsTest, ALongTextIsWrittenWhole) {
  DiagnosticCapture capture;
  // With its slash the path has 3001 characters, and none may be cut.
  const std::string path = "/" + std::string(3000, 'p');
  DiagnosticPrintf("Pathname too long : %s/%s\n", path.c_str(), "song.gp4");
  EXPECT_EQ(capture.Text(), "Pathname too long : " + path + "/song.gp4\n");
}

}  // namespace
}  // namespace lorvane::test
