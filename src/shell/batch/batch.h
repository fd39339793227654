// A batch: the entries of a list converted one after another into one destination
// folder, folders as trees and anything else as a single file.
#pragma once

#include <cstddef>

#include "shell/batch/batch_output.h"
#include "shell/batch/progress.h"

namespace lorvane {

struct BatchSettings {
  unsigned Threads = 1;           // files converted at once; 1: one after another
  BatchOutput* Output = nullptr;  // none: the report through ReportAppend, the messages
                                  // about entries passed over as diagnostics
};

// Whether the batch refuses the tree of `folder` because the destination lies in it: as
// texts, or once both are resolved (through "..", links).
[[nodiscard]] bool DestPertainsToTree(const char* dest, const char* folder);

// Runs the batch over `count` entries in order, with the destination text (at most
// kMaxPath characters are meant) and the option string handed to every conversion.
// Whatever the number of threads, the report, the documents and their names, the
// progress calls and the tally are those of a batch that converts one file after
// another, and a file is named by the batch in walk order: when another source of the
// batch wrote its document, it gets a name of its own and the report a line that says
// so. The caller makes the kProgressStart call itself before it starts the batch.
BatchTally RunBatch(const char* const* entries, size_t count, const char* dest, const char* options,
                    const Progress& progress, const BatchSettings& settings = {});

}  // namespace lorvane
