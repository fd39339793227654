#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "conversion.h"
#include "convert/convert_file.h"
#include "core/job.h"
#include "examples.h"
#include "gp_file.h"
#include "json.h"
#include "svf/inspector.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// The converter refuses this content whatever the extension, so it serves where a file must be
// found and opened but fail to convert. Some tests also use it as a plain file that stands in the
// way of a folder.
const std::string kNotATab = "\tonly some text, not a tab\n";

// A batch's run, with the summary it ended with on standard error (none with --quiet)
// taken out of Err.
struct BatchCliRun : CliRun {
  // Held without its line end; empty when standard error did not end in a summary.
  std::string Summary;
};

// Matches the summary only at the very end of the text, so a similar line further up stays in Err.
// The optional "\r" is for runs on a terminal, which turns "\n" into "\r\n". Without a match the
// run comes back unchanged, with an empty Summary.
BatchCliRun TakeSummary(CliRun run) {
  static const std::regex kSummary(
      "(\\d+ files?: \\d+ converted, \\d+ failed \\(\\d+ renamed\\), \\d+ passed over, \\d+\\.\\d "
      "s)\r?\n$");
  // The match refers to positions inside run.Err, so run itself stays untouched and only this copy
  // is cut.
  BatchCliRun taken{run, ""};
  std::smatch m;
  if (std::regex_search(run.Err, m, kSummary)) {
    taken.Summary = m[1];
    taken.Err = run.Err.substr(0, static_cast<size_t>(m.position(0)));
  }
  return taken;
}

// The summary without its time.
std::string Counts(const std::string& summary) {
  // Cuts at the last ", ", the one before the seconds: "1 file: 1 converted, 0 failed (0 renamed),
  // 0 passed over, 0.1 s" ends at "passed over". An empty summary has no ", " and stays empty,
  // which is what the --quiet rows compare with.
  return summary.substr(0, summary.rfind(", "));
}

