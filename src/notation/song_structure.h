// Song structure rules every reader shares: the song settings' ranges, the measures and
// the time signature of a measure, its key and (version 5 and later) its triplet feel.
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

// The measure count (1..65535, checked by the reader) into the header, and the measure
// array for it.
[[nodiscard]] uint16_t StartMeasures(uint32_t count);

// Checks the measure's signature and sets its DenLog2 and Length; a signature the
// target cannot hold fails with result 256. Then updates the longest measure.
[[nodiscard]] uint16_t SettleTimeSignature(MeasureInfo* m);

// The key of the measure being read: its own (`given`, with its minor mark), or the song
// key. A minor key counts for the song's minor measures; a key other than the song's
// makes the song change key.
void TakeMeasureKey(MeasureInfo* m, bool given, int8_t key, uint8_t minor);

// Version 5 and later give the triplet feel (0 none, 1 eighths, 2 sixteenths) of every
// measure, CurMeas; the song's is the first measure's eighths, and the target has nothing
// for any other.
void TakeTripletFeel(uint8_t feel);

// Sets the start values of the song structure (repeat list entry 0, track indexes).
void SetSongStartValues();

}  // namespace lorvane
