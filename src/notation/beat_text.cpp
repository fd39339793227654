#include "notation/beat_text.h"

#include "core/context.h"
#include "core/report.h"
#include "core/tally.h"
#include "notation/fields.h"
#include "notation/text_pool.h"

namespace lorvane {

uint16_t ReadBeatText() {
  if (pP->SecondVoice) {
    // The second voice has no place for a text: it is read and counted, and stays out
    // of the pool.
    if (!ReadUnpooledText()) return ReportFailure("AddText");
    Tally(TallyText);
    return 0;
  }
  if (!AddText(&pP->CurText)) return ReportFailure("AddText");
  if (pP->CurText < 0) {
    Tally(TallyText);
  } else {
    pP->EfctFlags |= FxText;
  }
  return 0;
}

}  // namespace lorvane
