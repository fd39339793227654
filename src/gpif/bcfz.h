// BCFZ, the compressed form of a .gpx: "BCFZ", the decoded length (32 bits, little-endian),
// then a bit stream of literal runs and back-references that decodes to a BCFS image.
#pragma once

#include <cstdint>

namespace lorvane {

// Decodes the whole stream into a new buffer (AllocMem; the caller frees it) and hands
// back its decoded bytes, at most the announced length. A stream that runs out of bits
// early is no fault: *imageSize is then what was decoded, and the buffer's bytes past it
// are not part of the image. Fails with "Bad GPX container" (nothing held) when the input
// is shorter than its header, announces more than the score limit, holds a reference
// that reaches before the start, or decodes to something that is not a BCFS image.
[[nodiscard]] uint16_t DecodeBcfz(const uint8_t* in, uint32_t size, uint8_t** image,
                                  uint32_t* imageSize);

}  // namespace lorvane
