/*
 * Runs ConvertTree on small trees in temporary folders and compares its result, report,
 * diagnostics, progress calls and tally, and the tree it leaves under the destination. RunTree
 * gathers these for one run. Where the order of entries matters, the expected texts are put
 * together from ListingOrder of the real folder. A tree that cannot be set up, or whose starting
 * place is lost, gives 1; trouble with a single entry is reported and the walk goes on. To change
 * the disk in the middle of a walk, a test does it from the progress callback.
 */
#include "shell/batch/tree.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "core/job.h"
#include "gp_file.h"

namespace lorvane::test {
namespace {

// What one walk gives back besides the files on disk. Result is 0 even when entries were passed
// over or failed to convert; it is 1 when the tree could not be set up or the walk lost its top
// folder or starting folder, and ResHalted after a halt.
struct TreeRun {
  uint16_t Result;
  std::string Report;
  std::string Diagnostics;
  BatchTally Tally;
};

// Runs ConvertTree and checks that it left the current directory as it found it.
TreeRun RunTree(const std::string& source, const std::string& dest,
                ProgressRecorder* recorder = nullptr, bool sameDirAfter = true) {
  // Both captures must exist before ConvertTree runs, and their texts are copied into the result
  // before they are destroyed at the return.
  ReportCapture report;
  DiagnosticCapture diagnostics;
  ProgressRecorder none;
  // fs::current_path throws when the current folder has been removed. A test that removes it
  // passes false, so that the folder is asked for neither here nor after the run.
  fs::path before = sameDirAfter ? fs::current_path() : fs::path();
  // The braces zero the tally, so the counts checked later come from this run alone.
  TreeRun run{};
  run.Result = ConvertTree(source.c_str(), dest.c_str(), "", (recorder ? recorder : &none)->Hook(),
                           &run.Tally);
  if (sameDirAfter) {
    EXPECT_EQ(fs::current_path(), before);
  }
  run.Report = report.Text();
  run.Diagnostics = diagnostics.Text();
  return run;
}

TEST(TreeTest, MirrorTailNamesTheMirrorFolder) {
  struct Row {
    const char* Source;
    const char* Tail;  // null: straight into the destination
  };
  // The tail starts at the separator before the last name and runs to the end of the text, a
  // trailing separator included. Set behind "/out", the tail "/rock" gives "/out/rock". The root
  // has no last name, hence the null.
  const Row rows[] = {
      {"/music/rock", "/rock"},
      {"/music/rock/", "/rock/"},
      {"/music", "/music"},
      {"/music/", "/music/"},
      {"/m", "/m"},
      {"/", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Source);
    const char* tail = MirrorTail(r.Source);
    if (r.Tail) {
      ASSERT_NE(tail, nullptr);
      EXPECT_STREQ(tail, r.Tail);
    } else {
      EXPECT_EQ(tail, nullptr);
    }
  }
}

TEST(TreeTest, MirrorsEveryFolderEmptyOnesToo) {
  struct Row {
    const char* Source;  // under the temporary folder; relative ones are taken from it
    const char* Dest;
  };
  // Different spellings of one source and one destination, which must all give the same mirror:
  // trailing separators, "." and ".." inside the path, and paths relative to the current folder.
  const Row rows[] = {
      {"music/rock", "out"},           {"music/rock/", "out"},
      {"music/rock", "out/"},          {"music/./rock/../rock", "out/."},
      {"@rel:music/rock", "@rel:out"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Source) + " into " + r.Dest);
    TempDir dir;
    CurrentDirGuard guard;
    fs::current_path(dir.Path());
    MakeTree(dir.Path(),
             {"music/rock/sub/deeper/very empty/", "music/rock/empty/", "music/rock/notes.txt",
              "music/rock/sub/cover.png", "music/pop/", "out/"});
    // Cuts the five characters of "@rel:" and leaves the rest relative, to be taken from the
    // current folder set above; other texts are put under the temporary folder.
    auto place = [&](const char* text) {
      return std::strncmp(text, "@rel:", 5) == 0 ? std::string(text + 5) : dir / text;
    };
    TreeRun run = RunTree(place(r.Source), place(r.Dest));
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Report, "");
    EXPECT_EQ(run.Diagnostics, "");
    // The text file and the picture leave no trace, music/pop lies beside the source and is not
    // touched, and folders without any tab are made all the same.
    EXPECT_EQ(TreeOf(dir.Path() / "out"),
              (std::vector<std::string>{"rock/", "rock/empty/", "rock/sub/", "rock/sub/deeper/",
                                        "rock/sub/deeper/very empty/"}));
  }
}

