#include "option_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "terminal.h"

namespace lorvane::cli {

OptionReader::OptionReader(int argc, char** argv, const char* shortOptions,
                           const option* longOptions)
    : argc_(argc),
      argv_(argv),
      shortOptions_(std::string("-:") + shortOptions),
      longOptions_(longOptions) {
  opterr = 0;
  optind = 0;  // start afresh
}

int OptionReader::Next() {
  wordAt_ = optind > 1 ? optind : 1;
  int c = getopt_long(argc_, argv_, shortOptions_.c_str(), longOptions_, nullptr);
  // A long option given a value it does not take ("--json=1") is unknown, as glibc says;
  // the getopt of mingw-w64 calls its value missing.
  if (c == kMissingValue) {
    std::string word = Word();
    if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) return kUnknown;
  }
  return c;
}

std::string OptionReader::Word() const {
  // A word that getopt is done with lies behind the one it began at; a short option
  // inside a cluster ("-qx") leaves it where it was.
  const char* word = optind > wordAt_ ? argv_[optind - 1] : argv_[wordAt_];
  if (std::strncmp(word, "--", 2) == 0) return word;
  return std::string("-") + static_cast<char>(optopt);
}

bool StdoutComplete(const char* command) {
  bool lost = std::ferror(stdout) != 0;
  int error = 0;
  if (std::fflush(stdout) != 0) {
    lost = true;
    error = errno;
  }
  if (!lost) return true;
#ifdef _WIN32
  // The C runtime keeps no reason once its buffer is dropped, and its error numbers
  // lose the system's: asked of the system again.
  std::string reason = StdoutWriteFailure();
  if (!reason.empty()) {
    std::fprintf(stderr, "%s: write error on standard output: %s\n", command, reason.c_str());
    return false;
  }
#endif
  if (error != 0) {
    std::fprintf(stderr, "%s: write error on standard output: %s\n", command, std::strerror(error));
  } else {
    std::fprintf(stderr, "%s: write error on standard output\n", command);
  }
  return false;
}

}  // namespace lorvane::cli
