// Song structure shared by both file generations: measures and repeat marks.
#pragma once

#include <cstdint>

namespace lorvane {

struct MeasureInfo {
  uint8_t Num;      // numerator, 1..20 once accepted
  uint8_t Den;      // denominator 1, 2, 4, 8, 16 or 32
  uint8_t DenLog2;  // 0..5
  uint8_t RepStart; // 1 when the measure opens a repeat
  uint8_t RepCount; // repeat count of a repeat closing here, 0 when none
  uint8_t Ending;   // alternate ending number, 0 when none
  int8_t Key;       // -7..7
  uint8_t Minor;    // 1 when the header marks the key as minor
  uint32_t Length;  // ticks, 720720..23063040
};

// RepEntry::Kind
inline constexpr uint8_t kRepStart = 1;
inline constexpr uint8_t kRepEnd = 2;
inline constexpr uint8_t kRepEnding = 4;

struct RepEntry {
  uint16_t Measure; // measure index
  uint8_t Kind;     // kRepStart, kRepEnd, kRepEnding
  uint8_t Value;    // repeat count (end) or ending number (ending); 0 for a start
  uint8_t Counter;  // pass counter of the playing order; 0 when read
  uint8_t Spare;
};

inline constexpr int kRepListSize = 256;
inline constexpr int kMaxTracks = 64;

// The shortest and longest measures the target holds: a sixteenth note, two whole notes.
inline constexpr uint32_t kMinMeasureTicks = 720720;
inline constexpr uint32_t kMaxMeasureTicks = 23063040;

// Adds an entry to the repeat list, or counts "+Too many repetitions" when it is full.
// Returns true when the entry was stored.
bool AddRepeatMark(uint16_t measure, uint8_t kind, uint8_t value);

// Exchanges the two newest repeat entries: a measure that closes a repeat and starts
// an alternate ending lists the ending first.
void SwapEndingBeforeRepeatEnd();

// The measure count (1..65535) into the header, and the measure array for it.
[[nodiscard]] uint16_t ReadMeasureCount();

// Checks the measure's signature and sets its DenLog2 and Length; a signature the
// target cannot hold fails with result 256. Then updates the longest measure.
[[nodiscard]] uint16_t SettleTimeSignature(MeasureInfo* m);

// Sets the start values of the song structure (repeat list entry 0, track indexes).
void SetSongStartValues();

}  // namespace lorvane
