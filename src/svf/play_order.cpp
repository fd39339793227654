#include "svf/play_order.h"

#include "core/context.h"
#include "core/encoders.h"
#include "core/output_buffer.h"
#include "core/tally.h"

namespace lorvane {

namespace {

constexpr int32_t kNoStretch = -1;       // `open`: no stretch being played
constexpr uint16_t kMaxScanPairs = 255;  // more stretches than this make no playing order
constexpr uint16_t kOneByteMeasures = 256;

struct PlayPass {
  bool Writing;
  uint16_t Pairs;  // carried over from the counting pass into the writing pass
  uint8_t Turn;    // the current time through the repeated stretch, from 1
  uint8_t Width;   // bytes per measure number
  bool Refused;    // an append was refused
  bool Overflow;   // too many stretches
};

// One stretch, first and last measure counted from 1.
void Emit(PlayPass* p, uint32_t first, uint32_t last, bool inScan) {
  if (!p->Writing) {
    ++p->Pairs;
    if (inScan && p->Pairs > kMaxScanPairs) {
      Tally(TallyTooManyRepetitions);
      p->Overflow = true;
    }
    return;
  }
  uint8_t bytes[4];
  if (p->Width == 1) {
    bytes[0] = static_cast<uint8_t>(first);
    bytes[1] = static_cast<uint8_t>(last);
  } else {
    Put16(bytes, static_cast<uint16_t>(first));
    Put16(bytes + 2, static_cast<uint16_t>(last));
  }
  if (AppendOut(bytes, 2u * p->Width)) p->Refused = true;
}

// Returns false when the pass was cut short (overflow or refused append).
bool RunPass(PlayPass* p) {
  int32_t open = 0;
  for (uint32_t j = 0; j < pP->RepNb; ++j) {
    RepEntry& e = pP->RepList[j];
    if (e.Kind == kRepEnding && p->Turn > e.Value) {
      if (open != kNoStretch && open < e.Measure)
        Emit(p, static_cast<uint32_t>(open) + 1, e.Measure, true);
      open = kNoStretch;
    } else if (e.Kind == kRepEnd) {
      if (e.Counter >= e.Value) {
        p->Turn = 1;
        e.Counter = 0;
        if (open == kNoStretch) open = e.Measure + 1;
      } else {
        ++e.Counter;
        p->Turn = static_cast<uint8_t>(e.Counter + 1);
        if (open != kNoStretch) Emit(p, static_cast<uint32_t>(open) + 1, e.Measure + 1u, true);
        uint32_t back = j;
        while (back > 0 && pP->RepList[back - 1].Kind != kRepStart) --back;
        back = back > 0 ? back - 1 : 0;
        open = pP->RepList[back].Measure;
        j = back;
      }
    }
    if (p->Overflow || p->Refused) return false;
  }
  if (p->Pairs == 0) return true;
  if (open != kNoStretch && open < pP->Hdr.MeasureCount) {
    Emit(p, static_cast<uint32_t>(open) + 1, pP->Hdr.MeasureCount, false);
  }
  return !p->Refused;
}

}  // namespace

int32_t BuildPlayOrder(bool write) {
  PlayPass p{};
  p.Turn = 1;
  p.Width = pP->Hdr.MeasureCount < kOneByteMeasures ? 1 : 2;
  if (!RunPass(&p)) return p.Refused ? -1 : 0;
  if (p.Pairs == 0) return 0;
  if (write) {
    p.Writing = true;
    if (!RunPass(&p)) return -1;
  }
  return p.Pairs;
}

}  // namespace lorvane
