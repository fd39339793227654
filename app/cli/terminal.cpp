#include "terminal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// clang-format off: shellapi.h needs what windows.h declares
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "shell/batch/file_system.h"
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lorvane::cli {

#ifdef _WIN32

namespace {

// A console, as opposed to NUL, which the C runtime takes for a terminal too.
HANDLE ConsoleOf(FILE* stream) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

}  // namespace

bool IsTerminal(FILE* stream) {
  return ConsoleOf(stream) != nullptr;
}

std::string StdoutWriteFailure() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done = 0;
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return SystemReason(ERROR_INVALID_HANDLE);
  if (WriteFile(out, "", 0, &done, nullptr)) return "";
  return SystemReason(static_cast<int>(GetLastError()));
}

int TerminalColumns(FILE* stream) {
  HANDLE console = ConsoleOf(stream);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!console || !GetConsoleScreenBufferInfo(console, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void PrepareStreams(int* argc, char*** argv) {
  // A standard descriptor that has no handle would be the next one a file gets: held by
  // NUL opened the wrong way round, so that a write to it still fails and is noticed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    int held = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
    if (held >= 0 && held != fd) {
      _dup2(held, fd);
      _close(held);
    }
  }
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  for (FILE* stream : {stdout, stderr}) {
    if (HANDLE console = ConsoleOf(stream)) {
      DWORD mode = 0;
      GetConsoleMode(console, &mode);
      SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return;
  // Kept for the whole run, as the C runtime's own arguments are.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  for (int i = 0; i < n; ++i) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
    }
    text.resize(text.size() - 1);
    texts.push_back(std::move(text));
  }
  LocalFree(wide);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = n;
  *argv = pointers.data();
}

#else

bool IsTerminal(FILE* stream) {
  return isatty(fileno(stream));
}

int TerminalColumns(FILE* stream) {
  winsize size{};
  if (!isatty(fileno(stream)) || ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void PrepareStreams(int*, char***) {
  // A standard descriptor that was closed at start would be the next file opened: the
  // report would then be written into a document. Each is held by /dev/null opened the
  // wrong way round, so that a write to it still fails and is noticed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

#endif

}  // namespace lorvane::cli
