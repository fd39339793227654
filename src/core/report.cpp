#include "core/report.h"

#include <cstdarg>
#include <cstdio>

#include "core/context.h"
#include "core/job.h"
#include "core/memory.h"

namespace lorvane {

namespace {
// Each thread has its own, so that every conversion's report can be collected apart.
thread_local ReportSink tSink = nullptr;
thread_local void* tSinkUser = nullptr;

constexpr const char* kClosingLine =
    "/*****************************************************************************/\r\n";
}  // namespace

void SetReportSink(ReportSink sink, void* user) {
  tSink = sink;
  tSinkUser = user;
}

void GetReportSink(ReportSink* sink, void** user) {
  *sink = tSink;
  *user = tSinkUser;
}

void ReportAppend(const char* text) {
  if (tSink) tSink(tSinkUser, text);
}

void ReportPrintf(const char* format, ...) {
  // Paths are at most a few hundred characters; a longer text is formatted on the heap.
  char small[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    ReportAppend(small);
  } else {
    char* big = static_cast<char*>(AllocMem(static_cast<size_t>(n) + 1));
    if (big) {
      std::vsnprintf(big, static_cast<size_t>(n) + 1, format, again);
      ReportAppend(big);
      FreeMem(big);
    }
  }
  va_end(again);
}

uint16_t ReportLine(const char* message) {
  ReportPrintf("%s\r\n", message);
  return 1;
}

uint16_t ReportFailure(const char* message) {
  if (!(pP->Options & OptReport)) return 1;
  ReportAppend(message);
  if (pP->SrcName) {
    ReportPrintf(" in %s\r\n", pP->SrcName);
    if (pP->VerMaj || pP->VerMin) ReportPrintf("%s\r\n", pP->FileType);
  } else {
    ReportAppend("\r\n");
  }
  // A failure with a result code names its cause; only the others get a position.
  if (pP->InBuf && pP->ResultCode == 0) {
    ReportPrintf("Ofs 0x%08lx ", static_cast<unsigned long>(pP->InPos));
    ReportPrintf("M:%d T:%d Nt:%d S:%d\r\n", pP->CurMeas + 1, pP->CurTrk + 1, pP->CurBeat + 1,
                 pP->CurStr + 1);
  }
  ReportAppend("Tab was not translated\r\n");
  ReportAppend(kClosingLine);
  return 1;
}

}  // namespace lorvane