std::vector<std::string> Batch(const std::vector<std::string>& args) {
  std::vector<std::string> line = {"batch"};
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// Runs "lorvane-cli batch" with the arguments; neither output stream is a terminal unless
// `start` says so.
BatchCliRun RunBatchCli(const std::vector<std::string>& args, const ProgramStart& start = {}) {
  return TakeSummary(RunCli(Batch(args), start));
}

#ifndef _WIN32
// Runs it with standard error on a terminal of `columns` columns, and standard output
// too or not; Err is what the terminal showed.
BatchCliRun RunBatchOnTerminal(const std::vector<std::string>& args, unsigned short columns,
                               bool reportOnTerminal) {
  CliRun run = RunCli(Batch(args), {.Out = reportOnTerminal ? OutputTo::Terminal : OutputTo::Pipe,
                                    .Err = ErrorTo::Terminal,
                                    .TerminalColumns = columns});
  return TakeSummary({run.Status, run.Out, run.Shown});
}
#endif

TEST(BatchCommandTest, HelpAndUsageErrors) {
  struct Row {
    const char* Args;
    int Status;
    const char* FirstOut;
    const char* FirstErr;
  };
  const Row rows[] = {
      {"--help", 0, "Usage: lorvane-cli batch [OPTIONS] ENTRY...\n", ""},
      {"-j 0 x.gp4", 2, "",
       "lorvane-cli batch: -j takes a number of files at once from 1 to 256, not '0'\n"},
      {"--jobs 257 x.gp4", 2, "",
       "lorvane-cli batch: -j takes a number of files at once from 1 to 256, not '257'\n"},
      {"-j four x.gp4", 2, "",
       "lorvane-cli batch: -j takes a number of files at once from 1 to 256, not 'four'\n"},
      {"-j -2 x.gp4", 2, "",
       "lorvane-cli batch: -j takes a number of files at once from 1 to 256, not '-2'\n"},
      {"x.gp4 -j", 2, "", "lorvane-cli batch: option '-j' needs a value\n"},
      {"-h", 0, "Usage: lorvane-cli batch [OPTIONS] ENTRY...\n", ""},
      {"", 2, "", "lorvane-cli batch: no entry to convert\n"},
      {"-o /tmp", 2, "", "lorvane-cli batch: no entry to convert\n"},
      {"--bogus x.gp4", 2, "", "lorvane-cli batch: unknown option '--bogus'\n"},
      {"-z x.gp4", 2, "", "lorvane-cli batch: unknown option '-z'\n"},
      {"x.gp4 -o", 2, "", "lorvane-cli batch: option '-o' needs a value\n"},
      {"x.gp4 --dest", 2, "", "lorvane-cli batch: option '--dest' needs a value\n"},
      {"--options", 2, "", "lorvane-cli batch: option '--options' needs a value\n"},
      {"--options fz x.gp4", 2, "",
       "lorvane-cli batch: unknown option letter 'z' (letters: f, c, r, v, d, x)\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Args);
    BatchCliRun run = RunBatchCli(Words(r.Args));
    EXPECT_EQ(run.Status, r.Status);
    EXPECT_EQ(FirstLine(run.Out), r.FirstOut);
    EXPECT_EQ(FirstLine(run.Err), r.FirstErr);
    if (r.Status == 2) {
      EXPECT_NE(run.Err.find("Usage: lorvane-cli batch [OPTIONS] ENTRY...\n"), std::string::npos);
    }
  }
}

TEST(BatchCommandTest, TheReportGoesToStandardOutputAndTheWalksLinesToStandardError) {
  TempDir dir;
  fs::create_directories(dir.Path() / "my tabs/sub");
  fs::create_directories(dir.Path() / "out/my tabs");
  WriteFile(dir / "my tabs/sub/a.gp4", kNotATab);
  WriteFile(dir / "my tabs/b.GP3", kNotATab);
  WriteFile(dir / "out/my tabs/sub", kNotATab);  // the mirror of sub cannot be made
  BatchCliRun run = RunBatchCli({"-o", dir / "out", dir / "my tabs", dir / "none.gtp"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, BadFileType(dir / "my tabs/b.GP3") + "\r\n" + (dir / "my tabs") + " OK\r\n" +
                         "Can't open " + (dir / "none.gtp") + "\n");
  EXPECT_EQ(run.Err, "Pas un directory " + (dir / "out/my tabs/sub") + "\n");
}

TEST(BatchCommandTest, ExitStatusSaysWhetherAnythingFailedOrWasRefused) {
  TempDir dir;
  fs::create_directories(dir.Path() / "empty tree/sub");
  fs::create_directories(dir.Path() / "out");
  WriteFile(dir / "notes.txt", kNotATab);
  WriteFile(dir / "song.gp4", BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06")));
  const std::string out = dir / "out";
  const std::string root = Utf8Path(dir.Path());
  struct Row {
    const char* Name;
    std::string Entry;
    int Status;
    std::string Out;
    const char* Counts;  // of the summary
  };
  const Row rows[] = {
      {"every file converted", dir / "song.gp4", 0, (dir / "out/song.svf") + " OK\r\n",
       "1 file: 1 converted, 0 failed (0 renamed), 0 passed over"},
      {"nothing to convert in a tree", dir / "empty tree", 0,
       "\r\n" + (dir / "empty tree") + " OK\r\n",
       "0 files: 0 converted, 0 failed (0 renamed), 0 passed over"},
      {"a failed conversion", dir / "notes.txt", 1, BadFileType(dir / "notes.txt"),
       "1 file: 0 converted, 1 failed (0 renamed), 0 passed over"},
      {"a missing file", dir / "none.gp4", 1, "Can't open " + (dir / "none.gp4") + "\n",
       "1 file: 0 converted, 1 failed (0 renamed), 0 passed over"},
      {"a tree holding the destination", root, 1,
       "\r\n" + root + " Dest dir can't pertain to tree\r\n",
       "0 files: 0 converted, 0 failed (0 renamed), 1 passed over"},
      {"a name too long", root + kSeparator + std::string(261, 'n'), 1, "",
       "0 files: 0 converted, 0 failed (0 renamed), 1 passed over"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    BatchCliRun run = RunBatchCli({"--dest", out, r.Entry});
    EXPECT_EQ(run.Status, r.Status);
    EXPECT_EQ(run.Out, r.Out);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Counts(run.Summary), r.Counts);
  }
}

// A report that cannot be written fails the batch, and the documents are still sound: a
// closed standard output is not taken by a document opened later.
TEST(BatchCommandTest, AReportThatCannotBeWrittenFailsTheBatch) {
  for (const LostOutput& r : LostOutputs("lorvane-cli batch")) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    fs::create_directories(dir.Path() / "out");
    const std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
    WriteFile(dir / "a.gp4", song);
    WriteFile(dir / "b.gp4", song);
    BatchCliRun run = RunBatchCli({"-o", dir / "out", dir / "a.gp4", dir / "b.gp4"}, r.Start);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, r.Err);
    for (const char* name : {"out/a.svf", "out/b.svf"}) {
      EXPECT_EQ(RunCli({"inspect", dir / name}).Status, 0) << name;
    }
  }
}

// In a batch a document's place must hold a file or nothing: a pipe there is not waited
// for, a link to a device not written through, and a source named as its own document
// is left as it is. (On Windows a folder holds no pipe, and a document of a device's name
// comes only from a source of that name, which cannot be read: the file calls' own tests
// refuse devices as documents.)
TEST(BatchCommandTest, DocumentsGoOnlyWhereAFileMayBe) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  fs::create_directories(dir.Path() / "out");
  fs::create_directories(dir.Path() / "tree");
  const std::string out = dir / "out";
  struct Row {
    const char* Name;
    std::string Entry;
    std::string Report;
  };
  std::vector<Row> rows;
#ifndef _WIN32
  WriteFile(dir / "pipe.gp4", song);
  ASSERT_EQ(mkfifo((dir / "out/pipe.svf").c_str(), 0600), 0);
  WriteFile(dir / "null.gp4", song);
  fs::create_symlink("/dev/null", dir.Path() / "out/null.svf");
  WriteFile(dir / "tree/deep.gp4", song);
  fs::create_directories(dir.Path() / "out/tree");
  ASSERT_EQ(mkfifo((dir / "out/tree/deep.svf").c_str(), 0600), 0);
  rows.push_back(
      {"a pipe", dir / "pipe.gp4", "Can't create/open " + (dir / "out/pipe.svf") + "\n"});
  rows.push_back({"a link to a device", dir / "null.gp4",
                  "Can't create/open " + (dir / "out/null.svf") + "\n"});
  rows.push_back(
      {"a pipe in a tree", dir / "tree",
       "Can't create/open " + (dir / "out/tree/deep.svf") + "\n\r\n" + (dir / "tree") + " OK\r\n"});
#endif
  WriteFile(dir / "out/song.svf", song);  // a Guitar Pro file under a document's name
  rows.push_back({"the source itself", dir / "out/song.svf",
                  (dir / "out/song.svf") + " is the source file: not written\r\n"});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    BatchCliRun run = RunBatchCli({"-o", out, r.Entry});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, r.Report);
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_fifo(dir / "out/pipe.svf"));
  EXPECT_TRUE(fs::is_symlink(dir / "out/null.svf"));
