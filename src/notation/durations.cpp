#include "notation/durations.h"

#include "core/beat_event.h"
#include "core/context.h"
#include "core/event_store.h"
#include "core/ticks.h"
#include "notation/fields.h"

namespace lorvane {

namespace {

constexpr int8_t kWhole = -2;
constexpr uint32_t kTriplet = 3;

// How a tuplet scales its beat (Length x Num / NotatedAs) and for which duration
// values it keeps its notation; outside them it is written as a plain duration.
struct TupletRule {
  uint8_t NotatedAs;  // 6 and 12 are written as triplets
  uint8_t Num;
  int8_t KeepMin;  // KeepMin > KeepMax: never kept
  int8_t KeepMax;
};

// Indexed by Xlet; 4 and 8 are refused before the table is used, 0 to 2 are out of range.
constexpr TupletRule kTupletRules[kMaxTupletXlet + 1] = {
    {},
    {},
    {},
    {3, 2, 0, 3},  // 3: quarter to thirty-second
    {},
    {5, 4, 2, 2},  // 5: sixteenth
    {3, 2, 0, 3},  // 6
    {7, 4, 2, 2},  // 7: sixteenth
    {},
    {9, 8, 3, 3},   // 9: thirty-second
    {10, 8, 3, 3},  // 10: thirty-second
    {11, 8, 1, 0},  // 11: never
    {3, 2, 0, 3},   // 12
    {13, 8, 1, 0},  // 13: never
};

uint32_t DottedLength(uint32_t length) {
  return 3 * length / 2;
}

// The event is scaled already; the notation of its tuplet is settled here.
void ApplyTuplet(BeatEvent* ev) {
  const TupletRule& rule = kTupletRules[pP->Xlet];
  pP->Xlet = rule.NotatedAs;
  if (pP->BeatDur < rule.KeepMin || pP->BeatDur > rule.KeepMax) pP->EfctFlags &= ~FxXlet;
  if (!(pP->EfctFlags & FxXlet)) return;
  // A run of equal tuplet beats is numbered 0, 1, 2, 0, ... within its measure.
  const BeatEvent* prev = PrevEvent(ev);
  if (prev && prev->Measure == ev->Measure && prev->Length == ev->Length) {
    ev->TupletPos = static_cast<uint8_t>((prev->TupletPos + 1) % pP->Xlet);
  }
}

}  // namespace

uint8_t DurationCode(int8_t value, bool dotted, bool tuplet, uint32_t xlet) {
  auto plain = static_cast<uint8_t>(3 * (value + 2));
  // A dotted whole note would give -2, which overlaps the dynamic bits of an entry:
  // it keeps its length but is written as a plain whole note.
  if (dotted) return value == kWhole ? plain : static_cast<uint8_t>(plain - 2);
  if (!tuplet) return plain;
  switch (xlet) {
    case 5:
      return 20;
    case 7:
      return 23;
    case 9:
      return 26;
    case 10:
      return 29;
    default:
      return static_cast<uint8_t>(plain + 2);
  }
}

uint32_t BeatLength(int8_t value, uint32_t xlet, bool dotted) {
  uint32_t length = kWholeNoteTicks >> (value + 2);
  if (xlet) length = length * kTupletRules[xlet].Num / kTupletRules[xlet].NotatedAs;
  return dotted ? DottedLength(length) : length;
}

void SettleBeatDuration(BeatEvent* ev, bool dotted) {
  if (ev) {
    bool tuplet = pP->EfctFlags & FxXlet;
    ev->Length = BeatLength(pP->BeatDur, tuplet ? pP->Xlet : 0, false);
    if (tuplet) ApplyTuplet(ev);
    if (dotted) {
      ev->Length = DottedLength(ev->Length);
      if ((pP->EfctFlags & FxXlet) && pP->Xlet == kTriplet) {
        pP->EfctFlags &= ~FxXlet;
      } else {
        pP->EfctFlags |= FxDot;
      }
    }
  }
  pP->DurCode = DurationCode(pP->BeatDur, pP->EfctFlags & FxDot, pP->EfctFlags & FxXlet, pP->Xlet);
}

}  // namespace lorvane
