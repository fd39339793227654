/*
 * Checks where the settings file is placed, what text is written to it and what is read back.
 * Apart from the path tests, each test works in a fresh TempDir, with a file written through
 * WriteSettings and WriteEntries or by hand, and compares either the raw text or the values read.
 * Folders and options share the section [lorvane], while the list has [entries] to itself, so that
 * rewriting the list leaves the rest alone. The length cases lie around 260 characters, the most
 * that a buffer of 261 holds with its terminator.
 */
#include "shell/window/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "env_guard.h"
#include "shell/window/settings_file.h"
#include "temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::EnvGuard;
using test::TempDir;

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

#ifndef _WIN32
// XDG_CONFIG_HOME counts only when it is an absolute path. Unset, empty or relative, it gives way
// to .config under HOME. A separator already at the end is not doubled: /cfg and /cfg/ both give
// /cfg/lorvane.ini.
TEST(SettingsPath, InTheUsersConfigurationFolder) {
  struct Row {
    const char* Name;
    std::optional<std::string> ConfigHome;
    std::string Home;
    std::string Path;
  };
  const Row rows[] = {
      {"XDG_CONFIG_HOME", "/cfg", "/home/u", "/cfg/lorvane.ini"},
      {"XDG_CONFIG_HOME with its separator", "/cfg/", "/home/u", "/cfg/lorvane.ini"},
      {"no XDG_CONFIG_HOME", std::nullopt, "/home/u", "/home/u/.config/lorvane.ini"},
      {"an empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/lorvane.ini"},
      {"a relative XDG_CONFIG_HOME is not taken", "cfg", "/home/u/", "/home/u/.config/lorvane.ini"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EnvGuard config("XDG_CONFIG_HOME", row.ConfigHome);
    EnvGuard home("HOME", row.Home);
    EXPECT_EQ(SettingsPath(), row.Path);
  }
}
#else
// APPDATA counts only when absolute, with a drive or as a UNC path; otherwise the folder comes
// from the system.
TEST(SettingsPath, InTheUsersApplicationData) {
  struct Row {
    const char* Name;
    std::optional<std::string> AppData;
    std::string Path;  // empty: the folder the system names
  };
  const Row rows[] = {
      {"APPDATA", "C:\\Users\\\u00e9l\u00e8ve\\AppData\\Roaming",
       "C:\\Users\\\u00e9l\u00e8ve\\AppData\\Roaming\\lorvane.ini"},
      {"APPDATA with its separator", "C:\\cfg\\", "C:\\cfg\\lorvane.ini"},
      {"a UNC path", "\\\\server\\home\\cfg", "\\\\server\\home\\cfg\\lorvane.ini"},
      {"no APPDATA", std::nullopt, ""},
      {"a relative APPDATA is not taken", "cfg", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EnvGuard config(kSettingsFolderVariable, row.AppData);
    std::string path = SettingsPath();
    // The system's own folder differs between machines, so for an empty Path only the shape is
    // checked: an absolute path that ends in the file's name.
    if (!row.Path.empty()) {
      EXPECT_EQ(path, row.Path);
      continue;
    }
    EXPECT_TRUE(IsAbsolutePath(path.c_str())) << path;
    EXPECT_EQ(path.substr(path.rfind('\\')), "\\lorvane.ini");
  }
}
#endif

TEST(WriteSettings, WritesBothFoldersAndTheOptionsInOrderAndMakesTheFolder) {
  TempDir dir;
  std::string path = dir / "deep/config/lorvane.ini";
  WriteSettings(path, "/out/", "/music/", {false, true});
  EXPECT_EQ(ReadText(path),
            "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\nbDrumsTab=0\nbSv262=1\n");
  EXPECT_TRUE(fs::is_directory(dir / "deep/config"));
#ifndef _WIN32
  struct stat st {};
  // Looks at the upper of the two new folders, since a mode given to the last one alone would
  // leave this one open to others. The mask drops the file type bits from st_mode.
  ASSERT_EQ(stat((dir / "deep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

TEST(WriteSettings, KeepsTheRestOfTheFileAndWritesEmptyFolders) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  // The section already has one of the four keys and one that WriteSettings does not know.
  // szSourceDir is replaced where it stands, even by an empty value, mine stays, and the three
  // missing keys follow at the section's end.
  test::WriteFile(path, "[other]\nkey=1\n[lorvane]\nszSourceDir=/old/\nmine=2\n");
  WriteSettings(path, "/out/", "", {true, false});
  EXPECT_EQ(ReadText(path),
            "[other]\nkey=1\n[lorvane]\nszSourceDir=\nmine=2\nszDestDir=/out/\n"
            "bDrumsTab=1\nbSv262=0\n");
}

TEST(WriteSettings, WritesNothingWithoutAPath) {
  TempDir dir;
  fs::path before = fs::current_path();
  // A file written under a relative name by mistake would land in the current folder, so that is
  // made the empty one for the call. It is set back before the check because it holds for the
  // whole process.
  fs::current_path(dir.Path());
  WriteSettings("", "/out/", "/music/");
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(ReadSettings, ReadsBothFoldersOrEmpty) {
  struct Row {
    const char* Name;
    std::optional<std::string> File;
    std::string Dest;
    std::string Source;
  };
  // 260 characters and the terminator fill the buffer of 261 exactly. One more and the folder
  // reads as empty instead of being cut short, while the other folder is still read.
  const std::string longest(260, 'a');
  const std::string tooLong(261, 'a');
  const Row rows[] = {
      {"no file", std::nullopt, "", ""},
      {"both", "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\n", "/out/", "/music/"},
      {"destination only", "[lorvane]\nszDestDir=/out\n", "/out", ""},
      {"in another section", "[other]\nszDestDir=/out/\n", "", ""},
      {"255 characters fit", "[lorvane]\nszDestDir=" + std::string(255, 'b') + "\n",
       std::string(255, 'b'), ""},
      {"260 characters fit", "[lorvane]\nszDestDir=" + longest + "\nszSourceDir=" + longest + "\n",
       longest, longest},
      {"261 characters do not", "[lorvane]\nszDestDir=" + tooLong + "\nszSourceDir=/music/\n", "",
       "/music/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    if (row.File) test::WriteFile(path, *row.File);
    // Left unset on purpose of the check: ReadSettings has to put a terminated string in both
    // buffers even when there is no file.
    char dest[261];
    char source[261];
    // Both start ticked, so the checks below show that ReadSettings clears an option whose key or
    // file is missing.
    SavedOptions options{true, true};
    ReadSettings(path, dest, source, &options);
    EXPECT_EQ(std::string(dest), row.Dest);
    EXPECT_EQ(std::string(source), row.Source);
    EXPECT_FALSE(options.DrumsTab);
    EXPECT_FALSE(options.Sv262);
  }
}

// Only the exact value 1 ticks an option: 11 and yes count as unticked, as do an empty value and a
// missing key. The key's name matches in any case.
TEST(ReadSettings, TicksAnOptionForOneAlone) {
  struct Row {
    const char* Name;
    std::string Keys;
    bool DrumsTab;
    bool Sv262;
  };
  const Row rows[] = {
      {"both ticked", "bDrumsTab=1\nbSv262=1\n", true, true},
      {"one of each", "bDrumsTab=0\nbSv262=1\n", false, true},
      {"names in any case", "BDRUMSTAB=1\nbsv262=0\n", true, false},
      {"missing keys", "szDestDir=/out/\n", false, false},
      {"empty values", "bDrumsTab=\nbSv262=\n", false, false},
      {"other values", "bDrumsTab=yes\nbSv262=11\n", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    test::WriteFile(path, "[lorvane]\n" + row.Keys);
    char dest[261];
    char source[261];
    SavedOptions options{};
    ReadSettings(path, dest, source, &options);
    EXPECT_EQ(options.DrumsTab, row.DrumsTab);
    EXPECT_EQ(options.Sv262, row.Sv262);
  }
}

TEST(ReadSettings, ReadsWhatWasWritten) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  // A folder of every length the window holds comes back whole.
  for (size_t length : {size_t{254}, size_t{255}, size_t{256}, size_t{259}, size_t{260}}) {
    SCOPED_TRACE(length);
    // The separators below replace characters instead of adding any, so the folder is exactly
    // length long, up to the 260 that fit.
    std::string dest(length, 'd');
    dest.front() = '/';
    dest.back() = '/';
    std::string source(length, 's');
    source.front() = '/';
    // Each turn writes over the same file, so the values of the turn before must be replaced
    // whole.
    WriteSettings(path, dest.c_str(), source.c_str(), {true, false});
    char destRead[261];
    char sourceRead[261];
    SavedOptions options{};
    ReadSettings(path, destRead, sourceRead, &options);
    EXPECT_EQ(std::string(destRead), dest);
    EXPECT_EQ(std::string(sourceRead), source);
    EXPECT_TRUE(options.DrumsTab);
    EXPECT_FALSE(options.Sv262);
  }
  // Spaces at both ends are part of the folder's name and must not be trimmed, and the quotes
  // inside it must not be taken for quoting.
  WriteSettings(path, " /my out/ ", "/music/'rock'/", {false, true});
  char dest[261];
  char source[261];
  SavedOptions options{};
  ReadSettings(path, dest, source, &options);
  EXPECT_EQ(std::string(dest), " /my out/ ");
  EXPECT_EQ(std::string(source), "/music/'rock'/");
  EXPECT_FALSE(options.DrumsTab);
  EXPECT_TRUE(options.Sv262);
}

TEST(WriteEntries, KeepsTheListInASectionOfItsOwnAndReadsItBack) {
  TempDir dir;
  std::string path = dir / "config/lorvane.ini";
  WriteSettings(path, "/out/", "/music/", {true, false});
  // The entry with a line break cannot stand on one line of the file and is left out. The numbers
  // close up over it: the fifth entry is written as szEntry4. A repeated entry is kept, and one
  // with outer spaces is put in quotes, which reading takes off again.
  const std::vector<std::string> list = {"/music/a.gp4", "/music/rock/", " /odd name ",
                                         "/music/line\nbreak.gp4", "/music/a.gp4"};
  WriteEntries(path, list);
  EXPECT_EQ(ReadText(path),
            "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\nbDrumsTab=1\nbSv262=0\n\n"
            "[entries]\nszEntry1=/music/a.gp4\nszEntry2=/music/rock/\nszEntry3=\" /odd name \"\n"
            "szEntry4=/music/a.gp4\n");
  EXPECT_EQ(ReadEntries(path), (std::vector<std::string>{"/music/a.gp4", "/music/rock/",
                                                         " /odd name ", "/music/a.gp4"}));
  // The settings of the dialog read as before.
  char dest[261];
  char source[261];
  SavedOptions options{};
  ReadSettings(path, dest, source, &options);
  EXPECT_EQ(std::string(dest), "/out/");
  EXPECT_TRUE(options.DrumsTab);

  // An empty list removes the section with its heading, so no old entry can come back; the empty
  // line before it stays.
  WriteEntries(path, {});
  EXPECT_EQ(ReadText(path),
            "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\nbDrumsTab=1\nbSv262=0\n\n");
  EXPECT_EQ(ReadEntries(path), std::vector<std::string>{});
}

TEST(ReadEntries, LeavesOutWhatTheListCannotHold) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  // szEntry2 is empty, other is no entry key, and szEntry3 has 261 characters with its slash, so
  // all three are passed over. Reading goes on after them: szEntry4 has 260 characters and is
  // still taken.
  test::WriteFile(path, "[entries]\nszEntry1=/a.gp4\nszEntry2=\nother=/b.gp4\nszEntry3=/" +
                            std::string(260, 'c') + "\nszEntry4=/" + std::string(259, 'd') + "\n");
  EXPECT_EQ(ReadEntries(path), (std::vector<std::string>{"/a.gp4", "/" + std::string(259, 'd')}));
  // Without a path there is no file to read, and the list is empty.
  EXPECT_EQ(ReadEntries(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace lorvane
