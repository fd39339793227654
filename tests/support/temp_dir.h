// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lorvane::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A path in the folder, in UTF-8, with the system's own separators ("rock/a.gp4" in
  // it is "rock\a.gp4" on Windows).
  std::string operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A path as UTF-8 text, with the system's own separators.
std::string Utf8Path(std::filesystem::path path);
// The path that a UTF-8 text names (on Windows a narrow text would be taken in the
// system's code page).
std::filesystem::path FromUtf8(const std::string& text);

// Makes `link` (UTF-8) a symbolic link to the file `target`, a path relative to the link's
// folder or a whole one. False where the system lets no such link be made (Windows
// without the privilege or the developer mode).
bool MakeFileLink(const std::string& target, const std::string& link);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);

// Every file under `root` with its bytes, by relative path.
std::map<std::string, std::vector<uint8_t>> FilesUnder(const std::filesystem::path& root);

}  // namespace lorvane::test
