#include "shell/batch/summary.h"

#include <cinttypes>
#include <cstdio>

namespace lorvane {

namespace {

const char* FilesWord(uint64_t n) {
  return n == 1 ? "file" : "files";
}

uint64_t FilesOf(const BatchSummary& summary) {
  return uint64_t{summary.Converted} + summary.Failed;
}

// What the files became and the time taken: the summary after its count of files.
std::string Outcomes(const BatchSummary& summary) {
  // Whole tenths, so that the text does not follow the locale's decimal mark.
  uint64_t tenths = summary.Milliseconds / 100 + (summary.Milliseconds % 100 >= 50 ? 1 : 0);
  char text[128];
  std::snprintf(text, sizeof text,
                "%" PRIu32 " converted, %" PRIu32 " failed (%" PRIu32 " renamed), %" PRIu32
                " passed over, %" PRIu64 ".%" PRIu64 " s",
                summary.Converted, summary.Failed, summary.Renamed, summary.PassedOver, tenths / 10,
                tenths % 10);
  return text;
}

}  // namespace

BatchSummary SummaryOf(const BatchTally& tally, uint64_t milliseconds) {
  return {tally.Converted, tally.Failed, tally.Renamed, tally.Refused, milliseconds};
}

std::string FormatBatchSummary(const BatchSummary& summary) {
  uint64_t files = FilesOf(summary);
  return std::to_string(files) + " " + FilesWord(files) + ": " + Outcomes(summary);
}

std::string FormatStoppedSummary(const BatchSummary& summary, std::optional<uint64_t> total) {
  uint64_t files = FilesOf(summary);
  std::string head = "Stopped after " + std::to_string(files);
  head += total ? " of " + std::to_string(*total) + " " + FilesWord(*total)
                : " " + std::string(FilesWord(files));
  return head + ": " + Outcomes(summary);
}

}  // namespace lorvane
