#include <string>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "conversion.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

TEST(CliTest, VersionHelpAndUsageErrors) {
  EXPECT_EQ(RunCli("--version").Out, "V1.61\n");
  CliRun help = RunCli("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("convert"), std::string::npos);
  EXPECT_NE(help.Out.find("versions 1.00 to\n4.06, 5.00 and 5.10"), std::string::npos);
  EXPECT_EQ(RunCli("").Status, 2);
  EXPECT_EQ(RunCli("frobnicate").Status, 2);
  EXPECT_EQ(RunCli("convert").Status, 2);
  EXPECT_EQ(RunCli("convert --bogus a.gp4").Status, 2);
  EXPECT_EQ(RunCli("convert a b c").Status, 2);
  EXPECT_EQ(RunCli("convert --help").Status, 0);
}

TEST(CliTest, ConvertPrintsTheReportVerbatim) {
  TempDir dir;
  std::string source = dir / "notes.txt";
  WriteFile(source, std::string("\ttext, not a tab\n"));
  CliRun run = RunCli("convert --options dx '" + source + "'");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Bad file type in " + source + "\r\n" + kNotTranslated);

  CliRun missing = RunCli("convert '" + (dir / "none.gp4") + "' '" + (dir / "out.svf") + "'");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Out, "Can't open " + (dir / "none.gp4") + "\n");
}

}  // namespace
}  // namespace lorvane::test
