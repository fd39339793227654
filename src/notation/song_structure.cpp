/*
 * Prepares the repeat list and measure array, then derives each measure's length, key and triplet
 * feel along with the song-wide values in the header. SettleTimeSignature needs Num and Den
 * already filled in, and TakeTripletFeel must see measure 0 first, as later measures are compared
 * with it.
 */
#include "notation/song_structure.h"

#include "core/context.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/repeat_list.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/ticks.h"

namespace lorvane {

namespace {
constexpr uint8_t kMaxNumerator = 20;
constexpr uint8_t kMaxDenLog2 = 5;  // denominator 32
constexpr uint8_t kEighthsFeel = 1;
constexpr uint8_t kSixteenthsFeel = 2;
}  // namespace

void SetSongStartValues() {
  // Entry 0 opens a repeat at measure 0, so marks read later are appended from index 1.
  pP->RepList[0] = RepEntry{0, kRepStart, 0, 0, 0};
  pP->RepNb = 1;
  for (int i = 0; i < kMaxTracks; ++i) pP->Tracks[i].SrcIndex = static_cast<uint8_t>(i);
}

uint16_t StartMeasures(uint32_t count) {
  pP->Hdr.MeasureCount = static_cast<uint16_t>(count);
  pP->Measures = static_cast<MeasureInfo*>(AllocZeroed(count * sizeof(MeasureInfo)));
  if (!pP->Measures) return ReportFailure("Can't get memory for measures");
  return 0;
}

uint16_t SettleTimeSignature(MeasureInfo* m) {
  // Denominator 8 stops the search at 3. One that is no power of two up to 32, such as 6, runs it
  // to 6, which is rejected below.
  uint8_t log2 = 0;
  while (log2 <= kMaxDenLog2 && (1u << log2) != m->Den) ++log2;
  bool valid = m->Num >= 1 && m->Num <= kMaxNumerator && log2 <= kMaxDenLog2;
  if (valid) {
    m->DenLog2 = log2;
    m->Length = m->Num * (kWholeNoteTicks >> log2);
  }
  // Length is tested only for a valid signature, since otherwise it was not computed here.
  if (!valid || m->Length < kMinMeasureTicks || m->Length > kMaxMeasureTicks) {
    pP->ResultCode = ResMeasure;
    if (pP->Options & OptReport) ReportPrintf("Measure %d/%d ", m->Num, m->Den);
    return ReportFailure("is unknown to Scrivane");
  }
  // Ties keep the earlier measure.
  if (m->Length > pP->LongestMeas) {
    // The header takes the signature of the longest measure, not the first: 3/4 followed by 4/4
    // leaves 4/4.
    pP->Hdr.SigNum = m->Num;
    pP->Hdr.SigDen = m->Den;
    pP->LongestMeas = m->Length;
    pP->LongestMeas256 = m->Length / kTicksPerPosition;
  }
  return 0;
}

void TakeMeasureKey(MeasureInfo* m, bool given, int8_t key, uint8_t minor) {
  if (!given) {
    m->Key = static_cast<int8_t>(pP->Hdr.KeySig);
    return;
  }
  m->Key = key;
  m->Minor = minor;
  if (m->Minor == 1) ++pP->MinorNb;
  if (m->Key != pP->Hdr.KeySig) pP->KeyChange = 1;
}

// A first measure with sixteenths is tallied once, and later measures only where they differ from
// it: feels 2, 2, 0 give two tallies.
void TakeTripletFeel(uint8_t feel) {
  if (pP->CurMeas == 0) {
    pP->FirstTripletFeel = feel;
    pP->Hdr.TripletFeel = feel == kEighthsFeel ? 1 : 0;
    if (feel == kSixteenthsFeel) Tally(TallyTripletFeel);
  } else if (feel != pP->FirstTripletFeel) {
    Tally(TallyTripletFeel);
  }
}

}  // namespace lorvane
