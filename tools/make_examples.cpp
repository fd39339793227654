// Writes the bundled example files into a folder (default: examples/).
#include <cstdio>
#include <fstream>
#include <string>

#include "examples.h"

// Stops with status 1 at the first failure, leaving earlier files in place; the folder must
// already exist, since opening a stream does not create it.
int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "examples";
  for (const lorvane::test::Example& e : lorvane::test::BundledExamples()) {
    std::string path = dir + "/" + e.Name;
    // Binary mode keeps newline bytes untranslated, as the test compares contents exactly.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(e.Bytes.data()),
              static_cast<std::streamsize>(e.Bytes.size()));
    // A failed open also leaves the stream in a failed state, so it is caught here.
    if (!out) {
      std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
