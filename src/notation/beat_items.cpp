#include "notation/beat_items.h"

#include "core/context.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/durations.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane {

namespace {

constexpr uint32_t kMinTempo = 2;
constexpr uint32_t kMaxTempo = 500;
constexpr uint8_t kTiedDynamic = 0xE0;  // dynamic 1, as every tie is written

enum MixIndex : uint8_t { MixInstrument = 0 };

// A rest sits on the middle string: slot 3 of a six- or seven-string track, 2 of a
// four- or five-string one.
void PlaceRest(BeatEvent* ev, const TrackState* track) {
  NoteSlot* slot = &ev->Slots[track->Rec.Strings / 2];
  slot->Code = kCodeRest;
  slot->DurDyn = pP->DurCode;
  if (IsTupletCode(pP->DurCode)) ShiftSlot(ev, slot);
}

// Older files tie a whole beat to the one before: every string continues.
void ContinueTiedBeat(BeatEvent* ev, BeatEvent* prev, TrackState* track) {
  for (pP->CurStr = 0; pP->CurStr < track->Rec.Strings; ++pP->CurStr) {
    NoteSlot* slot = &ev->Slots[pP->CurStr];
    if (CopyTiedNote(slot, &prev->Slots[pP->CurStr]) != 1) continue;
    track->LastNote[pP->CurStr] = slot;
    ++track->NoteCnt;
    slot->DurDyn = pP->DurCode | kTiedDynamic;
  }
}

}  // namespace

void EndBeatItems(BeatEvent* ev) {
  TrackState* track = &pP->Tracks[pP->CurTrk];
  if (pP->EfctFlags & FxBrushFirst) Tally(TallyBrush);
  if (pP->EfctFlags & FxBrushLast) Tally(TallyBrush);

  if ((pP->EfctFlags & FxRest) && pP->OptSil == kBeatRest) {
    PlaceRest(ev, track);
    ++track->RestCnt;
  } else if (pP->EfctFlags & FxTieBeat) {
    BeatEvent* prev = PrevEvent(ev);
    if (prev) ContinueTiedBeat(ev, prev, track);
  }

  if (pP->EfctFlags & FxTempo) {
    pP->EfctFlags &= ~FxTempo;
    auto tempo = static_cast<uint32_t>(pP->MixTempo);
    if (tempo < kMinTempo) tempo = kMinTempo;
    if (tempo > kMaxTempo) tempo = kMaxTempo;
    ev->Pending |= TempoPending;
    ev->Tempo = static_cast<uint16_t>(tempo);
    ++track->TempoCnt;
  }
  if (pP->EfctFlags & FxMidi) {
    pP->EfctFlags &= ~FxMidi;
    ev->Pending |= InstrPending;
    ev->Instrument = static_cast<uint8_t>(pP->MixVal[MixInstrument]);
    ++track->InstrCnt;
  }
  if (pP->EfctFlags & FxText) {
    pP->EfctFlags &= ~FxText;
    ev->Pending |= TextPending;
    ev->TextIdx = static_cast<uint8_t>(pP->CurText);
    ++track->TextCnt;
  }
}

void PlaceBeatEffects(TrackState* track, BeatEvent* ev) {
  // A track record may count up to twelve strings with a merged partner; an event
  // never has more than its eight slots.
  uint16_t strings = track->Rec.Strings;
  if (strings > kSlotsPerEvent) strings = kSlotsPerEvent;
  // Counted down on the 8-bit string field: passing string 0 leaves it at 255.
  for (pP->CurStr = static_cast<uint8_t>(strings - 1); pP->CurStr != 0xFF; --pP->CurStr) {
    NoteSlot* slot = &ev->Slots[pP->CurStr];
    if (slot->Code) continue;
    if (ev->Pending & InstrPending) {
      ev->Pending &= ~InstrPending;
      slot->Code = kCodeInstrument;
      slot->DurDyn = ev->Instrument;
    } else if (ev->Pending & TempoPending) {
      ev->Pending &= ~TempoPending;
      slot->Code = kCodeTempo;
      slot->DurDyn = static_cast<uint8_t>(ev->Tempo);
      slot->Eff = static_cast<uint8_t>(ev->Tempo >> 8);
    } else if (ev->Pending & TextPending) {
      ev->Pending &= ~TextPending;
      slot->Code = kCodeText;
      slot->DurDyn = ev->TextIdx;
    }
    if (!(ev->Pending & (InstrPending | TempoPending | TextPending))) return;
  }
}

}  // namespace lorvane
