#include "shell/batch/batch.h"

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <new>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "core/job.h"
#include "examples.h"
#include "gp_file.h"
#include "unprivileged.h"

// Allocations through operator new, counted and, when armed, the one at a given count
// refused, in every thread: what the batch does when its own records find no memory.
namespace {
std::atomic<long> gNewCalls{0};
std::atomic<long> gRefuseNewAt{0};  // 0: none refused
}  // namespace

void* operator new(size_t n) {
  long call = gNewCalls.fetch_add(1) + 1;
  if (call == gRefuseNewAt.load()) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace lorvane::test {
namespace {

struct BatchRun {
  BatchTally Tally;
  std::string Report;
  std::string Diagnostics;
};

// Runs one batch and copies out its results before the captures end. Without a recorder a silent
// one stands in that answers go on to each call, so nothing is halted or skipped.
BatchRun RunList(const std::vector<std::string>& entries, const std::string& dest,
                 ProgressRecorder* recorder = nullptr, const char* options = "",
                 unsigned threads = 1) {
  std::vector<const char*> list;
  for (const std::string& e : entries) list.push_back(e.c_str());
  // Both captures must exist before RunBatch starts and be read before they go out of scope; the
  // diagnostics go back to stdout when their capture is destroyed.
  ReportCapture report;
  DiagnosticCapture diagnostics;
  ProgressRecorder none;
  fs::path before = fs::current_path();
  BatchRun run;
  BatchSettings settings;
  settings.Threads = threads;
  run.Tally = RunBatch(list.data(), list.size(), dest.c_str(), options,
                       (recorder ? recorder : &none)->Hook(), settings);
  // Relative entries and destinations depend on the current directory, so a batch has to leave it
  // as it found it.
  EXPECT_EQ(fs::current_path(), before);
  run.Report = report.Text();
  run.Diagnostics = diagnostics.Text();
  return run;
}

// The line that closes a tree, after the lines of its files. It starts with a line break of its
// own and repeats the entry as given, trailing separator included.
std::string TreeOk(const std::string& entry) {
  return "\r\n" + entry + " OK\r\n";
}

// The refusal of a tree whose destination lies inside it or is the same folder; it takes the place
// of the tree's OK line.
std::string Pertains(const std::string& entry) {
  return "\r\n" + entry + " Dest dir can't pertain to tree\r\n";
}

constexpr const char* kHalted = "*** Halted by user ***\r\n";

std::string Renamed(const std::string& source, const std::string& document) {
  return source + ": name taken by an earlier file of this batch, written as " + document + "\r\n";
}

TEST(BatchTest, ReportsEachEntryInListOrder) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "rock/empty/", "notes.txt", "out/"});
  const std::vector<std::string> entries = {dir / "rock", dir / "missing.gp4", dir / "notes.txt",
                                            dir / "rock/"};
  ProgressRecorder progress;
  BatchRun run = RunList(entries, dir / "out", &progress);
  // The missing file and the text file fail in their places without stopping what follows. The
  // tree keeps its OK line although its file failed: the line tells that the walk was completed.
  EXPECT_EQ(run.Report, BadFileType(dir / "rock/a.gp4") + TreeOk(dir / "rock") +
                            CantOpen(dir / "missing.gp4") + BadFileType(dir / "notes.txt") +
                            BadFileType(dir / "rock//a.gp4") + TreeOk(dir / "rock/"));
  // A tree given with a trailing separator, as the window adds trees, names its files
  // with a doubled one: the walk appends a separator and the name.
  EXPECT_EQ(run.Diagnostics, "");
  // Progress names what is about to be written, not the source, and comes even for a source that
  // then can't be opened. The tree's own folder gets no call, just the folder beneath it.
  const std::vector<ProgressCall> calls = {
      {kProgressFolder, dir / "out/rock/empty"}, {kProgressFile, dir / "out/rock/a.svf"},
      {kProgressFile, dir / "out/missing.svf"},  {kProgressFile, dir / "out/notes.svf"},
      {kProgressFolder, dir / "out/rock/empty"}, {kProgressFile, dir / "out/rock/a.svf"},
  };
  std::vector<ProgressCall> seen = progress.Calls;
  // Within a tree the listing decides the order; across entries the list does.
  if (ListingOrder(dir.Path() / "rock").front() == "a.gp4") {
    std::swap(seen[0], seen[1]);
    std::swap(seen[4], seen[5]);
  }
  EXPECT_EQ(seen, calls);
  EXPECT_EQ(run.Tally.Converted, 0u);
  EXPECT_EQ(run.Tally.Failed, 4u);
  EXPECT_EQ(run.Tally.Refused, 0u);
  EXPECT_FALSE(run.Tally.Halted);
}

