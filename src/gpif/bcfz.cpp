#include "gpif/bcfz.h"

#include <array>
#include <cstring>

#include "core/cursor.h"
#include "core/memory.h"
#include "core/report.h"
#include "gpif/score_bytes.h"

namespace lorvane {

namespace {

constexpr const char* kBadGpx = "Bad GPX container";
constexpr uint32_t kHeaderSize = 8;  // "BCFZ", the decoded length
constexpr uint32_t kLengthOffset = 4;
constexpr char kImageMagic[] = {'B', 'C', 'F', 'S'};

// Bits of each chunk's fields.
constexpr uint32_t kFlagBits = 1;
constexpr uint32_t kCountBits = 2;
constexpr uint32_t kWidthBits = 4;
constexpr uint32_t kLiteralHead = kFlagBits + kCountBits;
constexpr uint32_t kReferenceHead = kFlagBits + kWidthBits;
constexpr uint32_t kMaxRun = 3;

// The buffer has this room past the announced length: a literal run stores its three
// possible bytes and a long copy whole 8-byte words before either is cut at the end.
constexpr uint32_t kSlack = 8;
constexpr uint32_t kWord = 8;
static_assert(kSlack >= kMaxRun - 1 && kSlack >= kWord - 1);

constexpr std::array<uint8_t, 256> kReversedBytes = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
    t[v] = static_cast<uint8_t>(r);
  }
  return t;
}();

// A field of `width` bits (at most 15) taken most significant first, read as the format
// reads it: its first bit is bit 0.
inline uint32_t Reversed(uint32_t bits, uint32_t width) {
  uint32_t r16 =
      static_cast<uint32_t>(kReversedBytes[bits & 0xFF]) << 8 | kReversedBytes[bits >> 8];
  return r16 >> (16 - width);
}

// The stream's next 64 bits from bit `pos`, the first in the top bit; bits past the end
// read as 0 (the caller counts what is really left).
inline uint64_t Window(const uint8_t* s, uint32_t n, uint64_t pos) {
  uint64_t at = pos >> 3;
  uint64_t w = 0;
  if (at + sizeof w <= n) {
    std::memcpy(&w, s + at, sizeof w);
    w = __builtin_bswap64(w);
  } else {
    for (uint64_t i = 0; at + i < n; ++i) w |= static_cast<uint64_t>(s[at + i]) << (56 - 8 * i);
  }
  return w << (pos & 7);
}

// Copies `len` bytes from `dist` bytes back, byte by byte in effect: where the copy is
// longer than its distance it reads what it has just written.
inline void CopyBack(uint8_t* dst, uint32_t dist, uint32_t len) {
  const uint8_t* src = dst - dist;
  if (dist >= kWord) {
    // Each word lies wholly behind the one being written; the last may store up to 7
    // bytes past the copy, inside the slack or where later chunks write.
    for (uint32_t i = 0; i < len; i += kWord) std::memcpy(dst + i, src + i, kWord);
  } else {
    for (uint32_t i = 0; i < len; ++i) dst[i] = src[i];
  }
}

// Decodes into `dst` (room for `length` + kSlack bytes) until `length` bytes are out or the
// bits run out; fails on a reference before the start. *decoded may pass `length` (the
// last run), the caller cuts it.
uint16_t DecodeStream(const uint8_t* s, uint32_t n, uint8_t* dst, uint32_t length,
                      uint32_t* decoded) {
  const uint64_t bits = static_cast<uint64_t>(n) * 8;
  uint64_t pos = 0;
  uint32_t out = 0;
  while (out < length) {
    const uint64_t left = bits - pos;
    const uint64_t w = Window(s, n, pos);
    if (left < kFlagBits) break;
    if (!(w >> 63)) {
      if (left < kLiteralHead) break;
      // The count's first bit is its bit 0.
      uint32_t count = static_cast<uint32_t>((w >> 62 & 1) | (w >> 60 & 2));
      uint64_t whole = (left - kLiteralHead) / 8;
      if (whole > count) whole = count;
      dst[out] = static_cast<uint8_t>(w >> 53);
      dst[out + 1] = static_cast<uint8_t>(w >> 45);
      dst[out + 2] = static_cast<uint8_t>(w >> 37);
      out += static_cast<uint32_t>(whole);
      pos += kLiteralHead + 8 * whole;
      // Bytes that ended with the stream's bits were decoded; the rest of the run was not.
      if (whole < count) break;
    } else {
      if (left < kReferenceHead) break;
      uint32_t width = static_cast<uint32_t>(w >> 59) & 0xF;
      if (left < kReferenceHead + 2 * width) break;
      uint32_t mask = (1u << width) - 1;
      uint32_t dist = Reversed(static_cast<uint32_t>(w >> (59 - width)) & mask, width);
      uint32_t len = Reversed(static_cast<uint32_t>(w >> (59 - 2 * width)) & mask, width);
      pos += kReferenceHead + 2 * width;
      if (dist == 0 || dist > out) return ReportFailure(kBadGpx);
      if (len > length - out) len = length - out;
      CopyBack(dst + out, dist, len);
      out += len;
    }
  }
  *decoded = out;
  return 0;
}

}  // namespace

uint16_t DecodeBcfz(const uint8_t* in, uint32_t size, uint8_t** image, uint32_t* imageSize) {
  *image = nullptr;
  *imageSize = 0;
  if (size < kHeaderSize) return ReportFailure(kBadGpx);
  uint32_t length = Little32(in + kLengthOffset);
  if (length > kMaxScoreSize) return ReportFailure(kBadGpx);
  auto* dst = static_cast<uint8_t*>(AllocMem(size_t{length} + kSlack));
  if (!dst) return ReportNoScoreMemory();
  uint32_t decoded = 0;
  if (DecodeStream(in + kHeaderSize, size - kHeaderSize, dst, length, &decoded)) {
    FreeMem(dst);
    return 1;
  }
  // The last run may pass the announced length: what passes it is no part of the image.
  if (decoded > length) decoded = length;
  if (decoded < sizeof kImageMagic || std::memcmp(dst, kImageMagic, sizeof kImageMagic) != 0) {
    FreeMem(dst);
    return ReportFailure(kBadGpx);
  }
  *image = dst;
  *imageSize = decoded;
  return 0;
}

}  // namespace lorvane