// The same rock folder that gives its name to the mirror when it is the source lies one level down
// here, because the source is its parent.
TEST(TreeTest, TheMirrorFolderIsNamedAfterTheLastPart) {
  TempDir dir;
  MakeTree(dir.Path(), {"music/rock/", "out/"});
  ASSERT_EQ(RunTree(dir / "music", dir / "out").Result, 0);
  EXPECT_EQ(TreeOf(dir.Path() / "out"), (std::vector<std::string>{"music/", "music/rock/"}));
}

TEST(TreeTest, ConvertsEveryGuitarProFileIntoItsMirroredPlace) {
  TempDir dir;
  const std::vector<uint8_t> v3 = BuildSong(SimpleSong());
  const std::vector<uint8_t> v4 = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  const std::vector<uint8_t> v5 = BuildSong(SimpleSong("FICHIER GUITAR PRO v5.10"));
  // MakeTree fills broken.gp4 with something that is no tab, so it passes the test of its
  // extension and fails in the conversion. It lies beside good files to show that the failure
  // stops none of them.
  MakeTree(dir.Path(), {"rock/sub/deeper/", "rock/sub/broken.gp4", "out/"});
  WriteFile(dir / "rock/Song.GP4", v4);
  WriteFile(dir / "rock/sub/five.gp5", v5);
  WriteFile(dir / "rock/sub/b.gp3", v3);
  WriteFile(dir / "rock/sub/deeper/c d.gtp", v3);
  TreeRun run = RunTree(dir / "rock", dir / "out");
  EXPECT_EQ(run.Result, 0);
  // A converted file of a tree adds nothing to the report; only the failure shows.
  EXPECT_EQ(run.Report, BadFileType(dir / "rock/sub/broken.gp4"));
  EXPECT_EQ(TreeOf(dir.Path() / "out"),
            (std::vector<std::string>{"rock/", "rock/Song.svf", "rock/sub/", "rock/sub/b.svf",
                                      "rock/sub/deeper/", "rock/sub/deeper/c d.svf",
                                      "rock/sub/five.svf"}));
  struct Expected {
    const char* Source;
    const char* Output;
    const std::vector<uint8_t>& Bytes;
  };
  // The extension is replaced whatever its case, Song.GP4 becoming Song.svf, and c d.gtp holds the
  // same bytes as b.gp3.
  const Expected expected[] = {
      {"rock/Song.GP4", "out/rock/Song.svf", v4},
      {"rock/sub/b.gp3", "out/rock/sub/b.svf", v3},
      {"rock/sub/deeper/c d.gtp", "out/rock/sub/deeper/c d.svf", v3},
      {"rock/sub/five.gp5", "out/rock/sub/five.svf", v5},
  };
  // The reference is a direct conversion of the same bytes under the same source path, so the walk
  // may neither add to a document nor change it.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.Output);
    Conversion direct = Convert(e.Bytes, 0, (dir / e.Source).c_str());
    ASSERT_EQ(direct.Result, 0) << direct.Report;
    EXPECT_EQ(ReadFile(dir / e.Output), direct.Document);
  }
  EXPECT_EQ(run.Tally.Converted, 4u);
  EXPECT_EQ(run.Tally.Failed, 1u);
  EXPECT_EQ(run.Tally.Refused, 0u);
}

TEST(TreeTest, TakesGuitarProExtensionsInAnyCase) {
  TempDir dir;
  // What counts is the whole text after the last dot, with the case of its letters ignored. So
  // "gp4" and "xgp3" have no extension, "f.gp4.bak" has another one, and "i.GP3 " fails for its
  // trailing space. An accented letter is not taken for a plain G.
  const std::vector<std::string> names = {"Song.GP4", "a.gtp",     "b.Gp3",     "c.gP4", "d.GTP",
                                          ".gp4",     "notes.txt", "k.gp5",     "l.GP5", "xgp3",
                                          "gp4",      "e.gp",      "f.gp4.bak", "g.Ǵp4", "h.gpx",
                                          "i.GP3 ",   "j.svf",     "m.gp6",     "n.gp5x"};
  std::vector<std::string> files;
  for (const std::string& n : names) files.push_back("rock/" + n);
  files.push_back("out/");
  MakeTree(dir.Path(), files);
  // Ten of the nineteen names are taken. ".gp4" is all extension, and its document is named
  // ".svf".
  const std::map<std::string, std::string> taken = {
      {"Song.GP4", "Song.svf"}, {"a.gtp", "a.svf"}, {"b.Gp3", "b.svf"}, {"c.gP4", "c.svf"},
      {"d.GTP", "d.svf"},       {".gp4", ".svf"},   {"k.gp5", "k.svf"}, {"l.GP5", "l.svf"},
      {"e.gp", "e.svf"},        {"h.gpx", "h.svf"},
  };
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
  EXPECT_EQ(run.Result, 0);

  std::string report;
  std::vector<ProgressCall> calls;
  // None of these files holds a tab, so each one taken gives one progress call and one line in the
  // report. A name that is not taken must give neither, which the comparison of the full lists
  // proves.
  for (const std::string& n : ListingOrder(dir.Path() / "rock")) {
    auto it = taken.find(n);
    if (it == taken.end()) continue;
    calls.push_back({kProgressFile, dir / ("out/rock/" + it->second)});
    report += BadFileType(dir / ("rock/" + n));
  }
  EXPECT_EQ(progress.Calls, calls);
  EXPECT_EQ(run.Report, report);
  EXPECT_EQ(run.Diagnostics, "");
  EXPECT_EQ(run.Tally.Failed, 10u);
  EXPECT_EQ(run.Tally.Refused, 0u);
}

