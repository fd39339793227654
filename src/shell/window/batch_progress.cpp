#include "shell/window/batch_progress.h"

#include <cinttypes>
#include <cstdio>

namespace lorvane {

namespace {

// The first second's pace says little about the batch: a pause to start, a few small
// files.
constexpr uint64_t kLeastElapsedForEstimate = 1000;

}  // namespace

std::string ClockText(uint64_t milliseconds) {
  uint64_t seconds = milliseconds / 1000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
  }
  return text;
}

std::optional<uint64_t> TimeLeft(uint64_t done, uint64_t total, uint64_t elapsed) {
  if (done == 0 || elapsed < kLeastElapsedForEstimate) return std::nullopt;
  if (done >= total) return 0;
  // Rounded up, so that it never says 0:00 while files are left.
  double left =
      static_cast<double>(elapsed) * static_cast<double>(total - done) / static_cast<double>(done);
  return static_cast<uint64_t>(left) / 1000 * 1000 + 1000;
}

std::string ProgressText(uint64_t done, std::optional<uint64_t> total, uint64_t elapsed) {
  std::string text = std::to_string(done);
  if (total) {
    text += " of " + std::to_string(*total);
  } else {
    text += done == 1 ? " file" : " files";
  }
  text += ", " + ClockText(elapsed) + " elapsed";
  if (total) {
    if (std::optional<uint64_t> left = TimeLeft(done, *total, elapsed)) {
      text += ", " + ClockText(*left) + " left";
    }
  }
  return text;
}

}  // namespace lorvane
