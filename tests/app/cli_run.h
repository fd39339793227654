// Runs the built lorvane-cli and takes what it wrote, for the command line's tests.
#pragma once

#include <sys/wait.h>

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
// taken into files, so neither is a terminal.
inline CliRun RunCli(const std::string& args, const std::string& cwd = ".") {
  TempDir io;
  std::string command = "cd '" + cwd + "' && " + LORVANE_CLI + " " + args + " >'" + (io / "out") + "' 2>'" +
                        (io / "err") + "' </dev/null";
  int status = std::system(command.c_str());
  auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(ReadFile(io / "out")), text(ReadFile(io / "err"))};
}

}  // namespace lorvane::test