TEST(TreeTest, WalksEachSubfolderWhereTheListingMeetsIt) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "rock/z.gp3", "rock/m/x.gp4", "rock/m/n/y.gtp", "out/"});
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
  EXPECT_EQ(run.Result, 0);

  std::string report;
  std::vector<ProgressCall> calls;
  // Builds the expected calls by the same rule as the walk: a folder is announced first, then its
  // whole content follows before the next entry of its parent. It is a std::function because the
  // lambda has to call itself.
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    for (const std::string& n : ListingOrder(dir.Path() / folder)) {
      std::string rel = folder + "/" + n;
      if (fs::is_directory(dir.Path() / rel)) {
        calls.push_back({kProgressFolder, dir / ("out/" + rel)});
        walk(rel);
      } else {
        // Cutting three characters is enough because the files of this tree all have extensions of
        // three letters: "rock/m/n/y.gtp" becomes "rock/m/n/y.svf".
        calls.push_back({kProgressFile, dir / ("out/" + rel.substr(0, rel.size() - 3) + "svf")});
        report += BadFileType(dir / rel);
      }
    }
  };
  walk("rock");
  EXPECT_EQ(progress.Calls, calls);
  EXPECT_EQ(run.Report, report);
  EXPECT_EQ(run.Tally.Failed, 4u);
}

// Whatever order the file system lists them in: by name, the letters of one case taken
// as the other, folders among the files (ties by the bytes: BatchTest's Song.gp4 and
// song.GP4).
TEST(TreeTest, TakesEachFoldersEntriesInNameOrder) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/b1.gp4", "rock/B2.gp3", "rock/a2.gp5", "rock/_u.gp4", "rock/Z.gp4",
                        "rock/\u00e9.gp4", "rock/A1.gp4", "rock/[x.gp4", "rock/m/x.gp4", "out/"});
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
  std::vector<std::string> walked;
  // Takes off the common front part, so that folders and files can be compared as short relative
  // names in the order in which they were announced.
  for (const ProgressCall& call : progress.Calls) {
    walked.push_back(call.Text.substr((dir / "out/rock/").size()));
  }
  // Letters compare as capitals: "[" (5B) and "_" (5F) come after "Z" (5A), whereas small letters
  // would have put them in front. The accented name starts with the byte C3 in UTF-8 and so comes
  // after all the ASCII names.
  EXPECT_EQ(walked,
            (std::vector<std::string>{"A1.svf", "a2.svf", "b1.svf", "B2.svf", "m", "m/x.svf",
                                      "Z.svf", "[x.svf", "_u.svf", "\u00e9.svf"}));
  EXPECT_EQ(run.Result, 0);
}

TEST(TreeTest, KeepsNamesWithSpacesAndNonAsciiLetters) {
  TempDir dir;
  MakeTree(dir.Path(), {"Chansons d'été/Très Bien.GP4", "Chansons d'été/sous dossier/", "out/"});
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "Chansons d'été", dir / "out", &progress);
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(progress.TextsOf(kProgressFile),
            std::vector<std::string>{dir / "out/Chansons d'été/Très Bien.svf"});
  EXPECT_EQ(run.Report, BadFileType(dir / "Chansons d'été/Très Bien.GP4"));
  // The file is no tab, so no document appears, but both folders are mirrored with their names
  // intact.
  EXPECT_EQ(TreeOf(dir.Path() / "out"),
            (std::vector<std::string>{"Chansons d'été/", "Chansons d'été/sous dossier/"}));
}

