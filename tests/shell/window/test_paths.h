// The tests' paths as the system writes them: written as on Linux ("/music/rock/"), they
// are a drive's on Windows ("C:\music\rock\").
#pragma once

#include <string>

namespace lorvane::test {

// A part of a path with the system's separators ("rock/live/" is "rock\\live\\").
inline std::string Seps(std::string part) {
#ifdef _WIN32
  for (char& c : part) {
    if (c == '/') c = '\\';
  }
#endif
  return part;
}

inline std::string Native(std::string path) {
  path = Seps(path);
#ifdef _WIN32
  if (!path.empty() && path[0] == '\\' && (path.size() < 2 || path[1] != '\\')) path = "C:" + path;
#endif
  return path;
}

// The root of those paths.
inline const std::string kRoot = Native("/");

// A path of `length` characters: the root and as many `c`.
inline std::string Rooted(size_t length, char c) {
  return kRoot + std::string(length - kRoot.size(), c);
}

// The file URI of such a path, given as a URI's path is written ("/music/My%20Song.gp4").
inline std::string FileUri(const std::string& path) {
#ifdef _WIN32
  return "file:///C:" + path;
#else
  return "file://" + path;
#endif
}

}  // namespace lorvane::test
