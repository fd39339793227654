/*
 * Runs whole-file conversion against real files on disk, and tests the naming of the output and
 * the saving of a document on their own. ConvertPath and the fixture's Save each make one call
 * while a capture is open and return its 16-bit result with the text reported meanwhile, so a test
 * can check code and message together. Messages are compared in full, paths and line ends
 * included, so an extra or missing line fails the test.
 */
#include "core/convert_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "core/job.h"
#include "conversion.h"
#include "gp_file.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

struct FileRun {
  uint16_t Result;
  std::string Report;
};

FileRun ConvertPath(const std::string& source, const char* destination = nullptr, const char* options = nullptr) {
  // The capture has to exist before the call, and its text is copied into the returned value
  // before it goes out of scope.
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
  // No destination was given, so a document would have landed beside the source under this derived
  // name.
  EXPECT_FALSE(fs::exists(dir / "empty.svf"));

  // A folder exists but holds no bytes to read, and gets the same message as a missing path.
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
  // 0x23 is 35: the 31 bytes of the identification block plus the 4 of the size field, so reading
  // stopped exactly at the end of the file.
  EXPECT_EQ(run.Report, " EOF in " + source + "\r\nFICHIER GUITAR PRO v3.00\r\nOfs 0x00000023 M:1 T:1 Nt:1 S:1\r\n" +
                            kNotTranslated + "1 Strange file...\r\n");
}

TEST(ConvertFileTest, FailedConversionLeavesAnExistingDestinationAlone) {
  TempDir dir;
  std::string source = dir / "bad.gp4";
  WriteFile(source, std::vector<uint8_t>{'\n', 'x'});
  // This is the name derived from bad.gp4, so a save attempted after the failure would replace
  // these bytes.
  WriteFile(dir / "bad.svf", std::string("keep me"));
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, ResFileType);
  EXPECT_EQ(ReadFile(dir / "bad.svf"), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST(DeriveDestinationTest, ExtensionOfTheFileNameOnly) {
  struct Case {
    const char* Source;
    const char* Derived;
  };
  // Only a dot after the last slash starts an extension. Cutting at the last dot of the whole path
  // would turn "../v1.2/song" into "../v1.svf" and "./song" into ".svf".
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
  // One letter more derives 257 + 4 = 261 characters, which must be refused, not shortened.
  std::string over = "/" + std::string(256, 'a') + ".gp4";
  EXPECT_FALSE(DeriveDestination(over.c_str(), out, sizeof out));
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder.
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
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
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
  // At 24 bytes against the document's 4, a save that failed to drop the old tail would show in
  // the comparison below.
  WriteFile(out, std::string("older and longer content"));
  ASSERT_EQ(Save(out, doc_).Result, 0);
  EXPECT_EQ(ReadFile(out), doc_);
  EXPECT_EQ(Entries(), std::vector<std::string>{"song.svf"});
}

TEST_F(SaveDocumentTest, ShortWriteIsReportedAndDeletesNothing) {
  // On Linux this device opens normally but refuses every write for lack of space, which reaches
  // the write error and not the open error.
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

  // Missing parent folders are an error; the save does not create them.
  FileRun missing = Save(dir_ / "no/such/folder.svf", doc_);
  EXPECT_EQ(missing.Result, 1);
  EXPECT_EQ(missing.Report, "Can't create/open " + (dir_ / "no/such/folder.svf") + "\n");

  if (geteuid() != 0) {  // root writes into read-only folders anyway
    fs::create_directory(dir_ / "ro");
    WriteFile(dir_ / "ro/song.svf", std::string("old"));
    // Without write permission no entry can be added or renamed here, though the old file itself
    // stays writable. The save must therefore fail and not fall back to overwriting that file in
    // place.
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileRun readOnly = Save(dir_ / "ro/song.svf", doc_);
    EXPECT_EQ(readOnly.Result, 1);
    EXPECT_EQ(ReadFile(dir_ / "ro/song.svf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

}  // namespace
}  // namespace lorvane::test
