// The format version (VerMaj * 100 + VerMin) and the thresholds at which the layout
// changes. Below 3.00 the layout differs wholesale and has readers of its own.
#pragma once

#include <cstdint>

namespace lorvane {

inline constexpr uint16_t kVersionFirst = 100;  // supported range without OptForce
inline constexpr uint16_t kVersionLast = 406;

// Older layout (tested as "above" or "below" exactly as named).
inline constexpr uint16_t kVersion100 = 100;    // above: triplet feel
inline constexpr uint16_t kVersion102 = 102;    // above: key, eight tracks, track details; below: 1/384 lengths
inline constexpr uint16_t kVersion103 = 103;    // above: newer chord diagram layout
inline constexpr uint16_t kVersion104 = 104;    // below: a beat text has a length byte of its own
inline constexpr uint8_t kVerMaj2 = 2;          // major 2 or more: second flags byte, grace bitmap, dynamics

// Newer layout.
inline constexpr uint16_t kVersion300 = 300;    // 3.00 and above: the newer layout
inline constexpr uint16_t kVersion400 = 400;    // 4.00 and above: version 4 items

}  // namespace lorvane
