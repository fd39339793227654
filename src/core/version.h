// The format version (VerMaj * 100 + VerMin) and the thresholds at which the layout
// changes. Below 3.00 the layout differs wholesale and has readers of its own.
#pragma once

#include <cstdint>

namespace lorvane {

// Read without OptForce: 1.00 to 4.06, and the two versions 5.00 and 5.10. With it, every
// number is read with the layout its thresholds select.
inline constexpr uint16_t kVersionFirst = 100;
inline constexpr uint16_t kVersionLast = 406;

// Older layout (tested as "above" or "below" exactly as named).
inline constexpr uint16_t kVersion100 = 100;  // above: triplet feel
inline constexpr uint16_t kVersion102 =
    102;  // above: key, eight tracks, track details; below: 1/384 lengths
inline constexpr uint16_t kVersion103 = 103;  // above: newer chord diagram layout
inline constexpr uint16_t kVersion104 = 104;  // below: a beat text has a length byte of its own
inline constexpr uint8_t kVerMaj2 =
    2;  // major 2 or more: second flags byte, grace bitmap, dynamics

// Newer layout.
inline constexpr uint16_t kVersion300 = 300;  // 3.00 and above: the newer layout
inline constexpr uint16_t kVersion400 = 400;  // 4.00 and above: version 4 items
inline constexpr uint16_t kVersion500 = 500;  // 5.00 and above: the version 5 layout
inline constexpr uint16_t kVersion510 = 510;  // 5.10 and above: the 5.10 fields

}  // namespace lorvane
