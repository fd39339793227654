/*
 * Appends the repeat starts, ends and ending numbers of the measure in CurMeas to RepList, with
 * RepNb as the fill level. A measure with both an end and an ending must have its end marked
 * first, because the swap works on the two newest entries.
 */
#include "notation/repeats.h"

#include <bit>

#include "core/context.h"
#include "core/tally.h"

namespace lorvane {

void MarkRepeatStart(MeasureInfo* m) {
  m->RepStart = 1;
  AddRepeatMark(pP->CurMeas, kRepStart, 0);
}

void MarkRepeatEnd(MeasureInfo* m, uint8_t repCount) {
  m->RepCount = repCount;
  AddRepeatMark(pP->CurMeas, kRepEnd, m->RepCount);
}

void MarkEnding(const MeasureInfo* m, bool closesRepeat) {
  bool stored = AddRepeatMark(pP->CurMeas, kRepEnding, m->Ending);
  // An ending that found the list full must not swap, or two older entries would change places.
  if (stored && closesRepeat) SwapEndingBeforeRepeatEnd();
}

void MarkEndingMask(MeasureInfo* m, uint8_t mask, bool closesRepeat) {
  m->Ending = static_cast<uint8_t>(std::bit_width(mask));
  // Mask 0b0110 gives ending 3 and run 0b11, and 3 & 4 is 0; 0b101 leaves 4 and is tallied.
  uint8_t run = static_cast<uint8_t>(mask >> std::countr_zero(mask));
  if ((run & (run + 1)) != 0) Tally(TallyAlternateEndings);
  MarkEnding(m, closesRepeat);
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
  RepEntry& end = pP->RepList[pP->RepNb - 2];
  RepEntry& ending = pP->RepList[pP->RepNb - 1];
  RepEntry keep = end;
  end = ending;
  ending = keep;
}

}  // namespace lorvane