TEST(TreeTest, RefusesATreeThatCannotBeSetUp) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/a.gp4", "song.gp4", "out/", "taken/", "linked/", "leaf.txt"});
  WriteFile(dir / "taken/rock", kNotATab);
  // The link leads to a real folder, and the tree is refused nevertheless: the mirror folder
  // itself may not be a link.
  fs::create_directory_symlink(dir.Path() / "out", dir.Path() / "linked/rock");
  const std::string base = dir.Path().string();
  // Folders whose full paths have given lengths: the mirror folder <dest>/rock reaches
  // 260 characters from a destination of 255.
  const std::string dest255 = FolderOfLength(base + "/d", 255);
  const std::string dest261 = FolderOfLength(base + "/e", 261);
  // The separator counts as well: the base, one separator and 260 minus the base's length make 261
  // characters. The next line makes 262 in the same way.
  const std::string long261 = base + "/" + std::string(260 - base.size(), 's');
  const std::string long262 = base + "/" + std::string(261 - base.size(), 't');
  struct Row {
    const char* Name;
    std::string Source;
    std::string Dest;
    std::string Report;
  };
  // The limits differ by one. A source is refused from 261 characters, but a destination of 261
  // can still be expanded and fails only when "/rock" is added; at 262 the expansion itself fails.
  // A file in the mirror's place has its own message, while a link there gives the same one as a
  // destination that is missing.
  const Row rows[] = {
      {"missing source", base + "/none", base + "/out", "Bad ODIR\r\n"},
      {"source is a file", base + "/song.gp4", base + "/out", "Bad ODIR\r\n"},
      {"source of 261 characters", long261, base + "/out", "Can't expand ODIR\r\n"},
      {"destination of 262 characters", base + "/rock", long262, "Can't expand DDIR\r\n"},
      {"missing destination", base + "/rock", base + "/none", "CreateDirectory DDIR error\r\n"},
      {"destination is a file", base + "/rock", base + "/leaf.txt",
       "CreateDirectory DDIR error\r\n"},
      {"mirror folder is a file", base + "/rock", base + "/taken", "Bad DDIR\r\n"},
      {"mirror folder is a link", base + "/rock", base + "/linked",
       "CreateDirectory DDIR error\r\n"},
      {"mirror folder of 260 characters", base + "/rock", dest255,
       "Pathname too long : " + dest255 + "/rock\r\n"},
      {"destination of 261 characters", base + "/rock", dest261,
       "Pathname too long : " + dest261 + "/rock\r\n"},
  };
  ASSERT_EQ(long261.size(), 261u);
  ASSERT_EQ(long262.size(), 262u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ProgressRecorder progress;
    TreeRun run = RunTree(r.Source, r.Dest, &progress);
    // However the set-up fails, the outcome is the same: result 1, a single line in the report,
    // one refusal in the tally, and no progress call, since nothing has been walked yet.
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Report, r.Report);
    EXPECT_EQ(run.Diagnostics, "");
    EXPECT_EQ(run.Tally.Refused, 1u);
    EXPECT_TRUE(progress.Calls.empty());
  }
  // The length is checked before the folder is made, so a refused tree leaves no mirror folder
  // behind.
  EXPECT_FALSE(fs::exists(dest255 + "/rock"));
  // The rows with a bad source point here; the source must be found good before anything is made
  // in the destination.
  EXPECT_TRUE(TreeOf(dir.Path() / "out").empty());
}

TEST(TreeTest, AcceptsPathsJustWithinTheLimits) {
  TempDir dir;
  const std::string base = dir.Path().string();
  // A source folder of 260 characters is taken, though nothing in it fits beside it.
  const std::string source260 = FolderOfLength(base + "/s", 260);
  WriteFile(source260 + "/a.gp4", kNotATab);
  fs::create_directory(dir.Path() / "out");
  // The file's path would have 260 + 7 characters. An entry that is too long goes to the
  // diagnostics, not to the report, and the tree still counts as walked.
  TreeRun full = RunTree(source260, dir / "out");
  EXPECT_EQ(full.Result, 0);
  EXPECT_EQ(full.Report, "");
  EXPECT_EQ(full.Diagnostics, "Pathname too long : " + source260 + "/a.gp4\n");

  // A mirror folder of 259 characters is made; a file in it would reach 260 + 6.
  const std::string dest254 = FolderOfLength(base + "/d", 254);
  MakeTree(dir.Path(), {"rock/a.gp4"});
  TreeRun mirror = RunTree(dir / "rock", dest254);
  EXPECT_EQ(mirror.Result, 0);
  EXPECT_EQ(mirror.Report, "");
  // The message gives the mirrored place but keeps the source's own extension, ".gp4" and not
  // ".svf".
  EXPECT_EQ(mirror.Diagnostics, "Pathname too long : " + dest254 + "/rock/a.gp4\n");
  EXPECT_TRUE(fs::is_directory(dest254 + "/rock"));
  EXPECT_EQ(mirror.Tally.Refused, 1u);
}

