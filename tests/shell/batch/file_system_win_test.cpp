// Windows' own cases of the batch's file system: paths as Windows users type them, names
// in other scripts, the walk of a tree on several threads to its end.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "conversion.h"
#include "examples.h"
#include "shell/batch/batch.h"
#include "shell/batch/file_system.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

TEST(PathFormsWin, SeparatorsDrivesAndSharesAreTold) {
  struct Case {
    const char* Path;
    bool Absolute;
    const char* LastPart;
  };
  const Case cases[] = {
      {"C:\\Music\\song.gp4", true, "song.gp4"},
      {"C:/Music/song.gp4", true, "song.gp4"},
      {"C:song.gp4", false, "song.gp4"},
      {"C:", false, ""},
      {"\\Music\\song.gp4", false, "song.gp4"},
      {"Music/rock\\a.gp5", false, "a.gp5"},
      {"\\\\server\\share\\a.gp3", true, "a.gp3"},
      {"//server/share/a.gp3", true, "a.gp3"},
      {"C:\\Music\\", true, ""},
      {"song.gp4", false, "song.gp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(IsAbsolutePath(c.Path), c.Absolute);
    EXPECT_STREQ(LastPart(c.Path), c.LastPart);
  }
}

// Full paths as GetFullPathNameW makes them: "\" throughout, "." and ".." gone, a trailing
// separator kept, a drive-relative path taken from that drive's current folder.
TEST(PathFormsWin, FullPathsAreShownWithBackslashes) {
  TempDir dir;
  CurrentDirGuard guard;
  fs::current_path(dir.Path());
  char cwd[kCurrentDirRoom];
  ASSERT_TRUE(GetCurrentDir(cwd, sizeof cwd));
  const std::string here = cwd;
  const std::string drive = here.substr(0, 2);
  struct Case {
    std::string Path;
    std::string Full;
  };
  const std::vector<Case> cases = {
      {"rock/a.gp4", here + "\\rock\\a.gp4"},
      {"rock\\..\\jazz\\", here + "\\jazz\\"},
      {drive + "rock/./a.gp4", here + "\\rock\\a.gp4"},
      {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
      {"//server/share/y/", "\\\\server\\share\\y\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    char full[kCurrentDirRoom];
    ASSERT_TRUE(FullPath(c.Path.c_str(), full, sizeof full));
    EXPECT_EQ(full, c.Full);
  }
}

struct WinBatchRun {
  BatchTally Tally;
  std::string Report;
  std::string Diagnostics;
};

WinBatchRun RunWinBatch(const std::vector<std::string>& entries, const std::string& dest,
                        unsigned threads) {
  std::vector<const char*> list;
  for (const std::string& e : entries) list.push_back(e.c_str());
  ReportCapture report;
  DiagnosticCapture diagnostics;
  BatchSettings settings;
  settings.Threads = threads;
  WinBatchRun run;
  run.Tally = RunBatch(list.data(), list.size(), dest.c_str(), "", Progress{}, settings);
  run.Report = report.Text();
  run.Diagnostics = diagnostics.Text();
  return run;
}

// A tree typed with either separator, with or without a trailing one, from its drive or
// from the current folder, gives one report, its paths with "\", and the same documents,
// names in other scripts included; on several threads the pool runs to its end.
TEST(TreeWin, ATreeTypedAnyWayGivesOneReportAndTheSameDocuments) {
  const std::vector<Example> examples = BundledExamples();
  TempDir dir;
  const std::vector<std::string> names = {"rock/\u00c9t\u00e9.gp4", "rock/\u65e5\u672c/\u6b4c.gp5",
                                          "rock/a.gtp", "rock/sub/b.gp3"};
  MakeTree(dir.Path(), {"rock/sub/", "rock/\u65e5\u672c/bad.gp4"});
  for (size_t i = 0; i < names.size(); ++i) {
    WriteFile(dir / names[i], examples[i % examples.size()].Bytes);
  }
  CurrentDirGuard guard;
  fs::current_path(dir.Path());
  const std::string rock = dir / "rock";
  const std::vector<std::string> typed = {rock,   rock + "\\", Utf8Path(dir.Path()) + "/rock/",
                                          "rock", ".\\rock\\", "./rock"};
  for (const std::string& entry : typed) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(entry + ", " + std::to_string(threads) + " threads");
      fs::remove_all(dir.Path() / "out");
      fs::create_directories(dir.Path() / "out");
      WinBatchRun run = RunWinBatch({entry}, dir / "out", threads);
      EXPECT_EQ(run.Tally.Converted, 4u);
      EXPECT_EQ(run.Diagnostics, "");
      // A tree given with its separator names its files with a doubled one, as on Linux.
      const std::string shown = IsSeparator(entry.back()) ? rock + "\\" : rock;
      EXPECT_EQ(run.Report,
                BadFileType(shown + "\\\u65e5\u672c\\bad.gp4") + "\r\n" + entry + " OK\r\n");
      for (size_t i = 0; i < names.size(); ++i) {
        std::string document = dir / ("out/" + names[i]);
        document = document.substr(0, document.rfind('.')) + ".svf";
        SCOPED_TRACE(document);
        EXPECT_EQ(
            ReadFile(document),
            Convert(examples[i % examples.size()].Bytes, 0, (dir / names[i]).c_str()).Document);
      }
    }
  }
}

// A junction or a link to a folder is not followed, as a link is not on Linux.
TEST(TreeWin, LinksToFoldersAreNotFollowed) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "elsewhere/b.gp4", "out/"});
  std::wstring link = (dir.Path() / "rock" / "link").wstring();
  std::wstring target = (dir.Path() / "elsewhere").wstring();
  // Wine says yes and makes nothing, which would leave nothing to pass over.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no link to a folder can be made here (error " << GetLastError() << ")";
  }
  WinBatchRun run = RunWinBatch({dir / "rock"}, dir / "out", 2);
  EXPECT_EQ(run.Tally.Failed, 1u);  // a.gp4 alone, which is no Guitar Pro file
  EXPECT_FALSE(fs::exists(dir.Path() / "out" / "rock" / "link"));
}

}  // namespace
}  // namespace lorvane::test