TEST(BatchTest, AConvertedFileEntryGetsItsOkLine) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  MakeTree(dir.Path(), {"tabs/", "rock/", "out/"});
  WriteFile(dir / "tabs/song.gp3", song);
  WriteFile(dir / "tabs/any name", song);  // a file entry needs no Guitar Pro extension
  WriteFile(dir / "rock/c.gp4", song);
  WriteFile(dir / "out/song.svf", std::string("an older document, overwritten"));
  const std::vector<std::string> entries = {dir / "tabs/song.gp3", dir / "rock",
                                            dir / "tabs/any name"};
  BatchRun run = RunList(entries, dir / "out", nullptr, "dx");
  // Single files get an OK line with the document's path; rock/c.gp4 has none of its own, as its
  // tree's line stands for it.
  EXPECT_EQ(run.Report, (dir / "out/song.svf") + " OK\r\n" + TreeOk(dir / "rock") +
                            (dir / "out/any name.svf") + " OK\r\n");
  EXPECT_EQ(run.Tally.Converted, 3u);
  EXPECT_EQ(run.Tally.Failed + run.Tally.Refused, 0u);
  struct Expected {
    const char* Source;
    const char* Output;
  };
  const Expected expected[] = {{"tabs/song.gp3", "out/song.svf"},
                               {"rock/c.gp4", "out/rock/c.svf"},
                               {"tabs/any name", "out/any name.svf"}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.Output);
    // The option string reaches every conversion, single or in a tree.
    Conversion direct = Convert(song, OptDrumsTab | OptSv262, (dir / e.Source).c_str());
    ASSERT_EQ(direct.Result, 0) << direct.Report;
    EXPECT_EQ(ReadFile(dir / e.Output), direct.Document);
  }
}

TEST(BatchTest, AFileEntryIsNamedAfterItsFileInTheDestination) {
  TempDir dir;
  // Declared after dir and so destroyed before it: the current directory has moved away when the
  // temporary folder is deleted.
  CurrentDirGuard guard;
  fs::current_path(dir.Path());
  const std::string out = dir / "out";
  struct Row {
    std::string Entry;
    std::string Dest;
    std::string Output;
  };
  // No source exists, so each row ends in a report that it can't be opened; the name under test is
  // seen in the progress call made before that. Just the last extension is replaced, as
  // live.2004.gp3 gives live.2004.svf, and an empty destination adds no separator.
  const Row rows[] = {
      {dir / "tabs/song.gp4", out, out + "/song.svf"},
      {dir / "tabs/song.gp4", out + "/", out + "/song.svf"},  // no separator doubled
      {dir / "tabs/song", out, out + "/song.svf"},
      {dir / "tabs/live.2004.gp3", out, out + "/live.2004.svf"},
      {dir / "tabs/Song.GP4", out, out + "/Song.svf"},
      {dir / "tabs/notes.txt", out, out + "/notes.svf"},  // any extension is converted
      {"song.gp4", "out", "out/song.svf"},                // texts as they stand
      {dir / "tabs/song.gp4", "", "song.svf"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Entry + " into '" + r.Dest + "'");
    ProgressRecorder progress;
    BatchRun run = RunList({r.Entry}, r.Dest, &progress);
    EXPECT_EQ(progress.Calls, (std::vector<ProgressCall>{{kProgressFile, r.Output}}));
    EXPECT_EQ(run.Report, CantOpen(r.Entry));
    EXPECT_EQ(run.Tally.Failed, 1u);
  }
}

TEST(BatchTest, AFileEntryOfTooLongANameIsPassedOver) {
  TempDir dir;
  const std::string base = dir.Path().string();
  const std::string dest = FolderOfLength(base + "/d", 254);  // "/x.svf" makes 260
  struct Row {
    const char* Name;
    std::string Entry;
    std::string Dest;
    std::string Output;  // empty: passed over
    std::string Diagnostics;
  };
  const std::string name260(260, 'n');
  // The limit is on the output path: 254 + 6 for /x.svf makes 260 and passes, 254 + 7 for /xy.svf
  // makes 261 and is refused. A name over 260 characters is counted as refused too, but leaves no
  // message.
  const Row rows[] = {
      {"output of 260 characters", base + "/x.gp4", dest, dest + "/x.svf", ""},
      {"output of 261 characters", base + "/xy.gp4", dest, "",
       "Pathname too long : " + dest + "/xy.svf\n"},
      {"name of 260 characters", base + "/" + name260, base, "",
       "Pathname too long : " + base + "/" + name260 + ".svf\n"},
      {"name of 261 characters", base + "/" + name260 + "n", base, "",
       ""},  // deliberately without a message
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ProgressRecorder progress;
    BatchRun run = RunList({r.Entry}, r.Dest, &progress);
    EXPECT_EQ(run.Diagnostics, r.Diagnostics);
    if (r.Output.empty()) {
      EXPECT_TRUE(progress.Calls.empty());
      EXPECT_EQ(run.Report, "");
      EXPECT_EQ(run.Tally.Refused, 1u);
    } else {
      EXPECT_EQ(progress.TextsOf(kProgressFile), std::vector<std::string>{r.Output});
      EXPECT_EQ(run.Report, CantOpen(r.Entry));
      EXPECT_EQ(run.Tally.Refused, 0u);
    }
  }
}

