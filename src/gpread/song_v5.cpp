#include "gpread/song_v5.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/tally.h"
#include "core/version.h"

namespace lorvane {

// ---- master effect (5.10)

namespace {
constexpr int kMasterEffectLongs = 2;      // volume, unknown
constexpr int kMasterEqualizerBytes = 11;  // ten bands and the gain
}  // namespace

uint16_t ReadMasterEffect() {
  if (ReadAnyLongs(kMasterEffectLongs)) return 1;
  return ReadAnyBytes(kMasterEqualizerBytes);
}

// ---- page setup

namespace {
constexpr int kPageSetupLongs = 7;  // width, height, four margins, score size
constexpr int kPageTemplates = 10;  // title, subtitle, ..., page number
}  // namespace

uint16_t ReadPageSetup() {
  if (ReadAnyLongs(kPageSetupLongs)) return 1;
  uint16_t headerAndFooter;
  if (ReadWord(&headerAndFooter)) return 1;
  return ReadDroppedTexts(kPageTemplates);
}

// ---- musical directions

namespace {
constexpr int kDirections = 19;
constexpr uint16_t kDirectionAbsent = 0xFFFF;  // -1
}  // namespace

uint16_t ReadDirections() {
  for (int i = 0; i < kDirections; ++i) {
    uint16_t measure;
    if (ReadWord(&measure)) return 1;
    if (measure != kDirectionAbsent) Tally(TallyDirection);
  }
  return 0;
}

// ---- track header tail

namespace {
constexpr int kTrackTailHeadBytes = 3;  // auto accentuation, MIDI bank, humanize
constexpr int kTrackTailUnknownLongs = 3;
constexpr int kTrackTailUnknownBytes = 12;
constexpr int kTrackRseLongs = 4;        // instrument, variation, sound bank, effect
constexpr int kTrackEqualizerBytes = 4;  // 5.10: low, mid, high, gain
constexpr int kTrackEffectTexts = 2;     // 5.10: effect name, category
}  // namespace

uint16_t ReadTrackTail() {
  uint16_t display;
  if (ReadWord(&display)) return 1;
  if (ReadAnyBytes(kTrackTailHeadBytes)) return 1;
  if (ReadAnyLongs(kTrackTailUnknownLongs)) return 1;
  if (ReadAnyBytes(kTrackTailUnknownBytes)) return 1;
  if (ReadAnyLongs(kTrackRseLongs)) return 1;
  if (pP->Version < kVersion510) return 0;
  if (ReadAnyBytes(kTrackEqualizerBytes)) return 1;
  return ReadDroppedTexts(kTrackEffectTexts);
}

}  // namespace lorvane
