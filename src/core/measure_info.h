// The measure information of the song structure, one entry per measure.
#pragma once

#include <cstdint>

namespace lorvane {

struct MeasureInfo {
  uint8_t Num;       // numerator, 1..20 once accepted
  uint8_t Den;       // denominator 1, 2, 4, 8, 16 or 32
  uint8_t DenLog2;   // 0..5
  uint8_t RepStart;  // 1 when the measure opens a repeat
  uint8_t RepCount;  // repeat count of a repeat closing here, 0 when none
  uint8_t Ending;    // alternate ending number, 0 when none
  int8_t Key;        // -7..7
  uint8_t Minor;     // 1 when the header marks the key as minor
  uint32_t Length;   // ticks, 720720..23063040
};

// The shortest and longest measures the target holds: a sixteenth note, two whole notes.
inline constexpr uint32_t kMinMeasureTicks = 720720;
inline constexpr uint32_t kMaxMeasureTicks = 23063040;

}  // namespace lorvane
