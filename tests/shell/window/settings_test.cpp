#include "shell/window/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "env_guard.h"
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

TEST(WriteSettings, WritesBothFoldersInOrderAndMakesTheFolder) {
  TempDir dir;
  std::string path = dir / "deep/config/lorvane.ini";
  WriteSettings(path, "/out/", "/music/");
  EXPECT_EQ(ReadText(path), "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\n");
  struct stat st{};
  ASSERT_EQ(stat((dir / "deep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WriteSettings, KeepsTheRestOfTheFileAndWritesEmptyFolders) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  test::WriteFile(path, "[other]\nkey=1\n[lorvane]\nszSourceDir=/old/\nmine=2\n");
  WriteSettings(path, "/out/", "");
  EXPECT_EQ(ReadText(path), "[other]\nkey=1\n[lorvane]\nszSourceDir=\nmine=2\nszDestDir=/out/\n");
}

TEST(WriteSettings, WritesNothingWithoutAPath) {
  TempDir dir;
  fs::path before = fs::current_path();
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
  const std::string longest(254, 'a');
  const std::string tooLong(255, 'a');
  const Row rows[] = {
      {"no file", std::nullopt, "", ""},
      {"both", "[lorvane]\nszDestDir=/out/\nszSourceDir=/music/\n", "/out/", "/music/"},
      {"destination only", "[lorvane]\nszDestDir=/out\n", "/out", ""},
      {"in another section", "[other]\nszDestDir=/out/\n", "", ""},
      {"254 characters fit", "[lorvane]\nszDestDir=" + longest + "\nszSourceDir=" + longest + "\n", longest, longest},
      {"255 characters do not", "[lorvane]\nszDestDir=" + tooLong + "\nszSourceDir=/music/\n", "", "/music/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    if (row.File) test::WriteFile(path, *row.File);
    char dest[261];
    char source[261];
    ReadSettings(path, dest, source);
    EXPECT_EQ(std::string(dest), row.Dest);
    EXPECT_EQ(std::string(source), row.Source);
  }
}

TEST(ReadSettings, ReadsWhatWasWritten) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  WriteSettings(path, " /my out/ ", "/music/'rock'/");
  char dest[261];
  char source[261];
  ReadSettings(path, dest, source);
  EXPECT_EQ(std::string(dest), " /my out/ ");
  EXPECT_EQ(std::string(source), "/music/'rock'/");
}

}  // namespace
}  // namespace lorvane
