#include "shell/window/dialogs.h"

namespace lorvane {

size_t OpenFileResultSize(const std::vector<std::string>& result) {
  size_t size = 1;
  for (const std::string& text : result) size += text.size() + 1;
  return size;
}

std::vector<std::string> OpenFileResultOf(const std::vector<std::string>& paths) {
  if (paths.size() < 2) return paths;
  const std::string& first = paths.front();
  size_t last = first.rfind('/');
  // The root keeps its separator; any other folder is given without one.
  std::string folder = last == 0 ? "/" : first.substr(0, last == std::string::npos ? 0 : last);
  std::vector<std::string> result{folder};
  for (const std::string& path : paths) {
    size_t cut = path.rfind('/');
    result.push_back(cut == std::string::npos ? path : path.substr(cut + 1));
  }
  return result;
}

}  // namespace lorvane
