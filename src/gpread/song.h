// Song structure rules shared by both file generations: the song settings' ranges, the
// measure count and the time signature of a measure.
#pragma once

#include <cstdint>

#include "core/measure_info.h"

namespace lorvane {

// The song's tempo as read; the key of the song or of a measure, in flats (-) or sharps.
inline constexpr uint32_t kMaxSongTempo = 65535;
inline constexpr int8_t kMinKey = -7;
inline constexpr int8_t kMaxKey = 7;

// A time signature's numerator and denominator as read, each 1..32; SettleTimeSignature
// decides which the target holds.
inline constexpr uint8_t kMaxSignaturePart = 32;

// The measure count (1..65535) into the header, and the measure array for it.
[[nodiscard]] uint16_t ReadMeasureCount();

// Checks the measure's signature and sets its DenLog2 and Length; a signature the
// target cannot hold fails with result 256. Then updates the longest measure.
[[nodiscard]] uint16_t SettleTimeSignature(MeasureInfo* m);

// Sets the start values of the song structure (repeat list entry 0, track indexes).
void SetSongStartValues();

}  // namespace lorvane
