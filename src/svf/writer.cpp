#include "svf/writer.h"

#include <bit>
#include <cstring>

#include "core/beat_event.h"
#include "core/context.h"
#include "core/encoders.h"
#include "core/event_store.h"
#include "core/job.h"
#include "core/measure_info.h"
#include "core/memory.h"
#include "core/note_slot.h"
#include "core/output_buffer.h"
#include "core/report.h"
#include "core/svf_header.h"
#include "core/tally.h"
#include "core/ticks.h"
#include "core/track_rec.h"
#include "notation/fields.h"
#include "svf/play_order.h"

namespace lorvane {

namespace {

// The document is planned first (PlanDocument) and written second (WriteRecords and the
// parts after them, from WriteDocument). Both walk the parts in the same order and live
// in this one file, so that the two can be read side by side.

constexpr uint32_t kRecordSize = 6;
constexpr uint16_t kOneByteMeasures = 256;
constexpr uint8_t kFormatLevel = 3;
constexpr uint8_t kFormatLevelLarge = 5;  // more than 7 track records or 48 pairs
constexpr uint32_t kFormatLevelTracks = 7;
constexpr uint32_t kFormatLevelPairs = 48;
constexpr uint32_t kNoticeBlockLimit = 65535;
constexpr int16_t kPerMeasureKeys = 16;    // KeySig when every measure has its key byte
constexpr uint16_t kMinorKeyBit = 0x0008;  // bit 3 of header byte 206
constexpr uint8_t kTrackRecMark = 99;      // track record byte 4
constexpr uint32_t kMergedNameKept = 16;   // characters a merged track keeps behind its '*'
constexpr uint16_t kMarkerLow = 0xFFFC;    // low position bits of a page marker
constexpr uint8_t kPageMarker[kRecordSize] = {0xFC, 0xFF, 0, 0, 0, 0};
constexpr uint8_t kMeasureRecLow = 0x1B;  // low bits of a measure record's first data byte
constexpr uint8_t kHeldBackBit = 0x04;    // a held-back measure record sits 4 positions on

// A refused append is reported by AppendOut and remembered there; the writer goes on,
// and the final size check fails the conversion.
void Put(const void* bytes, uint32_t n) {
  static_cast<void>(AppendOut(bytes, n));
}

// A record that fits goes straight into the buffer, in line: records are nearly the
// whole document. AppendOut takes the rest and reports a refusal.
void PutRecord(const uint8_t* record) {
  if (pP->SvfBuf && static_cast<uint64_t>(pP->SvfEnd) + kRecordSize <= pP->SvfSz) {
    // Copied as the position and the four data bytes, as they were staged, so that each
    // load meets one store.
    uint8_t* to = pP->SvfBuf + pP->SvfEnd;
    std::memcpy(to, record, 2);
    std::memcpy(to + 2, record + 2, kRecordSize - 2);
    pP->SvfEnd += kRecordSize;
    return;
  }
  Put(record, kRecordSize);
}

bool IsWritten(const TrackState* t) {
  return t->Excluded == 0;
}

bool HasOwnRecord(const TrackState* t) {
  return IsWritten(t) && !t->Merged;
}

bool HasOwnSignature(const MeasureInfo& m) {
  return m.Num != pP->Hdr.SigNum || m.Den != pP->Hdr.SigDen;
}

uint32_t TrackRecordCount() {
  uint32_t n = 0;
  for (const TrackState* t = pP->ActiveList; t; t = t->NextActive) n += HasOwnRecord(t);
  return n;
}

uint8_t MeasureNumberWidth() {
  return pP->Hdr.MeasureCount < kOneByteMeasures ? 1 : 2;
}

// A record that is planned but turns out not to be written (a page step taken by a
// record on 0xFFFC, a held-back measure record that a slot record lands on).
void DropPlannedRecord() {
  --pP->RecordCount;
  pP->SvfSz -= kRecordSize;
}

// ---- size planning

[[nodiscard]] uint16_t PlanDocument() {
  pP->SvfSz = kHeaderBlockSize;

  // records: every entry the readers and the arrangement counted, page markers, measure records
  uint16_t records = 0;
  for (const TrackState* t = pP->ActiveList; t; t = t->NextActive) {
    if (!IsWritten(t)) continue;
    uint16_t own =
        static_cast<uint16_t>(t->NoteCnt + t->RestCnt + t->TextCnt + t->InstrCnt + t->TempoCnt);
    records = static_cast<uint16_t>(records + own);
  }
  uint32_t span =
      static_cast<uint32_t>(pP->Hdr.StringCount) * pP->Hdr.MeasureCount * pP->LongestMeas256;
  records = static_cast<uint16_t>(records + (span >> 16));
  pP->RecordCount = records;

  // playing order
  if (pP->RepNb > 1 && pP->ElementTally[TallyTooManyRepetitions] == 0) {
    int32_t pairs = BuildPlayOrder(false);
    pP->SvfSz += static_cast<uint32_t>(pairs) * 2u * MeasureNumberWidth();
  }

  // texts
  if (pP->Hdr.TextCount) pP->SvfSz += pP->TextPoolUsed + 2u * pP->Hdr.TextCount;

  // measure records
  for (uint32_t m = 0; m < pP->Hdr.MeasureCount; ++m) {
    if (HasOwnSignature(pP->Measures[m])) ++pP->RecordCount;
  }
  pP->SvfSz += kRecordSize * pP->RecordCount;

  // notice block
  uint32_t notice = pP->NoticeLen + pP->Notice2Len;
  if (notice) {
    uint32_t total = notice + 3;
    if (total > kNoticeBlockLimit) return ReportFailure("Notice too long\r\n");
    pP->SvfSz += total;
    pP->Hdr.HasNotice = 1;
  }

  // track records
  pP->SvfSz += kTrackRecSize * TrackRecordCount();

  // key bytes
  if (pP->KeyChange) {
    pP->MinorNb = pP->MinorNb >= pP->Hdr.MeasureCount / 2 ? 1 : 0;
    pP->SvfSz += pP->Hdr.MeasureCount;
    pP->Hdr.KeySig = kPerMeasureKeys;
  }
  uint16_t key = static_cast<uint16_t>(pP->Hdr.KeySig);
  key = pP->MinorNb ? (key | kMinorKeyBit) : (key & ~kMinorKeyBit);
  pP->Hdr.KeySig = static_cast<int16_t>(key);

  pP->SvfBuf = static_cast<uint8_t*>(AllocMem(pP->SvfSz));
  if (!pP->SvfBuf) return ReportFailure("Can't alloc Svf memory");
  pP->SvfEnd = kHeaderBlockSize;
  ResetCursors();
  return 0;
}

// ---- records

// The position of offset `off` of string `s` (document-wide) in measure `m`.
uint32_t PositionOf(uint32_t m, uint32_t s, uint32_t off) {
  return (m * pP->Hdr.StringCount + s) * pP->LongestMeas256 + off;
}

// Appends what must come before a record at position p (the held-back measure record,
// page markers), and stores the low 16 bits of p in `out`.
void EncodePositionAt(uint8_t* out, uint32_t p) {
  if (pP->PendingMeasurePos && p >= pP->PendingMeasurePos) {
    if (p > pP->PendingMeasurePos) {
      PutRecord(pP->MeasStage);
    } else {
      DropPlannedRecord();
    }
    pP->PendingMeasurePos = 0;
  }
  while ((p >> 16) > pP->CurPage) {
    if (pP->MarkerTaken) {
      DropPlannedRecord();
    } else {
      PutRecord(kPageMarker);
    }
    ++pP->CurPage;
    pP->MarkerTaken = 0;
  }
  // The target reads a record on 0xFFFC as the opening of the next page: it stands in
  // for the next page marker. Only for a page step after it: the steps up to its own
  // page come before it, or it would be read a page too early.
  if ((p & 0xFFFF) == kMarkerLow) pP->MarkerTaken = 1;
  Put16(out, static_cast<uint16_t>(p));
}

uint32_t EncodePosition(uint8_t* out, uint32_t m, uint32_t s, uint32_t off) {
  uint32_t p = PositionOf(m, s, off);
  EncodePositionAt(out, p);
  return p;
}

// Slot records appended with the write position in locals: through the context, every
// byte stored into the document might be any field of it, which would then be loaded
// again. A record that needs more than its six bytes (a page step, the held-back
// measure record, a record on 0xFFFC, no room left) goes through EncodePositionAt and
// PutRecord, with the position handed back and taken again around it. The run hands
// the position back (Put) before anything else appends.
class RecordRun {
 public:
  RecordRun() { Take(); }
  RecordRun(const RecordRun&) = delete;
  RecordRun& operator=(const RecordRun&) = delete;