#endif
  EXPECT_EQ(ReadFile(dir / "out/song.svf"), song);
}

#ifndef _WIN32
// A batch ended at any moment leaves every document it wrote whole, and no temporary
// file: a new document appears under its name only once complete, even when the run is
// killed outright; an older one is replaced in two steps, with a temporary name between
// them, so there only a signal that can be held back waits until the name is given. (On
// Windows every document has a temporary name first: CliWinTest sends Ctrl+Break.)
TEST(BatchCommandTest, AnInterruptedBatchLeavesOnlyWholeDocuments) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  for (int f = 0; f < 5; ++f) {
    fs::create_directories(dir.Path() / "tree" / std::to_string(f));
    for (int i = 0; i < 100; ++i) {
      WriteFile(dir / ("tree/" + std::to_string(f) + "/" + std::to_string(i) + ".gp4"), song);
    }
  }
  const std::string tree = dir / "tree";
  fs::create_directories(dir.Path() / "older");
  ASSERT_EQ(RunBatchCli({"--quiet", "-o", dir / "older", tree}).Status, 0);
  unsigned seed = 12345;
  for (int round = 0; round < 12; ++round) {
    bool replacing = round % 3 == 2;
    SCOPED_TRACE("round " + std::to_string(round) +
                 (replacing ? ", older documents" : ", new documents"));
    std::string out = replacing ? dir / "older" : dir / ("new" + std::to_string(round));
    fs::create_directories(out);
    const auto delay = std::chrono::milliseconds(2 + rand_r(&seed) % 30);
    RunBatchCli({"--quiet", "-o", out, tree}, {.Started = [&](const RunningProgram& batch) {
                  std::this_thread::sleep_for(delay);
                  batch.Signal(replacing ? SIGTERM : SIGKILL);
                }});
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
      if (e.is_directory()) continue;
      ASSERT_EQ(e.path().extension(), ".svf") << e.path();
      std::vector<uint8_t> bytes = ReadFile(e.path().string());
      auto doc = std::make_unique<SvfDocument>();
      char message[kInspectMessageSize];
      ASSERT_EQ(
          InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), doc.get(), message), 0)
          << e.path() << ": " << message;
    }
  }
}
#endif

