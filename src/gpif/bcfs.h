// BCFS, the sector file system of a .gpx: "BCFS", then 4096-byte sectors (the last may be
// short), sector 1 the root folder, whose data lists its entries' sectors.
#pragma once

#include <cstdint>

#include "gpif/score_bytes.h"

namespace lorvane {

// Finds the root folder's file entry "score.gpif" and hands its data on: pointing into the
// image when its sectors follow one another, else joined into a buffer of its own
// (out->Owned). Fails with "Bad GPX container" or "No score in container".
[[nodiscard]] uint16_t ReadBcfsScore(const uint8_t* image, uint32_t size, ScoreBytes* out);

}  // namespace lorvane