TEST(BatchTest, RefusesATreeThatHoldsTheDestination) {
  TempDir dir;
  CurrentDirGuard guard;
  MakeTree(dir.Path(), {"music/a.gp4", "music/out/", "music/sub/", "Music/", "out/", "outside/"});
  fs::create_directory_symlink(dir.Path() / "music", dir.Path() / "link");
  // With music as the current directory, "." is the tree itself and "out" is music/out, so both
  // relative rows point into the tree.
  fs::current_path(dir.Path() / "music");
  const std::string base = dir.Path().string();
  struct Row {
    const char* Name;
    std::string Entry;
    std::string Dest;
    bool Refused;
  };
  // The paths have to be compared as the folders they really reach: music/sub/.. is music and
  // link/out is music/out. Whole path parts count, since /out is the beginning of /outside without
  // holding it. The last row is accepted because the destination holds the tree, not the reverse.
  const Row rows[] = {
      {"destination beneath", base + "/music", base + "/music/out", true},
      {"entry with a separator", base + "/music/", base + "/music/out", true},
      {"destination with a separator", base + "/music", base + "/music/out/", true},
      {"same folder", base + "/music", base + "/music", true},
      {"destination through ..", base + "/music", base + "/music/sub/..", true},
      {"relative entry", ".", base + "/music", true},
      {"relative destination", base + "/music", "out", true},
      {"destination through a link", base + "/music", base + "/link/out", true},
      {"entry through a link", base + "/link", base + "/music/out", true},
      {"the root holds every destination", "/", base + "/out", true},
      {"another case is another folder", base + "/music", base + "/Music", false},
      {"a longer name is another folder", base + "/out", base + "/outside", false},
      {"the tree beside the destination", base + "/music/sub", base + "/music", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    BatchRun run = RunList({r.Entry}, r.Dest);
    // music is the one accepted tree with a file in it; out and music/sub are empty and give just
    // the OK line.
    std::string converted = r.Entry == base + "/music" ? BadFileType(base + "/music/a.gp4") : "";
    EXPECT_EQ(run.Report, r.Refused ? Pertains(r.Entry) : converted + TreeOk(r.Entry));
    EXPECT_EQ(run.Tally.Refused, r.Refused ? 1u : 0u);
  }
  // Nothing was made inside the tree by the refused entries.
  EXPECT_EQ(TreeOf(dir.Path() / "music/out"), std::vector<std::string>{});
}

TEST(BatchTest, ATreeThatFailsToSetUpGetsNoOkLineAndTheBatchGoesOn) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/", "pop/"});
  BatchRun run = RunList({dir / "rock", dir / "missing.gp4", dir / "pop"}, dir / "none");
  // Without a destination each tree stops before its files. The file entry between them still gets
  // its turn and fails for its own reason, the missing source.
  EXPECT_EQ(run.Report, "CreateDirectory DDIR error\r\n" + CantOpen(dir / "missing.gp4") +
                            "CreateDirectory DDIR error\r\n");
  EXPECT_EQ(run.Tally.Refused, 2u);
  EXPECT_EQ(run.Tally.Failed, 1u);
}

