#include "shell/batch/path_text.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "convert/convert_file.h"

namespace lorvane::test {
namespace {

TEST(PathTextTest, AddBackslashEndsAFolderWithOneSeparator) {
  struct Row {
    const char* Path;
    size_t Room;
    bool Fits;
    const char* After;
  };
  const Row rows[] = {
      {"", 8, true, ""},  // an empty text stays empty
      {"/music", 8, true, "/music/"},
      {"/music/", 8, true, "/music/"},
      {"/", 8, true, "/"},
      {"/music", 7, false, "/music"},   // no room for the separator and the terminator
      {"/music/", 7, true, "/music/"},  // nothing to add needs no room
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Path) + " room " + std::to_string(r.Room));
    char path[16];
    std::strcpy(path, r.Path);
    EXPECT_EQ(AddBackslash(path, r.Room), r.Fits);
    // The separator added is the system's own ('\\' on Windows).
    std::string after = r.After;
    if (after.size() > std::strlen(r.Path)) after.back() = kSeparator;
    EXPECT_EQ(path, after);
  }
}

TEST(PathTextTest, FilePartTakesTheNameAfterTheLastSeparator) {
  const std::string longest(260, 'n');
  struct Row {
    std::string Path;
    bool Fits;
    std::string Name;
  };
  const Row rows[] = {
      {"/music/rock/song.gp4", true, "song.gp4"},
      {"song.gp4", true, "song.gp4"},
      {"/music/rock/", true, ""},
      {"/", true, ""},
      {"/music/" + longest, true, longest},             // 260 characters: fits
      {"/music/" + longest + "x", false, "untouched"},  // 261 characters: copies nothing
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Path.substr(0, 30));
    char name[261 + 1];
    std::strcpy(name, "untouched");
    EXPECT_EQ(FilePart(r.Path.c_str(), name, 261), r.Fits);
    EXPECT_EQ(std::string(name), r.Name);
  }
}

TEST(PathTextTest, ReplaceExtChangesWhatFollowsTheLastDot) {
  struct Row {
    const char* Name;
    size_t Room;
    bool Fits;
    const char* After;
  };
  const Row rows[] = {
      {"song.gp4", 16, true, "song.svf"},
      {"song", 16, true, "song.svf"},
      {"live.2004.gp3", 16, true, "live.2004.svf"},
      {"song.", 16, true, "song.svf"},
      {".hidden", 16, true, ".svf"},
      {"", 16, true, ".svf"},
      {"song", 9, true, "song.svf"},  // exactly the room
      {"song", 8, false, "song"},     // one short: the name stays as it was
      {"a.gp4", 6, true, "a.svf"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Name) + " room " + std::to_string(r.Room));
    char name[32];
    std::strcpy(name, r.Name);
    EXPECT_EQ(ReplaceExt(name, r.Room, "svf"), r.Fits);
    EXPECT_STREQ(name, r.After);
  }
}

TEST(PathTextTest, DestInTreeComparesTheTextsAsTheyStand) {
  struct Row {
    const char* Dest;
    const char* Folder;
    bool Inside;
  };
  const Row rows[] = {
      {"/out", "/out", true},   // the folder itself
      {"/out/", "/out", true},  // one trailing separator aside
      {"/out", "/out/", true},
      {"/out/", "/out/", true},
      {"/out/sub/deeper", "/out", true},  // anywhere beneath it
      {"/outside", "/out", false},        // a longer name is another folder
      {"/out", "/outside", false},
      {"/ou", "/out", false},   // shorter than the folder
      {"/Out", "/out", false},  // names that differ in case are different folders
      {"/out", "/OUT/", false},
      {"/music", "/", true},  // everything lies beneath the root
      {"/", "/", true},
      {"out", "/out", false},  // nothing is expanded
      {"/music/rock/../pop", "/music/rock", true},
      {"/music//", "/music", true},  // one separator dropped, the next one still continues
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Dest) + " in " + r.Folder);
    EXPECT_EQ(DestInTree(r.Dest, r.Folder), r.Inside);
  }
}

}  // namespace
}  // namespace lorvane::test
