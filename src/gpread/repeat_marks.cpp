/*
 * Reads the bytes that the repeat bits of a measure header announce, in file order, and passes
 * each mark to the notation code.
 */
#include "gpread/repeat_marks.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/version.h"
#include "notation/repeats.h"

namespace lorvane {

namespace {

uint16_t ReadRepeatCount(uint8_t* repCount) {
  if (pP->Version < kVersion500) return ReadByte(repCount, kUnsigned, 1, kMaxRepeatValue);
  uint8_t plays;
  // Both layouts end up in one range: 2 plays become a count of 1, 100 become 99.
  if (ReadByte(&plays, kUnsigned, 2, kMaxRepeatValue + 1)) return 1;
  *repCount = static_cast<uint8_t>(plays - 1);
  return 0;
}

}  // namespace

uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  if (flags & bits.Start) MarkRepeatStart(m);
  if (flags & bits.End) {
    uint8_t repCount;
    if (ReadRepeatCount(&repCount)) return 1;
    MarkRepeatEnd(m, repCount);
  }
  // A version 5 header can set this bit too, but its mask byte comes later, so reading here would
  // misplace every following field.
  if ((flags & bits.Ending) && pP->Version < kVersion500) {
    if (ReadByte(&m->Ending, kUnsigned, 1, kMaxRepeatValue)) return 1;
    MarkEnding(m, flags & bits.End);
  }
  return 0;
}

uint16_t ReadEndingMask(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  uint8_t mask;
  if (ReadByte(&mask, kUnsigned, 1, 255)) return 1;
  MarkEndingMask(m, mask, flags & bits.End);
  return 0;
}

}  // namespace lorvane
