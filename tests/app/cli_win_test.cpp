// The Windows program run as a Windows user runs it: its standard streams in binary, a
// document another program holds open, Ctrl+Break, a report whose reader has gone.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "examples.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The command line of the program and its arguments, each quoted as CommandLineToArgvW
// takes it back.
std::wstring CommandLine(const std::vector<std::string>& args) {
  std::wstring line = L"\"" + fs::path(LORVANE_CLI).make_preferred().wstring() + L"\"";
  for (const std::string& arg : args) {
    line += L" \"";
    std::wstring wide = Wide(arg);
    size_t slashes = 0;
    for (wchar_t c : wide) {
      if (c == L'\\') {
        ++slashes;
      } else {
        if (c == L'"') line.append(slashes + 1, L'\\');
        slashes = 0;
      }
      line += c;
    }
    line.append(slashes, L'\\');
    line += L"\"";
  }
  return line;
}

struct CliRun {
  DWORD Status;
  std::string Out;
  std::string Err;
};

enum class Stdout { Taken, ReaderGone };

HANDLE Inheritable(HANDLE h) {
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

// Reads a pipe whole on a thread of its own, so that neither stream can fill up.
struct PipeReader {
  HANDLE Read = nullptr;
  std::string Text;
  HANDLE Thread = nullptr;
  static DWORD WINAPI Run(void* self) {
    auto* r = static_cast<PipeReader*>(self);
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(r->Read, buf, sizeof buf, &n, nullptr) && n > 0) r->Text.append(buf, n);
    return 0;
  }
  void Start() { Thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  void Finish() {
    WaitForSingleObject(Thread, INFINITE);
    CloseHandle(Thread);
    CloseHandle(Read);
  }
};

// Starts the program in `cwd`, its standard output and error taken through pipes (or the
// output's reader gone before it writes), in a process group of its own; `started` runs
// while it does. A program that hangs is ended after a minute.
CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd,
              Stdout out = Stdout::Taken,
              const std::function<void(const PROCESS_INFORMATION&)>& started = nullptr) {
  PipeReader readers[2];
  HANDLE writes[2];
  for (int i = 0; i < 2; ++i) {
    CreatePipe(&readers[i].Read, &writes[i], nullptr, 0);
    Inheritable(writes[i]);
  }
  if (out == Stdout::ReaderGone) {
    CloseHandle(readers[0].Read);
    readers[0].Read = nullptr;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = INVALID_HANDLE_VALUE;
  si.hStdOutput = writes[0];
  si.hStdError = writes[1];
  PROCESS_INFORMATION pi{};
  std::wstring line = CommandLine(args);
  std::wstring dir = Wide(cwd);
  bool ran = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                            nullptr, dir.c_str(), &si, &pi);
  CloseHandle(writes[0]);
  CloseHandle(writes[1]);
  if (!ran) return {~0ul, "", "CreateProcessW failed"};
  for (PipeReader& r : readers) {
    if (r.Read) r.Start();
  }
  if (started) started(pi);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, ~0u);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (PipeReader& r : readers) {
    if (r.Read) r.Finish();
  }
  return {status, readers[0].Text, readers[1].Text};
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
  TempDir dir_;
  std::vector<Example> examples_;
  std::string source_;
  std::vector<uint8_t> document_;
};

// The report's bytes are the Linux ones, "\r\n" and "\n" unchanged, and a document
// written to the standard output is its own bytes, 0x0A and all.
TEST_F(CliWinTest, StandardStreamsCarryTheirBytesUnchanged) {
  CliRun convert = RunCli({"convert", "song.gp4", "-"}, dir_.Path().string());
  EXPECT_EQ(convert.Status, 0u) << convert.Err;
  EXPECT_EQ(std::vector<uint8_t>(convert.Out.begin(), convert.Out.end()), document_);

  WriteFile(dir_ / "bad.gp4", std::string("\tonly some text, not a tab\n"));
  CliRun batch = RunCli({"batch", "--quiet", "-o", "out", "song.gp4", "bad.gp4", "missing.gp4"},
                        dir_.Path().string());
  EXPECT_EQ(batch.Status, 1u);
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
  CliRun run = RunCli({"convert", "song.gp4", "held.svf"}, dir_.Path().string());
  CloseHandle(holder);
  EXPECT_EQ(run.Status, 1u);
  EXPECT_EQ(run.Out, "Can't create/open held.svf\n");
  EXPECT_EQ(ReadFile(held), std::vector<uint8_t>({'h', 'e', 'l', 'd'}));
  EXPECT_EQ(TemporariesUnder(dir_.Path()), std::vector<std::string>{});
}

// A report whose reader has gone: the program says so, with the system's reason, and
// fails.
TEST_F(CliWinTest, AReportWithNoReaderIsAWriteError) {
  std::vector<std::string> args = {"batch", "--quiet", "-o", "out"};
  for (int i = 0; i < 200; ++i) args.push_back("song.gp4");
  CliRun run = RunCli(args, dir_.Path().string(), Stdout::ReaderGone);
  EXPECT_EQ(run.Status, 1u);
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
  ASSERT_EQ(
      RunCli({"batch", "--quiet", "-j", "4", "-o", "out", "tree"}, dir_.Path().string()).Status,
      0u);
  bool sent = false;
  CliRun run = RunCli({"batch", "--quiet", "-j", "4", "-o", "out", "tree", "tree", "tree"},
                      dir_.Path().string(), Stdout::Taken, [&](const PROCESS_INFORMATION& pi) {
                        Sleep(300);
                        sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
                      });
  if (!sent)
    GTEST_SKIP() << "no console to send Ctrl+Break through (error " << GetLastError() << ")";
  EXPECT_NE(run.Status, 0u);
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