TEST(TreeTest, SkipsEntriesWhoseMirroredPathWouldReach260Characters) {
  TempDir dir;
  const std::string base = dir.Path().string();
  // The mirror folder has 252 characters: a separator and a name of 6 make 259, of 7 make 260.
  // The document of a ".gp" file has a name one letter longer than its source's.
  const std::string dest = FolderOfLength(base + "/d", 252 - 5);
  const std::string mirror = dest + "/rock";
  // oks.gp is the telling case: its own name would end at 259 characters, but its document oks.svf
  // ends at 260, so the document's name is what is measured. The long text file is never measured,
  // since it is not converted.
  MakeTree(dir.Path(), {"rock/ok.gp4", "rock/oks.gp4", "rock/ok.gp", "rock/oks.gp", "rock/short/",
                        "rock/toolong/", "rock/a-long-name.txt"});
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "rock", dest, &progress);
  EXPECT_EQ(run.Result, 0);
  std::string report;
  std::string diagnostics;
  // Entries that fit reach the conversion and fail there, which gives a report line; those that do
  // not fit give a diagnostic line and are never opened.
  for (const std::string& n : ListingOrder(dir.Path() / "rock")) {
    if (n == "ok.gp4" || n == "ok.gp") report += BadFileType(dir / ("rock/" + n));
    if (n == "oks.gp4" || n == "oks.gp" || n == "toolong")
      diagnostics += "Pathname too long : " + mirror + "/" + n + "\n";
  }
  EXPECT_EQ(run.Report, report);
  EXPECT_EQ(run.Diagnostics, diagnostics);
  EXPECT_EQ(TreeOf(mirror), std::vector<std::string>{"short/"});
  // Refused are oks.gp4, oks.gp and toolong; failed are ok.gp4 and ok.gp.
  EXPECT_EQ(run.Tally.Refused, 3u);
  EXPECT_EQ(run.Tally.Failed, 2u);
}

TEST(TreeTest, SkipsEntriesWhoseSourcePathWouldReach260Characters) {
  TempDir dir;
  const std::string base = dir.Path().string();
  // With 252 characters, a separator and the 6 of "ok.gp4" make 259, which fits; the 7 of
  // "oks.gp4" or "toolong" make 260, which does not.
  const std::string source = FolderOfLength(base + "/s", 252);
  WriteFile(source + "/ok.gp4", kNotATab);
  WriteFile(source + "/oks.gp4", kNotATab);
  fs::create_directory(source + "/toolong");
  fs::create_directory(dir.Path() / "out");
  TreeRun run = RunTree(source, dir / "out");
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.Report, BadFileType(source + "/ok.gp4"));
  std::string diagnostics;
  for (const std::string& n : ListingOrder(source)) {
    // The path named here is the source's, while the test before expects the mirrored one: the
    // message shows which of the two was too long.
    if (n == "oks.gp4" || n == "toolong")
      diagnostics += "Pathname too long : " + source + "/" + n + "\n";
  }
  EXPECT_EQ(run.Diagnostics, diagnostics);
}

TEST(TreeTest, DoesNotFollowLinksToFolders) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/sub/", "elsewhere/x.gp4", "out/"});
  // This link and the next lead back up into the tree, so following either would send the walk
  // round in circles.
  fs::create_directory_symlink(dir.Path() / "rock", dir.Path() / "rock/sub/loop");
  fs::create_directory_symlink("..", dir.Path() / "rock/up");
  fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "rock/elsewhere");
  // Links to files are treated differently from links to folders: they are opened like any other
  // file. The one with no target is therefore reported as a file that can't be opened, not passed
  // over in silence.
  fs::create_symlink(dir.Path() / "elsewhere/x.gp4", dir.Path() / "rock/linked.gp4");
  fs::create_symlink(dir.Path() / "none.gp4", dir.Path() / "rock/dangling.gp4");
  ProgressRecorder progress;
  TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(TreeOf(dir.Path() / "out"), (std::vector<std::string>{"rock/", "rock/sub/"}));
  std::string report;
  for (const std::string& n : ListingOrder(dir.Path() / "rock")) {
    if (n == "linked.gp4") report += BadFileType(dir / "rock/linked.gp4");
    if (n == "dangling.gp4") report += CantOpen(dir / "rock/dangling.gp4");
  }
  EXPECT_EQ(run.Report, report);
  // Only the real subfolder is announced; the three links to folders give neither a progress call
  // nor a mirror folder.
  EXPECT_EQ(progress.TextsOf(kProgressFolder), std::vector<std::string>{dir / "out/rock/sub"});
  EXPECT_EQ(run.Tally.Failed, 2u);
}