TEST(BatchTest, ProgressAnswersHaltTheBatch) {
  struct Row {
    const char* Name;
    uint16_t Kind;
    std::string Text;  // under out/
    uint16_t Answer;
    bool Halted;
  };
  // The same answer 1 means different things: before a file entry it ends the batch, inside a tree
  // it skips that one file. ResHalted ends the batch from within a tree, whether given for a file
  // or a folder.
  const Row rows[] = {
      {"any answer before a file entry", kProgressFile, "second.svf", 1, true},
      {"a halt in a tree", kProgressFile, "rock/a.svf", ResHalted, true},
      {"a halt before a subfolder", kProgressFolder, "rock/sub", ResHalted, true},
      {"a skip in a tree", kProgressFile, "rock/a.svf", 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    MakeTree(dir.Path(), {"rock/sub/", "rock/a.gp4", "out/"});
    ProgressRecorder progress;
    const std::string answered = dir / ("out/" + r.Text);
    progress.Answer = [&](uint16_t kind, const std::string& text) {
      return kind == r.Kind && text == answered ? r.Answer : kProgressGoOn;
    };
    const std::vector<std::string> entries = {dir / "first.gp4", dir / "rock", dir / "second.gp4",
                                              dir / "third.gp4"};
    BatchRun run = RunList(entries, dir / "out", &progress);
    // With a halt at rock/sub, a.gp4 has been reported just if the listing put it before sub, so
    // the expected report depends on this.
    bool fileFirst = ListingOrder(dir.Path() / "rock").front() == "a.gp4";
    std::string report;
    if (r.Kind == kProgressFolder) {
      report = CantOpen(dir / "first.gp4") + (fileFirst ? BadFileType(dir / "rock/a.gp4") : "") +
               kHalted;
    } else if (r.Halted) {
      // Halting at rock/a.svf loses both the file's line and the tree's OK line; halting at
      // second.svf comes after the whole tree was reported.
      report =
          CantOpen(dir / "first.gp4") +
          (r.Text == "rock/a.svf" ? "" : BadFileType(dir / "rock/a.gp4") + TreeOk(dir / "rock")) +
          kHalted;
    } else {
      report = CantOpen(dir / "first.gp4") + TreeOk(dir / "rock") + CantOpen(dir / "second.gp4") +
               CantOpen(dir / "third.gp4");
    }
    EXPECT_EQ(run.Report, report);
    EXPECT_EQ(run.Tally.Halted, r.Halted);
    if (r.Halted) {
      EXPECT_EQ(progress.Calls.back(), (ProgressCall{r.Kind, answered}));
    }
  }
}

TEST(BatchTest, AnEntryIsAFolderWhenTheBatchReachesIt) {
  TempDir dir;
  MakeTree(dir.Path(), {"out/"});
  ProgressRecorder progress;
  // The callback runs when the batch has already begun and makes the folder that the next entry
  // names. Had the entries been sorted into files and folders at the start, later would have been
  // taken for a file.
  progress.Answer = [&](uint16_t kind, const std::string&) {
    if (kind == kProgressFile) fs::create_directory(dir.Path() / "later");
    return kProgressGoOn;
  };
  BatchRun run = RunList({dir / "first.gp4", dir / "later"}, dir / "out", &progress);
  EXPECT_EQ(run.Report, CantOpen(dir / "first.gp4") + TreeOk(dir / "later"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "out/later"));
}

// Documents that cannot be saved, in a child process with a limit on file sizes and as
// a user that permissions refuse: each is reported, the batch goes on, nothing partial or
// temporary is left and older documents stay as they were.
TEST(BatchTest, FailedSavesAreReportedAndTheBatchGoesOn) {
  SongSpec longSong = SimpleSong();
  longSong.Measures.assign(200, MeasureSpec{});
  longSong.Measures[0].Flags = 0x03;
  longSong.Beats.assign(200, longSong.Beats[0]);
  const std::vector<uint8_t> small = BuildSong(SimpleSong());
  const std::string old = "an older document, kept";
  const std::vector<uint8_t> oldBytes(old.begin(), old.end());
  constexpr rlim_t kLimit = 2000;  // the small song's document fits, the long one's not
  ASSERT_LT(Convert(small).Document.size(), kLimit);
  ASSERT_GT(Convert(BuildSong(longSong)).Document.size(), kLimit);

  TempDir dir;
  // A folder already stands where rock's document should go, so that file can't be created even in
  // a writable destination.
  MakeTree(dir.Path(), {"out/rock/a.svf/", "locked/", "rock/"});
  WriteFile(dir / "rock/a.gp4", small);
  WriteFile(dir / "long.gp4", BuildSong(longSong));
  WriteFile(dir / "song.gp4", small);
  WriteFile(dir / "out/long.svf", old);
  WriteFile(dir / "locked/song.svf", old);
  // Without write permission no file can be created in locked, while its content can still be
  // listed and read. Permissions don't bind root, hence the run as another user.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::string text;
  ASSERT_TRUE(RunUnprivileged(
      dir.Path(),
      [&] {
        if (!LimitFileSize(kLimit)) return std::string("no limit");
        std::string out;
        for (const char* dest : {"out", "locked", "none"}) {
          BatchRun run = RunList({dir / "rock", dir / "long.gp4", dir / "song.gp4"}, dir / dest);
          // What is to be checked goes into the one string handed back to the test: converted,
          // failed and refused, then the report.
          out += std::to_string(run.Tally.Converted) + " " + std::to_string(run.Tally.Failed) +
                 " " + std::to_string(run.Tally.Refused) + "|" + run.Report + "|";
        }
        return out;
      },
      &text));
  // The blocked tree file and the oversized document fail and the small one is written, which
  // gives 1 2 0. The tree ends with OK all the same.
  std::string expected = "1 2 0|Can't create/open " + (dir / "out/rock/a.svf") + "\n" +
                         TreeOk(dir / "rock") + "Write error " + (dir / "out/long.svf") + "\n" +
                         (dir / "out/song.svf") + " OK\r\n|";
  // The read-only destination cannot take the tree's mirror folder either.
  expected += "0 2 1|CreateDirectory DDIR error\r\nCan't create/open " + (dir / "locked/long.svf") +
              "\nCan't create/open " + (dir / "locked/song.svf") + "\n|";
  expected += "0 2 1|CreateDirectory DDIR error\r\nCan't create/open " + (dir / "none/long.svf") +
              "\nCan't create/open " + (dir / "none/song.svf") + "\n|";
  EXPECT_EQ(text, expected);
  // Write permission has to return before the content of the folder can be deleted with the
  // temporary folder.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(TreeOf(dir / "out"),
            (std::vector<std::string>{"long.svf", "rock/", "rock/a.svf/", "song.svf"}));
  EXPECT_EQ(ReadFile(dir / "out/long.svf"), oldBytes);
  EXPECT_EQ(ReadFile(dir / "out/song.svf"), Convert(small, 0, (dir / "song.gp4").c_str()).Document);
  EXPECT_EQ(TreeOf(dir / "locked"), std::vector<std::string>{"song.svf"});
  EXPECT_EQ(ReadFile(dir / "locked/song.svf"), oldBytes);
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// A document another source of the batch wrote is never replaced: the later file is
// written under its whole name, the report says so after the file's other lines, and the
// names are given in list order whatever the number of threads. The same source again
// writes its own document again, a failed conversion leaves its name free, and a
// document from an earlier batch is replaced.
TEST(BatchTest, AFileNeverReplacesTheDocumentOfAnotherSourceOfTheBatch) {
  const std::vector<Example> examples = BundledExamples();
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir dir;
    MakeTree(dir.Path(), {"a/", "b/", "d/", "c/take.gp4", "out/"});
    WriteFile(dir / "a/take.gp4", examples[0].Bytes);
    WriteFile(dir / "b/take.gp4", examples[1].Bytes);
    WriteFile(dir / "d/take.gp4", examples[2].Bytes);
    WriteFile(dir / "out/take.svf", std::string("from an earlier batch"));
    const std::string out = dir / "out";
    ProgressRecorder progress;
    BatchRun run = RunList({dir / "a/take.gp4", dir / "b/take.gp4", dir / "a/take.gp4",
                            dir / "c/take.gp4", dir / "d/take.gp4"},
                           out, &progress, "", threads);
    // Traced in list order: a takes take.svf, b finds it taken and becomes take.gp4.svf, a comes
    // back to its own document, c is offered take.gp4 (2).svf but fails, and d takes that freed
    // name. c gets no rename line, since it wrote nothing.
    EXPECT_EQ(run.Report, out + "/take.svf OK\r\n" + out + "/take.gp4.svf OK\r\n" +
                              Renamed(dir / "b/take.gp4", out + "/take.gp4.svf") + out +
                              "/take.svf OK\r\n" + BadFileType(dir / "c/take.gp4") + out +
                              "/take.gp4 (2).svf OK\r\n" +
                              Renamed(dir / "d/take.gp4", out + "/take.gp4 (2).svf"));
    // c and d show the same path because a name is announced before it is known whether the
    // conversion succeeds.
    EXPECT_EQ(progress.TextsOf(kProgressFile),
              (std::vector<std::string>{out + "/take.svf", out + "/take.gp4.svf", out + "/take.svf",
                                        out + "/take.gp4 (2).svf", out + "/take.gp4 (2).svf"}));
    EXPECT_EQ(run.Tally.Converted, 4u);
    EXPECT_EQ(run.Tally.Failed, 1u);
    EXPECT_EQ(run.Tally.Renamed, 2u);
    EXPECT_EQ(ReadFile(out + "/take.svf"),
              Convert(examples[0].Bytes, 0, (dir / "a/take.gp4").c_str()).Document);
    EXPECT_EQ(ReadFile(out + "/take.gp4.svf"),
              Convert(examples[1].Bytes, 0, (dir / "b/take.gp4").c_str()).Document);
    EXPECT_EQ(ReadFile(out + "/take.gp4 (2).svf"),
              Convert(examples[2].Bytes, 0, (dir / "d/take.gp4").c_str()).Document);
    EXPECT_EQ(FilesUnder(out).size(), 3u);
  }
}

