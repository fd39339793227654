// The command line's terminal: whether a standard stream is one and how wide it is, and
// on Windows the console and the arguments set up as on Linux.
#pragma once

#include <cstdio>
#include <string>

namespace lorvane::cli {

// Whether `stream` (stdout or stderr) is a terminal.
[[nodiscard]] bool IsTerminal(FILE* stream);

// The width of the terminal `stream` is, in columns; 0 when unknown.
[[nodiscard]] int TerminalColumns(FILE* stream);

// Sets the standard streams up before anything is written. On Windows: the arguments
// taken from the UTF-16 command line as UTF-8 (in place of `*argv`), the standard streams
// in binary mode (the report's "\r\n" and a document's bytes unchanged), the console told
// to show UTF-8 and to take "\r\033[K".
void PrepareStreams(int* argc, char*** argv);

#ifdef _WIN32
// Why a write to the standard output fails now, in the system's words; empty when it
// does not say.
[[nodiscard]] std::string StdoutWriteFailure();
#endif

}  // namespace lorvane::cli
