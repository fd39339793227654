// Runs the built lorvane-cli and takes what it wrote, for the command line's tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace lorvane::test {

struct CliRun {
  int Status;       // exit status, -1 when it did not exit
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// `args` is a shell-quoted text; the command runs in `cwd` with both output streams
// taken into files, so neither is a terminal, or with standard output sent where
// `stdoutRedirection` says (">/dev/full", ">&-"; then Out is empty). A command that hangs
// is ended after a minute, with status -1.
inline CliRun RunCli(const std::string& args, const std::string& cwd = ".",
                     const std::string& stdoutRedirection = "") {
  TempDir io;
  std::string out = stdoutRedirection.empty() ? ">'" + (io / "out") + "'" : stdoutRedirection;
  std::string command = "cd '" + cwd + "' && timeout -s KILL 60 " + LORVANE_CLI + " " + args + " " +
                        out + " 2>'" + (io / "err") + "' </dev/null";
  int status = std::system(command.c_str());
  auto text = [](const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exit == 128 + SIGKILL) exit = -1;  // what timeout answers for a command it ended
  return {exit, text(ReadFile(io / "out")), text(ReadFile(io / "err"))};
}

// The first line of a text, its line end included (the whole text when it has none).
inline std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

// A standard output that takes nothing, and what `command` says on standard error when
// it finds out.
struct LostOutput {
  const char* Name;
  const char* Redirection;  // for RunCli
  std::string Err;
};

// A full device (where the system has one) and a closed descriptor.
inline std::vector<LostOutput> LostOutputs(const std::string& command) {
  std::vector<LostOutput> outputs;
  if (access("/dev/full", W_OK) == 0) {
    outputs.push_back({"a full device", ">/dev/full",
                       command + ": write error on standard output: No space left on device\n"});
  }
  outputs.push_back(
      {"closed", ">&-", command + ": write error on standard output: Bad file descriptor\n"});
  return outputs;
}

}  // namespace lorvane::test
