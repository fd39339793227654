#include "gpread/song_v5.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/tally.h"
#include "core/version.h"

namespace lorvane {

namespace {

constexpr int64_t kAnyLong = 0xFFFFFFFF;
constexpr int kAnyByte = 255;

uint16_t ReadBytesAny(int n) {
  for (int i = 0; i < n; ++i) {
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
  }
  return 0;
}

uint16_t ReadLongsAny(int n) {
  for (int i = 0; i < n; ++i) {
    if (ReadLong(nullptr, kUnsigned, 0, kAnyLong)) return 1;
  }
  return 0;
}

uint16_t ReadDroppedStrings(int n) {
  char text[256];
  for (int i = 0; i < n; ++i) {
    if (ReadSizedStr(text, nullptr)) return 1;
  }
  return 0;
}

// ---- master effect (5.10)

constexpr int kMasterEffectLongs = 2;   // volume, unknown
constexpr int kMasterEqualizerBytes = 11;  // ten bands and the gain

// ---- page setup

constexpr int kPageSetupLongs = 7;      // width, height, four margins, score size
constexpr int kPageTemplates = 10;

// ---- directions

constexpr int kDirections = 19;
constexpr uint16_t kDirectionAbsent = 0xFFFF;  // -1

// ---- track tail

constexpr int kTrackTailHeadBytes = 3;  // auto accentuation, MIDI bank, humanize
constexpr int kTrackTailUnknownLongs = 3;
constexpr int kTrackTailUnknownBytes = 12;
constexpr int kTrackRseLongs = 4;       // instrument, variation, sound bank, effect
constexpr int kTrackEqualizerBytes = 4; // low, mid, high, gain
constexpr int kTrackEffectTexts = 2;    // effect name, category

}  // namespace

uint16_t ReadMasterEffect() {
  if (ReadLongsAny(kMasterEffectLongs)) return 1;
  return ReadBytesAny(kMasterEqualizerBytes);
}

uint16_t ReadPageSetup() {
  if (ReadLongsAny(kPageSetupLongs)) return 1;
  uint16_t headerAndFooter;
  if (ReadWord(&headerAndFooter)) return 1;
  return ReadDroppedStrings(kPageTemplates);
}

uint16_t ReadDirections() {
  for (int i = 0; i < kDirections; ++i) {
    uint16_t measure;
    if (ReadWord(&measure)) return 1;
    if (measure != kDirectionAbsent) Tally(TallyDirection);
  }
  return 0;
}

uint16_t ReadTrackTail() {
  uint16_t display;
  if (ReadWord(&display)) return 1;
  if (ReadBytesAny(kTrackTailHeadBytes)) return 1;
  if (ReadLongsAny(kTrackTailUnknownLongs)) return 1;
  if (ReadBytesAny(kTrackTailUnknownBytes)) return 1;
  if (ReadLongsAny(kTrackRseLongs)) return 1;
  if (pP->Version < kVersion510) return 0;
  if (ReadBytesAny(kTrackEqualizerBytes)) return 1;
  return ReadDroppedStrings(kTrackEffectTexts);
}

}  // namespace lorvane