TEST(BatchCommandTest, TheDestinationIsTheCurrentDirectoryByDefault) {
  TempDir dir;
  fs::create_directories(dir.Path() / "here");
  fs::create_directories(dir.Path() / "tabs/sub");
  WriteFile(dir / "tabs/a.gp4", kNotATab);
  const ProgramStart inHere = {.Cwd = dir / "here"};
  BatchCliRun file = RunBatchCli({"--progress", dir / "x.gp4"}, inHere);
  EXPECT_EQ(file.Status, 1);
  EXPECT_EQ(file.Err, " 1\t" + (dir / "here/x.svf") + "\n");

  const std::string tabs = std::string("..") + kSeparator + "tabs";
  BatchCliRun tree = RunBatchCli({"--progress", tabs}, inHere);
  EXPECT_EQ(tree.Status, 1);
  EXPECT_EQ(tree.Out, BadFileType(dir / "tabs/a.gp4") + "\r\n" + tabs + " OK\r\n");
  EXPECT_EQ(tree.Err, " 1\t" + (dir / "here/tabs/a.svf") + "\n");
  EXPECT_TRUE(fs::is_directory(dir.Path() / "here/tabs/sub"));

  // The current directory lies in the tree ".", however the texts differ.
  BatchCliRun self = RunBatchCli({"."}, {.Cwd = dir / "tabs"});
  EXPECT_EQ(self.Status, 1);
  EXPECT_EQ(self.Out, "\r\n. Dest dir can't pertain to tree\r\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "tabs/tabs"));
}

// A destination that is missing is made, with the folders above it, and the batch says
// so; one that cannot be made converts nothing.
TEST(BatchCommandTest, AMissingDestinationIsMadeWithItsParents) {
  TempDir dir;
  fs::create_directories(dir.Path() / "tabs/sub");
  WriteFile(dir / "tabs/sub/a.gp4", BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06")));
  WriteFile(dir / "file", kNotATab);
  BatchCliRun made = RunBatchCli({"-o", dir / "new/out", dir / "tabs"});
  EXPECT_EQ(made.Status, 0);
  EXPECT_EQ(made.Err, "created folder " + (dir / "new/out") + "\n");
  EXPECT_EQ(made.Out, "\r\n" + (dir / "tabs") + " OK\r\n");
  EXPECT_TRUE(fs::is_regular_file(dir / "new/out/tabs/sub/a.svf"));
  // Once there, it is only used.
  BatchCliRun again = RunBatchCli({"-o", dir / "new/out", dir / "tabs"});
  EXPECT_EQ(again.Status, 0);
  EXPECT_EQ(again.Err, "");

  BatchCliRun refused = RunBatchCli({"-o", dir / "file/out", dir / "tabs"});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Out, "");
#ifdef _WIN32
  const std::string notAFolder = SystemReason(ERROR_DIRECTORY);
#else
  const std::string notAFolder = "not a directory";
#endif
  EXPECT_EQ(refused.Err, "lorvane-cli batch: can't create folder " + (dir / "file/out") + ": " +
                             notAFolder + "\n");
  EXPECT_EQ(refused.Summary, "");
}

TEST(BatchCommandTest, ProgressLinesOnlyWhenAskedForOffATerminal) {
  TempDir dir;
  fs::create_directories(dir.Path() / "tree");
  fs::create_directories(dir.Path() / "out");
  WriteFile(dir / "tree/a.gp4", kNotATab);
  const std::vector<std::string> entries = {dir / "a.gp4", dir / "tree", dir / "b.gtp"};
  const std::string out = dir / "out";
  const std::string lines = " 1\t" + (dir / "out/a.svf") + "\n 2\t" + (dir / "out/tree/a.svf") +
                            "\n 3\t" + (dir / "out/b.svf") + "\n";
  struct Row {
    const char* Flags;
    std::string Err;
  };
  const Row rows[] = {
      {"", ""},
      {"--progress", lines},
      {"--quiet", ""},
      {"--progress --quiet", ""},
      {"--quiet --progress", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Flags);
    std::vector<std::string> args = Words(r.Flags);
    args.insert(args.end(), {"-o", out});
    args.insert(args.end(), entries.begin(), entries.end());
    BatchCliRun run = RunBatchCli(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, r.Err);
    bool quiet = std::string(r.Flags).find("--quiet") != std::string::npos;
    EXPECT_EQ(Counts(run.Summary),
              quiet ? "" : "3 files: 0 converted, 3 failed (0 renamed), 0 passed over");
    EXPECT_EQ(run.Out, "Can't open " + (dir / "a.gp4") + "\n" + BadFileType(dir / "tree/a.gp4") +
                           "\r\n" + (dir / "tree") + " OK\r\nCan't open " + (dir / "b.gtp") + "\n");
  }
}

#ifndef _WIN32
// (On Windows a terminal is a console, which these tests do not read back.)
TEST(BatchCommandTest, ProgressIsOverwrittenInPlaceOnATerminal) {
  TempDir dir;
  fs::create_directories(dir.Path() / "out");
  const std::string out = dir / "out";
  const std::string a = dir / "a.gp4";
  const std::string b = dir / "b.gp4";
  const std::string erase = "\r\x1b[K";

  BatchCliRun run = RunBatchOnTerminal({"-o", out, a, b}, 300, false);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            erase + " 1\t" + (dir / "out/a.svf") + erase + " 2\t" + (dir / "out/b.svf") + erase);
  EXPECT_EQ(run.Out, "Can't open " + a + "\n" + "Can't open " + b + "\n");

  // Too wide a line would wrap: the path keeps its end (40 columns: 8 for the counter,
  // one spare, 31 for "..." and the path).
  BatchCliRun narrow = RunBatchOnTerminal({"-o", out, a}, 40, false);
  const std::string whole = dir / "out/a.svf";
  EXPECT_EQ(narrow.Err, erase + " 1\t..." + whole.substr(whole.size() - 28) + erase);

  // Sharing the terminal, the report wipes the progress line first (the terminal shows
  // each "\n" as "\r\n").
  BatchCliRun shared = RunBatchOnTerminal({"-o", out, a}, 300, true);
  EXPECT_EQ(shared.Err, erase + " 1\t" + whole + erase + "Can't open " + a + "\r\n");

  BatchCliRun quiet = RunBatchOnTerminal({"--quiet", "-o", out, a}, 300, false);
  EXPECT_EQ(quiet.Err, "");
}
#endif

