// The floor under a batch's time: what it costs only to walk a tree, mirror its folders
// and, for each Guitar Pro file, open it, read it whole and save its bytes as a document
// the way the batch saves one (an unnamed file in the mirror folder held open, linked in
// once complete), with nothing converted. Each thread takes a folder of its own.
//   batch_floor JOBS SOURCE DEST     mirrors SOURCE into DEST/<its name>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert/file_io.h"
#include "shell/batch/file_system.h"
#include "shell/batch/tree.h"
#include "shell/batch/tree.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  lorvane::SharedFolder Mirror;
  std::vector<std::string> Sources;  // the Guitar Pro files, in listing order
  std::vector<std::string> Names;    // their documents' names
};

// The files the walk takes, by its own rule.
bool IsGuitarProName(const std::string& name) {
  return lorvane::IsGuitarProName(name.c_str(), name.size());
}

// Mirrors `source` as `name` in the folder `parent`, then its subfolders, depth first.
bool Mirror(const fs::path& source, int parent, const std::string& name,
            std::vector<Folder>* folders) {
  int fd = -1;
  bool made = false;
  int error = 0;
  if (lorvane::OpenMirrorFolder(parent, name.c_str(), &fd, &made, &error) !=
      lorvane::MirrorStatus::Ready) {
    std::fprintf(stderr, "batch_floor: cannot make %s\n", name.c_str());
    return false;
  }
  Folder folder;
  if (!folder.Mirror.Adopt(fd)) return false;
  std::vector<fs::path> subfolders;
  for (const fs::directory_entry& e : fs::directory_iterator(source)) {
    std::string entry = e.path().filename().string();
    if (e.is_directory() && !e.is_symlink()) {
      subfolders.push_back(e.path());
    } else if (IsGuitarProName(entry)) {
      folder.Sources.push_back(e.path().string());
      folder.Names.push_back(entry.substr(0, entry.rfind('.') + 1) + "svf");
    }
  }
  int self = folder.Mirror.Fd();
  folders->push_back(std::move(folder));
  for (const fs::path& sub : subfolders) {
    if (!Mirror(sub, self, sub.filename().string(), folders)) return false;
  }
  return true;
}

bool SaveFolder(const Folder& folder) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < folder.Sources.size(); ++i) {
    lorvane::OpenedFile file;
    if (lorvane::OpenRegularFile(folder.Sources[i].c_str(), &file) != lorvane::OpenStatus::Opened) {
      return false;
    }
    bytes.resize(file.Size);
    if (!lorvane::ReadExactly(file.Handle, bytes.data(), bytes.size())) return false;
    file.Handle = lorvane::FileHandle();
    if (lorvane::SaveDocumentFile(folder.Names[i].c_str(), bytes.data(), bytes.size(), {0, 0},
                                  lorvane::OutputKinds::FilesOnly, lorvane::SaveMethod::Unnamed,
                                  folder.Mirror.Fd()) != lorvane::SaveStatus::Saved) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: batch_floor JOBS SOURCE DEST\n");
    return 2;
  }
  unsigned jobs = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  if (jobs == 0) jobs = 1;
  int error = 0;
  lorvane::SharedFolder dest;
  if (!dest.Adopt(lorvane::OpenFolder(argv[3], &error))) {
    std::fprintf(stderr, "batch_floor: cannot open %s\n", argv[3]);
    return 1;
  }
  fs::path source = fs::path(argv[2]).lexically_normal();
  if (source.filename().empty()) source = source.parent_path();
  std::vector<Folder> folders;
  if (!Mirror(source, dest.Fd(), source.filename().string(), &folders)) return 1;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < folders.size();) {
      if (!SaveFolder(folders[i])) failed = true;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failed) std::fprintf(stderr, "batch_floor: a file could not be read or saved\n");
  return failed ? 1 : 0;
}
