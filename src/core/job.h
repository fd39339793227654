// The conversion job: what is handed to the converter and what it hands back, the
// option letters and bits, and the result codes. The converter itself is in
// convert/translate.h.
#pragma once

#include <cstdint>

namespace lorvane {

inline constexpr const char* kConverterVersion = "V1.61";

// Option bits. Letters (any case) set them through ParseOptions; two have no letter.
inline constexpr uint32_t OptForce = 0x01;  // f: convert a version outside 1.00..4.06
inline constexpr uint32_t OptNoChange =
    0x02;                                     // c: refuse when anything would be dropped or changed
inline constexpr uint32_t OptVerLine = 0x04;  // r: report line with the version
inline constexpr uint32_t OptReport = 0x08;   // converter writes to the report
inline constexpr uint32_t OptUnused10 = 0x10;  // v: read by nothing
inline constexpr uint32_t OptNoStamp = 0x20;   // notice without its "Translated from" line
inline constexpr uint32_t OptDrumsTab = 0x40;  // d: percussion as drum tablature
inline constexpr uint32_t OptSv262 = 0x80;     // x: 16 tracks and 96 playing-order pairs

// Result codes of a conversion (0 converted, 1 any other failure).
inline constexpr uint16_t ResMeasure = 256;
inline constexpr uint16_t ResNoTrack = 257;
inline constexpr uint16_t ResChanged = 258;
inline constexpr uint16_t ResVersion = 259;
inline constexpr uint16_t ResFileType = 260;
inline constexpr uint16_t ResRepeats = 261;
inline constexpr uint16_t ResHalted = 262;

struct ConversionJob {
  const uint8_t* InBuf;  // the whole source; owned by the caller
  uint32_t InSz;         // never 0
  uint8_t* OutBuf;       // the document once converted; owned by the caller from then on (FreeMem)
  uint32_t OutSz;
  const char* SrcName;  // used in report lines
  uint32_t EffMask;     // effect bits to suppress
  uint32_t Options;     // Opt* bits
};

// ORs the bit of every option letter of `text` into `options`.
void ParseOptions(const char* text, uint32_t* options);

}  // namespace lorvane
