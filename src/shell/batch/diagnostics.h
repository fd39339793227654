// The tree walk's diagnostics: a few lines about entries it had to pass over, which are
// not part of the report. They go to the standard output unless the shell sends them
// elsewhere.
#pragma once

#include "core/report.h"

namespace lorvane {

// Sets where diagnostics go (none: they are dropped).
void SetDiagnosticSink(ReportSink sink, void* user);

// Where diagnostics go now, to put back after a while elsewhere.
void GetDiagnosticSink(ReportSink* sink, void** user);

// Sends them to the standard output again, as at start-up.
void DiagnosticsToStdout();

// Writes a formatted diagnostic verbatim (printf rules).
void DiagnosticPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lorvane
