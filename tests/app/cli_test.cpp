#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "conversion.h"
#include "core/job.h"
#include "core/tally.h"
#include "examples.h"
#include "gp_file.h"
#include "json.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

TEST(CliTest, VersionHelpAndUsageErrors) {
  EXPECT_EQ(RunCli({"--version"}).Out, "V1.61\n");
  CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("convert"), std::string::npos);
  EXPECT_NE(help.Out.find("versions\n1.00 to 4.06, 5.00, 5.10 and 6 to 8"), std::string::npos);
  EXPECT_EQ(RunCli({}).Status, 2);
  EXPECT_EQ(RunCli({"frobnicate"}).Status, 2);
  EXPECT_EQ(RunCli({"convert"}).Status, 2);
  EXPECT_EQ(RunCli({"convert", "--bogus", "a.gp4"}).Status, 2);
  EXPECT_EQ(RunCli({"convert", "a", "b", "c"}).Status, 2);
  EXPECT_EQ(RunCli({"convert", "--help"}).Status, 0);
}

// Each argument reaches the program as it was given, whatever it holds: on Windows the
// command line is one UTF-16 text that the program splits again. inspect names each file
// it cannot read.
TEST(CliTest, ArgumentsReachTheProgramAsGiven) {
  const std::vector<std::string> names = {
      "two words.svf",
      "say \"hi\".svf",
      "a\\\"b.svf",
      "back\\slash.svf",
      "ends in backslashes\\\\",
      "\xc3\xa9t\xc3\xa9 \xe3\x83\x8e\xe3\x83\xbc\xe3\x83\x88.svf",
      "",
  };
  std::vector<std::string> args = {"inspect", "--"};
  args.insert(args.end(), names.begin(), names.end());
  TempDir dir;
  CliRun run = RunCli(args, {.Cwd = Utf8Path(dir.Path())});
  EXPECT_EQ(run.Status, 1);
  std::string out;
  std::string err;
  for (const std::string& name : names) {
    out += name + "\nerror: message \"cannot be read\"\n";
    err += name + ": cannot be read\n";
  }
  EXPECT_EQ(run.Out, out);
  EXPECT_EQ(run.Err, err);
}

TEST(CliTest, ConvertPrintsTheReportVerbatim) {
  TempDir dir;
  std::string source = dir / "notes.txt";
  WriteFile(source, std::string("\ttext, not a tab\n"));
  CliRun run = RunCli({"convert", "--options", "dx", source});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Bad file type in " + source + "\r\n" + kNotTranslated);

  CliRun missing = RunCli({"convert", dir / "none.gp4", dir / "out.svf"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Out, "Can't open " + (dir / "none.gp4") + "\n");
}

// However OUTPUT names the source file, nothing is written and the report says why.
TEST(CliTest, TheSourceIsNeverItsOwnOutput) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  std::string source = dir / "s.gp3";
  WriteFile(source, song);
  fs::create_hard_link(source, dir.Path() / "hard.gp3");
  fs::create_directories(dir.Path() / "sub");
  std::vector<std::string> outputs = {source, dir / "hard.gp3", dir / "sub/../s.gp3"};
#ifdef _WIN32
  outputs.push_back(dir / "S.GP3");  // the same name in another case
  // Windows lets only some users make links.
  if (MakeFileLink("s.gp3", dir / "link.gp3")) outputs.push_back(dir / "link.gp3");
#else
  ASSERT_TRUE(MakeFileLink("s.gp3", dir / "link.gp3"));
  outputs.push_back(dir / "link.gp3");
#endif
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    CliRun run = RunCli({"convert", source, output});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, output + " is the source file: not written\r\n");
    EXPECT_EQ(ReadFile(source), song);
  }
  // Standard output appended to the source.
  CliRun appended = RunCli({"convert", source, "-"}, {.Out = OutputTo::File, .OutFile = source});
  EXPECT_EQ(appended.Status, 1);
  EXPECT_EQ(appended.Err, "- is the source file: not written\r\n");
  EXPECT_EQ(ReadFile(source), song);
}

#ifdef _WIN32
// A pipe that a program opens by its name, \\.\pipe\...; Read takes what was written
// into it once the program has opened it.
class NamedPipe {
 public:
  explicit NamedPipe(const TempDir& dir) {
    path_ = "\\\\.\\pipe\\" + Utf8Path(dir.Path().filename());
    pipe_ = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                             1 << 16, 0, nullptr);
  }
  ~NamedPipe() { CloseHandle(pipe_); }
  const std::string& Path() const { return path_; }
  std::vector<uint8_t> Read() {
    std::vector<uint8_t> bytes;
    if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return bytes;
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(pipe_, buf, sizeof buf, &n, nullptr) && n > 0)
      bytes.insert(bytes.end(), buf, buf + n);
    return bytes;
  }

 private:
  std::string path_;
  HANDLE pipe_;
};
#else
// A pipe that a program opens by its name, made in `dir`; Read takes what was written
// into it once the program has opened it.
class NamedPipe {
 public:
  explicit NamedPipe(const TempDir& dir) : path_(dir / "pipe.svf") {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
  }
  const std::string& Path() const { return path_; }
  std::vector<uint8_t> Read() { return made_ ? ReadFile(path_) : std::vector<uint8_t>(); }

