/*
 * Checks how the paths picked in an open-file dialog become a result list, and how much room that
 * list needs. One path stays whole; several become their deepest common folder followed by the
 * names relative to it. The size then counts the texts of such a list with their terminators.
 */
#include "shell/window/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace lorvane {
namespace {

using test::Native;
using Texts = std::vector<std::string>;

TEST(OpenFileResultOf, OnePathAsItIsSeveralAsFolderAndNames) {
  struct Row {
    const char* Name;
    Texts Paths;
    Texts Result;
  };
  // Folders are compared by whole names, not by characters: "rock" and "rockabilly" share the
  // letters "/music/rock", yet the common folder is "/music". A name may therefore still hold a
  // folder, as in "rock/a".
  const Row rows[] = {
      {"none", {}, {}},
      {"one file", {Native("/music/rock/song.gp4")}, {Native("/music/rock/song.gp4")}},
      {"several files",
       {Native("/music/rock/b.gp3"), Native("/music/rock/a.GP4"), Native("/music/rock/c")},
       {Native("/music/rock"), "b.gp3", "a.GP4", "c"}},
      {"several files in the root",
       {Native("/a.gp3"), Native("/b.gtp")},
       {Native("/"), "a.gp3", "b.gtp"}},
      {"files of different folders: the folder of them all",
       {Native("/music/rock/a.gp4"), Native("/music/jazz/b.gp4")},
       {Native("/music"), Native("rock/a.gp4"), Native("jazz/b.gp4")}},
      {"a folder whose name begins like another's",
       {Native("/music/rock/a"), Native("/music/rockabilly/b")},
       {Native("/music"), Native("rock/a"), Native("rockabilly/b")}},
      {"a file above the others",
       {Native("/music/rock/a"), Native("/music/b")},
       {Native("/music"), Native("rock/a"), "b"}},
      {"nothing in common but the root",
       {Native("/a/x.gp3"), Native("/b/y.gp3")},
       {Native("/"), Native("a/x.gp3"), Native("b/y.gp3")}},
#ifdef _WIN32
      {"files on two drives: no folder, each its whole path",
       {"C:\\a\\x.gp3", "D:\\b\\y.gp3"},
       {"", "C:\\a\\x.gp3", "D:\\b\\y.gp3"}},
#endif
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
  // The sum of length plus one over the texts, plus one at the end: "/m/a.gp4" has 8 characters,
  // so 8 + 1 + 1 = 10.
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
