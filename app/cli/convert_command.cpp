#include <cstdio>
#include <cstring>

#include "commands.h"
#include "convert/convert_file.h"
#include "core/report.h"

namespace lorvane::cli {

namespace {

void WriteToStdout(void*, const char* text) { std::fputs(text, stdout); }

void PrintConvertUsage(FILE* out) {
  std::fprintf(out,
               "Usage: lorvane-cli convert [--options LETTERS] SOURCE [OUTPUT]\n\n"
               "Converts SOURCE into OUTPUT (default: SOURCE with the extension .svf) and\n"
               "prints the report.\n\n"
               "  --options LETTERS  option letters: d drum tablature, x Scrivane 2.62 limits,\n"
               "                     f force any version, c refuse any change, r version line\n"
               "  --help             show this help\n\n"
               "Exit status: 0 converted, 1 not converted, 2 usage error.\n");
}

}  // namespace

void ReportToStdout() { SetReportSink(WriteToStdout, nullptr); }

int RunConvertCommand(int argc, char** argv) {
  const char* options = nullptr;
  const char* paths[2] = {nullptr, nullptr};
  int pathCount = 0;
  bool onlyPaths = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!onlyPaths && std::strcmp(a, "--") == 0) {
      onlyPaths = true;
    } else if (!onlyPaths && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      PrintConvertUsage(stdout);
      return 0;
    } else if (!onlyPaths && std::strcmp(a, "--options") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "lorvane-cli convert: --options needs a value\n");
        return 2;
      }
      options = argv[++i];
    } else if (!onlyPaths && std::strncmp(a, "--options=", 10) == 0) {
      options = a + 10;
    } else if (!onlyPaths && a[0] == '-' && a[1] != '\0') {
      std::fprintf(stderr, "lorvane-cli convert: unknown option '%s'\n", a);
      PrintConvertUsage(stderr);
      return 2;
    } else if (pathCount < 2) {
      paths[pathCount++] = a;
    } else {
      std::fprintf(stderr, "lorvane-cli convert: too many arguments\n");
      PrintConvertUsage(stderr);
      return 2;
    }
  }
  if (pathCount == 0) {
    PrintConvertUsage(stderr);
    return 2;
  }
  ReportToStdout();
  uint16_t result = ConvertFile(paths[0], paths[1], options, 0);
  std::fflush(stdout);
  return result == 0 ? 0 : 1;
}

}  // namespace lorvane::cli
