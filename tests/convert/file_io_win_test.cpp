// Windows' own cases of one-file conversion: device names, the source under another name,
// documents held open or read-only, replaced documents, orphaned temporaries.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "convert/convert_file.h"
#include "examples.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
  std::u8string text(utf8.begin(), utf8.end());
  return fs::path(text).wstring();
}

// What is left in `folder` of the temporary names of a save.
std::vector<std::string> TemporariesIn(const fs::path& folder) {
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    std::string name = Utf8Path(e.path().filename());
    if (name.rfind(".lvn-", 0) == 0) left.push_back(name);
  }
  return left;
}

// Whether a creation time set on a file at `path` reads back.
bool KeepsCreationTime(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME set{0x12345600u, 0x01d00000u};
  FILETIME got{};
  bool kept = SetFileTime(h, &set, nullptr, nullptr) && GetFileTime(h, &got, nullptr, nullptr) &&
              CompareFileTime(&set, &got) == 0;
  CloseHandle(h);
  DeleteFileW(Wide(path).c_str());
  return kept;
}

struct SaveRun {
  uint16_t Result;
  std::string Report;
};

SaveRun ConvertInto(const std::string& source, const char* destination,
                    OutputKinds kinds = OutputKinds::FilesOnly) {
  ReportCapture capture;
  uint16_t result = ConvertFile(source.c_str(), destination, "", 0, kinds);
  return {result, capture.Text()};
}

class FileIoWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_ / "Song.gp4";
    WriteFile(source_, BundledExamples()[1].Bytes);
    document_ = Convert(BundledExamples()[1].Bytes, 0, source_.c_str()).Document;
  }
  TempDir dir_;
  std::string source_;
  std::vector<uint8_t> document_;
};

// The names Windows keeps for its devices are no documents: refused in a batch, whatever
// follows a dot, and nothing is left behind.
TEST_F(FileIoWinTest, DeviceNamesAreRefusedAsDocuments) {
  for (const char* name : {"CON.svf", "nul.svf", "COM1.x.svf", "Aux .svf"}) {
    SCOPED_TRACE(name);
    std::string destination = dir_ / name;
    SaveRun run = ConvertInto(source_, destination.c_str());
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Report, "Can't create/open " + destination + "\n");
  }
  SaveRun pipe = ConvertInto(source_, R"(\\.\pipe\lorvane-no-such-pipe)");
  EXPECT_EQ(pipe.Report, "Can't create/open \\\\.\\pipe\\lorvane-no-such-pipe\n");
  EXPECT_EQ(TemporariesIn(dir_.Path()), std::vector<std::string>{});
}

// A device the user names is written, as a character device is on Linux.
TEST_F(FileIoWinTest, NulGivenAsOutputIsWritten) {
  SaveRun run = ConvertInto(source_, "NUL", OutputKinds::StreamsToo);
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.Report, "");
  EXPECT_EQ(TemporariesIn(dir_.Path()), std::vector<std::string>{});
}

// However the source is named, it is never its own output.
TEST_F(FileIoWinTest, TheSourceUnderAnotherNameIsNotWritten) {
  ASSERT_TRUE(CreateHardLinkW(Wide(dir_ / "linked.svf").c_str(), Wide(source_).c_str(), nullptr));
  wchar_t shortName[MAX_PATH];
  DWORD n = GetShortPathNameW(Wide(source_).c_str(), shortName, MAX_PATH);
  std::vector<std::string> names = {dir_ / "SONG.GP4", dir_.Path().string() + "/./Song.gp4",
                                    dir_ / "linked.svf"};
  if (n > 0 && n < MAX_PATH) names.push_back(Utf8Path(fs::path(shortName)));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    for (OutputKinds kinds : {OutputKinds::FilesOnly, OutputKinds::StreamsToo}) {
      SaveRun run = ConvertInto(source_, name.c_str(), kinds);
      EXPECT_EQ(run.Result, 1);
      EXPECT_EQ(run.Report, name + " is the source file: not written\r\n");
    }
  }
  EXPECT_EQ(ReadFile(source_), BundledExamples()[1].Bytes);
  EXPECT_EQ(TemporariesIn(dir_.Path()), std::vector<std::string>{});
}

