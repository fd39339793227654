#include "shell/window/dialogs.h"

#include <algorithm>

namespace lorvane {

size_t OpenFileResultSize(const std::vector<std::string>& result) {
  size_t size = 1;
  for (const std::string& text : result) size += text.size() + 1;
  return size;
}

namespace {

// The folder of a path: the root keeps its separator, any other folder is given without one.
std::string FolderOf(const std::string& path) {
  size_t last = path.rfind('/');
  if (last == std::string::npos) return "";
  return last == 0 ? "/" : path.substr(0, last);
}

std::string WithSeparator(const std::string& folder) {
  return folder == "/" ? folder : folder + "/";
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
  while (folder != "/" && !folder.empty() && !allWithin()) folder = FolderOf(folder);
  std::vector<std::string> result{folder};
  size_t cut = WithSeparator(folder).size();
  for (const std::string& path : paths) result.push_back(path.substr(std::min(cut, path.size())));
  return result;
}

}  // namespace lorvane
