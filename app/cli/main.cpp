/*
 * Picks the subcommand named by the first argument and returns its exit status. The streams are
 * prepared first, since that step may replace the arguments that everything after it reads.
 * General help and the version are answered here without running a command.
 */
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "core/job.h"
#include "terminal.h"

namespace {

// One row serves both the dispatch and the usage text, so a command added to the table is listed
// and runnable at once.
struct Command {
  const char* Name;
  int (*Run)(int argc, char** argv);
  const char* Summary;
};

constexpr Command kCommands[] = {
    {"convert", lorvane::cli::RunConvertCommand,
     "convert one Guitar Pro file into a .svf document"},
    {"batch", lorvane::cli::RunBatchCommand,
     "convert files and whole folder trees into a destination folder"},
    {"inspect", lorvane::cli::RunInspectCommand, "decode .svf documents and check their structure"},
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage: lorvane-cli COMMAND [ARGS...]\n\n"
               "Converts Guitar Pro tablature (.gtp, .gp3, .gp4, .gp5, .gpx, .gp; versions\n"
               "1.00 to 4.06, 5.00, 5.10 and 6 to 8) into Scrivane documents (.svf).\n\n"
               "Commands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-9s %s\n", c.Name, c.Summary);
  std::fprintf(out,
               "\nOptions:\n"
               "  --help     show this help (COMMAND --help: that command's help)\n"
               "  --version  show the converter's version\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the addresses of both, so argc and argv must not be read or copied before this call.
  lorvane::cli::PrepareStreams(&argc, &argv);
#ifdef SIGXFSZ
  // A write past the file-size limit fails, as a full disk does, and is reported as such
  // (a document's, the report's), rather than ending the program with nothing said.
  signal(SIGXFSZ, SIG_IGN);
#endif
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::printf("%s\n", lorvane::kConverterVersion);
    return 0;
  }
  for (const Command& c : kCommands) {
    // The command's name becomes its argv[0]: "lorvane-cli inspect a.svf" reaches the command with
    // argc 2.
    if (std::strcmp(name, c.Name) == 0) return c.Run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "lorvane-cli: unknown command '%s'\n\n", name);
  PrintUsage(stderr);
  return 2;
}
