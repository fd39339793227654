#include "svf/arrange.h"

#include "core/context.h"
#include "core/event_store.h"
#include "core/job.h"
#include "core/measure_info.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/ticks.h"
#include "notation/beat_items.h"
#include "notation/drums.h"
#include "notation/fields.h"

namespace lorvane {

namespace {

// Target tuning numbers: 96 - MIDI note - capo, in 8 bits; the target holds 20 to 80.
constexpr uint8_t kTuneBase = 96;
constexpr uint8_t kTuneLow = 20;
constexpr uint8_t kTuneHigh = 80;
constexpr uint8_t kOctave = 12;
constexpr int kMaxOctaveShifts = 2;
constexpr uint32_t kMaxMergedStrings = 12;  // a track and its merged percussion partner
constexpr uint8_t kAlways2 = 2;             // header bytes 230 and 239
constexpr uint8_t kSettledPending = TextPending | InstrPending | TempoPending;
constexpr uint8_t kMovablePending = TextPending | TempoPending;

// Converts the track's tuning and brings it into the target's range by whole octaves,
// at most twice; the track is unsupported when it took both.
void ConvertTuning(TrackState* t) {
  uint8_t* tune = t->Rec.Tuning;
  uint16_t strings = t->Rec.Strings;
  for (uint16_t s = 0; s < strings; ++s) {
    tune[s] = static_cast<uint8_t>(kTuneBase - tune[s] - t->Rec.Capo);
  }
  int shifts = 0;
  while (shifts < kMaxOctaveShifts) {
    uint16_t s = 0;
    while (s < strings && tune[s] >= kTuneLow && tune[s] <= kTuneHigh) ++s;
    if (s == strings) break;
    int8_t step = tune[s] < kTuneLow ? kOctave : -kOctave;
    for (uint16_t i = 0; i < strings; ++i) tune[i] = static_cast<uint8_t>(tune[i] + step);
    ++shifts;
  }
  if (shifts == kMaxOctaveShifts) {
    t->Excluded |= TuneUnsupported;
  } else if (shifts == 1) {
    Tally(TallyOctaveShift);
  }
}

void AppendActive(TrackState*** tail, TrackState* t) {
  t->NextActive = nullptr;
  **tail = t;
  *tail = &t->NextActive;
}

// Largest SortKey first by passes of neighbour swaps that swap only a strictly smaller
// key: tracks with equal keys keep their source order.
void SortActiveList() {
  TrackState* list[kMaxTracks];
  uint32_t n = 0;
  for (TrackState* t = pP->ActiveList; t; t = t->NextActive) list[n++] = t;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (uint32_t i = 0; i + 1 < n; ++i) {
      if (list[i]->SortKey < list[i + 1]->SortKey) {
        TrackState* keep = list[i];
        list[i] = list[i + 1];
        list[i + 1] = keep;
        swapped = true;
      }
    }
  }
  TrackState** tail = &pP->ActiveList;
  for (uint32_t i = 0; i < n; ++i) AppendActive(&tail, list[i]);
}

// The partner of a percussion track: the last candidate numbered within the track limit,
// else the first one beyond it, else none. Merged members and the percussion track itself
// are not numbered.
TrackState* FindPartner(const TrackState* perc) {
  TrackState* within = nullptr;
  TrackState* beyond = nullptr;
  uint32_t number = 0;
  for (TrackState* m = pP->ActiveList; m; m = m->NextActive) {
    if (m->Merged || m == perc) continue;
    ++number;
    if (m->HasMerged || m->PercAsInstr) continue;
    if (uint32_t{m->Rec.Strings} + perc->Rec.Strings > kMaxMergedStrings) continue;
    if (number <= pP->TrackLimit) {
      within = m;
    } else if (!beyond) {
      beyond = m;
    }
  }
  return within ? within : beyond;
}

// Moves the percussion track directly behind its partner.
void MergeInto(TrackState* partner, TrackState* perc) {
  for (TrackState** link = &pP->ActiveList; *link; link = &(*link)->NextActive) {
    if (*link == perc) {
      *link = perc->NextActive;
      break;
    }
  }
  perc->NextActive = partner->NextActive;
  partner->NextActive = perc;
  partner->HasMerged = 1;
  perc->Merged = 1;
  --pP->ActiveCount;
}

// One merge, if any percussion track finds a partner.
bool MergeOnePercussionTrack() {
  for (TrackState* perc = pP->ActiveList; perc; perc = perc->NextActive) {
    if (!perc->PercAsInstr || perc->Merged || perc->HasMerged) continue;
    TrackState* partner = FindPartner(perc);
    if (!partner) continue;
    MergeInto(partner, perc);
    return true;
  }
  return false;
}

// Numbers the strings document-wide, in list order, up to the track limit; the rest
// of the list is left out and counted.
void ActivateTracks() {
  uint8_t count = 0;
  uint8_t strings = 0;
  for (TrackState* t = pP->ActiveList; t; t = t->NextActive) {
    if (count >= pP->TrackLimit) {
      t->Excluded |= OverLimit;
      Tally(TallyTrack);
      continue;
    }
    t->Rec.FirstString = strings;
    ++count;
    strings = static_cast<uint8_t>(strings + t->Rec.Strings);
    if (t->HasMerged && t->NextActive) {
      t = t->NextActive;
      t->Rec.FirstString = strings;
      strings = static_cast<uint8_t>(strings + t->Rec.Strings);
      Tally(TallyDrumsAdded);
    }
  }
  pP->ActiveCount = count;
  pP->Hdr.StringCount = strings;
}

// With no track to write, the first empty track with a tuning the target holds is
// written alone.
[[nodiscard]] uint16_t TakeFallbackTrack() {
  for (int32_t i = 0; i < pP->TrkNb; ++i) {
    TrackState* t = &pP->Tracks[i];
    if (t->Excluded != Empty) continue;
    t->Excluded = 0;
    t->NextActive = nullptr;
    t->Rec.FirstString = 0;
    pP->ActiveList = t;
    pP->ActiveCount = 1;
    pP->Hdr.StringCount = static_cast<uint8_t>(t->Rec.Strings);
    return 0;
  }
  pP->ResultCode = ResNoTrack;
  return ReportFailure("No active and compatible track");
}

// A text or tempo change that found no free slot moves to the event 1/64 note later,
// made by splitting the event unless it is that short already and has a successor in
// its measure.
[[nodiscard]] uint16_t MoveOn(BeatEvent* ev) {
  BeatEvent* receiver = ev->Next;
  bool nextInMeasure = receiver && receiver->Measure == ev->Measure;
  if (ev->Length != kSixtyFourthTicks || !nextInMeasure) {
    uint32_t length = ev->Length;
    ev->Length = kSixtyFourthTicks;
    receiver = AllocEvent(LinkOf(ev));
    if (!receiver) return ReportFailure("PostAlloc");
    receiver->Measure = ev->Measure;
    receiver->Start = ev->Start + kSixtyFourthTicks;
    receiver->Length = length - kSixtyFourthTicks;
  }
  if ((ev->Pending & TextPending) && !(receiver->Pending & TextPending)) {
    receiver->Pending |= TextPending;
    receiver->TextIdx = ev->TextIdx;
    ev->Pending &= ~TextPending;
  }
  if ((ev->Pending & TempoPending) && !(receiver->Pending & TempoPending)) {
    receiver->Pending |= TempoPending;
    receiver->Tempo = ev->Tempo;
    ev->Pending &= ~TempoPending;
  }
  return 0;
}

// Places every parked beat item, moves on what may move, and counts what is left. The
// bits of dropped items stay set: the writer reads only slots.
[[nodiscard]] uint16_t SettleEffects() {
  for (TrackState* t = pP->ActiveList; t; t = t->NextActive) {
    // Every item parked on an event was counted there: a track without any has none.
    if (!t->TextCnt && !t->InstrCnt && !t->TempoCnt) continue;
    for (BeatEvent* ev = t->FirstEvent; ev; ev = ev->Next) {
      if (!(ev->Pending & kSettledPending)) continue;
      PlaceBeatEffects(t, ev);
      uint32_t room = pP->Measures[ev->Measure].Length - ev->Start;
      if ((ev->Pending & kMovablePending) && room > kSixtyFourthTicks) {
        if (MoveOn(ev)) return 1;
      }
      if (ev->Pending & TempoPending) {
        Tally(TallyTempoChange);
        --t->TempoCnt;
      }
      if (ev->Pending & InstrPending) {
        Tally(TallyMidiChange);
        --t->InstrCnt;
      }
      if (ev->Pending & TextPending) {
        Tally(TallyText);
        --t->TextCnt;
      }
    }
  }
  return 0;
}

}  // namespace