// In a tree the listing decides which of "Song.gp3", "Song.gp4" and "song.GP4" keeps
// its own name; names that differ only in case are one name, as the destination may not
// tell them apart. Every document is written, each rename named in the report.
TEST(BatchTest, SourcesOfOneNameInATreeEachGetADocument) {
  const std::vector<Example> examples = BundledExamples();
  TempDir dir;
  MakeTree(dir.Path(), {"music/", "out/"});
  const std::vector<std::string> names = {"Song.gp3", "Song.gp4", "song.GP4"};
  for (size_t i = 0; i < names.size(); ++i)
    WriteFile(dir / ("music/" + names[i]), examples[i].Bytes);
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::vector<std::string> order = ListingOrder(dir.Path() / "music");
  // The same on every machine: the case-blind order, then the bytes.
  EXPECT_EQ(order, (std::vector<std::string>{"Song.gp3", "Song.gp4", "song.GP4"}));
  std::vector<std::string> documents;
  std::string report;
  for (size_t i = 0; i < order.size(); ++i) {
    std::string document = order[i].substr(0, 4) + ".svf";
    if (i > 0) document = order[i] + ".svf";
    if (i == 2 && lower(order[2]) == lower(order[1])) document = order[2] + " (2).svf";
    documents.push_back(document);
    if (i > 0) report += Renamed(dir / ("music/" + order[i]), dir / ("out/music/" + document));
  }
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    fs::remove_all(dir.Path() / "out/music");
    BatchRun run = RunList({dir / "music"}, dir / "out", nullptr, "", threads);
    EXPECT_EQ(run.Report, report + TreeOk(dir / "music"));
    EXPECT_EQ(run.Tally.Converted, 3u);
    EXPECT_EQ(run.Tally.Renamed, 2u);
    EXPECT_EQ(FilesUnder(dir.Path() / "out").size(), 3u);
    for (size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(order[i]);
      size_t example =
          static_cast<size_t>(std::find(names.begin(), names.end(), order[i]) - names.begin());
      EXPECT_EQ(
          ReadFile(dir / ("out/music/" + documents[i])),
          Convert(examples[example].Bytes, 0, (dir / ("music/" + order[i])).c_str()).Document);
    }
  }
}

