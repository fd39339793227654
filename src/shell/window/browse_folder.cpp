#include "shell/window/browse_folder.h"

#include <cstring>

#include "convert/convert_file.h"
#include "shell/batch/path_text.h"
#include "shell/window/native_path.h"

namespace lorvane {

FolderChoice BrowseFolder(WindowDialogs& dialogs, QWidget* owner, const char* title, char* folder,
                          std::string* refused) {
  // The browser is given the folder without its separator; the root keeps its own, as
  // without it the text would name no folder at all.
  if (std::string bare = WithoutSeparator(folder); bare.size() < std::strlen(folder)) {
    folder[bare.size()] = '\0';
  }
  std::string chosen;
  FolderChoice choice = FolderChoice::Cancelled;
  if (dialogs.BrowseForFolder(owner, title, folder, &chosen)) {
    bool needsSeparator = !chosen.empty() && !IsSeparator(chosen.back());
    if (chosen.size() + (needsSeparator ? 1 : 0) > kMaxPath) {
      choice = FolderChoice::TooLong;
      if (refused) *refused = chosen;
    } else {
      std::memcpy(folder, chosen.c_str(), chosen.size() + 1);
      choice = FolderChoice::Chosen;
    }
  }
  // Only a text of kMaxPath characters without a separator has no room for one: it stays as it is.
  (void)AddBackslash(folder, kMaxPath + 1);
  return choice;
}

}  // namespace lorvane