  void Put() const { pP->SvfEnd = end_; }

  void Write(uint32_t p, const uint8_t data[4]) {
    if (p < quickEnd_ && (p & 0xFFFF) != kMarkerLow && end_ + uint64_t{kRecordSize} <= size_) {
      uint8_t* to = buf_ + end_;
      Put16(to, static_cast<uint16_t>(p));
      std::memcpy(to + 2, data, 4);
      end_ += kRecordSize;
      return;
    }
    Put();
    EncodePositionAt(pP->SlotStage, p);
    std::memcpy(pP->SlotStage + 2, data, 4);
    PutRecord(pP->SlotStage);
    Take();
  }

 private:
  // The quick way holds below the next page and below a held-back measure record.
  void Take() {
    buf_ = pP->SvfBuf;
    end_ = pP->SvfEnd;
    size_ = buf_ ? pP->SvfSz : 0;
    quickEnd_ = (uint64_t{pP->CurPage} + 1) << 16;
    if (pP->PendingMeasurePos && pP->PendingMeasurePos < quickEnd_) {
      quickEnd_ = pP->PendingMeasurePos;
    }
  }

  uint8_t* buf_;
  uint32_t end_;
  uint32_t size_;
  uint64_t quickEnd_;
};

void WriteMeasureRecord(uint32_t m) {
  const MeasureInfo& mi = pP->Measures[m];
  uint32_t p = EncodePosition(pP->MeasStage, m, 0, 0);
  pP->MeasStage[2] = static_cast<uint8_t>(((mi.DenLog2 + 1) << 5) | kMeasureRecLow);
  pP->MeasStage[3] = static_cast<uint8_t>((pP->LongestMeas - mi.Length) / kSixtyFourthTicks);
  pP->MeasStage[4] = 0;
  pP->MeasStage[5] = 0;
  if (mi.Length == pP->LongestMeas) {
    // A full-length measure with another signature is marked a little later, so that
    // the target sees it after the notes on the very first positions.
    pP->MeasStage[0] |= kHeldBackBit;
    pP->PendingMeasurePos = p | kHeldBackBit;
  } else {
    PutRecord(pP->MeasStage);
  }
}

// Offset of a slot inside its measure's slot of L positions; a short measure's notes lie
// at its end.
uint32_t SlotOffset(const MeasureInfo& mi, const BeatEvent* ev, const NoteSlot& slot) {
  return (pP->LongestMeas - ShiftOf(*ev, slot) - mi.Length + ev->Start) / kTicksPerPosition;
}

void WriteSlotAt(uint32_t m, uint32_t docString, uint32_t offset, const NoteSlot& slot) {
  EncodePosition(pP->SlotStage, m, docString, offset);
  const uint8_t data[4] = {slot.Code, slot.DurDyn, slot.Eff, slot.Xtra};
  std::memcpy(pP->SlotStage + 2, data, sizeof data);
  PutRecord(pP->SlotStage);
}

void WriteSlot(uint32_t m, uint32_t docString, const MeasureInfo& mi, const BeatEvent* ev,
               const NoteSlot& slot) {
  WriteSlotAt(m, docString, SlotOffset(mi, ev, slot), slot);
}

// The strings on which the track has slots in this measure, and among them those whose
// slots do not come in order of position (a beat item at a tuplet beat's unshifted
// start, an event split off past its successor), one bit per string.
struct StringScan {
  uint32_t Used;
  uint32_t Disorder;
};

StringScan ScanStrings(const TrackState* t, uint32_t m, const MeasureInfo& mi) {
  uint32_t last[kSlotsPerEvent] = {};
  StringScan scan{0, 0};
  for (const BeatEvent* ev = t->Cursor; ev && ev->Measure == m; ev = ev->Next) {
    for (uint32_t s = 0; s < t->Rec.Strings; ++s) {
      const NoteSlot& slot = ev->Slots[s];
      if (!slot.Code) continue;
      uint32_t off = SlotOffset(mi, ev, slot);
      if ((scan.Used >> s & 1) && off < last[s]) scan.Disorder |= 1u << s;
      scan.Used |= 1u << s;
      last[s] = off;
    }
  }
  return scan;
}

// One string of one track in one measure, in order of position; slots on the same
// position keep the order of their events.
void WriteStringSorted(const TrackState* t, uint32_t m, uint32_t s, const MeasureInfo& mi) {
  uint32_t lastOff = 0;
  uint32_t lastIdx = 0;
  bool any = false;
  for (;;) {
    const BeatEvent* best = nullptr;
    uint32_t bestOff = 0;
    uint32_t bestIdx = 0;
    uint32_t idx = 0;
    for (const BeatEvent* ev = t->Cursor; ev && ev->Measure == m; ev = ev->Next, ++idx) {
      const NoteSlot& slot = ev->Slots[s];
      if (!slot.Code) continue;
      uint32_t off = SlotOffset(mi, ev, slot);
      bool after = !any || off > lastOff || (off == lastOff && idx > lastIdx);
      if (after && (!best || off < bestOff)) {
        best = ev;
        bestOff = off;
        bestIdx = idx;
      }
    }
    if (!best) return;
    WriteSlot(m, t->Rec.FirstString + s, mi, best, best->Slots[s]);
    any = true;
    lastOff = bestOff;
    lastIdx = bestIdx;
  }
}

// A slot of a track-measure as the one walk over its events finds it: its offset and
// the four data bytes of its record.
struct FoundSlot {
  uint32_t Offset;
  uint8_t Data[4];
};

// The slots of one string that one walk keeps; a track-measure with more on a string is
// written string by string.
constexpr uint32_t kFoundPerString = 64;

// Slots of one string in order of position, equal positions in the order of their
// events (as WriteStringSorted picks them): a stable insertion sort, as such strings
// hold a few slots out of place.
void SortByPosition(FoundSlot* first, FoundSlot* end) {
  for (FoundSlot* i = first + 1; i < end; ++i) {
    FoundSlot moving = *i;
    FoundSlot* j = i;
    for (; j > first && (j - 1)->Offset > moving.Offset; --j) *j = *(j - 1);
    *j = moving;
  }
}

// The records of a track-measure from one walk over its events: every slot found with
// its position, kept by string, then written string by string, each string in order of
// position. False, with nothing written, when a string holds more slots than the walk
// keeps.
bool WriteTrackMeasureInOneWalk(TrackState* t, uint32_t m, const MeasureInfo& mi) {
  const uint32_t strings = t->Rec.Strings;
  if (strings > kSlotsPerEvent) return false;
  FoundSlot found[kSlotsPerEvent][kFoundPerString];
  uint32_t count[kSlotsPerEvent] = {};
  uint32_t disorder = 0;
  const uint32_t stringBits = (1u << strings) - 1;
  // SlotOffset, with the parts that are the same for the whole measure taken once.
  const uint32_t lead = pP->LongestMeas - mi.Length;
  BeatEvent* ev = t->Cursor;
  for (; ev && ev->Measure == m; ev = ev->Next) {
    // The slots in use, found without a branch per slot: which strings of a beat have a
    // note cannot be foreseen.
    uint32_t used = 0;
    for (uint32_t s = 0; s < kSlotsPerEvent; ++s) used |= uint32_t{ev->Slots[s].Code != 0} << s;
    const uint32_t start = lead + ev->Start;
    for (used &= stringBits; used; used &= used - 1) {
      auto s = static_cast<uint32_t>(std::countr_zero(used));
      const NoteSlot& slot = ev->Slots[s];
      uint32_t n = count[s];
      if (n == kFoundPerString) return false;
      uint32_t off = (start - ShiftOf(*ev, slot)) / kTicksPerPosition;
      if (n && off < found[s][n - 1].Offset) disorder |= 1u << s;
      found[s][n].Offset = off;
      std::memcpy(found[s][n].Data, &slot.Code, 4);
      count[s] = n + 1;
    }
  }
  RecordRun run;
  for (uint32_t s = 0; s < strings; ++s) {
    pP->CurStr = static_cast<uint8_t>(s);
    FoundSlot* first = found[s];
    FoundSlot* end = first + count[s];
    if (disorder >> s & 1) SortByPosition(first, end);
    const uint32_t at = PositionOf(m, t->Rec.FirstString + s, 0);
    for (FoundSlot* f = first; f < end; ++f) run.Write(at + f->Offset, f->Data);
  }
  run.Put();
  // The walk stopped at the first event of a later measure.
  t->Cursor = ev;
  return true;
}

void WriteTrackMeasure(TrackState* t, uint32_t m, const MeasureInfo& mi) {
  pP->CurMeas = static_cast<uint16_t>(m);
  pP->CurTrk = t->SrcIndex;
  if (WriteTrackMeasureInOneWalk(t, m, mi)) return;
  StringScan scan = ScanStrings(t, m, mi);
  for (uint32_t s = 0; s < t->Rec.Strings; ++s) {
    pP->CurStr = static_cast<uint8_t>(s);
    if (!(scan.Used >> s & 1)) continue;
    if (scan.Disorder >> s & 1) {
      WriteStringSorted(t, m, s, mi);
      continue;
    }
    for (const BeatEvent* ev = t->Cursor; ev && ev->Measure == m; ev = ev->Next) {
      if (ev->Slots[s].Code) WriteSlot(m, t->Rec.FirstString + s, mi, ev, ev->Slots[s]);
    }
  }
  BeatEvent* stop = t->Cursor;
  // Every string's walk stops at the first event of a later measure.
  while (stop && stop->Measure == m) stop = stop->Next;
  t->Cursor = stop;
}

void WriteRecords() {
  for (uint32_t m = 0; m < pP->Hdr.MeasureCount; ++m) {
    const MeasureInfo& mi = pP->Measures[m];
    if (HasOwnSignature(mi)) WriteMeasureRecord(m);
    for (TrackState* t = pP->ActiveList; t; t = t->NextActive) {
      if (IsWritten(t)) WriteTrackMeasure(t, m, mi);
    }
  }
  // The closing position: the remaining page markers and a held-back measure record.
  EncodePosition(pP->SlotStage, pP->Hdr.MeasureCount, 0, 0);
}

// ---- the parts after the records

void WriteTexts() {
  const char* text = pP->TextPool;
  for (uint32_t i = 0; i < pP->Hdr.TextCount; ++i) {
    uint16_t n = static_cast<uint16_t>(std::strlen(text) + 1);
    uint8_t len[2];
    Put16(len, n);
    Put(len, 2);
    Put(text, n);
    text += n;
  }
}

void WriteNotice() {
  uint8_t len[2];
  Put16(len, static_cast<uint16_t>(pP->NoticeLen + pP->Notice2Len + 1));
  Put(len, 2);
  Put(pP->NoticeText, pP->NoticeLen);
  if (pP->Notice2Len) Put(pP->Notice2, pP->Notice2Len);
  const uint8_t zero = 0;
  Put(&zero, 1);
}

// A percussion track merged into an instrument track adds its strings, with its own
// tuning, behind the track's own, and the track's name is marked with '*'.
void FoldInPartner(TrackRec* rec, const TrackRec& partner) {
  for (uint32_t i = 0; i < partner.Strings && rec->Strings + i < sizeof rec->Tuning; ++i) {
    rec->Tuning[rec->Strings + i] = partner.Tuning[i];
  }
  rec->Strings = static_cast<uint16_t>(rec->Strings + partner.Strings);
  std::memmove(rec->Name + 1, rec->Name, kMergedNameKept);
  rec->Name[0] = '*';
}

uint32_t WriteTrackRecords() {
  uint32_t written = 0;
  for (const TrackState* t = pP->ActiveList; t; t = t->NextActive) {
    if (!HasOwnRecord(t)) continue;
    TrackRec rec = t->Rec;
    rec.Always99 = kTrackRecMark;
    if (t->HasMerged && t->NextActive) FoldInPartner(&rec, t->NextActive->Rec);
    uint8_t bytes[kTrackRecSize];
    EncodeTrackRec(rec, bytes);
    Put(bytes, kTrackRecSize);
    ++written;
  }
  return written;
}

void WriteKeys() {
  for (uint32_t m = 0; m < pP->Hdr.MeasureCount; ++m) {
    uint8_t key = static_cast<uint8_t>(pP->Measures[m].Key);
    Put(&key, 1);
  }
}

}  // namespace

uint16_t WriteDocument() {
  if (PlanDocument()) return 1;

  WriteRecords();

  if (pP->RepNb > 1 && pP->ElementTally[TallyTooManyRepetitions] == 0) {
    int32_t pairs = BuildPlayOrder(true);
    if (pairs < 0) return 1;
    if (static_cast<uint32_t>(pairs) > pP->PairLimit) {
      pP->ResultCode = ResRepeats;
      return ReportFailure("TotRepNb");
    }
    pP->Hdr.RepPairs = static_cast<uint8_t>(pairs);
  }
  bool large = TrackRecordCount() > kFormatLevelTracks || pP->Hdr.RepPairs > kFormatLevelPairs;
  pP->Hdr.FormatLevel = large ? kFormatLevelLarge : kFormatLevel;

  if (pP->Hdr.TextCount) WriteTexts();
  if (pP->Hdr.HasNotice) WriteNotice();
  uint32_t tracks = WriteTrackRecords();
  if (pP->KeyChange) WriteKeys();

  pP->Hdr.LastTrack = static_cast<uint8_t>(tracks - 1);
  EncodeHeaderBlock(pP->SvfBuf);
  return 0;
}

}  // namespace lorvane
