/*
 * Reads the measure count and calls StartMeasures only once ReadLong has accepted it, so zero
 * fails first.
 */
#include "gpread/song.h"

#include "core/cursor.h"
#include "notation/song_structure.h"

namespace lorvane {

namespace {
constexpr uint32_t kMaxMeasures = 65535;
}  // namespace

uint16_t ReadMeasureCount() {
  uint32_t count;
  if (ReadLong(&count, kUnsigned, 1, kMaxMeasures)) return 1;
  return StartMeasures(count);
}

}  // namespace lorvane