// What a user sees does not depend on the number of threads: a large tree of good, cut
// and bad files, names taken twice, a mirror folder that cannot be made and names too
// long, with file entries around it, gives the same report, messages, progress calls,
// tally and documents on one thread and on six.
TEST(BatchTest, SeveralThreadsGiveWhatOneGives) {
  const std::vector<Example> examples = BundledExamples();
  TempDir dir;
  fs::create_directories(dir.Path() / "tree");
  int n = 0;
  for (int folder = 0; folder < 12; ++folder) {
    std::string sub = "tree/f" + std::to_string(folder) + (folder % 3 ? "" : "/deeper");
    fs::create_directories(dir.Path() / sub);
    for (const Example& e : examples) {
      // Copy 0 is whole, copy 1 is cut to two thirds, copy 2 is plain text, and copy 3 is whole
      // and stored twice, as .gp3 and .gp4, to force a rename. The running number keeps the other
      // stems different.
      for (int copy = 0; copy < 4; ++copy) {
        std::string stem = dir / (sub + "/" + std::to_string(n++));
        std::vector<uint8_t> bytes = e.Bytes;
        if (copy == 1) bytes.resize(bytes.size() * 2 / 3);
        if (copy == 2) bytes = std::vector<uint8_t>(kNotATab.begin(), kNotATab.end());
        WriteFile(stem + (copy == 3 ? ".gp3" : ".gp4"), bytes);
        if (copy == 3) WriteFile(stem + ".gp4", e.Bytes);  // the same name twice
      }
    }
  }
  MakeTree(dir.Path(), {"tree/blocked/x.gp4"});
  // 13 characters for /out/tree/f1/, 240 for this name and 8 for /far.svf already make 261, one
  // more than a document's path may have, wherever the temporary folder lies.
  fs::create_directories(dir.Path() / "tree/f1" / std::string(240, 'l'));
  WriteFile(dir / ("tree/f1/" + std::string(240, 'l') + "/far.gp4"), examples[0].Bytes);
  WriteFile(dir / "single.gp4", examples[1].Bytes);
  // single.gp4 comes twice and writes its own document again; f2 is walked once inside tree and
  // once by itself, where it gets a mirror folder of its own.
  const std::vector<std::string> entries = {dir / "single.gp4", dir / "tree", dir / "missing.gp4",
                                            dir / "single.gp4", dir / "tree/f2"};
  struct Outcome {
    BatchRun Run;
    std::vector<ProgressCall> Calls;
    std::map<std::string, std::vector<uint8_t>> Documents;
  };
  auto run = [&](unsigned threads) {
    // Each run has to start from the same destination, with a file planted at out/tree/blocked so
    // that the folder of that name can't be made.
    fs::remove_all(dir.Path() / "out");
    MakeTree(dir.Path(), {"out/tree/"});
    WriteFile(dir / "out/tree/blocked", std::string("a file where the mirror folder goes"));
    ProgressRecorder progress;
    // Braced initializers are evaluated left to right, so RunList has finished before
    // progress.Calls is copied; in the other order the calls would be empty.
    Outcome o{RunList(entries, dir / "out", &progress, "dr", threads), progress.Calls, {}};
    o.Documents = FilesUnder(dir.Path() / "out");
    return o;
  };
  Outcome one = run(1);
  Outcome six = run(6);
  EXPECT_EQ(six.Run.Report, one.Run.Report);
  EXPECT_EQ(six.Run.Diagnostics, one.Run.Diagnostics);
  EXPECT_EQ(six.Calls, one.Calls);
  EXPECT_EQ(six.Run.Tally.Converted, one.Run.Tally.Converted);
  EXPECT_EQ(six.Run.Tally.Failed, one.Run.Tally.Failed);
  EXPECT_EQ(six.Run.Tally.Refused, one.Run.Tally.Refused);
  EXPECT_EQ(six.Run.Tally.Renamed, one.Run.Tally.Renamed);
  EXPECT_TRUE(six.Documents == one.Documents);
  // The tree holds what the comparison is about.
  EXPECT_GT(one.Run.Tally.Converted, 100u);
  // Two runs that did next to nothing would also be equal; these bounds show that failures,
  // renames and refusals really took part.
  EXPECT_GT(one.Run.Tally.Failed, 50u);
  EXPECT_GT(one.Run.Tally.Renamed, 40u);
  EXPECT_EQ(one.Run.Tally.Refused, 2u);
  EXPECT_NE(one.Run.Diagnostics.find("Pas un directory"), std::string::npos);
  EXPECT_NE(one.Run.Diagnostics.find("Pathname too long"), std::string::npos);
}

