/*
 * Starts a program with its standard streams wired up, feeds its input, gathers its output and
 * waits for its end, once for Windows and once for POSIX. Either way RunProgram opens the streams,
 * starts the child, then closes its own copies of the child's ends, since a reader sees the end of
 * a pipe only once its writing ends are all gone. Other threads carry the bytes while the Started
 * callback runs on the caller's thread. Those threads write straight into the result, so they are
 * joined before it is returned.
 */
#include "program_run.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#endif

namespace lorvane::test {

namespace {

// On Windows the time counts from the return of Started, on POSIX from the start of the pump
// thread, so a slow callback uses it up only on POSIX.
constexpr int kTimeLimitMs = 60000;

}  // namespace

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument, quoted so that CommandLineToArgvW takes it back unchanged: backslashes
// are doubled only where a quote follows them, the quote's own or the closing one.
void AppendQuoted(std::wstring* line, const std::wstring& arg) {
  *line += L'"';
  // Length of the run of backslashes just before the current character. For a\"b the run is 1 when
  // the quote comes, so two more are added: the line holds three backslashes and a quote, which
  // read back as one backslash and a plain quote.
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else {
      if (c == L'"') line->append(slashes + 1, L'\\');
      slashes = 0;
    }
    *line += c;
  }
  line->append(slashes, L'\\');
  *line += L'"';
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring path = Wide(program);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // The program's own name is taken up to the next quote, with no escapes.
  std::wstring line = L"\"" + path + L"\"";
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(&line, Wide(arg));
  }
  return line;
}

// There is no destructor: the handles are copied out and closed by RunProgram, so they outlive the
// struct. Only the child's end is inheritable; a child that also held the parent's end would keep
// the pipe open itself.
struct Pipe {
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
  // The program inherits the reading end or the writing one.
  explicit Pipe(bool childReads) {
    CreatePipe(&Read, &Write, nullptr, 0);
    SetHandleInformation(childReads ? Read : Write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
};

void Close(HANDLE* h) {
  if (*h && *h != INVALID_HANDLE_VALUE) CloseHandle(*h);
  *h = nullptr;
}

// Reads a pipe to its end, on a thread of its own so that no stream can fill up.
std::thread Drain(HANDLE* read, std::string* text) {
  // ReadFile fails once the last writing end is closed, which ends the loop. The thread keeps both
  // pointers, so the handle and the string must outlive it.
  return std::thread([read, text] {
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(*read, buf, sizeof buf, &n, nullptr) && n > 0) text->append(buf, n);
    Close(read);
  });
}

}  // namespace

