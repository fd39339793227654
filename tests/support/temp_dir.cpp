/*
 * Gives tests a folder of their own and small helpers to write, read, link and list files. The
 * folder lives as long as its TempDir object: the constructor makes it, and the destructor removes
 * it as far as the system allows. Names given as UTF-8 text pass through FromUtf8 before they
 * reach the file system.
 */
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lorvane::test {

std::string Utf8Path(std::filesystem::path path) {
  std::u8string text = path.make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

TempDir::TempDir() {
#ifdef _WIN32
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "lorvane-test-%08x", random());
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    // create_directory returns false for a folder that already exists, so a taken name leads to
    // another try and path_ never names a folder that this object did not make.
    if (std::filesystem::create_directory(p)) path_ = p;
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder");
#else
  // mkdtemp makes the folder and writes its name over the X's in place.
  std::string pattern = (std::filesystem::temp_directory_path() / "lorvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

std::string TempDir::operator/(const std::string& name) const {
  return Utf8Path(path_ / FromUtf8(name));
}

TempDir::~TempDir() {
  // The calls below report through ec instead of throwing, which would end the tests from a
  // destructor.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator enters a folder only when it is advanced, so rights added here come in time for
    // that. Links are passed over because the change would reach their target, which may lie
    // outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

bool MakeFileLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  // The C++ library of mingw-w64 makes no links.
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  std::wstring to = FromUtf8(target).make_preferred().wstring();
  std::wstring at = FromUtf8(link).wstring();
  // Wine says yes and makes nothing.
  return CreateSymbolicLinkW(at.c_str(), to.c_str(), kUnprivileged) &&
         GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code error;
  std::filesystem::create_symlink(FromUtf8(target), FromUtf8(link), error);
  return !error;
#endif
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(FromUtf8(path), std::ios::binary);
  out << text;
}

// A file that cannot be opened gives an empty result, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys use the system's own separators, so a.gp4 in rock is rock\a.gp4 on Windows. Folders get no
// entry, so an empty one does not show.
std::map<std::string, std::vector<uint8_t>> FilesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) {
      files[std::filesystem::relative(e.path(), root).string()] = ReadFile(Utf8Path(e.path()));
    }
  }
  return files;
}

}  // namespace lorvane::test
