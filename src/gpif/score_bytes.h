// What every container reader of versions 6 to 8 hands on: the bytes of score.gpif, and
// the limits and failure lines the readers share.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

// 64 MiB: the most a score or a BCFS image may hold (the largest real score is 1.24 MB).
// A larger size is refused before any memory is taken for it.
inline constexpr uint32_t kMaxScoreSize = 67108864;

// The bytes of score.gpif. Data points into the source (a stored zip entry, an uncompressed
// image) or into Owned, which the caller frees with FreeMem.
struct ScoreBytes {
  const uint8_t* Data;
  uint32_t Size;
  uint8_t* Owned;  // AllocMem'd, or null
};

inline constexpr const char* kNoScore = "No score in container";
// Every buffer of a container (a decoded image, a score joined from its sectors or
// inflated) is the score's memory to the user.
inline constexpr const char* kNoScoreMemory = "Can't get memory for the score";

// The memory for a score refused: told in the converter's own words, and, unlike a fault of
// the container, no sign that the file is not one: result 1, as for any allocation refused.
[[nodiscard]] inline uint16_t ReportNoScoreMemory() {
  uint16_t status = ReportFailure(kNoScoreMemory);
  pP->ResultCode = 0;
  return status;
}

}  // namespace lorvane