// What stands where a mirror folder goes: a file is no folder; a link, to a folder or
// not, is never followed, so nothing is written through it.
TEST(TreeTest, ReportsAMirrorPlaceTakenAndGoesOn) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/sub/a.gp4", "rock/sub2/b.gp4", "rock/sub3/d.gp4", "rock/sub4/e/",
                        "rock/c.gp4", "out/rock/", "elsewhere/"});
  // Four things in the way: a file, a link to nothing, a link to a folder and a link to a file.
  WriteFile(dir / "out/rock/sub", kNotATab);
  fs::create_symlink(dir.Path() / "none", dir.Path() / "out/rock/sub2");
  fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "out/rock/sub3");
  fs::create_symlink(dir.Path() / "out/rock/sub", dir.Path() / "out/rock/sub4");
  TreeRun run = RunTree(dir / "rock", dir / "out");
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.Report, BadFileType(dir / "rock/c.gp4"));
  std::string diagnostics;
  // The plain file is told apart from the links, which share one message whatever they lead to.
  // What lies inside the four blocked folders adds no line of its own.
  for (const std::string& n : ListingOrder(dir.Path() / "rock")) {
    if (n == "sub") diagnostics += "Pas un directory " + (dir / "out/rock/sub") + "\n";
    if (n.substr(0, 3) == "sub" && n != "sub") {
      diagnostics += "CreateDir impossible " + (dir / ("out/rock/" + n)) + "\n";
    }
  }
  EXPECT_EQ(run.Diagnostics, diagnostics);
  // One refusal for each blocked folder, however much it holds.
  EXPECT_EQ(run.Tally.Refused, 4u);
  EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
  EXPECT_EQ(ReadFile(dir / "out/rock/sub"), std::vector<uint8_t>(kNotATab.begin(), kNotATab.end()));
}

TEST(TreeTest, AFolderGoneBeforeItIsEnteredIsReportedAndTheWalkGoesOn) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/gone/x.gp4", "rock/a.gp4", "out/"});
  ProgressRecorder progress;
  // The callback runs after the folder was listed and before it is entered, so removing it here
  // hits exactly that gap. The answer is to go on, so the failure comes from the disk and not from
  // a skip.
  progress.Answer = [&](uint16_t kind, const std::string&) {
    if (kind == kProgressFolder) fs::remove_all(dir.Path() / "rock/gone");
    return kProgressGoOn;
  };
  // The order is read before the run, because the folder is no longer there afterwards.
  std::vector<std::string> order = ListingOrder(dir.Path() / "rock");
  TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
  EXPECT_EQ(run.Result, 0);
  std::string report;
  for (const std::string& n : order) {
    report +=
        n == "gone" ? std::string("Can't change directory\r\n") : BadFileType(dir / "rock/a.gp4");
  }
  EXPECT_EQ(run.Report, report);
  EXPECT_EQ(run.Tally.Refused, 1u);
}