 private:
  std::string path_;
  bool made_;
};
#endif

// OUTPUT may be what the user names: standard output, a pipe, a character device.
TEST(CliTest, OutputToStreams) {
  TempDir dir;
  WriteFile(dir / "s.gp3", BuildSong(SimpleSong()));
  ASSERT_EQ(RunCli({"convert", dir / "s.gp3", dir / "s.svf"}).Status, 0);
  const std::vector<uint8_t> document = ReadFile(dir / "s.svf");

  CliRun toStdout = RunCli({"convert", "--options", "r", dir / "s.gp3", "-"});
  EXPECT_EQ(toStdout.Status, 0);
  EXPECT_EQ(toStdout.Out, std::string(document.begin(), document.end()));
  EXPECT_EQ(toStdout.Err, "V3.00 " + (dir / "s.gp3") + "\r\n");  // the report

  NamedPipe pipe(dir);
  std::vector<uint8_t> piped;
  CliRun throughPipe = RunCli({"convert", dir / "s.gp3", pipe.Path()},
                              {.Started = [&](const RunningProgram&) { piped = pipe.Read(); }});
  EXPECT_EQ(throughPipe.Status, 0);
  EXPECT_EQ(piped, document);

  CliRun toNull = RunCli({"convert", dir / "s.gp3", kNullDevice});
  EXPECT_EQ(toNull.Status, 0);
  EXPECT_EQ(toNull.Out, "");

  const std::string folder = Utf8Path(dir.Path());
  CliRun toFolder = RunCli({"convert", dir / "s.gp3", folder});
  EXPECT_EQ(toFolder.Status, 1);
  EXPECT_EQ(toFolder.Out, "Can't create/open " + folder + "\n");
}

// The report of a converted file holds the version line with option r; when it cannot be
// written, the command fails although the document was written.
TEST(CliTest, AReportThatCannotBeWrittenFailsTheCommand) {
  for (const LostOutput& r : LostOutputs("lorvane-cli convert")) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    WriteFile(dir / "song.gp3", BuildSong(SimpleSong()));
    CliRun run = RunCli({"convert", "--options", "r", dir / "song.gp3"}, r.Start);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, r.Err);
    EXPECT_TRUE(fs::exists(dir / "song.svf"));
  }
}

TEST(CliTest, ConvertWithJsonSaysWhatTheTextSays) {
  TempDir dir;
  size_t tallied = 0;
  for (const Example& e : BundledExamples()) {
    SCOPED_TRACE(e.Name);
    const std::string source = dir / e.Name;
    WriteFile(source, e.Bytes);
    for (const char* options : {"r", "c"}) {
      SCOPED_TRACE(options);
      CliRun text = RunCli({"convert", "--options", options, source, dir / "t.svf"});
      CliRun json = RunCli({"convert", "--json", "--options", options, source, dir / "j.svf"});
      EXPECT_EQ(json.Status, text.Status);
      ASSERT_FALSE(json.Out.empty());
      EXPECT_EQ(json.Out.back(), '\n');
      Json o;
      std::string error;
      ASSERT_TRUE(ParseJson(json.Out.substr(0, json.Out.size() - 1), &o, &error)) << error;
      EXPECT_EQ(o["type"].String, "file");
      EXPECT_EQ(o["source"].String, source);
      std::string report;
      for (const Json& l : o["report"].Items) report += l.String;
      EXPECT_EQ(report, text.Out);
      EXPECT_EQ(o["result"].Number == 0, text.Status == 0);
      if (text.Status != 0) {
        // Only option c refuses one of the examples, and the object says why in words.
        EXPECT_EQ(o["document"].Type, Json::Kind::Null);
        EXPECT_EQ(o["result"].Number, ResChanged);
        EXPECT_EQ(o["reason"].String,
                  "The document would leave out or change parts of the song, which option c "
                  "refuses: convert without it to get a document that lists the changes in its "
                  "notice");
        continue;
      }
      EXPECT_FALSE(o.Has("reason"));
      EXPECT_EQ(o["document"].String, dir / "j.svf");
      const std::vector<uint8_t> document = ReadFile(dir / "j.svf");
      EXPECT_EQ(document, ReadFile(dir / "t.svf"));
      const std::string bytes(document.begin(), document.end());
      size_t rows = 0;
      for (const Json& row : o["tally"].Items) {
        ++rows;
        const std::string line =
            "- " + row["row"].String + ":" + std::to_string(static_cast<long>(row["count"].Number));
        EXPECT_NE(bytes.find(line + "\r\n"), std::string::npos) << line;
      }
      size_t listed = 0;
      for (size_t at = bytes.find("\r\n- "); at != std::string::npos;
           at = bytes.find("\r\n- ", at + 1))
        ++listed;
      EXPECT_EQ(rows, listed);
      tallied += rows;
    }
  }
  EXPECT_GT(tallied, 0u);
}

}  // namespace
}  // namespace lorvane::test
