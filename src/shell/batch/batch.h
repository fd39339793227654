// A batch: the entries of a list converted one after another into one destination
// folder, folders as trees and anything else as a single file.
#pragma once

#include <cstddef>

#include "shell/batch/progress.h"

namespace lorvane {

// Runs the batch over `count` entries in order, with the destination text (at most
// kMaxPath characters are meant) and the option string handed to every conversion.
// Writes the report through ReportAppend. The caller makes the kProgressStart call
// itself before it starts the batch.
BatchTally RunBatch(const char* const* entries, size_t count, const char* dest, const char* options,
                    const Progress& progress);

}  // namespace lorvane
