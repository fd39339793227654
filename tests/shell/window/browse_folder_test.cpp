/*
 * Runs BrowseFolder against a fake dialog holding one queued answer, then checks three things: the
 * folder offered to the dialog, the text left in the caller's buffer and the choice returned. The
 * buffer normally ends with a separator, which is taken off for the dialog and put back
 * afterwards, even on a cancel. The root keeps its separator throughout, and an empty text stays
 * empty when cancelled.
 */
#include "shell/window/browse_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/convert_file.h"
#include "fake_dialogs.h"
#include "test_paths.h"

namespace lorvane::test {
namespace {

TEST(BrowseFolder, OffersTheFolderWithoutItsSeparatorAndEndsTheTextWithOne) {
  // This is kMaxPath - 1 characters long, so its separator brings it to exactly kMaxPath. The last
  // row adds one "g": the folder alone then takes kMaxPath, its separator no longer fits, and the
  // choice is TooLong.
  const std::string longest =
      kRoot + std::string(kMaxPath - kRoot.size() - 1, 'f');  // 260 with its separator
  struct Row {
    const char* Name;
    std::string Folder;
    std::optional<std::string> Answer;
    std::string Offered;
    std::string After;
    FolderChoice Choice;
  };
  const Row rows[] = {
      {"chosen", Native("/music/"), Native("/music/rock"), Native("/music"), Native("/music/rock/"),
       FolderChoice::Chosen},
      {"chosen from an empty text", "", Native("/music"), "", Native("/music/"),
       FolderChoice::Chosen},
      {"the root chosen", Native("/music/"), Native("/"), Native("/music"), Native("/"),
       FolderChoice::Chosen},
      {"chosen with its separator", Native("/music/"), Native("/music/rock/"), Native("/music"),
       Native("/music/rock/"), FolderChoice::Chosen},
      {"the longest that fits", Native("/music/"), longest, Native("/music"),
       longest + kSeparatorText, FolderChoice::Chosen},
      {"cancelled", Native("/music/"), std::nullopt, Native("/music"), Native("/music/"),
       FolderChoice::Cancelled},
      {"cancelled: a text without its separator gets one", Native("/music"), std::nullopt,
       Native("/music"), Native("/music/"), FolderChoice::Cancelled},
      {"cancelled on the root: it keeps its separator", Native("/"), std::nullopt, Native("/"),
       Native("/"), FolderChoice::Cancelled},
      {"cancelled on an empty text", "", std::nullopt, "", "", FolderChoice::Cancelled},
      {"only one separator is dropped", Native("/music//"), std::nullopt, Native("/music/"),
       Native("/music/"), FolderChoice::Cancelled},
      {"too long a folder", Native("/music/"), longest + "g", Native("/music"), Native("/music/"),
       FolderChoice::TooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeDialogs dialogs;
    dialogs.BrowseAnswers.push_back(row.Answer);
    // Room for kMaxPath characters and the terminator.
    char folder[kMaxPath + 1];
    std::snprintf(folder, sizeof folder, "%s", row.Folder.c_str());
    std::string refused;
    EXPECT_EQ(BrowseFolder(dialogs, nullptr, kAddTreeTitle, folder, &refused), row.Choice);
    // An assertion, because the lines below index the first call.
    ASSERT_EQ(dialogs.BrowseCalls.size(), 1u);
    EXPECT_EQ(dialogs.BrowseCalls[0].Title, "Add a Folder Tree");
    EXPECT_EQ(dialogs.BrowseCalls[0].Folder, row.Offered);
    EXPECT_EQ(std::string(folder), row.After);
    // The refused path is handed back only for TooLong; the buffer then still holds the earlier
    // folder, so this is how the caller learns what was picked.
    EXPECT_EQ(refused, row.Choice == FolderChoice::TooLong ? *row.Answer : "");
  }
}

TEST(BrowseFolder, LeavesAFullTextWithoutRoomForItsSeparator) {
  FakeDialogs dialogs;
  dialogs.BrowseAnswers.push_back(std::nullopt);
  // Already kMaxPath characters, so with its terminator it fills the buffer. Adding the separator
  // on a cancel would write past the end; the text has to come back unchanged.
  const std::string full = kRoot + std::string(kMaxPath - kRoot.size(), 'f');
  char folder[kMaxPath + 1];
  std::snprintf(folder, sizeof folder, "%s", full.c_str());
  EXPECT_EQ(BrowseFolder(dialogs, nullptr, kDestinationTitle, folder, nullptr),
            FolderChoice::Cancelled);
  EXPECT_EQ(dialogs.BrowseCalls[0].Title, "Choose the Destination Folder");
  EXPECT_EQ(std::string(folder), full);
}

}  // namespace
}  // namespace lorvane::test
