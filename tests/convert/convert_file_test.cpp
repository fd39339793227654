#include "convert/convert_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "conversion.h"
#include "core/job.h"
#include "gp_file.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

struct FileRun {
  uint16_t Result;
  std::string Report;
};

FileRun ConvertPath(const std::string& source, const char* destination = nullptr, const char* options = nullptr) {
  ReportCapture capture;
  uint16_t result = ConvertFile(source.c_str(), destination, options, 0);
  return {result, capture.Text()};
}

TEST(ConvertFileTest, LoadFailures) {
  TempDir dir;
  WriteFile(dir / "empty.gp4", std::string());
  fs::create_directory(dir / "folder.gp4");

  FileRun missing = ConvertPath(dir / "missing.gp4");
  EXPECT_EQ(missing.Result, 1);
  EXPECT_EQ(missing.Report, "Can't open " + (dir / "missing.gp4") + "\n");

  FileRun empty = ConvertPath(dir / "empty.gp4");
  EXPECT_EQ(empty.Result, 1);
  EXPECT_EQ(empty.Report, "Empty file " + (dir / "empty.gp4") + "\n");
  EXPECT_FALSE(fs::exists(dir / "empty.svf"));

  FileRun folder = ConvertPath(dir / "folder.gp4");
  EXPECT_EQ(folder.Result, 1);
  EXPECT_EQ(folder.Report, "Can't open " + (dir / "folder.gp4") + "\n");
}

TEST(ConvertFileTest, NotAGuitarProFileGivesItsCodeAndNoStrangeLine) {
  TempDir dir;
  std::string source = dir / "notes.txt";
  WriteFile(source, std::string("\tnot a tab at all, only some text\n"));
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, ResFileType);
  EXPECT_EQ(run.Report, "Bad file type in " + source + "\r\n" + kNotTranslated);
  EXPECT_FALSE(fs::exists(dir / "notes.svf"));
}

TEST(ConvertFileTest, UnnamedFailureAddsTheStrangeLine) {
  TempDir dir;
  std::string source = dir / "cut.gp3";
  ByteBuilder b;
  PutIdentBlock(b, "FICHIER GUITAR PRO v3.00", 5);
  b.U32(10);  // the title's field size, then the file ends
  WriteFile(source, b.Bytes());
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, 1);
  EXPECT_EQ(run.Report, " EOF in " + source + "\r\nFICHIER GUITAR PRO v3.00\r\nOfs 0x00000023 M:1 T:1 Nt:1 S:1\r\n" +
                            kNotTranslated + "1 Strange file...\r\n");
}

TEST(ConvertFileTest, FailedConversionLeavesAnExistingDestinationAlone) {
  TempDir dir;
  std::string source = dir / "bad.gp4";
  WriteFile(source, std::vector<uint8_t>{'\n', 'x'});
  WriteFile(dir / "bad.svf", std::string("keep me"));
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, ResFileType);
  EXPECT_EQ(ReadFile(dir / "bad.svf"), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

// Every file and folder under `root`, relative and sorted, folders with a trailing '/'.
std::vector<std::string> EntriesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).string();
    names.push_back(e.is_directory() ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConvertFileTest, UnreadableSourceIsReportedAndNothingIsWritten) {
  TempDir dir;
  std::string source = dir / "song.gp4";
  WriteFile(source, BuildSong(SimpleSong()));
  fs::permissions(source, fs::perms::none);
  std::string text;
  ASSERT_TRUE(RunUnprivileged(
      dir.Path(),
      [&] {
        FileRun run = ConvertPath(source);
        return std::to_string(run.Result) + "|" + run.Report;
      },
      &text));
  EXPECT_EQ(text, "1|Can't open " + source + "\n");
  EXPECT_EQ(EntriesUnder(dir.Path()), std::vector<std::string>{"song.gp4"});
}