// Eight tracks: one more than the target holds without the limits of Scrivane 2.62.
SongSpec EightTracks() {
  SongSpec song = SimpleSong();
  for (int i = 2; i <= 8; ++i) {
    song.Tracks.push_back(TrackSpec{.Name = "Track " + std::to_string(i)});
    // Beats[0] gains one entry for each added track, a copy of its first, so tracks 2 to 8 play
    // the same as track 1.
    song.Beats[0].push_back(song.Beats[0][0]);
  }
  return song;
}

// A percussion track, which becomes drum tablature only with -d.
SongSpec Drums() {
  SongSpec song = SimpleSong();
  song.Tracks[0].Flags = 0x01;
  song.Tracks[0].Channel = 10;
  return song;
}

TEST(BatchCommandTest, TheOptionsReachEveryConversion) {
  TempDir dir;
  fs::create_directories(FromUtf8(dir / "Chansons été"));
  const std::vector<uint8_t> eight = BuildSong(EightTracks());
  const std::vector<uint8_t> drums = BuildSong(Drums());
  const std::string eightPath = dir / "Chansons été/huit pistes.GP3";
  const std::string drumsPath = dir / "drums.gp3";
  WriteFile(eightPath, eight);
  WriteFile(drumsPath, drums);
  struct Row {
    const char* Flags;
    uint32_t Bits;
    int Status;
    bool EightRefused;
  };
  const Row rows[] = {
      {"", 0, 0, false},
      {"-x", OptSv262, 0, false},
      {"-d", OptDrumsTab, 0, false},
      {"--drums-tab --sv262", OptDrumsTab | OptSv262, 0, false},
      {"-dx --options F", OptDrumsTab | OptSv262 | OptForce, 0, false},
      {"--options c", OptNoChange, 1, true},  // the eighth track would be dropped
      {"-x --options C", OptSv262 | OptNoChange, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Flags);
    TempDir out;
    std::vector<std::string> args = Words(r.Flags);
    args.insert(args.end(), {"-o", Utf8Path(out.Path()), dir / "Chansons été", drumsPath});
    BatchCliRun run = RunBatchCli(args);
    EXPECT_EQ(run.Status, r.Status);
    Conversion eightDirect = Convert(eight, r.Bits, eightPath.c_str());
    Conversion drumsDirect = Convert(drums, r.Bits, drumsPath.c_str());
    ASSERT_EQ(drumsDirect.Result, 0);
    EXPECT_EQ(run.Out, eightDirect.Report + "\r\n" + (dir / "Chansons été") + " OK\r\n" +
                           (out / "drums.svf") + " OK\r\n");
    EXPECT_EQ(ReadFile(out / "drums.svf"), drumsDirect.Document);
    if (r.EightRefused) {
      EXPECT_EQ(eightDirect.Result, ResChanged);
      EXPECT_FALSE(fs::exists(FromUtf8(out / "Chansons été/huit pistes.svf")));
    } else {
      ASSERT_EQ(eightDirect.Result, 0);
      EXPECT_EQ(ReadFile(out / "Chansons été/huit pistes.svf"), eightDirect.Document);
    }
  }
  // The two options do change these documents, so the rows above tell them apart.
  EXPECT_NE(Convert(eight, 0).Document, Convert(eight, OptSv262).Document);
  EXPECT_NE(Convert(drums, 0).Document, Convert(drums, OptDrumsTab).Document);
}

