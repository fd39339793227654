// The subcommands of lorvane-cli. Each takes the arguments after its name and returns
// the exit status: 0 success, 1 failure, 2 usage error.
#pragma once

namespace lorvane::cli {

int RunConvertCommand(int argc, char** argv);
int RunBatchCommand(int argc, char** argv);
int RunInspectCommand(int argc, char** argv);

// Sends the report to standard output, verbatim.
void ReportToStdout();

}  // namespace lorvane::cli
