// Writes the benchmark songs as files, for timing scripts and for comparing documents:
//   bench_files songs DIR     the songs of translate_bench
//   bench_files tree DIR N    N files in folders of 100 under DIR, the tree songs in turn
//   bench_files failing DIR N the same, each song cut short or damaged so that it fails
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_songs.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "bench_files: cannot write %s\n", path.c_str());
  return false;
}

constexpr unsigned kFilesPerFolder = 100;

// A song that fails as a real file does: cut short at a third (the file ends too early),
// or at two thirds with bytes no field allows after it (a value out of range or, past
// them, the end).
std::vector<uint8_t> Failing(const std::vector<uint8_t>& song, unsigned long i) {
  constexpr size_t kLeast = 40;  // past the identification, so that it reads as a tab
  if (i % 2 == 0) {
    return std::vector<uint8_t>(song.begin(), song.begin() + std::max(kLeast, song.size() / 3));
  }
  std::vector<uint8_t> damaged(song.begin(), song.begin() + std::max(kLeast, song.size() * 2 / 3));
  damaged.insert(damaged.end(), 16, 0xff);
  return damaged;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 2 ? argv[1] : "";
  if (what == "songs" && argc == 3) {
    for (const lorvane::bench::NamedSource& s : lorvane::bench::BenchmarkSongs()) {
      if (!Write(std::filesystem::path(argv[2]) / s.Name, s.Bytes)) return 1;
    }
    return 0;
  }
  if ((what == "tree" || what == "failing") && argc == 4) {
    unsigned long count = std::strtoul(argv[3], nullptr, 10);
    const auto songs = lorvane::bench::TreeSongs();
    for (unsigned long i = 0; i < count; ++i) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "folder-%03lu", i / kFilesPerFolder);
      std::filesystem::path dir = std::filesystem::path(argv[2]) / folder;
      if (i % kFilesPerFolder == 0) std::filesystem::create_directories(dir);
      const auto& song = songs[i % songs.size()];
      const std::vector<uint8_t> bytes = what == "tree" ? song.Bytes : Failing(song.Bytes, i);
      if (!Write(dir / (std::to_string(i) + "-" + song.Name), bytes)) return 1;
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: bench_files songs DIR | bench_files tree DIR N | bench_files failing DIR "
               "N\n");
  return 2;
}
