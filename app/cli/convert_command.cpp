/*
 * Converts one source file and prints either the text report or a single JSON object. The
 * arguments are gathered into a struct first, then the report sink is chosen, and only then does
 * the conversion run, since the JSON line too goes out through that sink. The exit status joins
 * the conversion's result with whether standard output took everything, so a good conversion with
 * a lost report still counts as a failure.
 */
#include <cstdio>
#include <cstring>

#include <string>

#include "commands.h"
#include "convert/convert_file.h"
#include "core/report.h"
#include "core/tally.h"
#include "option_reader.h"
#include "shell/batch/conversion_pool.h"
#include "shell/batch/json_lines.h"

namespace lorvane::cli {

namespace {

// The unnamed parameter is the sink's user pointer; both writers are registered with null there,
// as they keep no state.
void WriteToStdout(void*, const char* text) {
  std::fputs(text, stdout);
}
void WriteToStderr(void*, const char* text) {
  std::fputs(text, stderr);
}

void PrintConvertUsage(FILE* out) {
  std::fprintf(out,
               "Usage: lorvane-cli convert [--options LETTERS] SOURCE [OUTPUT]\n\n"
               "Converts SOURCE, a Guitar Pro file of version 1.00 to 4.06, 5.00, 5.10 or 6 to\n"
               "8, into OUTPUT (default: SOURCE with the extension .svf) and prints the report.\n"
               "OUTPUT may be a pipe or a character device; - writes the document to standard\n"
               "output and the report to standard error.\n\n"
               "  --options LETTERS  option letters: d drum tablature, x Scrivane 2.62 limits,\n"
               "                     f force any other version, c refuse any change, r version\n"
               "                     line\n"
               "  --json             instead of the report, one JSON object: the source, the\n"
               "                     document (or null), the result, the report lines and the\n"
               "                     tally\n"
               "  --help             show this help\n\n"
               "Exit status: 0 converted, 1 not converted or the report not written in full,\n"
               "2 usage error.\n");
}

int TooManyArguments() {
  std::fprintf(stderr, "lorvane-cli convert: too many arguments\n");
  PrintConvertUsage(stderr);
  return 2;
}

// Numbering starts at 256, above every one-byte character, so a long-only option can't be mistaken
// for a letter such as 'h' in the same switch.
enum LongOnly { kOptOptions = 256, kOptJson };

// Mapping help to 'h' lets --help and -h share one case. The row of nulls ends the table and must
// stay last.
constexpr option kLongOptions[] = {
    {"options", required_argument, nullptr, kOptOptions},
    {"json", no_argument, nullptr, kOptJson},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Paths[0] is the source and Paths[1] the output; a null output means the name is derived from the
// source. Options stays null when no letters are given.
struct ConvertArguments {
  const char* Options = nullptr;
  bool Json = false;
  const char* Paths[2] = {nullptr, nullptr};
  int PathCount = 0;
};

// Takes one path; false when there are too many.
bool TakePath(ConvertArguments* a, const char* path) {
  // Tested before the store, so a third path is refused instead of being written past the end of
  // the array.
  if (a->PathCount == 2) return false;
  a->Paths[a->PathCount++] = path;
  return true;
}

// Fills `a`; returns -1 to go on, or the exit status to end with.
int ParseConvertArguments(int argc, char** argv, ConvertArguments* a) {
  OptionReader reader(argc, argv, "h", kLongOptions);
  int c;
  while ((c = reader.Next()) != OptionReader::kEnd) {
    switch (c) {
      case OptionReader::kArgument:
        if (!TakePath(a, reader.Value())) return TooManyArguments();
        break;
      case kOptOptions:
        // A second --options replaces the first, whereas the batch command joins the letters of
        // both. The letters are not checked here.
        a->Options = reader.Value();
        break;
      case kOptJson:
        a->Json = true;
        break;
      case 'h':
        PrintConvertUsage(stdout);
        return 0;
      case OptionReader::kMissingValue:
        std::fprintf(stderr, "lorvane-cli convert: %s needs a value\n", reader.Word().c_str());
        return 2;
      default:
        std::fprintf(stderr, "lorvane-cli convert: unknown option '%s'\n", reader.Word().c_str());
        PrintConvertUsage(stderr);
        return 2;
    }
  }
  // Words the reader leaves unread are paths as well, and count towards the same limit of two.
  for (int i = reader.Rest(); i < argc; ++i) {
    if (!TakePath(a, argv[i])) return TooManyArguments();
  }
  if (a->PathCount == 0) {
    PrintConvertUsage(stderr);
    return 2;
  }
  return -1;
}

// Converts as the text report does, and writes the one object that says it in its place.
uint16_t ConvertToJson(const ConvertArguments& a) {
  std::string report;
  uint32_t tally[kTallyRows];
  uint16_t result =
      ConvertKept(a.Paths[0], a.Paths[1], a.Options, OutputKinds::StreamsToo, &report, tally);
  // The conversion doesn't hand back the name it wrote to, so the name is worked out here: the
  // user's own if there is one, otherwise the one derived from the source. On a nonzero result the
  // name is dropped and the object gets a null document.
  std::string document = a.Paths[1] ? a.Paths[1] : "";
  char derived[kMaxPath + 1];
  if (!a.Paths[1] && DeriveDestination(a.Paths[0], derived, sizeof derived)) document = derived;
  std::string source = a.Paths[0];
  // Sent through the report sink and not straight to standard output, so that with - as the output
  // the object goes to standard error and stays out of the document.
  ReportAppend(
      (FileObject({source, result == 0 ? &document : nullptr, result, false, report, tally}) + "\n")
          .c_str());
  return result;
}

}  // namespace

void ReportToStdout() {
  SetReportSink(WriteToStdout, nullptr);
}

int RunConvertCommand(int argc, char** argv) {
  ConvertArguments a;
  int status = ParseConvertArguments(argc, argv, &a);
  if (status >= 0) return status;
  // Paths[1] is null when no output was named, so it is tested before strcmp reads it.
  bool documentToStdout = a.Paths[1] && std::strcmp(a.Paths[1], kStandardOutput) == 0;
  if (documentToStdout) {
    SetReportSink(WriteToStderr, nullptr);
  } else {
    ReportToStdout();
  }
  // A name the user gave may be a pipe or a device; a derived one is always a file.
  uint16_t result =
      a.Json ? ConvertToJson(a)
             : ConvertFile(a.Paths[0], a.Paths[1], a.Options, 0, OutputKinds::StreamsToo);
  // Asked whatever the result was, and after the last of the report has been sent: a result of 0
  // with an incomplete report still ends in status 1.
  bool reported = StdoutComplete("lorvane-cli convert");
  return result == 0 && reported ? 0 : 1;
}

}  // namespace lorvane::cli
