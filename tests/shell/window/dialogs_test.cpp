/*
 * Checks how chosen paths are packed, as one full path or as a common folder followed by names,
 * and how much room the packed texts take with their terminators.
 */
#include "shell/window/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvane {
namespace {

using Texts = std::vector<std::string>;

TEST(OpenFileResultOf, OnePathAsItIsSeveralAsFolderAndNames) {
  struct Row {
    const char* Name;
    Texts Paths;
    Texts Result;
  };
  // The common folder is found by whole path components: "/music/rock/a" and "/music/rockabilly/b"
  // share the letters "/music/rock" but only the folder "/music". The folder has no separator at
  // its end unless it is the root.
  const Row rows[] = {
      {"none", {}, {}},
      {"one file", {"/music/rock/song.gp4"}, {"/music/rock/song.gp4"}},
      {"several files",
       {"/music/rock/b.gp3", "/music/rock/a.GP4", "/music/rock/c"},
       {"/music/rock", "b.gp3", "a.GP4", "c"}},
      {"several files in the root", {"/a.gp3", "/b.gtp"}, {"/", "a.gp3", "b.gtp"}},
      {"files of different folders: the folder of them all",
       {"/music/rock/a.gp4", "/music/jazz/b.gp4"},
       {"/music", "rock/a.gp4", "jazz/b.gp4"}},
      {"a folder whose name begins like another's",
       {"/music/rock/a", "/music/rockabilly/b"},
       {"/music", "rock/a", "rockabilly/b"}},
      {"a file above the others", {"/music/rock/a", "/music/b"}, {"/music", "rock/a", "b"}},
      {"nothing in common but the root", {"/a/x.gp3", "/b/y.gp3"}, {"/", "a/x.gp3", "b/y.gp3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(OpenFileResultOf(row.Paths), row.Result);
  }
}

TEST(OpenFileResultSize, EveryTextWithItsTerminatorAndOneMore) {
  struct Row {
    const char* Name;
    Texts Result;
    size_t Size;
  };
  // "/m/a.gp4" has 8 characters, so it takes 8 + 1 for its terminator + 1 after the last text =
  // 10.
  const Row rows[] = {
      {"one file", {"/m/a.gp4"}, 10},
      {"folder and two names", {"/m", "a.gp4", "bb.gp3"}, 3 + 6 + 7 + 1},
      {"an empty text still takes its terminator", {""}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(OpenFileResultSize(row.Result), row.Size);
  }
}

}  // namespace
}  // namespace lorvane