TEST(BatchCommandTest, OptionLettersReachTheConversion) {
  TempDir dir;
  fs::create_directories(dir.Path() / "out");
  const std::string song = dir / "song.gp3";
  WriteFile(song, BuildSong(SimpleSong()));
  const std::string versionLine = "V3.00 " + song + "\r\n";
  struct Row {
    const char* Flags;
    bool VersionLine;
  };
  const Row rows[] = {
      {"--options r", true}, {"--options R", true}, {"-dx --options fr", true},
      {"-d -x", false},      {"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Flags);
    std::vector<std::string> args = Words(r.Flags);
    args.insert(args.end(), {"-o", dir / "out", song});
    BatchCliRun run = RunBatchCli(args);
    EXPECT_EQ(run.Out.compare(0, versionLine.size(), versionLine) == 0, r.VersionLine) << run.Out;
  }
}

// The JSON lines of a batch and the text of the same batch say the same: every line is
// one object; the report texts of the objects, put together, are the report; the
// objects of entries passed over hold the messages; the files' counts are the summary's,
// and a file has a document exactly when it was converted. Whatever the number of
// threads.
TEST(BatchCommandTest, JsonLinesSayWhatTheTextSays) {
  const std::vector<Example> examples = BundledExamples();
  TempDir dir;
  fs::create_directories(dir.Path() / "music/rock");
  fs::create_directories(dir.Path() / "music/pop");
  fs::create_directories(dir.Path() / "out/music");
  for (size_t i = 0; i < examples.size(); ++i) {
    WriteFile(dir / ("music/rock/" + std::to_string(i) + "-" + examples[i].Name),
              examples[i].Bytes);
    std::vector<uint8_t> cut(examples[i].Bytes.begin(), examples[i].Bytes.begin() + 40);
    WriteFile(dir / ("music/rock/cut-" + std::to_string(i) + ".gp4"), cut);
  }
  WriteFile(dir / "music/rock/Song.gp3", examples[0].Bytes);
  WriteFile(dir / "music/rock/Song.gp4", examples[1].Bytes);
  WriteFile(dir / "music/rock/notes.gtp", kNotATab);
  WriteFile(dir / "out/music/pop", std::string("a file where the mirror folder goes"));
  WriteFile(dir / "Chansons \xc3\xa9t\xc3\xa9.gp4", examples[2].Bytes);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"-j",
                                     jobs,
                                     "-o",
                                     dir / "out",
                                     dir / "music",
                                     dir / "Chansons \xc3\xa9t\xc3\xa9.gp4",
                                     dir / "missing.gp4",
                                     Utf8Path(dir.Path()),
                                     "--options",
                                     "r"};
    BatchCliRun text = RunBatchCli(args);
    args.insert(args.begin(), "--json");
    BatchCliRun json = RunBatchCli(args);
    EXPECT_EQ(json.Status, text.Status);
    EXPECT_EQ(Counts(json.Summary), Counts(text.Summary));
    std::string report;
    std::string passedOver;
    uint32_t converted = 0;
    uint32_t failed = 0;
    uint32_t renamed = 0;
    size_t start = 0;
    while (start < json.Out.size()) {
      size_t end = json.Out.find('\n', start);
      ASSERT_NE(end, std::string::npos) << "the last line has no end";
      const std::string line = json.Out.substr(start, end - start);
      start = end + 1;
      SCOPED_TRACE(line);
      Json o;
      std::string error;
      ASSERT_TRUE(ParseJson(line, &o, &error)) << error;
      ASSERT_EQ(o.Type, Json::Kind::Object);
      const std::string type = o["type"].String;
      if (type == "passed_over") {
        EXPECT_EQ(o.Keys(), (std::vector<std::string>{"type", "message"}));
        passedOver += o["message"].String;
        continue;
      }
      std::string own;
      for (const Json& l : o["report"].Items) {
        ASSERT_EQ(l.Type, Json::Kind::String);
        EXPECT_EQ(l.String.find('\n'), l.String.size() - 1) << "one line each";
        own += l.String;
      }
      report += own;
      if (type == "file") {
        bool ok = o["result"].Number == 0;
        // A file not converted says why, after its result.
        std::vector<std::string> keys = {"type", "source", "document", "result"};
        if (!ok) keys.push_back("reason");
        keys.insert(keys.end(), {"renamed", "report", "tally"});
        EXPECT_EQ(o.Keys(), keys);
        if (!ok) {
          EXPECT_FALSE(o["reason"].String.empty());
          EXPECT_NE(o["reason"].String,
                    "The file was not converted: its lines in the report tell why");
        }
        (ok ? converted : failed) += 1;
        EXPECT_EQ(o["document"].Type, ok ? Json::Kind::String : Json::Kind::Null);
        if (ok) {
          EXPECT_TRUE(fs::is_regular_file(FromUtf8(o["document"].String)));
          EXPECT_EQ(ReadFile(o["document"].String),
                    Convert(ReadFile(o["source"].String), OptVerLine, o["source"].String.c_str())
                        .Document);
        }
        bool says = own.find(o["source"].String +
                             ": name taken by an earlier file of this batch, written as " +
                             (ok ? o["document"].String : "")) != std::string::npos;
        EXPECT_EQ(o["renamed"].Bool, says);
        renamed += o["renamed"].Bool;
        for (const Json& row : o["tally"].Items) {
          EXPECT_EQ(row.Keys(), (std::vector<std::string>{"row", "changed", "count"}));
          EXPECT_GT(row["count"].Number, 0);
        }
      } else if (type == "tree") {
        EXPECT_EQ(o.Keys(), (std::vector<std::string>{"type", "entry", "ok", "report"}));
        EXPECT_EQ(own == "\r\n" + o["entry"].String + " OK\r\n", o["ok"].Bool);
      } else {
        EXPECT_EQ(type, "report");
      }
    }
    EXPECT_EQ(report, text.Out);
    EXPECT_EQ(passedOver, text.Err);
    EXPECT_EQ(Counts(json.Summary), std::to_string(converted + failed) +
                                        " files: " + std::to_string(converted) + " converted, " +
                                        std::to_string(failed) + " failed (" +
                                        std::to_string(renamed) + " renamed), 2 passed over");
    // The batch holds what the comparison is about.
    EXPECT_GT(converted, 5u);
    EXPECT_GT(failed, 5u);
    EXPECT_EQ(renamed, 1u);
    EXPECT_NE(passedOver.find("Pas un directory"), std::string::npos);
  }
}

