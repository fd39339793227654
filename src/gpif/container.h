// The containers of versions 6 to 8: a .gpx (a BCFS sector image, most often compressed
// as BCFZ) or a .gp (a zip archive), each holding the score XML score.gpif.
#pragma once

#include <cstdint>

#include "gpif/score_bytes.h"

namespace lorvane {

// Which container the first four bytes announce: "BCFZ" or "BCFS" (.gpx), "PK\x03\x04" (.gp).
enum class ContainerKind : uint8_t { None, Gpx, Gp };
ContainerKind ContainerOf(const uint8_t* bytes, uint32_t size);

// Finds and extracts score.gpif. Fails with "Bad GPX container", "Bad GP container", "No
// score in container" or, when memory is refused, "Can't get memory for the score"; a kind
// of None is "Bad file type". Every buffer comes from AllocMem; on failure none is held
// and *out is empty.
[[nodiscard]] uint16_t ExtractScore(const uint8_t* in, uint32_t size, ContainerKind kind,
                                    ScoreBytes* out);

}  // namespace lorvane
