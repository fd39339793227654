// The dialogs the window opens on the user's behalf: the open-file dialog, the folder
// browser, the save dialog and a question; and the desktop's file manager, which it shows
// a folder in. The window
// calls them through this interface so that another implementation (tests) can answer in
// place of the user and the desktop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace lorvane {

// The open-file dialog's settings.
struct OpenFileRequest {
  std::string Title;
  std::string FilterName;     // what the dialog shows
  std::string FilterPattern;  // patterns separated by ";"
  std::string StartDir;       // empty: the dialog's own default folder
};

// The room of an open-file result: every text of it with its terminator, and one more
// terminator after the last.
inline constexpr size_t kOpenFileRoom = 4096;

// The characters an open-file result takes in that room.
size_t OpenFileResultSize(const std::vector<std::string>& result);

// An open-file result made from the full paths chosen: the path itself for one file; for
// several, their folder followed by each file's name (its path from that folder on, when
// they lie in different folders).
std::vector<std::string> OpenFileResultOf(const std::vector<std::string>& paths);

class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;

  // Lets the user choose existing files; several may be chosen. False when cancelled;
  // otherwise `result` holds the choice in the form of OpenFileResultOf.
  virtual bool OpenFiles(QWidget* owner, const OpenFileRequest& request,
                         std::vector<std::string>* result) = 0;

  // Lets the user choose a folder, `folder` (when not empty) chosen to begin with. False
  // when cancelled; otherwise `chosen` is the full path of the folder.
  virtual bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& folder,
                               std::string* chosen) = 0;

  // Lets the user choose where to save a file, `suggested` (a path) to begin with. False
  // when cancelled; otherwise `chosen` is the full path chosen.
  virtual bool SaveFile(QWidget* owner, const std::string& title, const std::string& suggested,
                        std::string* chosen) = 0;

  // Asks `question`, to be answered Yes or No (the default); true for Yes.
  virtual bool AskYesNo(QWidget* owner, const std::string& title, const std::string& question) = 0;

  // Shows an existing folder in the desktop's file manager. False when none could be started.
  virtual bool ShowFolder(const std::string& folder) = 0;
};

}  // namespace lorvane
