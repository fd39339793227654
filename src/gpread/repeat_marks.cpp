#include "gpread/repeat_marks.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/tally.h"

namespace lorvane {

uint16_t ReadRepeatMarks(MeasureInfo* m, uint8_t flags, const RepeatFlags& bits) {
  if (flags & bits.Start) {
    m->RepStart = 1;
    AddRepeatMark(pP->CurMeas, kRepStart, 0);
  }
  if (flags & bits.End) {
    if (ReadByte(&m->RepCount, kUnsigned, 1, kMaxRepeatValue)) return 1;
    AddRepeatMark(pP->CurMeas, kRepEnd, m->RepCount);
  }
  if (flags & bits.Ending) {
    if (ReadByte(&m->Ending, kUnsigned, 1, kMaxRepeatValue)) return 1;
    bool stored = AddRepeatMark(pP->CurMeas, kRepEnding, m->Ending);
    if (stored && (flags & bits.End)) SwapEndingBeforeRepeatEnd();
  }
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
  RepEntry& end = pP->RepList[pP->RepNb - 2];
  RepEntry& ending = pP->RepList[pP->RepNb - 1];
  RepEntry keep = end;
  end = ending;
  ending = keep;
}

}  // namespace lorvane
