/*
 * Fills the shared context pP with a song by hand, keeping counters and list links in step with
 * the data. Tracks come first, then events appended through each track's Cursor, then notes, rests
 * and pending items on those events. Activate comes last, as it numbers strings from each track's
 * string count.
 */
#include "event_song.h"

#include <cstring>

#include "core/beat_event.h"
#include "core/event_store.h"
#include "core/memory.h"
#include "core/note_slot.h"
#include "notation/song_structure.h"

namespace lorvane::test {

void SetMeasures(const std::vector<std::pair<uint8_t, uint8_t>>& signatures) {
  FreeMem(pP->Measures);
  pP->Measures = static_cast<MeasureInfo*>(AllocZeroed(sizeof(MeasureInfo) * signatures.size()));
  pP->Hdr.MeasureCount = static_cast<uint16_t>(signatures.size());
  pP->LongestMeas = 0;
  for (size_t m = 0; m < signatures.size(); ++m) {
    pP->Measures[m].Num = signatures[m].first;
    pP->Measures[m].Den = signatures[m].second;
    // A nonzero result ends the loop early: MeasureCount already holds the full number, while the
    // entries after this one stay zeroed.
    if (SettleTimeSignature(&pP->Measures[m])) return;
  }
}

void SetMeasures(uint32_t count) {
  SetMeasures(std::vector<std::pair<uint8_t, uint8_t>>(count, {4, 4}));
}

TrackState& AddTrack(uint16_t strings, std::vector<uint8_t> tuning, const char* name) {
  static const uint8_t kStandard[7] = {64, 59, 55, 50, 45, 40, 35};
  TrackState& t = pP->Tracks[pP->TrkNb++];
  t.Rec.Strings = strings;
  // Strings beyond the given tuning fall back to the standard one: 4 strings with {43, 38} become
  // 43, 38, 55, 50.
  for (uint16_t s = 0; s < strings && s < 7; ++s) {
    t.Rec.Tuning[s] = s < tuning.size() ? tuning[s] : kStandard[s];
  }
  std::strncpy(t.Rec.Name, name, 17);
  t.FretNb = 24;
  return t;
}

BeatEvent* AddEvent(TrackState& t, uint16_t measure, uint32_t start, uint32_t length) {
  // The new event hangs on the link of the last one, or on FirstEvent while Cursor is null, so
  // list order is call order.
  BeatEvent* ev = AllocEvent(t.Cursor ? LinkOf(t.Cursor) : &t.FirstEvent);
  ev->Measure = measure;
  ev->Start = start;
  ev->Length = length;
  t.Cursor = ev;
  return ev;
}

NoteSlot& PutNote(TrackState& t, BeatEvent* ev, int s, uint8_t code, uint8_t durDyn, uint8_t eff,
                  uint8_t xtra, uint32_t tupletShift) {
  NoteSlot& slot = ev->Slots[s];
  slot.Code = code;
  slot.DurDyn = durDyn;
  slot.Eff = eff;
  slot.Xtra = xtra;
  // The event holds a single shift, so a later shifted note replaces it for all its shifted slots;
  // a zero shift leaves it alone.
  if (tupletShift) {
    ev->TupletShift = tupletShift;
    slot.Taken |= kTakenShifted;
  }
  ++t.NoteCnt;
  return slot;
}

void PutRest(TrackState& t, BeatEvent* ev, uint8_t durCode) {
  NoteSlot& slot = ev->Slots[t.Rec.Strings / 2];
  slot.Code = kCodeRest;
  slot.DurDyn = durCode;
  ++t.RestCnt;
}

void PendText(TrackState& t, BeatEvent* ev, uint8_t textIdx) {
  ev->Pending |= TextPending;
  ev->TextIdx = textIdx;
  ++t.TextCnt;
}

void PendTempo(TrackState& t, BeatEvent* ev, uint16_t tempo) {
  ev->Pending |= TempoPending;
  ev->Tempo = tempo;
  ++t.TempoCnt;
}

void PendInstrument(TrackState& t, BeatEvent* ev, uint8_t program) {
  ev->Pending |= InstrPending;
  ev->Instrument = program;
  ++t.InstrCnt;
}

void AddPoolText(const std::string& text) {
  // The terminator is copied too, so texts lie back to back: "Intro" takes 6 bytes.
  std::memcpy(pP->TextPool + pP->TextPoolUsed, text.c_str(), text.size() + 1);
  pP->TextPoolUsed = static_cast<uint16_t>(pP->TextPoolUsed + text.size() + 1);
  ++pP->Hdr.TextCount;
}

void Activate(const std::vector<TrackState*>& tracks) {
  TrackState** link = &pP->ActiveList;
  uint8_t strings = 0;
  // FirstString is the number of strings in the tracks before: 6 and 4 strings give 0 and 6, and a
  // StringCount of 10.
  for (TrackState* t : tracks) {
    *link = t;
    link = &t->NextActive;
    t->Rec.FirstString = strings;
    strings = static_cast<uint8_t>(strings + t->Rec.Strings);
  }
  *link = nullptr;
  pP->ActiveCount = static_cast<uint8_t>(tracks.size());
  pP->Hdr.StringCount = strings;
  pP->Hdr.Always2At230 = 2;
  pP->Hdr.Always2At239 = 2;
}

}  // namespace lorvane::test
