#include "notation/note_effects.h"

#include "core/context.h"
#include "core/tally.h"
#include "notation/fields.h"

namespace lorvane {

namespace {

constexpr uint8_t kSlideBitsTo = 0x0F;
constexpr uint8_t kSlideInFromBelow = 0x10;
constexpr uint8_t kSlideInFromAbove = 0x20;
constexpr uint8_t kTrillTransition = 128;
constexpr uint8_t kNaturalHarmonic = 1;

// What the second voice drops is counted once per note, as a note of the second voice:
// the note's own rows count for the first voice only.
void TallyNote(TallyRow row) {
  if (!pP->SecondVoice) Tally(row);
}

}  // namespace

void TakeSlideBits(uint8_t bits) {
  if (bits & kSlideBitsTo) pP->EfctFlags |= FxSlide;
  if (bits & kSlideInFromBelow) TallyNote(TallySlideFrom);
  if (bits & kSlideInFromAbove) TallyNote(TallySlideFrom);
}

void TakeHarmonicKind(uint8_t kind) {
  pP->EfctFlags |= kind == kNaturalHarmonic ? FxNatHarm : FxArtHarm;
}

void TakeTrill(int8_t fret) {
  if (pP->EfctFlags & FxGrace) {
    TallyNote(TallyTrill);
    return;
  }
  pP->EfctFlags |= FxGrace;
  pP->AppoFret = fret;
  pP->AppoTrans = kTrillTransition;
}

}  // namespace lorvane