// An older document that may not be written, or that another program holds open without
// letting others write, stays as it was.
TEST_F(FileIoWinTest, ADocumentHeldOpenOrReadOnlyIsNotReplaced) {
  const std::string older = "an older document";
  std::string held = dir_ / "held.svf";
  std::string readOnly = dir_ / "read-only.svf";
  WriteFile(held, older);
  WriteFile(readOnly, older);
  ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE holder = CreateFileW(Wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  for (const std::string& destination : {held, readOnly}) {
    SCOPED_TRACE(destination);
    SaveRun run = ConvertInto(source_, destination.c_str());
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Report, "Can't create/open " + destination + "\n");
  }
  CloseHandle(holder);
  EXPECT_EQ(ReadFile(held), std::vector<uint8_t>(older.begin(), older.end()));
  EXPECT_EQ(ReadFile(readOnly), std::vector<uint8_t>(older.begin(), older.end()));
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(TemporariesIn(dir_.Path()), std::vector<std::string>{});
}

// A replaced document keeps its attributes and its creation time; a new one takes its
// name only complete, with no temporary left.
TEST_F(FileIoWinTest, AReplacedDocumentKeepsItsAttributesAndCreationTime) {
  std::string older = dir_ / "older.svf";
  WriteFile(older, std::string("an older document"));
  ASSERT_TRUE(SetFileAttributesW(Wide(older).c_str(), FILE_ATTRIBUTE_HIDDEN));
  WIN32_FILE_ATTRIBUTE_DATA before;
  ASSERT_TRUE(GetFileAttributesExW(Wide(older).c_str(), GetFileExInfoStandard, &before));
  Sleep(20);
  SaveRun run = ConvertInto(source_, older.c_str());
  EXPECT_EQ(run.Result, 0) << run.Report;
  EXPECT_EQ(ReadFile(older), document_);
  WIN32_FILE_ATTRIBUTE_DATA after;
  ASSERT_TRUE(GetFileAttributesExW(Wide(older).c_str(), GetFileExInfoStandard, &after));
  EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  // A file system that keeps no creation time of its own (wine's, on Linux) has none to
  // keep.
  if (KeepsCreationTime(dir_ / "probe")) {
    EXPECT_EQ(CompareFileTime(&before.ftCreationTime, &after.ftCreationTime), 0);
  }

  std::string fresh = dir_ / "fresh.svf";
  EXPECT_EQ(ConvertInto(source_, fresh.c_str()).Result, 0);
  EXPECT_EQ(ReadFile(fresh), document_);
  EXPECT_EQ(TemporariesIn(dir_.Path()), std::vector<std::string>{});
}

// Of the temporary names in a folder, those of a process that is gone are removed; those
// of a process that runs, or held open by a save, stay.
TEST_F(FileIoWinTest, OnlyOrphanedTemporariesAreRemoved) {
  char live[64];
  std::snprintf(live, sizeof live, ".lvn-%lu-00000000000000aa", GetCurrentProcessId());
  const std::string gone = ".lvn-2000000000-00000000000000bb";  // no such process
  const std::string goneHeld = ".lvn-2000000001-00000000000000cc";
  for (const std::string& name : {std::string(live), gone, goneHeld}) WriteFile(dir_ / name, "x");
  HANDLE holder = CreateFileW(Wide(dir_ / goneHeld).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HANDLE folder = CreateFileW(Wide(dir_.Path().string()).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  FileHandle held(_open_osfhandle(reinterpret_cast<intptr_t>(folder), 0));
  RemoveOrphanedTemporaries(held.Fd());
  CloseHandle(holder);
  std::vector<std::string> left = TemporariesIn(dir_.Path());
  std::sort(left.begin(), left.end());
  std::vector<std::string> kept = {std::string(live), goneHeld};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

}  // namespace
}  // namespace lorvane::test