// A tree of folders of good, bad and twice-named files, for the runs below.
std::string MakeMixedTree(const TempDir& dir, int folders, int perFolder) {
  const std::vector<Example> examples = BundledExamples();
  for (int f = 0; f < folders; ++f) {
    std::string folder = "tree/f" + std::to_string(f);
    fs::create_directories(dir.Path() / folder);
    for (int i = 0; i < perFolder; ++i) {
      std::string stem = dir / (folder + "/" + std::to_string(i));
      if (i % 7 == 3) {
        WriteFile(stem + ".gp4", kNotATab);
      } else {
        WriteFile(stem + ".gp4", examples[static_cast<size_t>(i) % examples.size()].Bytes);
      }
      if (i % 11 == 5) WriteFile(stem + ".gp3", examples[0].Bytes);  // the same name twice
    }
  }
  return dir / "tree";
}

// Standard output and standard error put together read the same whatever the number of
// threads: each file's progress line comes with its report.
TEST(BatchCommandTest, TheMergedOutputIsTheSameWhateverTheNumberOfThreads) {
  TempDir dir;
  const std::string tree = MakeMixedTree(dir, 4, 30);
  const std::string out = dir / "out";
  std::string merged[2];
  int status[2];
  const char* jobs[2] = {"1", "6"};
  for (int k = 0; k < 2; ++k) {
    fs::remove_all(out);
    fs::create_directories(out);
    CliRun run = RunCli(Batch({"--progress", "-j", jobs[k], "-o", out, tree, dir / "missing.gp4"}),
                        {.Err = ErrorTo::Output});
    status[k] = run.Status;
    merged[k] = TakeSummary({run.Status, "", run.Out}).Err;
  }
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], status[0]);
  EXPECT_EQ(merged[1], merged[0]);
  EXPECT_NE(merged[0].find(" 1\t"), std::string::npos);
  EXPECT_NE(merged[0].find("name taken by an earlier file"), std::string::npos);
}

#ifndef _WIN32
// Limits that Windows does not set on a process: on the size of files, the number of
// descriptors, the address space.

// A limit on the size of files fails the documents that would pass it, with their "Write
// error" lines, and the batch goes on: the same report and status on one thread and on
// several.
TEST(BatchCommandTest, AFileSizeLimitFailsDocumentsNotTheBatch) {
  TempDir dir;
  SongSpec longSong = SimpleSong("FICHIER GUITAR PRO v4.06");
  longSong.Measures.assign(400, MeasureSpec{});
  longSong.Measures[0].Flags = 0x03;
  longSong.Beats.assign(400, longSong.Beats[0]);
  const std::vector<uint8_t> small = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  ASSERT_GT(Convert(BuildSong(longSong)).Document.size(), 8u * 512);
  fs::create_directories(dir.Path() / "tree/sub");
  WriteFile(dir / "tree/a.gp4", small);
  WriteFile(dir / "tree/long.gp4", BuildSong(longSong));
  WriteFile(dir / "tree/sub/b.gp4", small);
  WriteFile(dir / "tree/sub/long.gp4", BuildSong(longSong));
  const std::string out = dir / "out";
  std::string reports[2];
  for (int k = 0; k < 2; ++k) {
    fs::remove_all(out);
    fs::create_directories(out);
    // 8 blocks of 512 bytes: the short documents fit, the long ones not.
    CliRun run = RunCli(Batch({"--quiet", "-j", k ? "4" : "1", "-o", out, dir / "tree"}),
                        {.Limits = {{RLIMIT_FSIZE, 8 * 512}}});
    EXPECT_EQ(run.Status, 1) << k;
    reports[k] = run.Out;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(fs::exists(dir / "out/tree/a.svf"));
    EXPECT_TRUE(fs::exists(dir / "out/tree/sub/b.svf"));
    EXPECT_FALSE(fs::exists(dir / "out/tree/long.svf"));
  }
  EXPECT_EQ(reports[1], reports[0]);
  EXPECT_NE(reports[0].find("Write error " + (dir / "out/tree/long.svf") + "\n"),
            std::string::npos);
  EXPECT_NE(reports[0].find("Write error " + (dir / "out/tree/sub/long.svf") + "\n"),
            std::string::npos);
}

