// Dialogs and a file manager that answer as a test tells them, and remember how they
// were opened.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/window/dialogs.h"

namespace lorvane::test {

struct OpenFilesCall {
  QWidget* Owner;
  OpenFileRequest Request;
};

struct BrowseCall {
  QWidget* Owner;
  std::string Title;
  std::string Folder;
};

// Load the answers before the action that opens a dialog: each call takes the one at the front of
// its queue. An empty queue is not a cancel but a test failure, so an unexpected dialog does not
// pass unnoticed.
class FakeDialogs : public WindowDialogs {
 public:
  // Each answer is used once, in order; none (std::nullopt) cancels.
  std::deque<std::optional<std::vector<std::string>>> OpenAnswers;
  std::deque<std::optional<std::string>> BrowseAnswers;

  bool ShowFolderAnswer = true;

  std::vector<OpenFilesCall> OpenCalls;
  std::vector<BrowseCall> BrowseCalls;
  std::vector<std::string> ShownFolders;

  bool OpenFiles(QWidget* owner, const OpenFileRequest& request,
                 std::vector<std::string>* result) override {
    // Recorded before the answer is looked up, so a cancelled or unexpected call counts too.
    OpenCalls.push_back({owner, request});
    if (OpenAnswers.empty()) {
      ADD_FAILURE() << "open-file dialog opened with no answer ready";
      return false;
    }
    std::optional<std::vector<std::string>> answer = OpenAnswers.front();
    OpenAnswers.pop_front();
    // A cancel uses up its answer and leaves the result as the caller had it.
    if (!answer) return false;
    *result = *answer;
    return true;
  }

  bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& folder,
                       std::string* chosen) override {
    BrowseCalls.push_back({owner, title, folder});
    if (BrowseAnswers.empty()) {
      ADD_FAILURE() << "folder browser opened with no answer ready";
      return false;
    }
    std::optional<std::string> answer = BrowseAnswers.front();
    BrowseAnswers.pop_front();
    if (!answer) return false;
    *chosen = *answer;
    return true;
  }

  bool ShowFolder(const std::string& folder) override {
    // The folder is recorded whatever the answer; false plays a desktop where no file manager
    // could show it.
    ShownFolders.push_back(folder);
    return ShowFolderAnswer;
  }
};

}  // namespace lorvane::test
