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

// The owner is only stored for comparison; the fake never calls into it.
struct OpenFilesCall {
  QWidget* Owner;
  OpenFileRequest Request;
};

// Serves both the folder browser and the save dialog.
struct BrowseCall {
  QWidget* Owner;
  std::string Title;
  std::string Folder;
};

struct QuestionCall {
  QWidget* Owner;
  std::string Title;
  std::string Question;
};

// The dialog methods share one pattern: record the call, then take the front answer from their own
// queue. An empty queue fails the test but returns false, like a cancel or a No, so the code under
// test carries on instead of hanging. Queue the answers before running the code that opens a
// dialog.
class FakeDialogs : public WindowDialogs {
 public:
  // Each answer is used once, in order; none (std::nullopt) cancels.
  std::deque<std::optional<std::vector<std::string>>> OpenAnswers;
  std::deque<std::optional<std::string>> BrowseAnswers;

  std::deque<std::optional<std::string>> SaveAnswers;
  // Plain bools, since a question has no cancel: false is No.
  std::deque<bool> QuestionAnswers;

  // Not a queue: it answers each ShowFolder call until the test changes it.
  bool ShowFolderAnswer = true;

  std::vector<OpenFilesCall> OpenCalls;
  std::vector<BrowseCall> BrowseCalls;
  std::vector<BrowseCall> SaveCalls;  // the path suggested as the folder
  std::vector<QuestionCall> Questions;
  std::vector<std::string> ShownFolders;

  bool OpenFiles(QWidget* owner, const OpenFileRequest& request,
                 std::vector<std::string>* result) override {
    // Recorded before the answer is looked up, so a call with no answer ready can still be
    // inspected.
    OpenCalls.push_back({owner, request});
    if (OpenAnswers.empty()) {
      ADD_FAILURE() << "open-file dialog opened with no answer ready";
      return false;
    }
    // Copied out first, because pop_front destroys the element.
    std::optional<std::vector<std::string>> answer = OpenAnswers.front();
    OpenAnswers.pop_front();
    // On a cancel the caller's result is left untouched.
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

  bool SaveFile(QWidget* owner, const std::string& title, const std::string& suggested,
                std::string* chosen) override {
    SaveCalls.push_back({owner, title, suggested});
    if (SaveAnswers.empty()) {
      ADD_FAILURE() << "save dialog opened with no answer ready";
      return false;
    }
    std::optional<std::string> answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    if (!answer) return false;
    *chosen = *answer;
    return true;
  }

  bool AskYesNo(QWidget* owner, const std::string& title, const std::string& question) override {
    Questions.push_back({owner, title, question});
    if (QuestionAnswers.empty()) {
      // The question is put in the failure message, to tell which one was unexpected.
      ADD_FAILURE() << "question asked with no answer ready: " << question;
      return false;
    }
    bool answer = QuestionAnswers.front();
    QuestionAnswers.pop_front();
    return answer;
  }

  // Opens no file manager; the folder is noted even when the answer is set to false.
  bool ShowFolder(const std::string& folder) override {
    ShownFolders.push_back(folder);
    return ShowFolderAnswer;
  }
};

}  // namespace lorvane::test