// A converted document that cannot be saved: the failure is reported, no partial or
// temporary file is left, and a document already in its place stays as it was. Run in a
// child process, as a user that permissions refuse and with a limit on file sizes.
TEST(ConvertFileTest, FailedSavesAreReportedAndLeaveNothingBehind) {
  struct Case {
    const char* Name;
    std::string Destination;             // under the folder "out"; absolute when it starts with '/'
    std::vector<std::string> Folders;    // made under "out" first
    bool OldDocument;                    // "out/song.svf" holds an older document
    bool ReadOnly;                       // "out" may be read and entered, not written
    rlim_t SizeLimit;                    // 0: none
    std::string Report;                  // with "OUT/" for the folder
    std::vector<std::string> Left;       // what "out" holds afterwards
  };
  const Case cases[] = {
      {"folder missing", "none/song.svf", {}, false, false, 0, "Can't create/open OUT/none/song.svf\n", {}},
      {"destination is a folder", "song.svf", {"song.svf"}, false, false, 0, "Can't create/open OUT/song.svf\n",
       {"song.svf/"}},
      {"folder read-only", "song.svf", {}, true, true, 0, "Can't create/open OUT/song.svf\n", {"song.svf"}},
      {"derived name in a read-only folder", "", {}, true, true, 0, "Can't create/open OUT/song.svf\n",
       {"song.gp4", "song.svf"}},
      {"short write", "song.svf", {}, true, false, 100, "Write error OUT/song.svf\n", {"song.svf"}},
      {"short write on a new file", "song.svf", {}, false, false, 100, "Write error OUT/song.svf\n", {}},
      {"full device", "/dev/full", {}, false, false, 0, "Write error /dev/full\n", {}},
  };
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  const std::string old = "an older document, kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Destination == "/dev/full" && !fs::exists("/dev/full")) continue;
    TempDir dir;
    std::string out = dir / "out";
    fs::create_directory(out);
    for (const std::string& f : c.Folders) fs::create_directory(out + "/" + f);
    if (c.OldDocument) WriteFile(out + "/song.svf", old);
    // Without a destination the document is named after a source in "out" itself.
    std::string source = c.Destination.empty() ? out + "/song.gp4" : dir / "song.gp4";
    WriteFile(source, song);
    if (c.ReadOnly) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    std::string destination = c.Destination.empty() || c.Destination[0] == '/' ? c.Destination
                                                                                : out + "/" + c.Destination;
    std::string text;
    ASSERT_TRUE(RunUnprivileged(
        dir.Path(),
        [&] {
          if (c.SizeLimit && !LimitFileSize(c.SizeLimit)) return std::string("no limit");
          FileRun run = ConvertPath(source, destination.empty() ? nullptr : destination.c_str());
          return std::to_string(run.Result) + "|" + run.Report;
        },
        &text));
    std::string report = c.Report;
    if (report.find("OUT/") != std::string::npos) report.replace(report.find("OUT/"), 3, out);
    EXPECT_EQ(text, "1|" + report);
    fs::permissions(out, fs::perms::owner_all);
    EXPECT_EQ(EntriesUnder(out), c.Left);
    if (c.OldDocument) {
      EXPECT_EQ(ReadFile(out + "/song.svf"), std::vector<uint8_t>(old.begin(), old.end()));
    }
  }
}

TEST(DeriveDestinationTest, ExtensionOfTheFileNameOnly) {
  struct Case {
    const char* Source;
    const char* Derived;
  };
  const Case cases[] = {
      {"/tabs/song.gp4", "/tabs/song.svf"},
      {"/tabs/song", "/tabs/song.svf"},
      {"/tabs/my.song.GP3", "/tabs/my.song.svf"},
      {"./song", "./song.svf"},
      {"../v1.2/song", "../v1.2/song.svf"},
      {"song.gtp", "song.svf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source);
    char out[kMaxPath + 1];
    ASSERT_TRUE(DeriveDestination(c.Source, out, sizeof out));
    EXPECT_STREQ(out, c.Derived);
  }
}

TEST(DeriveDestinationTest, LimitIs260Characters) {
  char out[kMaxPath + 1];
  std::string fits = "/" + std::string(255, 'a') + ".gp4";  // derives 256 + 4 = 260
  EXPECT_TRUE(DeriveDestination(fits.c_str(), out, sizeof out));
  EXPECT_EQ(std::strlen(out), 260u);
  std::string over = "/" + std::string(256, 'a') + ".gp4";
  EXPECT_FALSE(DeriveDestination(over.c_str(), out, sizeof out));
}

class SaveDocumentTest : public ::testing::Test {
 protected:
  FileRun Save(const std::string& destination, const std::vector<uint8_t>& bytes) {
    ReportCapture capture;
    uint16_t result = SaveDocument(destination.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return {result, capture.Text()};
  }
  // Nothing but the named entries is left in the folder (no temporary file).
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_;
  const std::vector<uint8_t> doc_ = {1, 2, 3, 4};
};

TEST_F(SaveDocumentTest, WritesAndReplaces) {
  std::string out = dir_ / "song.svf";
  ASSERT_EQ(Save(out, doc_).Result, 0);
  EXPECT_EQ(ReadFile(out), doc_);
  WriteFile(out, std::string("older and longer content"));
  ASSERT_EQ(Save(out, doc_).Result, 0);
  EXPECT_EQ(ReadFile(out), doc_);
  EXPECT_EQ(Entries(), std::vector<std::string>{"song.svf"});
}

TEST_F(SaveDocumentTest, ShortWriteIsReportedAndDeletesNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileRun run = Save("/dev/full", doc_);
  EXPECT_EQ(run.Result, 1);
  EXPECT_EQ(run.Report, "Write error /dev/full\n");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(SaveDocumentTest, UnwritablePlaces) {
  fs::create_directory(dir_ / "folder.svf");
  FileRun folder = Save(dir_ / "folder.svf", doc_);
  EXPECT_EQ(folder.Result, 1);
  EXPECT_EQ(folder.Report, "Can't create/open " + (dir_ / "folder.svf") + "\n");

  FileRun missing = Save(dir_ / "no/such/folder.svf", doc_);
  EXPECT_EQ(missing.Result, 1);
  EXPECT_EQ(missing.Report, "Can't create/open " + (dir_ / "no/such/folder.svf") + "\n");

  if (geteuid() != 0) {  // root writes into read-only folders anyway
    fs::create_directory(dir_ / "ro");
    WriteFile(dir_ / "ro/song.svf", std::string("old"));
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileRun readOnly = Save(dir_ / "ro/song.svf", doc_);
    EXPECT_EQ(readOnly.Result, 1);
    EXPECT_EQ(ReadFile(dir_ / "ro/song.svf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

}  // namespace
}  // namespace lorvane::test