uint16_t ArrangeTracks() {
  TrackState** tail = &pP->ActiveList;
  for (int32_t i = 0; i < pP->TrkNb; ++i) {
    TrackState* t = &pP->Tracks[i];
    pP->CurTrk = t->SrcIndex;
    if (t->Percussion && !t->PercAsInstr) {
      ResetCursors();
      MapDrums(t);
    } else {
      ConvertTuning(t);
    }
    if (!t->NoteCnt && !t->TextCnt && !t->TempoCnt && !t->RestCnt) {
      t->Excluded |= Empty;
    } else {
      t->SortKey = t->NoteCnt + t->TextCnt;
    }
    if (!t->Excluded) {
      AppendActive(&tail, t);
      ++pP->ActiveCount;
    }
    if ((t->Excluded & TuneUnsupported) && !(t->Excluded & Empty)) Tally(TallyTuneNotSupported);
  }

  if (pP->ActiveCount > pP->TrackLimit) SortActiveList();
  while (pP->ActiveCount > pP->TrackLimit) {
    if (!MergeOnePercussionTrack()) break;
  }
  ActivateTracks();
  if (!pP->ActiveList && TakeFallbackTrack()) return 1;

  pP->Hdr.Always2At230 = kAlways2;
  pP->Hdr.Always2At239 = kAlways2;
  return SettleEffects();
}

}  // namespace lorvane
