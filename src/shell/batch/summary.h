// What a batch did, in one line for the user: how many files were converted and how
// many failed, what was passed over, and how long it took. Not part of the report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/batch/progress.h"

namespace lorvane {

struct BatchSummary {
  uint32_t Converted;     // files converted
  uint32_t Failed;        // files whose conversion failed
  uint32_t Renamed;       // of those converted, the ones written under a name not their own
  uint32_t PassedOver;    // entries, folders and files passed over before any conversion
  uint64_t Milliseconds;  // the batch's time from start to end
};

// The summary of a batch that ended with `tally` after `milliseconds`.
BatchSummary SummaryOf(const BatchTally& tally, uint64_t milliseconds);

// "14200 files: 14187 converted, 13 failed (2 renamed), 0 passed over, 1.4 s": the files
// are those converted and those that failed; the time in tenths of a second, rounded.
std::string FormatBatchSummary(const BatchSummary& summary);

// The summary of a batch that was stopped: "Stopped after 4724 of 60000 files: 4711
// converted, ..." with the files of the whole batch when they were all counted (`total`),
// "Stopped after 4724 files: ..." when not; then the summary of what was done.
std::string FormatStoppedSummary(const BatchSummary& summary, std::optional<uint64_t> total);

}  // namespace lorvane
