// The header of the Scrivane document. It lives at the front of the conversion context
// and is copied to the front of the document last; multi-byte fields are stored
// little-endian by EncodeHeaderBlock, so the in-memory layout only has to match byte
// positions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

struct SvfHeader {
  char InfoTexts[200];    // 0-199: three information texts, NUL after each, 197 text bytes at most
                          // (notice)
  uint16_t MeasureCount;  // 200-201: number of measures (readers)
  uint8_t SigNum;         // 202: numerator of the first longest measure (readers)
  uint8_t Unused203;
  uint8_t SigDen;       // 204: its denominator (readers)
  uint8_t FormatLevel;  // 205: 3, or 5 for more than 7 track records or 48 pairs (writer)
  int16_t KeySig;  // 206-207: song key -7..7, or 16 with per-measure keys; bit 3 of 206 = minor
                   // (readers, writer)
  uint8_t Unused208[12];
  uint16_t Tempo;    // 220-221: song tempo (readers)
  uint8_t RepPairs;  // 222: playing-order pairs written (writer)
  uint8_t Unused223;
  uint8_t TripletFeel;  // 224: 0 or 1 (readers)
  uint8_t Unused225[3];
  uint8_t TextCount;  // 228: texts in the text pool (text pool)
  uint8_t Unused229;
  uint8_t Always2At230;  // 230: always 2 (track arrangement)
  uint8_t Unused231[7];
  uint8_t HasNotice;     // 238: 1 when the notice block is present (writer)
  uint8_t Always2At239;  // 239: always 2 (track arrangement)
  uint8_t StringCount;   // 240: strings of all written tracks (track arrangement)
  uint8_t LastTrack;     // 241: track records written - 1 (writer)
  uint8_t Chorus;        // 242 (readers)
  uint8_t Reverb;        // 243 (readers)
  uint8_t Unused244[12];
};
static_assert(sizeof(SvfHeader) == 256);
static_assert(offsetof(SvfHeader, MeasureCount) == 200);
static_assert(offsetof(SvfHeader, SigDen) == 204);
static_assert(offsetof(SvfHeader, KeySig) == 206);
static_assert(offsetof(SvfHeader, Tempo) == 220);
static_assert(offsetof(SvfHeader, TripletFeel) == 224);
static_assert(offsetof(SvfHeader, TextCount) == 228);
static_assert(offsetof(SvfHeader, HasNotice) == 238);
static_assert(offsetof(SvfHeader, Reverb) == 243);

inline constexpr uint32_t kHeaderBlockSize = 258;  // SvfHeader and RecordCount

}  // namespace lorvane