void RunningProgram::Kill() const {
  TerminateProcess(handle_, static_cast<UINT>(-1));
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramStart& start) {
  ProgramRun run;
  Pipe in(true);
  HANDLE outRead = nullptr;
  HANDLE outChild = INVALID_HANDLE_VALUE;
  switch (start.Out) {
    case OutputTo::Pipe:
    case OutputTo::NoReader: {
      Pipe out(false);
      outRead = out.Read;
      outChild = out.Write;
      if (start.Out == OutputTo::NoReader) Close(&outRead);
      break;
    }
    case OutputTo::File: {
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      outChild = CreateFileW(Wide(start.OutFile).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    }
    case OutputTo::Closed:
      break;
  }
  HANDLE errRead = nullptr;
  HANDLE errChild = outChild;
  if (start.Err == ErrorTo::Pipe) {
    Pipe err(false);
    errRead = err.Read;
    errChild = err.Write;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.Read;
  si.hStdOutput = outChild;
  si.hStdError = errChild;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets a buffer that can change. With no
  // application name given, the program is taken from the first quoted part.
  std::wstring line = CommandLine(program, args);
  std::wstring cwd = Wide(start.Cwd);
  // A process group of its own, so that a Ctrl+Break can be sent to it alone.
  bool ran = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                            nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
  // Read at once, before the closing calls below can change the last error.
  DWORD failure = GetLastError();
  Close(&in.Read);
  // With ErrorTo::Output both variables hold one handle, which must be closed only once.
  if (errChild != outChild) Close(&errChild);
  Close(&outChild);
  if (!ran) {
    Close(&in.Write);
    Close(&outRead);
    Close(&errRead);
    run.Err = "CreateProcessW failed: error " + std::to_string(failure);
    return run;
  }
  std::thread threads[3];
  threads[0] = std::thread([&in, &start] {
    size_t done = 0;
    DWORD n = 0;
    while (done < start.Input.size() &&
           WriteFile(in.Write, start.Input.data() + done,
                     static_cast<DWORD>(start.Input.size() - done), &n, nullptr)) {
      done += n;
    }
    Close(&in.Write);
  });
  if (outRead) threads[1] = Drain(&outRead, &run.Out);
  if (errRead) threads[2] = Drain(&errRead, &run.Err);
  if (start.Started) start.Started(RunningProgram(pi.dwProcessId, pi.hProcess));
  // TerminateProcess returns before the process is gone, so the second wait is needed to get its
  // final exit code.
  if (WaitForSingleObject(pi.hProcess, kTimeLimitMs) == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, static_cast<UINT>(-1));
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  run.Status = static_cast<int>(status);
  // A stream that was not piped leaves its thread empty, and joining an empty thread would throw.
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

#else

namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Writes the input and reads every stream the program has until their ends, all at once
// so that none fills up while another is waited for; kills the program at the time
// limit. On a thread of its own, where SIGPIPE is held back: a program that ends without
// reading its input must not end the tests.
void Pump(pid_t child, const std::string& input, int in, int out, int err, int terminal,
          ProgramRun* run) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  // The descriptors belong to this function from here on. Slot 0 is the input, and slots 1 to 3
  // match the strings in texts; -1 marks a slot as closed or unused.
  int fds[4] = {in, out, err, terminal};
  std::string* texts[4] = {nullptr, &run->Out, &run->Err, &run->Shown};
  size_t written = 0;
  if (input.empty()) CloseFd(&fds[0]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeLimitMs);
  bool killed = false;
  for (;;) {
    // poll gets the open slots packed together, and slots maps them back. With the input closed
    // and no terminal, entry 0 stands for slot 1 (output) and entry 1 for slot 2 (errors).
    pollfd polled[4];
    int slots[4];
    nfds_t n = 0;
    for (int i = 0; i < 4; ++i) {
      if (fds[i] < 0) continue;
      polled[n] = {fds[i], static_cast<short>(i == 0 ? POLLOUT : POLLIN), 0};
      slots[n++] = i;
    }
    if (n == 0) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // Once the program is killed there is no more time limit: the loop goes on until the streams
    // end, so output written before the kill is still taken.
    int ready = poll(polled, n, killed ? -1 : static_cast<int>(left > 0 ? left : 0));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      kill(child, SIGKILL);
      killed = true;
      CloseFd(&fds[0]);
      continue;
    }
    for (nfds_t k = 0; k < n; ++k) {
      // A hang-up or an error counts as an event too, even when it was not asked for: the read or
      // write below then meets the end or the failure and closes the slot.
      if (polled[k].revents == 0) continue;
      int i = slots[k];
      if (i == 0) {
        ssize_t w = write(fds[0], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if ((w < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
          CloseFd(&fds[0]);
        }
        continue;
      }
      char buf[4096];
      ssize_t r = read(fds[i], buf, sizeof buf);
      if (r > 0) {
        texts[i]->append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(&fds[i]);  // a terminal says EIO once the program has closed it
      }
    }
  }
  // A SIGPIPE of a refused write is taken here, not left for the thread's end.
  timespec now{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
  }
}

}  // namespace

void RunningProgram::Kill() const {
  Signal(SIGKILL);
}

// The id stays the program's own while Started runs, because RunProgram calls waitpid only
// afterwards and the system cannot reuse the id before that.
void RunningProgram::Signal(int signal) const {
  kill(static_cast<pid_t>(id_), signal);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramStart& start) {
  ProgramRun run;
  // Built before the fork, since the child must not allocate memory. The pointers lead into
  // program and args, which outlive the call to execv.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  int file = -1;
  // Saves errno before closing anything, as close may change it. Descriptors not opened yet are
  // -1, so this works at whatever step the start fails.
  auto fail = [&] {
    int error = errno;
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &master, &slave, &file}) {
      CloseFd(fd);
    }
    run.Err = std::string("the program could not be started: ") + std::strerror(error);
    return run;
  };
  // Close-on-exec keeps these ends out of the started program; the copies that dup2 makes in the
  // child do not carry the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0) return fail();
  fcntl(in[1], F_SETFL, O_NONBLOCK);  // the input goes in as room frees up, never waited for
  if (start.Out == OutputTo::Terminal || start.Err == ErrorTo::Terminal) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = start.TerminalColumns;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return fail();
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  int childOut = -1;
  switch (start.Out) {
    case OutputTo::Pipe:
    case OutputTo::NoReader:
      if (pipe2(out, O_CLOEXEC) != 0) return fail();
      childOut = out[1];
      if (start.Out == OutputTo::NoReader) CloseFd(&out[0]);
      break;
    case OutputTo::File:
      file = open(start.OutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (file < 0) return fail();
      childOut = file;
      break;
    case OutputTo::Closed:
      break;
    case OutputTo::Terminal:
      childOut = slave;
      break;
  }
  int childErr = childOut;
  if (start.Err == ErrorTo::Pipe) {
    if (pipe2(err, O_CLOEXEC) != 0) return fail();
    childErr = err[1];
  } else if (start.Err == ErrorTo::Terminal) {
    childErr = slave;
  }

  pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    if (!start.Cwd.empty() && chdir(start.Cwd.c_str()) != 0) _exit(126);
    // A failed setup step ends the child with 126 and a failed execv with 127, so these reach the
    // caller as Status, not through fail().
    if (dup2(in[0], STDIN_FILENO) < 0) _exit(126);
    if (childOut < 0) {
      close(STDOUT_FILENO);
    } else if (dup2(childOut, STDOUT_FILENO) < 0) {
      _exit(126);
    }
    if (childErr < 0) {
      close(STDERR_FILENO);
    } else if (dup2(childErr, STDERR_FILENO) < 0) {
      _exit(126);
    }
    for (const Limit& l : start.Limits) {
      rlimit limit{static_cast<rlim_t>(l.Value), static_cast<rlim_t>(l.Value)};
      if (setrlimit(l.Resource, &limit) != 0) _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (child < 0) return fail();
  for (int* fd : {&in[0], &out[1], &err[1], &slave, &file}) CloseFd(fd);
  std::thread pump(Pump, child, std::cref(start.Input), in[1], out[0], err[0], master, &run);
  if (start.Started) start.Started(RunningProgram(static_cast<uint32_t>(child)));
  pump.join();
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

#endif

}  // namespace lorvane::test
