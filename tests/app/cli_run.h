// Runs the built lorvane-cli and takes what it wrote, for the command line's tests.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

#ifdef _WIN32
#include <winerror.h>

#include "shell/batch/file_system.h"
#else
#include <unistd.h>
#endif

namespace lorvane::test {

using CliRun = ProgramRun;

// Neither output stream is a terminal unless `start` says so.
inline CliRun RunCli(const std::vector<std::string>& args, const ProgramStart& start = {}) {
  return RunProgram(LORVANE_CLI, args, start);
}

// The arguments of a text split at its spaces, for tables whose arguments hold none.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The first line of a text, its line end included (the whole text when it has none).
inline std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

// A standard output that takes nothing, and what `command` says on standard error when
// it finds out.
struct LostOutput {
  const char* Name;
  ProgramStart Start;
  std::string Err;
};

// A full device (where the system has one) and a closed descriptor; on Windows, where
// the system's reason is in the user's language, a closed handle and a pipe whose reader
// has gone.
inline std::vector<LostOutput> LostOutputs(const std::string& command) {
  const std::string said = command + ": write error on standard output: ";
  std::vector<LostOutput> outputs;
#ifdef _WIN32
  outputs.push_back(
      {"closed", {.Out = OutputTo::Closed}, said + SystemReason(ERROR_INVALID_HANDLE) + "\n"});
  outputs.push_back(
      {"no reader", {.Out = OutputTo::NoReader}, said + SystemReason(ERROR_NO_DATA) + "\n"});
#else
  if (access("/dev/full", W_OK) == 0) {
    outputs.push_back({"a full device",
                       {.Out = OutputTo::File, .OutFile = "/dev/full"},
                       said + "No space left on device\n"});
  }
  outputs.push_back({"closed", {.Out = OutputTo::Closed}, said + "Bad file descriptor\n"});
#endif
  return outputs;
}

}  // namespace lorvane::test
