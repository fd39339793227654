// The Windows program run as a Windows user runs it: its standard streams in binary, a
// document another program holds open, Ctrl+Break, a report whose reader has gone.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "conversion.h"
#include "examples.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::vector<std::string> TemporariesUnder(const fs::path& root) {
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string name = Utf8Path(e.path().filename());
    if (name.rfind(".lvn-", 0) == 0) left.push_back(Utf8Path(e.path()));
  }
  return left;
}

class CliWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    examples_ = BundledExamples();
    source_ = dir_ / "song.gp4";
    WriteFile(source_, examples_[1].Bytes);
    document_ = Convert(examples_[1].Bytes, 0, source_.c_str()).Document;
  }
  // The program run in the test's folder.
  ProgramStart InDir() const { return {.Cwd = Utf8Path(dir_.Path())}; }
  TempDir dir_;
  std::vector<Example> examples_;
  std::string source_;
  std::vector<uint8_t> document_;
};

// The report's bytes are the Linux ones, "\r\n" and "\n" unchanged, and a document
// written to the standard output is its own bytes, 0x0A and all.
TEST_F(CliWinTest, StandardStreamsCarryTheirBytesUnchanged) {
  CliRun convert = RunCli({"convert", "song.gp4", "-"}, InDir());
  EXPECT_EQ(convert.Status, 0) << convert.Err;
  EXPECT_EQ(std::vector<uint8_t>(convert.Out.begin(), convert.Out.end()), document_);

  WriteFile(dir_ / "bad.gp4", std::string("\tonly some text, not a tab\n"));
  CliRun batch =
      RunCli({"batch", "--quiet", "-o", "out", "song.gp4", "bad.gp4", "missing.gp4"}, InDir());
  EXPECT_EQ(batch.Status, 1);
  EXPECT_EQ(batch.Out, "out\\song.svf OK\r\n" + BadFileType("bad.gp4") + CantOpen("missing.gp4"));
  EXPECT_EQ(batch.Err, "created folder out\n");
  EXPECT_EQ(ReadFile(dir_ / "out/song.svf"), document_);
}

// A document another program holds open is not replaced, and nothing is left behind.
TEST_F(CliWinTest, ADocumentHeldOpenByAnotherProgramIsRefused) {
  std::string held = dir_ / "held.svf";
  WriteFile(held, std::string("held"));
  HANDLE holder = CreateFileW(Wide(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  CliRun run = RunCli({"convert", "song.gp4", "held.svf"}, InDir());
  CloseHandle(holder);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Can't create/open held.svf\n");
  EXPECT_EQ(ReadFile(held), std::vector<uint8_t>({'h', 'e', 'l', 'd'}));
  EXPECT_EQ(TemporariesUnder(dir_.Path()), std::vector<std::string>{});
}

// A report whose reader has gone: the program says so, with the system's reason, and
// fails.
TEST_F(CliWinTest, AReportWithNoReaderIsAWriteError) {
  std::vector<std::string> args = {"batch", "--quiet", "-o", "out"};
  for (int i = 0; i < 200; ++i) args.push_back("song.gp4");
  ProgramStart noReader = InDir();
  noReader.Out = OutputTo::NoReader;
  CliRun run = RunCli(args, noReader);
  EXPECT_EQ(run.Status, 1);
  const std::string said =
      "created folder out\nlorvane-cli batch: write error on standard output: ";
  EXPECT_EQ(run.Err.substr(0, said.size()), said) << run.Err;
  EXPECT_GT(run.Err.size(), said.size() + 1) << "no reason given";
}

// Ctrl+Break while a batch replaces documents, sent to its process group: it ends with a
// status that is not 0, no temporary file is left, and every document is whole.
TEST_F(CliWinTest, CtrlBreakLeavesNoTemporaryAndFails) {
  fs::create_directories(dir_.Path() / "tree");
  for (int i = 0; i < 400; ++i) {
    WriteFile(dir_ / ("tree/s" + std::to_string(i) + ".gp4"), examples_[1].Bytes);
  }
  // A first batch leaves the documents that the second replaces.
  ASSERT_EQ(RunCli({"batch", "--quiet", "-j", "4", "-o", "out", "tree"}, InDir()).Status, 0);
  bool sent = false;
  DWORD error = 0;
  ProgramStart breaking = InDir();
  // The program has a process group of its own, which the event goes to.
  breaking.Started = [&](const RunningProgram& batch) {
    Sleep(300);
    sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, batch.Id());
    if (!sent) error = GetLastError();
  };
  CliRun run =
      RunCli({"batch", "--quiet", "-j", "4", "-o", "out", "tree", "tree", "tree"}, breaking);
  if (!sent) GTEST_SKIP() << "no console to send Ctrl+Break through (error " << error << ")";
  EXPECT_NE(run.Status, 0);
  EXPECT_EQ(TemporariesUnder(dir_.Path()), std::vector<std::string>{});
  for (const fs::directory_entry& e : fs::directory_iterator(dir_.Path() / "out/tree")) {
    EXPECT_EQ(ReadFile(Utf8Path(e.path())),
              Convert(examples_[1].Bytes, 0,
                      (dir_ / ("tree/" + Utf8Path(e.path().stem()) + ".gp4")).c_str())
                  .Document)
        << Utf8Path(e.path());
  }
}

}  // namespace
}  // namespace lorvane::test
