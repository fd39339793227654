#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// After a header of the C library, which tells whether it is glibc.
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "commands.h"
#include "core/report.h"
#include "option_reader.h"
#include "shell/batch/batch.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"
#include "shell/batch/json_lines.h"
#include "shell/batch/summary.h"
#include "terminal.h"

namespace lorvane::cli {

namespace {

constexpr const char* kCommandName = "lorvane-cli batch";
// Both cases of each letter are accepted; the error text in TakeOptionLetters lists the lower-case
// ones and has to be kept in step.
constexpr const char* kOptionLetters = "fcrvdxFCRVDX";
// The carriage return goes back to the first column, and the escape sequence clears from there to
// the end of the line.
constexpr const char* kEraseLine = "\r\033[K";
// The message in TakeJobs spells this limit out as 256, so the two change together.
constexpr unsigned kMostJobs = 256;

void PrintBatchUsage(FILE* out) {
  std::fprintf(out,
               "Usage: lorvane-cli batch [OPTIONS] ENTRY...\n\n"
               "Converts the entries into the destination folder as one batch and prints the\n"
               "report. A folder is converted as a tree: every .gtp, .gp3, .gp4, .gp5, .gpx and\n"
               ".gp file in it and its subfolders goes to the same place under a folder named\n"
               "after it in the destination (links to folders are not followed). Any other\n"
               "entry is converted as a single file. Paths are held to 260 characters: in a\n"
               "tree, a file or folder whose path would reach that is passed over.\n\n"
               "  -o, --dest DIR         the destination folder (default: the current\n"
               "                         directory), made with the folders above it when it\n"
               "                         is missing\n"
               "  -d, --drums-tab        percussion as drum tablature\n"
               "  -x, --sv262            the limits of Scrivane 2.62 and later: 16 tracks,\n"
               "                         96 playing-order pairs\n"
               "      --options LETTERS  more option letters: f force any version, c refuse any\n"
               "                         change, r version line, v (read by nothing)\n"
               "  -j, --jobs N           convert N files at once (default: the number of cores;\n"
               "                         1: one after another). The report, the documents and\n"
               "                         the progress are the same whatever N\n"
               "      --json             instead of the report, one JSON object per line: each\n"
               "                         file with its document, result, report lines and\n"
               "                         tally; each tree entry; each entry passed over\n"
               "      --progress         show the progress line even when standard error is not\n"
               "                         a terminal (then one line per file)\n"
               "      --quiet            neither the progress line nor the summary\n"
               "  -h, --help             show this help\n\n"
               "The report goes to standard output; the lines about folders and files the walk\n"
               "had to pass over, the progress line and, at the end, a summary of the batch go\n"
               "to standard error. A file whose document another file of the same batch has\n"
               "written is written under its whole name (Song.gp4 as Song.gp4.svf, then\n"
               "Song.gp4 (2).svf, ...), and the report says so.\n\n"
               "Exit status: 0 every file converted, 1 a conversion failed, an entry was\n"
               "refused or the report was not written in full, 2 usage error.\n");
}

// The progress line and the streams it shares the terminal with.
struct Console {
  bool ShowProgress;
  bool ProgressOnTerminal;  // overwritten in place; otherwise one line per file
  bool ReportOnTerminal;
  bool LineShown;  // a progress line stands on the terminal
  // Files announced since the last kProgressStart; its digits also decide where the path starts on
  // the line.
  int Counter;
  int Columns;  // terminal width; 0 when unknown
};

// Every conversion takes its buffers (the source, event blocks, the document) and gives
// them all back at its end. By default glibc hands that memory back to the system each
// time and the next conversion faults it in again page by page, which costs a batch of
// small files about as much as converting them; a batch keeps it for the next file.
void KeepFreedMemoryForTheNextFile() {
#ifdef __GLIBC__
  constexpr int kKeptBytes = 32 << 20;  // the largest mmap threshold glibc takes
  // The trim threshold keeps freed memory at the top of the heap in the process. The mmap
  // threshold below makes blocks under 32 MiB come from the heap instead of from mappings of their
  // own, which free would give back at once.
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
#endif
}

void EraseProgress(Console* c) {
  // LineShown is set only when standard error is a terminal, so the escape sequence does not reach
  // a redirected stream.
  if (!c->LineShown) return;
  std::fputs(kEraseLine, stderr);
  c->LineShown = false;
}

void WriteReport(void* user, const char* text) {
  Console* c = static_cast<Console*>(user);
  // A report that goes to a file or a pipe leaves the progress line standing.
  if (c->ReportOnTerminal) EraseProgress(c);
  std::fputs(text, stdout);
  // On a shared terminal the next progress line must come after this text, not before it.
  if (c->ReportOnTerminal && c->ShowProgress && c->ProgressOnTerminal) std::fflush(stdout);
}

void WriteDiagnostic(void* user, const char* text) {
  Console* c = static_cast<Console*>(user);
  EraseProgress(c);
  // Report text still buffered comes out ahead of this message. The progress line is already gone,
  // so that text does not land on it.
  std::fflush(stdout);
  std::fputs(text, stderr);
}

// On a terminal a line must not wrap, or the next one could not overwrite it: a path
// too wide keeps its end, which names the file.
const char* FittingTail(const char* text, int counter, int columns, bool* cut) {
  *cut = false;
  // With an unknown width nothing is cut.
  if (columns <= 0) return text;
  // With no buffer snprintf only measures: " 7" gives 2, " 1234" gives 5.
  int digits = std::snprintf(nullptr, 0, " %d", counter);
  // The tab after the counter moves to the next multiple of 8: 3 characters lead to column 8, and
  // 8 characters to column 16.
  int startColumn = (digits / 8 + 1) * 8;
  // The last column stays free so that the cursor does not wrap: 80 columns and a start at 8 leave
  // 71.
  int room = columns - 1 - startColumn;
  size_t length = std::strlen(text);
  // The length is in bytes, so a path with multi-byte characters may be cut although it would have
  // fit. Room for no more than the dots leaves the text whole.
  if (room <= 3 || length <= static_cast<size_t>(room)) return text;
  // Three places go to the dots the caller prints: with room 71, a path of 100 bytes is shown from
  // byte 32, its last 68.
  const char* tail = text + length - (room - 3);
  while ((static_cast<unsigned char>(*tail) & 0xC0) == 0x80) ++tail;  // whole UTF-8 characters
  *cut = true;
  return tail;
}

uint16_t ShowProgress(void* user, uint16_t kind, const char* text) {
  Console* c = static_cast<Console*>(user);
  // A file's line comes with its report, in the report's order: standard output and
  // standard error put together read the same whatever the number of threads.
  if (kind == kProgressStart) {
    c->Counter = 0;
  } else if (kind == kProgressReport) {
    ++c->Counter;
    if (!c->ShowProgress) return kProgressGoOn;
    // The report before it comes first on a stream shared with standard error.
    std::fflush(stdout);
    if (c->ProgressOnTerminal) {
      bool cut;
      const char* shown = FittingTail(text, c->Counter, c->Columns, &cut);
      std::fprintf(stderr, "%s %d\t%s%s", kEraseLine, c->Counter, cut ? "..." : "", shown);
      c->LineShown = true;
    } else {
      std::fprintf(stderr, " %d\t%s\n", c->Counter, text);
    }
  }
  return kProgressGoOn;
}

// `format` goes to fprintf as it is and must hold exactly one %s. Words from the command line
// belong in `what`, so that a percent sign in them is printed and not interpreted. The result is
// the usage status, for callers to return directly.
int UsageError(const char* format, const char* what) {
  std::fprintf(stderr, "%s: ", kCommandName);
  std::fprintf(stderr, format, what);
  std::fputs("\n\n", stderr);
  PrintBatchUsage(stderr);
  return 2;
}

// Codes from 256 up lie above every character code, so they cannot collide with the short option
// letters.
enum LongOnly { kOptOptions = 256, kOptProgress, kOptQuiet, kOptJson };

// An option with a short form uses that letter as its code, so both spellings reach the same case.
// getopt_long needs the zero entry to find the end.
constexpr option kLongOptions[] = {
    {"dest", required_argument, nullptr, 'o'},
    {"drums-tab", no_argument, nullptr, 'd'},
    {"sv262", no_argument, nullptr, 'x'},
    {"options", required_argument, nullptr, kOptOptions},
    {"jobs", required_argument, nullptr, 'j'},
    {"json", no_argument, nullptr, kOptJson},
    {"progress", no_argument, nullptr, kOptProgress},
    {"quiet", no_argument, nullptr, kOptQuiet},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

struct BatchArguments {
  // Null until -o is met; RunBatchCommand then puts the current directory in its place. When -o is
  // repeated, the last one counts.
  const char* Dest = nullptr;
  std::string Options;  // the window's letters first, then the others
  bool ForceProgress = false;
  bool Quiet = false;
  bool Json = false;
  unsigned Jobs = 0;  // 0: the number of cores
  // Pointers to the argument strings, in the order written; the strings are not copied.
  std::vector<const char*> Entries;
};

// -1 to go on, or the exit status.
int TakeJobs(const char* text, unsigned* jobs) {
  char* end = nullptr;
  unsigned long n = std::strtoul(text, &end, 10);
  // strtoul alone would accept leading blanks and a sign, so the first character must be a digit;
  // that also refuses an empty text. The end test refuses "4x", and an overflowing number comes
  // back as ULONG_MAX, which is above the limit.
  if (*text < '0' || *text > '9' || *end != '\0' || n < 1 || n > kMostJobs) {
    return UsageError("-j takes a number of files at once from 1 to 256, not '%s'", text);
  }
  *jobs = static_cast<unsigned>(n);
  return -1;
}

// Every letter must be one the conversion knows: -1 to go on, or the exit status.
int TakeOptionLetters(const char* letters, std::string* into) {
  // The whole word is checked before it is appended, so an error leaves `into` as it was. Repeated
  // --options add up.
  for (const char* l = letters; *l; ++l) {
    if (!std::strchr(kOptionLetters, *l)) {
      char letter[2] = {*l, '\0'};
      return UsageError("unknown option letter '%s' (letters: f, c, r, v, d, x)", letter);
    }
  }
  *into += letters;
  return -1;
}

// Fills `a`; returns -1 to go on, or the exit status to end with.
int ParseBatchArguments(int argc, char** argv, BatchArguments* a) {
  // Flags rather than letters, so that a repeated -d or -x yields one letter and its place on the
  // command line does not matter.
  bool drums = false;
  bool sv262 = false;
  std::string letters;
  OptionReader reader(argc, argv, "o:dxj:h", kLongOptions);
  int c;
  while ((c = reader.Next()) != OptionReader::kEnd) {
    // Only the cases that check a value change this; UsageError has then already printed the
    // message.
    int status = -1;
    switch (c) {
      case OptionReader::kArgument:
        a->Entries.push_back(reader.Value());
        break;
      case 'o':
        a->Dest = reader.Value();
        break;
      case 'd':
        drums = true;
        break;
      case 'x':
        sv262 = true;
        break;
      case kOptOptions:
        status = TakeOptionLetters(reader.Value(), &letters);
        break;
      case 'j':
        status = TakeJobs(reader.Value(), &a->Jobs);
        break;
      case kOptJson:
        a->Json = true;
        break;
      case kOptProgress:
        a->ForceProgress = true;
        break;
      case kOptQuiet:
        a->Quiet = true;
        break;
      case 'h':
        PrintBatchUsage(stdout);
        // Help ends the parsing at once; the words after it are not looked at.
        return 0;
      case OptionReader::kMissingValue:
        return UsageError("option '%s' needs a value", reader.Word().c_str());
      default:
        return UsageError("unknown option '%s'", reader.Word().c_str());
    }
    if (status >= 0) return status;
  }
  // What follows "--" is an entry even if it begins with a dash.
  for (int i = reader.Rest(); i < argc; ++i) a->Entries.push_back(argv[i]);
  if (a->Entries.empty()) return UsageError("%s", "no entry to convert");
  // For example, --options fr -x -d gives "dxfr".
  a->Options = std::string(drums ? "d" : "") + (sv262 ? "x" : "") + letters;
  return -1;
}

Console OpenConsole(const BatchArguments& a) {
  Console console{};
  console.ProgressOnTerminal = IsTerminal(stderr);
  console.ShowProgress = !a.Quiet && (a.ForceProgress || console.ProgressOnTerminal);
  console.ReportOnTerminal = IsTerminal(stdout);
  if (console.ProgressOnTerminal) console.Columns = TerminalColumns(stderr);
  return console;
}

}  // namespace

int RunBatchCommand(int argc, char** argv) {
  BatchArguments a;
  int status = ParseBatchArguments(argc, argv, &a);
  if (status >= 0) return status;
  char cwd[kCurrentDirRoom];
  if (!a.Dest) {
    if (!GetCurrentDir(cwd, sizeof cwd)) {
      std::fprintf(stderr, "%s: can't take the current directory as destination\n", kCommandName);
      return 1;
    }
    a.Dest = cwd;
  }

  // A destination that is missing is made, as the window makes it once the user agrees.
  if (KindOf(a.Dest) == PathKind::Missing) {
    if (int error = MakeFolders(a.Dest)) {
      std::fprintf(stderr, "%s: can't create folder %s: %s\n", kCommandName, a.Dest,
                   SystemReason(error).c_str());
      return 1;
    }
    std::fprintf(stderr, "created folder %s\n", a.Dest);
  }

  Console console = OpenConsole(a);
  KeepFreedMemoryForTheNextFile();
  SetReportSink(WriteReport, &console);
  SetDiagnosticSink(WriteDiagnostic, &console);
  Progress progress{ShowProgress, &console};
  JsonLines json(WriteReport, &console);
  BatchSettings settings;
  settings.Threads = a.Jobs ? a.Jobs : CoreCount();
  settings.Output = a.Json ? &json : nullptr;
  auto start = std::chrono::steady_clock::now();
  (void)AskProgress(progress, kProgressStart, nullptr);
  BatchTally tally =
      RunBatch(a.Entries.data(), a.Entries.size(), a.Dest, a.Options.c_str(), progress, settings);
  auto took = std::chrono::steady_clock::now() - start;
  EraseProgress(&console);
  bool reported = StdoutComplete(kCommandName);
  if (!a.Quiet) {
    uint64_t ms =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    std::fprintf(stderr, "%s\n", FormatBatchSummary(SummaryOf(tally, ms)).c_str());
  }
  SetReportSink(nullptr, nullptr);
  DiagnosticsToStdout();
  return tally.Failed || tally.Refused || tally.Halted || !reported ? 1 : 0;
}

}  // namespace lorvane::cli
