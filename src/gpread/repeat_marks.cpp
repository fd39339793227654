/*
 * Turns the repeat bits of a measure header into fields of its MeasureInfo and entries in the
 * shared list pP->RepList. An end is appended before its ending, then the two are exchanged, so
 * the end must already be listed when AddEnding runs.
 */
#include "gpread/repeat_marks.h"

#include <bit>

#include "core/context.h"
#include "core/cursor.h"
#include "core/tally.h"
#include "core/version.h"

namespace lorvane {

namespace {

uint16_t ReadRepeatCount(MeasureInfo* m) {
  if (pP->Version < kVersion500) return ReadByte(&m->RepCount, kUnsigned, 1, kMaxRepeatValue);
  uint8_t plays;
  if (ReadByte(&plays, kUnsigned, 2, kMaxRepeatValue + 1)) return 1;
  // 2 plays become a count of 1 and 100 become 99, the range older versions store directly.
  m->RepCount = static_cast<uint8_t>(plays - 1);
  return 0;
}

void AddEnding(const MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  bool stored = AddRepeatMark(pP->CurMeas, kRepEnding, m->Ending);
  // With a full list nothing was appended, and swapping would disorder earlier entries.
  if (stored && (flags & bits.End)) SwapEndingBeforeRepeatEnd();
}

}  // namespace

uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  if (flags & bits.Start) {
    m->RepStart = 1;
    AddRepeatMark(pP->CurMeas, kRepStart, 0);
  }
  if (flags & bits.End) {
    if (ReadRepeatCount(m)) return 1;
    AddRepeatMark(pP->CurMeas, kRepEnd, m->RepCount);
  }
  if ((flags & bits.Ending) && pP->Version < kVersion500) {
    if (ReadByte(&m->Ending, kUnsigned, 1, kMaxRepeatValue)) return 1;
    AddEnding(m, flags, bits);
  }
  return 0;
}

uint16_t ReadEndingMask(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  uint8_t mask;
  if (ReadByte(&mask, kUnsigned, 1, 255)) return 1;
  m->Ending = static_cast<uint8_t>(std::bit_width(mask));
  // Shifts the lowest set bit down to bit 0; the mask is at least 1, so the shift is at most 7. A
  // single run plus one shares no bits with itself: 6 becomes 3, and 3 & 4 is 0. Mask 5 gives 5 &
  // 6 = 4 and is tallied.
  uint8_t run = static_cast<uint8_t>(mask >> std::countr_zero(mask));
  if ((run & (run + 1)) != 0) Tally(TallyAlternateEndings);
  AddEnding(m, flags, bits);
  return 0;
}

bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value) {
  if (pP->RepNb >= kRepListSize) {
    Tally(TallyTooManyRepetitions);
    return false;
  }
  pP->RepList[pP->RepNb++] = RepEntry{measure, kind, value, 0, 0};
  return true;
}

void SwapEndingBeforeRepeatEnd() {
  // Needs at least two entries, or the index wraps.
  RepEntry& end = pP->RepList[pP->RepNb - 2];
  RepEntry& ending = pP->RepList[pP->RepNb - 1];
  RepEntry keep = end;
  end = ending;
  ending = keep;
}

}  // namespace lorvane
