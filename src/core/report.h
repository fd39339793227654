// The report: one append-only text through which the system tells the user what
// happened. The shell decides where it goes by setting the sink, for each thread that
// writes to it.
#pragma once

#include <cstdint>

namespace lorvane {

using ReportSink = void (*)(void* user, const char* text);

// Sets where the calling thread's appended texts go (none: they are dropped). A thread
// starts with none.
void SetReportSink(ReportSink sink, void* user);

// The calling thread's sink, to put back after a while elsewhere.
void GetReportSink(ReportSink* sink, void** user);

// Appends the text verbatim.
void ReportAppend(const char* text);

// Appends a formatted text verbatim (printf rules).
void ReportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the message and "\r\n"; returns 1, the failure status.
[[nodiscard]] uint16_t ReportLine(const char* message);

// The converter's failure report: message, source and identification, the position
// line for failures without a result code, and the closing lines. Writes nothing
// without OptReport. Returns 1.
[[nodiscard]] uint16_t ReportFailure(const char* message);

}  // namespace lorvane