// Whatever allocation of the batch's own records finds no memory, on whichever thread,
// nothing escapes and the batch goes on: the file whose work it was fails with its line,
// every other says what it would have said. Each allocation of a small batch is refused
// in turn.
TEST(BatchTest, AFileWhoseWorkFindsNoMemoryFailsAndTheBatchGoesOn) {
  const std::vector<Example> examples = BundledExamples();
  TempDir dir;
  MakeTree(dir.Path(), {"out/", "tree/"});
  WriteFile(dir / "a.gp4", examples[0].Bytes);
  WriteFile(dir / "bad.gp4", kNotATab);
  WriteFile(dir / "tree/x.gp4", examples[1].Bytes);
  WriteFile(dir / "tree/y.gp4", kNotATab);
  WriteFile(dir / "b.gp4", examples[2].Bytes);
  const std::string out = dir / "out";
  const std::vector<std::string> entries = {dir / "a.gp4", dir / "bad.gp4", dir / "tree",
                                            dir / "b.gp4"};
  // The report in pieces: each file's, then what follows it.
  struct Piece {
    std::string Source;  // empty: no file's
    std::string Text;
  };
  std::vector<Piece> pieces = {{dir / "a.gp4", out + "/a.svf OK\r\n"},
                               {dir / "bad.gp4", BadFileType(dir / "bad.gp4")}};
  for (const std::string& n : ListingOrder(dir.Path() / "tree")) {
    pieces.push_back({dir / ("tree/" + n), n == "x.gp4" ? "" : BadFileType(dir / ("tree/" + n))});
  }
  pieces.push_back({"", TreeOk(dir / "tree")});
  pieces.push_back({dir / "b.gp4", out + "/b.svf OK\r\n"});
  std::vector<std::string> allowed;
  std::string whole;
  for (const Piece& p : pieces) whole += p.Text;
  allowed.push_back(whole);
  for (size_t failed = 0; failed < pieces.size(); ++failed) {
    if (pieces[failed].Source.empty()) continue;
    std::string report;
    for (size_t i = 0; i < pieces.size(); ++i) {
      report +=
          i == failed ? "Can't allocate memory for " + pieces[i].Source + "\n" : pieces[i].Text;
    }
    allowed.push_back(report);
  }
  for (unsigned threads : {1u, 3u}) {
    gNewCalls = 0;
    BatchRun counted = RunList(entries, out, nullptr, "", threads);
    long calls = gNewCalls.load();
    ASSERT_EQ(counted.Report, whole);
    int failedOnce = 0;
    for (long at = 1; at <= calls + 10; ++at) {
      SCOPED_TRACE(std::to_string(threads) + " threads, allocation " + std::to_string(at));
      fs::remove_all(dir.Path() / "out");
      fs::create_directory(dir.Path() / "out");
      std::vector<const char*> list;
      for (const std::string& e : entries) list.push_back(e.c_str());
      // The report is taken into room made beforehand: the refusals are the batch's own.
      std::string text;
      text.reserve(1 << 16);
      ReportSink sink;
      void* user;
      GetReportSink(&sink, &user);
      SetReportSink([](void* into, const char* t) { *static_cast<std::string*>(into) += t; },
                    &text);
      BatchSettings settings;
      settings.Threads = threads;
      gNewCalls = 0;
      gRefuseNewAt = at;
      BatchTally tally = RunBatch(list.data(), list.size(), out.c_str(), "", Progress{}, settings);
      gRefuseNewAt = 0;
      SetReportSink(sink, user);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), text), allowed.end()) << text;
      if (text != whole) ++failedOnce;
      EXPECT_EQ(tally.Converted + tally.Failed, 5u);
      EXPECT_EQ(tally.Failed,
                text == whole ? 2u
                              : 3u - (text.find("Can't allocate memory for " + (dir / "bad.gp4")) !=
                                          std::string::npos ||
                                      text.find("Can't allocate memory for " +
                                                (dir / "tree/y.gp4")) != std::string::npos));
      if (HasFailure()) break;
    }
    // Some refusals did reach a file's work, which one thread alone cannot try again.
    if (threads == 1) {
      EXPECT_GT(failedOnce, 0);
    }
  }
}

