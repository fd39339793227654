#include "shell/window/dialogs.h"

#include <algorithm>

#include "convert/convert_file.h"
#include "shell/window/native_path.h"

namespace lorvane {

size_t OpenFileResultSize(const std::vector<std::string>& result) {
  size_t size = 1;
  for (const std::string& text : result) size += text.size() + 1;
  return size;
}

namespace {

// The folder of a path: a root keeps its separator, any other folder is given without one.
std::string FolderOf(const std::string& path) {
  size_t last = path.find_last_of(kSeparatorText);
  if (last == std::string::npos) return "";
  return WithoutSeparator(path.substr(0, last + 1));
}

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || IsRootFolder(folder) ? folder : folder + kSeparator;
}

bool Within(const std::string& path, const std::string& folder) {
  std::string prefix = WithSeparator(folder);
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<std::string> OpenFileResultOf(const std::vector<std::string>& paths) {
  if (paths.size() < 2) return paths;
  // Files typed with their own folders may lie in different folders: their names are
  // then taken from the folder that holds them all.
  std::string folder = FolderOf(paths.front());
  auto allWithin = [&] {
    for (const std::string& path : paths) {
      if (!Within(path, folder)) return false;
    }
    return true;
  };
  // Files on different drives have no folder in common: each keeps its whole path.
  while (!folder.empty() && !allWithin()) folder = IsRootFolder(folder) ? "" : FolderOf(folder);
  std::vector<std::string> result{folder};
  size_t cut = WithSeparator(folder).size();
  for (const std::string& path : paths) result.push_back(path.substr(std::min(cut, path.size())));
  return result;
}

}  // namespace lorvane
