/*
 * Formats a diagnostic and hands the finished text to a single sink shared by the whole program,
 * which is the standard output until another one is set. The sink and its user pointer are
 * replaced as a pair, and a null sink drops the text before anything is formatted.
 */
#include "shell/batch/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

namespace lorvane {

namespace {

void WriteToStdout(void*, const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

ReportSink gSink = WriteToStdout;
void* gSinkUser = nullptr;

}  // namespace

void SetDiagnosticSink(ReportSink sink, void* user) {
  gSink = sink;
  gSinkUser = user;
}

void GetDiagnosticSink(ReportSink* sink, void** user) {
  *sink = gSink;
  *user = gSinkUser;
}

void DiagnosticsToStdout() {
  SetDiagnosticSink(WriteToStdout, nullptr);
}

void DiagnosticPrintf(const char* format, ...) {
  if (!gSink) return;
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up `args`, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    gSink(gSinkUser, small);
  } else if (n >= 0) {
    try {
      std::string big(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(big.data(), big.size(), format, again);
      big.pop_back();
      gSink(gSinkUser, big.c_str());
    } catch (const std::bad_alloc&) {
      gSink(gSinkUser, small);  // cut short rather than lost
    }
  }
  va_end(again);
}

}  // namespace lorvane
