#include "shell/window/browse_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/convert_file.h"
#include "fake_dialogs.h"

namespace lorvane::test {
namespace {

TEST(BrowseFolder, OffersTheFolderWithoutItsSeparatorAndEndsTheTextWithOne) {
  const std::string longest = "/" + std::string(258, 'f');  // 260 with its separator
  struct Row {
    const char* Name;
    std::string Folder;
    std::optional<std::string> Answer;
    std::string Offered;
    std::string After;
    FolderChoice Choice;
  };
  const Row rows[] = {
      {"chosen", "/music/", "/music/rock", "/music", "/music/rock/", FolderChoice::Chosen},
      {"chosen from an empty text", "", "/music", "", "/music/", FolderChoice::Chosen},
      {"the root chosen", "/music/", "/", "/music", "/", FolderChoice::Chosen},
      {"chosen with its separator", "/music/", "/music/rock/", "/music", "/music/rock/",
       FolderChoice::Chosen},
      {"the longest that fits", "/music/", longest, "/music", longest + "/", FolderChoice::Chosen},
      {"cancelled", "/music/", std::nullopt, "/music", "/music/", FolderChoice::Cancelled},
      {"cancelled: a text without its separator gets one", "/music", std::nullopt, "/music",
       "/music/", FolderChoice::Cancelled},
      {"cancelled on the root: it keeps its separator", "/", std::nullopt, "/", "/",
       FolderChoice::Cancelled},
      {"cancelled on an empty text", "", std::nullopt, "", "", FolderChoice::Cancelled},
      {"only one separator is dropped", "/music//", std::nullopt, "/music/", "/music/",
       FolderChoice::Cancelled},
      {"too long a folder", "/music/", longest + "g", "/music", "/music/", FolderChoice::TooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeDialogs dialogs;
    dialogs.BrowseAnswers.push_back(row.Answer);
    char folder[kMaxPath + 1];
    std::snprintf(folder, sizeof folder, "%s", row.Folder.c_str());
    std::string refused;
    EXPECT_EQ(BrowseFolder(dialogs, nullptr, kAddTreeTitle, folder, &refused), row.Choice);
    ASSERT_EQ(dialogs.BrowseCalls.size(), 1u);
    EXPECT_EQ(dialogs.BrowseCalls[0].Title, "Add a Folder Tree");
    EXPECT_EQ(dialogs.BrowseCalls[0].Folder, row.Offered);
    EXPECT_EQ(std::string(folder), row.After);
    EXPECT_EQ(refused, row.Choice == FolderChoice::TooLong ? *row.Answer : "");
  }
}

TEST(BrowseFolder, LeavesAFullTextWithoutRoomForItsSeparator) {
  FakeDialogs dialogs;
  dialogs.BrowseAnswers.push_back(std::nullopt);
  const std::string full = "/" + std::string(kMaxPath - 1, 'f');
  char folder[kMaxPath + 1];
  std::snprintf(folder, sizeof folder, "%s", full.c_str());
  EXPECT_EQ(BrowseFolder(dialogs, nullptr, kDestinationTitle, folder, nullptr),
            FolderChoice::Cancelled);
  EXPECT_EQ(dialogs.BrowseCalls[0].Title, "Choose the Destination Folder");
  EXPECT_EQ(std::string(folder), full);
}

}  // namespace
}  // namespace lorvane::test
