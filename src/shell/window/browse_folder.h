// Choosing a folder with the folder browser, for the destination box and for a tree.
#pragma once

#include "shell/window/dialogs.h"

namespace lorvane {

// What the browser is opened to choose: a tree for the list, or the destination.
inline constexpr const char* kAddTreeTitle = "Add a Folder Tree";
inline constexpr const char* kDestinationTitle = "Choose the Destination Folder";

enum class FolderChoice {
  Cancelled,
  Chosen,
  TooLong,  // the folder chosen does not fit in kMaxPath characters with its separator
};

// Opens the folder browser, titled `title`, on `folder`, a text of at most kMaxPath characters in a
// buffer of kMaxPath + 1. When a folder is chosen, the text becomes its full path; in every case a
// non-empty text ends with a separator afterwards. A folder too long for the text is refused and
// leaves it as it was; `refused` (when given) then holds its path.
FolderChoice BrowseFolder(WindowDialogs& dialogs, QWidget* owner, const char* title, char* folder,
                          std::string* refused);

}  // namespace lorvane
