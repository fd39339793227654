// Windows' own cases of the settings file: a folder named in any script, an older file
// replaced with its attributes kept, and a file another program holds left as it was.
#include "shell/window/settings_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/window/profile.h"
#include "shell/window/settings.h"
#include "temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Hands back the bytes with their line ends as they stand, so a test that expects \n fails on \r\n
// and the other way round.
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Lists whatever the folder holds, in no set order. The callers expect one name alone, so a second
// file left behind by a write makes the comparison fail.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.push_back(test::Utf8Path(e.path().filename()));
  return names;
}

TEST(SettingsFileWin, KeepsTheSettingsInAFolderOfAnyNameMadeForThem) {
  TempDir dir;
  // Neither of the two folders exists yet, so the write has to make both, the first with accented
  // and Japanese letters in its name.
  const std::string path = dir / "r\u00e9glages \u97f3\u697d/lorvane/lorvane.ini";
  const std::string dest = "C:\\Musique\\\u00e9t\u00e9\\";
  WriteSettings(path, dest.c_str(), "\\\\server\\share\\tabs\\", {true, false});
  // Goes into the file WriteSettings has just made: the first section must stay, and an empty line
  // parts the two.
  WriteEntries(path, {"C:\\Musique\\\u00e9t\u00e9\\a.gp4", "D:\\rock\\"});
  EXPECT_EQ(ReadText(path),
            "[lorvane]\nszDestDir=C:\\Musique\\\u00e9t\u00e9\\\n"
            "szSourceDir=\\\\server\\share\\tabs\\\nbDrumsTab=1\nbSv262=0\n\n"
            "[entries]\nszEntry1=C:\\Musique\\\u00e9t\u00e9\\a.gp4\nszEntry2=D:\\rock\\\n");
  char destDir[kSettingRoom];
  char sourceDir[kSettingRoom];
  SavedOptions options{};
  ReadSettings(path, destDir, sourceDir, &options);
  EXPECT_EQ(std::string(destDir), dest);
  EXPECT_EQ(std::string(sourceDir), "\\\\server\\share\\tabs\\");
  EXPECT_TRUE(options.DrumsTab);
  EXPECT_EQ(ReadEntries(path).size(), 2u);
}

TEST(SettingsFileWin, ReplacesAnOlderFileThatKeepsItsAttributes) {
  TempDir dir;
  const std::string path = dir / "lorvane.ini";
  test::WriteFile(path, "[b]\r\ny=2\r\n");
  const std::wstring wide = (dir.Path() / "lorvane.ini").wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The file has no such section yet, so it is added after an empty line, and its lines end in
  // \r\n like those already there.
  ASSERT_TRUE(WriteProfileString(path, "lorvane", "szDestDir", "C:\\out\\"));
  EXPECT_EQ(ReadText(path), "[b]\r\ny=2\r\n\r\n[lorvane]\r\nszDestDir=C:\\out\\\r\n");
  DWORD attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without this check a missing file would pass as
  // hidden.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"lorvane.ini"}) << "no new file left";
}

TEST(SettingsFileWin, LeavesAFileThatAnotherProgramHoldsOrThatIsReadOnly) {
  // The two ways a write is refused. In both, WriteProfileString must return false, keep the old
  // text and leave no second file in the folder.
  struct Row {
    const char* Name;
    bool HeldOpen;  // else read-only
  };
  for (const Row& row : {Row{"held open", true}, Row{"read-only", false}}) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    const std::string path = dir / "lorvane.ini";
    test::WriteFile(path, "[lorvane]\nszDestDir=C:\\old\\\n");
    const std::wstring wide = (dir.Path() / "lorvane.ini").wstring();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (row.HeldOpen) {
      // As an editor holds a file it has open: shared for reading only.
      held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    } else {
      ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(WriteProfileString(path, "lorvane", "szDestDir", "C:\\new\\"));
    // In the read-only case nothing was opened and held still has its first value, which must not
    // be closed.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(ReadText(path), "[lorvane]\nszDestDir=C:\\old\\\n");
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"lorvane.ini"}) << "no new file left";
    // Windows refuses to delete a read-only file, so the attribute is taken off before dir goes at
    // the end of the turn.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace lorvane
