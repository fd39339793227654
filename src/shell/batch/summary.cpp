/*
 * Turns a batch's tally and its duration into one line of text for the user.
 */
#include "shell/batch/summary.h"

#include <cinttypes>
#include <cstdio>

namespace lorvane {

BatchSummary SummaryOf(const BatchTally& tally, uint64_t milliseconds) {
  return {tally.Converted, tally.Failed, 0, tally.Refused, milliseconds};
}

std::string FormatBatchSummary(const BatchSummary& summary) {
  // Widened before adding, so two large 32-bit counts cannot wrap.
  uint64_t files = uint64_t{summary.Converted} + summary.Failed;
  // Whole tenths, so that the text does not follow the locale's decimal mark.
  uint64_t tenths = summary.Milliseconds / 100 + (summary.Milliseconds % 100 >= 50 ? 1 : 0);
  // Even the largest values stay under 130 characters.
  char text[160];
  std::snprintf(text, sizeof text,
                "%" PRIu64 " %s: %" PRIu32 " converted, %" PRIu32 " failed (%" PRIu32
                " renamed), "
                "%" PRIu32 " passed over, %" PRIu64 ".%" PRIu64 " s",
                files, files == 1 ? "file" : "files", summary.Converted, summary.Failed,
                summary.Renamed, summary.PassedOver, tenths / 10, tenths % 10);
  return text;
}

}  // namespace lorvane
