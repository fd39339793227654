// Runs a program with a list of arguments, no shell between (a name needs no quoting,
// whatever it holds), and takes what it wrote: the same for the tests on POSIX systems
// and on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lorvane::test {

// Where the program's standard output goes.
enum class OutputTo {
  Pipe,      // taken, into ProgramRun::Out
  File,      // appended to ProgramStart::OutFile
  Closed,    // it has none
  NoReader,  // a pipe whose reader has gone before the program starts
#ifndef _WIN32
  Terminal,  // the terminal of ProgramStart::TerminalColumns, into ProgramRun::Shown
#endif
};

// Where its standard error goes.
enum class ErrorTo {
  Pipe,    // taken, into ProgramRun::Err
  Output,  // where standard output goes, in the same stream
#ifndef _WIN32
  Terminal,
#endif
};

// The program while it runs.
class RunningProgram {
 public:
  explicit RunningProgram(uint32_t id, void* handle = nullptr) : id_(id), handle_(handle) {}
  // Its process id; on Windows also the id of its process group, of its own.
  uint32_t Id() const { return id_; }
  // Ends it at once (SIGKILL, TerminateProcess).
  void Kill() const;
#ifndef _WIN32
  void Signal(int signal) const;
#endif

 private:
  uint32_t id_;
  void* handle_;  // of the process, on Windows
};

#ifndef _WIN32
// A limit set on the program before it starts, as the shell's ulimit sets it.
struct Limit {
  int Resource;    // RLIMIT_...
  uint64_t Value;  // both the soft and the hard limit
};
#endif

struct ProgramStart {
  std::string Cwd;    // where it runs (UTF-8); empty: where the test runs
  std::string Input;  // its standard input, then the input's end
  OutputTo Out = OutputTo::Pipe;
  std::string OutFile;  // with OutputTo::File
  ErrorTo Err = ErrorTo::Pipe;
#ifndef _WIN32
  unsigned short TerminalColumns = 80;  // of the terminal, when a stream goes to one
  std::vector<Limit> Limits;
#endif
  // Runs on the test's thread while the program runs; the program is waited for after.
  std::function<void(const RunningProgram&)> Started;
};

struct ProgramRun {
  int Status = -1;    // exit status; -1 when it did not exit (a signal, a minute gone by)
  std::string Out;    // standard output's bytes (with ErrorTo::Output, both streams')
  std::string Err;    // standard error's bytes
  std::string Shown;  // what the terminal showed
};

// Runs `program` (a path, UTF-8) with `args` (UTF-8; on Windows made into one command
// line that CommandLineToArgvW and the C runtime split back into the same list). A
// program that has not ended after a minute is killed.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramStart& start = {});

}  // namespace lorvane::test
