/*
 * Moves the input cursor past one curve, keeping only the point count, which sets how many bytes
 * follow.
 */
#include "gpread/bend_points.h"

#include "core/cursor.h"
#include "core/report.h"

namespace lorvane {

namespace {
constexpr uint32_t kBendPointSize = 9;  // position, value, vibrato
}  // namespace

uint16_t ReadBendPoints(const char* failure) {
  if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // type
  if (ReadLong(nullptr, kUnsigned, 0, kAnyLong)) return 1;  // value
  int32_t points;
  if (ReadLong(&points, kSigned, INT32_MIN, INT32_MAX)) return 1;
  for (int32_t i = 0; i < points; ++i) {
    // ReadBytes reports nothing itself; this check also stops a count larger than the input.
    if (ReadBytes(nullptr, kBendPointSize) < kBendPointSize) return ReportFailure(failure);
  }
  return 0;
}

}  // namespace lorvane
