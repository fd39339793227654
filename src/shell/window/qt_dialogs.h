// The window's dialogs as the platform's file dialogs where the desktop has them (Qt's own
// elsewhere), and the file manager the desktop names.
#pragma once

#include "shell/window/dialogs.h"

namespace lorvane {

class QtDialogs : public WindowDialogs {
 public:
  bool OpenFiles(QWidget* owner, const OpenFileRequest& request,
                 std::vector<std::string>* result) override;
  bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& folder,
                       std::string* chosen) override;
  bool SaveFile(QWidget* owner, const std::string& title, const std::string& suggested,
                std::string* chosen) override;
  bool AskYesNo(QWidget* owner, const std::string& title, const std::string& question) override;
  bool ShowFolder(const std::string& folder) override;
};

// The filter given to Qt's dialog: Qt reads the patterns inside the last parentheses,
// separated by blanks, and with the details hidden it shows the name before them; so the
// dialog shows `name` as it is while it filters by the ";"-separated `pattern`.
std::string QtNameFilter(const std::string& name, const std::string& pattern);

}  // namespace lorvane
