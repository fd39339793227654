// What a batch tells its caller as it goes (the progress callback, which may also skip
// or halt) and what it hands back at the end (the tally).
#pragma once

#include <cstdint>

namespace lorvane {

// Kinds of progress call.
inline constexpr uint16_t kProgressStart = 0;  // a batch starts; no text. The caller of
                                               // RunBatch makes this call itself.
inline constexpr uint16_t kProgressFile =
    1;  // a file is about to be converted; text: the output path
inline constexpr uint16_t kProgressFolder =
    2;  // a subfolder is about to be walked; text: its mirror folder
inline constexpr uint16_t kProgressReport =
    3;  // what became of a file is about to be handed on, in the order of the report
        // (whatever the number of threads); text: the output path. The answer is not heeded.

// Answers: 0 goes on. Any other answer skips the file or subfolder at hand, and
// ResHalted (or, before a file entry of the list, any other answer) halts the batch.
inline constexpr uint16_t kProgressGoOn = 0;

using ProgressCallback = uint16_t (*)(void* user, uint16_t kind, const char* text);

struct Progress {
  ProgressCallback Callback;  // none: every step goes on
  void* User;                 // handed back to Callback
};

// Calls the callback; answers 0 when there is none.
[[nodiscard]] inline uint16_t AskProgress(const Progress& progress, uint16_t kind,
                                          const char* text) {
  return progress.Callback ? progress.Callback(progress.User, kind, text) : kProgressGoOn;
}

// How the files and entries of a batch fared.
struct BatchTally {
  uint32_t Converted;  // files converted
  uint32_t Failed;     // files the conversion refused (it reported why)
  uint32_t Refused;    // entries, folders and files passed over before any conversion
  bool Halted;         // the progress callback halted the batch
  uint32_t Renamed;    // of those converted, the ones written under a name not their own
};

}  // namespace lorvane