TEST(TreeTest, AFolderThatCannotBeReturnedToEndsItsOwnWalk) {
  struct Row {
    const char* Name;
    const char* Moved;  // renamed when the walk is about to enter the subfolder
    uint16_t Result;
    bool TopFileConverted;
  };
  // In the first row rock/a is renamed while the walk stands in it. Neither b nor the way back to
  // rock/a can be found, which ends the walk of a; rock is still in place, so top.gp4 is
  // converted. In the second row rock itself is renamed, so the walk cannot return to the top and
  // the whole tree gives 1.
  const Row rows[] = {
      {"inner folder moved", "rock/a", 0, true},  // the folders above go on
      {"tree moved", "rock", 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    MakeTree(dir.Path(), {"rock/a/b/", "out/"});
    if (r.TopFileConverted) MakeTree(dir.Path(), {"rock/top.gp4"});
    ProgressRecorder progress;
    progress.Answer = [&](uint16_t kind, const std::string& text) {
      // The first row waits for the deeper folder b. The second acts on the first folder
      // announced, which is a, the one entry of its rock.
      if (kind == kProgressFolder && (text == dir / "out/rock/a/b" || !r.TopFileConverted)) {
        fs::rename(dir.Path() / r.Moved, dir.Path() / (std::string(r.Moved) + "-moved"));
      }
      return kProgressGoOn;
    };
    std::vector<std::string> order = ListingOrder(dir.Path() / "rock");
    TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
    EXPECT_EQ(run.Result, r.Result);
    std::string report;
    for (const std::string& n : order) {
      // Both rows give the same two lines for a: the first for the folder that cannot be entered,
      // the second for the one that cannot be returned to.
      report += n == "a" ? std::string("Can't change directory\r\nCan't restore directory\r\n")
                         : BadFileType(dir / "rock/top.gp4");
    }
    EXPECT_EQ(run.Report, report);
  }
}

TEST(TreeTest, TheInitialDirectoryMustBeTakenAndRestored) {
  TempDir dir;
  CurrentDirGuard guard;
  MakeTree(dir.Path(), {"rock/a.gp4", "out/", "start/", "again/"});

  fs::current_path(dir.Path() / "start");
  // On Linux a process may stand in a folder that has been removed, but that folder then has no
  // path to ask for, so the walk cannot note where to return.
  fs::remove(dir.Path() / "start");
  ProgressRecorder untouched;
  TreeRun gone = RunTree(dir / "rock", dir / "out", &untouched, false);
  EXPECT_EQ(gone.Result, 1);
  EXPECT_EQ(gone.Report, "GetCurrentDirectory error\r\n");
  EXPECT_TRUE(untouched.Calls.empty());
  EXPECT_TRUE(fs::is_directory(dir.Path() / "out/rock"));  // the mirror folder was made before
  EXPECT_EQ(gone.Tally.Refused, 1u);

  // Leaves the removed folder for one that exists, so this time the start succeeds and the way
  // back is what fails.
  fs::current_path(dir.Path() / "again");
  ProgressRecorder progress;
  // By the time of this call the walk has already noted its starting folder and left it. The one
  // file is still tried, so the tally holds its failure beside the refusal for the lost folder.
  progress.Answer = [&](uint16_t, const std::string&) {
    fs::remove(dir.Path() / "again");
    return kProgressGoOn;
  };
  TreeRun lost = RunTree(dir / "rock", dir / "out", &progress, false);
  EXPECT_EQ(lost.Result, 1);
  EXPECT_EQ(lost.Report, BadFileType(dir / "rock/a.gp4") + "Can't restore initial dir\r\n");
  EXPECT_EQ(lost.Tally.Failed, 1u);
  EXPECT_EQ(lost.Tally.Refused, 1u);
}

TEST(TreeTest, UnreadableFoldersAreReportedAndTheWalkGoesOn) {
  TempDir dir;
  MakeTree(dir.Path(), {"rock/locked/x.gp4", "rock/blind/y.gp4", "rock/open/a.gp4",
                        "rock/frozen/sub/", "out/rock/frozen/"});
  const std::string rock = dir / "rock";
  const std::string out = dir / "out";
  std::vector<std::string> order = ListingOrder(rock);
  // Three different obstacles. "locked" cannot be entered. "blind" can be entered but not listed,
  // which gives error 13, permission denied. "frozen" is closed to writing on the destination
  // side, so the source is read and making its subfolder fails. The listing is taken beforehand,
  // while the folders are as they were made.
  fs::permissions(rock + "/locked", fs::perms::none);
  fs::permissions(rock + "/blind", fs::perms::owner_write | fs::perms::owner_exec);
  fs::permissions(out + "/rock/frozen", fs::perms::owner_read | fs::perms::owner_exec);
  std::string text;
  // Permission bits do not hold root back, so the walk has to run without privileges for these
  // folders to refuse it. Its outcome comes back as one text, the parts divided by "|".
  ASSERT_TRUE(RunUnprivileged(
      dir.Path(),
      [&] {
        ReportCapture report;
        DiagnosticCapture diagnostics;
        BatchTally tally{};
        uint16_t result = ConvertTree(rock.c_str(), out.c_str(), "", Progress{}, &tally);
        return std::to_string(result) + "|" + std::to_string(tally.Refused) + "|" + report.Text() +
               "|" + diagnostics.Text();
      },
      &text));
  std::string report;
  std::string diagnostics;
  for (const std::string& n : order) {
    if (n == "locked") report += "Can't change directory\r\n";
    if (n == "blind")
      diagnostics += "Invalid File Handle for \"" + rock + "/blind\" LastError 13\n";
    if (n == "open") report += BadFileType(rock + "/open/a.gp4");
    if (n == "frozen") diagnostics += "CreateDir impossible " + out + "/rock/frozen/sub\n";
  }
  // The three refusals are locked, blind and frozen/sub. The bad file in open counts as failed,
  // and so is not among them.
  EXPECT_EQ(text, "0|3|" + report + "|" + diagnostics);
}

TEST(TreeTest, ProgressAnswersSkipOrHalt) {
  // rock holds a.gp4 and sub/deep/c.gp4; how many files reach the conversion before a
  // halt depends on which of a.gp4 and sub the listing gives first.
  struct Row {
    const char* Name;
    uint16_t Kind;     // the call answered
    const char* Text;  // under out/
    uint16_t Answer;
    uint16_t Result;
    uint32_t FailedIfFileFirst;
    uint32_t FailedIfFolderFirst;
  };
  // Neither file is a tab, so each one that reaches the conversion adds one to Failed. Halting at
  // a.gp4 gives 0 if it is listed first, but 1 if sub came before it, since c.gp4 has then been
  // tried already. The answers 1 and 7 both skip; ResHalted ends the walk and comes back as its
  // result through all the levels.
  const Row rows[] = {
      {"go on", kProgressFile, "rock/sub/deep/c.svf", 0, 0, 2, 2},
      {"skip the top file", kProgressFile, "rock/a.svf", 1, 0, 1, 1},
      {"skip the deepest file", kProgressFile, "rock/sub/deep/c.svf", 7, 0, 1, 1},
      {"skip a subfolder", kProgressFolder, "rock/sub", 1, 0, 1, 1},
      {"skip the deepest folder", kProgressFolder, "rock/sub/deep", 1, 0, 1, 1},
      {"halt at the top file", kProgressFile, "rock/a.svf", ResHalted, ResHalted, 0, 1},
      {"halt at a subfolder", kProgressFolder, "rock/sub", ResHalted, ResHalted, 1, 0},
      {"halt two levels down", kProgressFile, "rock/sub/deep/c.svf", ResHalted, ResHalted, 1, 0},
      {"halt at the deepest folder", kProgressFolder, "rock/sub/deep", ResHalted, ResHalted, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    MakeTree(dir.Path(), {"rock/a.gp4", "rock/sub/deep/c.gp4", "out/"});
    bool fileFirst = ListingOrder(dir.Path() / "rock").front() == "a.gp4";
    ProgressRecorder progress;
    const std::string answered = dir / (std::string("out/") + r.Text);
    progress.Answer = [&](uint16_t kind, const std::string& text) {
      return kind == r.Kind && text == answered ? r.Answer : kProgressGoOn;
    };
    TreeRun run = RunTree(dir / "rock", dir / "out", &progress);
    EXPECT_EQ(run.Result, r.Result);
    EXPECT_EQ(run.Tally.Failed, fileFirst ? r.FailedIfFileFirst : r.FailedIfFolderFirst);
    EXPECT_EQ(run.Tally.Halted, false);  // the batch, not the tree, records a halt
    if (r.Result == ResHalted) {
      // Nothing is asked or converted after the halt.
      EXPECT_EQ(progress.Calls.back(), (ProgressCall{r.Kind, answered}));
    }
    // The mirror folder is therefore made before the question is asked, and skipping leaves out
    // only what the folder holds.
    if (r.Kind == kProgressFolder && r.Answer == 1) {
      // A skipped subfolder still has its mirror folder, and nothing in it.
      EXPECT_TRUE(fs::is_directory(answered));
      EXPECT_TRUE(fs::is_empty(answered));
    }
  }
}

// Two batches into one destination at the same time: whichever makes a mirror folder
// first, the other finds it there and walks into it as well.
TEST(TreeTest, AFolderMadeMeanwhileByAnotherBatchIsNoFailure) {
  constexpr int kRounds = 5;
  constexpr int kWalks = 2;
  TempDir dir;
  CurrentDirGuard guard;
  std::vector<std::string> names;
  // 400 folders in 20 parents give the two walks many moments at which both try to make the same
  // folder.
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) {
      names.push_back("music/f" + std::to_string(a) + "/g" + std::to_string(b) + "/");
    }
  }
  MakeTree(dir.Path(), names);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string out = dir / ("out" + std::to_string(round));
    fs::create_directory(out);
    // Serves as a starting gate: nothing is ever written to it, and the children wait in read
    // until all its write ends are closed.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<std::pair<pid_t, int>> walks;
    for (int w = 0; w < kWalks; ++w) {
      int result[2];
      ASSERT_EQ(pipe(result), 0);
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Each child must close its own copy of the write end, or its read below would wait for an
        // end that never comes.
        close(start[1]);
        close(result[0]);
        char go;
        if (read(start[0], &go, 1) != 0) _exit(3);  // both start when the pipe closes
        TreeRun run = RunTree(dir / "music", out);
        std::string text = std::to_string(run.Result) + "|" + run.Report + run.Diagnostics;
        // _exit leaves at once, without the destructors that would remove the parent's temporary
        // folder and without going on to further tests. The codes 3 and 4 tell a failed start from
        // a result that was not written whole.
        _exit(write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                              : 4);
      }
      // Closed before the next fork, so the next child does not inherit it. As long as any write
      // end stays open, the reading loop below cannot see the end of this child's text.
      close(result[1]);
      walks.emplace_back(child, result[0]);
    }
    close(start[0]);
    // Closes the last write end of the gate, which lets both children go together.
    close(start[1]);
    for (auto [child, from] : walks) {
      std::string text;
      char buf[4096];
      ssize_t n;
      while ((n = read(from, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
      close(from);
      int status = 0;
      // The child is waited for after its pipe has been read to the end; in the other order a
      // child with more text than the pipe holds would block in write and never exit.
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(text.substr(0, text.find('\n')), "0|");  // the first line says enough
    }
    // One failed round is enough; the later ones would repeat the same messages.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace lorvane::test
