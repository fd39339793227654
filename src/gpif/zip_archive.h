// The .gp container: a zip archive whose entry "Content/score.gpif" is the score.
#pragma once

#include <cstdint>

#include "gpif/score_bytes.h"

namespace lorvane {

// Finds the entry through the central directory and hands its data on: pointing into the
// source when stored, inflated into out->Owned when deflated, its CRC-32 checked either
// way. Fails with "No score in container" when no entry has the name, "Bad GP container"
// for every fault of the archive or the entry.
[[nodiscard]] uint16_t ReadZipScore(const uint8_t* in, uint32_t size, ScoreBytes* out);

}  // namespace lorvane