// With few descriptors to spare, several threads lose no more files than one: a
// conversion that finds none free waits for another to give some back.
TEST(BatchCommandTest, FewDescriptorsLoseNoMoreFilesOnSeveralThreads) {
  TempDir dir;
  const std::string tree = MakeMixedTree(dir, 6, 20);
  const std::string out = dir / "out";
  int compared = 0;
  for (int limit : {9, 10, 12}) {
    SCOPED_TRACE("descriptors: " + std::to_string(limit));
    std::string summary[2];
    for (int k = 0; k < 2; ++k) {
      fs::remove_all(out);
      fs::create_directories(out);
      CliRun run = RunCli(Batch({"-j", k ? "6" : "1", "-o", out, tree}),
                          {.Limits = {{RLIMIT_NOFILE, static_cast<uint64_t>(limit)}}});
      summary[k] = TakeSummary(run).Summary;
    }
    auto failed = [](const std::string& s) {
      std::smatch m;
      static const std::regex kFailed("(\\d+) converted, (\\d+) failed");
      return std::regex_search(s, m, kFailed) ? std::stoi(m[2]) : -1;
    };
    // Under the sanitizers the program may need more descriptors than the limit leaves
    // before it converts anything (its summary then missing): no comparison there.
    if (failed(summary[0]) < 0) continue;
    ++compared;
    EXPECT_LE(failed(summary[1]), failed(summary[0])) << summary[1] << " against " << summary[0];
  }
  EXPECT_GT(compared, 0);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Under a limit on memory nothing aborts: a batch that one thread gets through, several
// get through as well, with the same status.
TEST(BatchCommandTest, UnderAMemoryLimitSeveralThreadsEndAsOneDoes) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers need more address space than a limit leaves";
  TempDir dir;
  const std::string tree = MakeMixedTree(dir, 5, 40);
  const std::string out = dir / "out";
  for (int limit : {40000, 60000}) {
    SCOPED_TRACE("address space: " + std::to_string(limit) + " KiB");
    int status[2];
    for (int k = 0; k < 2; ++k) {
      fs::remove_all(out);
      fs::create_directories(out);
      CliRun run = RunCli(Batch({"--quiet", "-j", k ? "8" : "1", "-o", out, tree}),
                          {.Limits = {{RLIMIT_AS, uint64_t{1024} * static_cast<uint64_t>(limit)}}});
      status[k] = run.Status;
      EXPECT_EQ(run.Err, "");
    }
    EXPECT_EQ(status[0], 1);  // the bad files
    EXPECT_EQ(status[1], status[0]);
  }
}
#endif

// A batch killed outright while it replaces older documents leaves temporary files; the
// next batch into the same folders removes them all.
TEST(BatchCommandTest, TheNextBatchRemovesWhatAKilledOneLeft) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  for (int f = 0; f < 4; ++f) {
    fs::create_directories(dir.Path() / "tree" / std::to_string(f));
    for (int i = 0; i < 100; ++i) {
      WriteFile(dir / ("tree/" + std::to_string(f) + "/" + std::to_string(i) + ".gp4"), song);
    }
  }
  const std::string tree = dir / "tree";
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::vector<std::string> batch = {"--quiet", "-j", "8", "-o", out, tree};
  ASSERT_EQ(RunBatchCli(batch).Status, 0);
  auto temporaries = [&] {
    int n = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
      if (e.path().filename().string().rfind(".lvn-", 0) == 0) ++n;
    }
    return n;
  };
  std::minstd_rand random(4321);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto delay = std::chrono::milliseconds(5 + random() % 40);
    RunBatchCli(batch, {.Started = [&](const RunningProgram& killed) {
                  std::this_thread::sleep_for(delay);
                  killed.Kill();
                }});
    ASSERT_EQ(RunBatchCli(batch).Status, 0);
    EXPECT_EQ(temporaries(), 0);
  }
}

// A link at a document's place that names another source of the batch: that source is
// never written over, and the file whose document it is fails.
TEST(BatchCommandTest, ALinkToAnotherSourceIsNeverWrittenThrough) {
  TempDir dir;
  const std::vector<uint8_t> a = BuildSong(SimpleSong("FICHIER GUITAR PRO v5.00"));
  const std::vector<uint8_t> b = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  fs::create_directories(dir.Path() / "m");
  WriteFile(dir / "m/a.gp5", a);
  WriteFile(dir / "m/b.gp5", b);
  if (!MakeFileLink("b.gp5", dir / "m/a.svf")) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets only some users make links";
#else
    FAIL() << "no link made";
#endif
  }
  BatchCliRun run = RunBatchCli({"--quiet", "-o", dir / "m", dir / "m/a.gp5", dir / "m/b.gp5"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out,
            "Can't create/open " + (dir / "m/a.svf") + "\n" + (dir / "m/b.svf") + " OK\r\n");
  EXPECT_EQ(ReadFile(dir / "m/b.gp5"), b);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "m/a.svf"));
}

}  // namespace
}  // namespace lorvane::test
