#include "notation/beat_text.h"

#include "core/context.h"
#include "core/tally.h"
#include "notation/fields.h"
#include "notation/text_pool.h"

namespace lorvane {

void TakeBeatText(const char* text, uint32_t length) {
  // The second voice has no place for a text: it is counted, and stays out of the pool.
  if (pP->SecondVoice) {
    Tally(TallyText);
    return;
  }
  pP->CurText = PoolText(text, length);
  if (pP->CurText < 0) {
    Tally(TallyText);
  } else {
    pP->EfctFlags |= FxText;
  }
}

}  // namespace lorvane
