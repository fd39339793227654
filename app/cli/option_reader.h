// The one way the commands read their arguments: getopt_long, options and other
// arguments taken in the order they are written (whatever POSIXLY_CORRECT says), "--"
// ending the options.
#pragma once

#include <getopt.h>

#include <string>

namespace lorvane::cli {

class OptionReader {
 public:
  // What Next answers besides an option's code.
  static constexpr int kArgument = 1;  // an argument that is no option: Value() is it
  static constexpr int kEnd = -1;      // no more options: Rest() is what follows "--", if any
  static constexpr int kUnknown = '?';
  static constexpr int kMissingValue = ':';

  // `shortOptions` without the leading "-:", which the reader adds.
  OptionReader(int argc, char** argv, const char* shortOptions, const option* longOptions);

  [[nodiscard]] int Next();
  [[nodiscard]] const char* Value() const { return optarg; }
  // After kUnknown or kMissingValue, the option as an error names it: a long one as
  // written, "=value" included; a short one as its letter.
  [[nodiscard]] std::string Word() const;
  // After kEnd, the index of the first argument behind "--" (argc when none).
  [[nodiscard]] int Rest() const { return optind; }

 private:
  int argc_;
  char** argv_;
  std::string shortOptions_;
  const option* longOptions_;
  int wordAt_ = 1;  // the argument the last Next began at
};

// Flushes standard output. When anything written to it was lost (a full disk, a closed
// pipe), says so on standard error under the command's name and returns false.
[[nodiscard]] bool StdoutComplete(const char* command);

}  // namespace lorvane::cli
