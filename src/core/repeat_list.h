// The repeat list: the repeat marks of the song in measure order, from which the
// playing order is built.
#pragma once

#include <cstdint>

namespace lorvane {

// RepEntry::Kind
inline constexpr uint8_t kRepStart = 1;
inline constexpr uint8_t kRepEnd = 2;
inline constexpr uint8_t kRepEnding = 4;

struct RepEntry {
  uint16_t Measure;  // measure index
  uint8_t Kind;      // kRepStart, kRepEnd, kRepEnding
  uint8_t Value;     // repeat count (end) or ending number (ending); 0 for a start
  uint8_t Counter;   // pass counter of the playing order; 0 when read
  uint8_t Spare;
};

inline constexpr int kRepListSize = 256;

}  // namespace lorvane