// A mirror folder swapped for a link while the batch writes into it: the documents go on
// into the folder the batch made, never through the link.
TEST(BatchTest, AMirrorFolderSwappedForALinkIsNeverWrittenThrough) {
  const std::vector<Example> examples = BundledExamples();
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir dir;
    MakeTree(dir.Path(), {"out/", "other/", "tree/d/"});
    for (int i = 0; i < 20; ++i) {
      WriteFile(dir / ("tree/d/" + std::to_string(i) + ".gp4"),
                examples[i % examples.size()].Bytes);
    }
    ProgressRecorder progress;
    bool swapped = false;
    progress.Answer = [&](uint16_t kind, const std::string&) {
      if (kind == kProgressFile && !swapped) {
        swapped = true;
        fs::rename(dir.Path() / "out/tree/d", dir.Path() / "out/tree/moved");
        fs::create_directory_symlink(dir.Path() / "other", dir.Path() / "out/tree/d");
      }
      return kProgressGoOn;
    };
    BatchRun run = RunList({dir / "tree"}, dir / "out", &progress, "", threads);
    EXPECT_EQ(run.Report, TreeOk(dir / "tree"));
    EXPECT_EQ(run.Tally.Converted, 20u);
    EXPECT_EQ(FilesUnder(dir.Path() / "out/tree/moved").size(), 20u);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "other"));
  }
}

// The temporary files that a killed batch left in the folders a batch writes into, the
// destination and the mirror folders, are removed; those of a process that runs stay.
TEST(BatchTest, TemporariesLeftByAKilledBatchAreRemoved) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string left = ".lvn-" + std::to_string(gone) + "-0123456789abcdef";
  const std::string live = ".lvn-" + std::to_string(getpid()) + "-0123456789abcdef";
  TempDir dir;
  MakeTree(dir.Path(), {"out/tree/sub/", "tree/sub/a.gp4", "out/elsewhere/"});
  for (const char* folder : {"out", "out/tree", "out/tree/sub", "out/elsewhere"}) {
    WriteFile(dir / (std::string(folder) + "/" + left), std::string("a whole document"));
    WriteFile(dir / (std::string(folder) + "/" + live), std::string("a whole document"));
  }
  BatchRun run = RunList({dir / "tree", dir / "single.gp4"}, dir / "out");
  EXPECT_EQ(run.Report, BadFileType(dir / "tree/sub/a.gp4") + TreeOk(dir / "tree") +
                            CantOpen(dir / "single.gp4"));
  for (const char* folder : {"out", "out/tree", "out/tree/sub"}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(fs::exists(dir.Path() / folder / left));
    EXPECT_TRUE(fs::exists(dir.Path() / folder / live));
  }
  // A folder the batch does not write into is left as it is.
  EXPECT_TRUE(fs::exists(dir.Path() / "out/elsewhere" / left));
}

// A destination that is a folder of the tree under another name, as a mount shows it,
// is refused like any other inside the tree, and nothing is made in the tree. Run in a
// mount namespace of its own, where the system allows one.
TEST(BatchTest, ADestinationMountedFromInsideTheTreeIsRefused) {
  TempDir dir;
  MakeTree(dir.Path(), {"music/a.gp4", "music/sub/deeper/", "bind/", "music-view/", "out/"});
  const std::string base = dir.Path().string();
  std::string text;
  ASSERT_TRUE(RunInChild(
      [&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount((base + "/music/sub").c_str(), (base + "/bind").c_str(), nullptr, MS_BIND,
                  nullptr) != 0 ||
            mount((base + "/music").c_str(), (base + "/music-view").c_str(), nullptr, MS_BIND,
                  nullptr) != 0) {
          return std::string("no mount namespace");
        }
        std::string out;
        for (const auto& [entry, dest] : std::vector<std::pair<std::string, std::string>>{
                 {base + "/music", base + "/bind"},
                 {base + "/music", base + "/bind/deeper"},
                 {base + "/music-view", base + "/music/sub"},
                 {base + "/music", base + "/out"}}) {
          out += RunList({entry}, dest).Report + "|";
        }
        return out;
      },
      &text));
  if (text == "no mount namespace") GTEST_SKIP() << "the system allows no mount namespace here";
  EXPECT_EQ(text, Pertains(base + "/music") + "|" + Pertains(base + "/music") + "|" +
                      Pertains(base + "/music-view") + "|" + BadFileType(base + "/music/a.gp4") +
                      TreeOk(base + "/music") + "|");
  EXPECT_EQ(TreeOf(dir.Path() / "music"),
            (std::vector<std::string>{"a.gp4", "sub/", "sub/deeper/"}));
}

}  // namespace
}  // namespace lorvane::test
