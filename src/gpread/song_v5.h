// The sections of a version 5 song structure that version 4 has no counterpart for:
// the 5.10 master effect, the page setup, the musical directions and the RSE block of
// every track header. None of them reaches the target; they are read whole and checked.
#pragma once

#include <cstdint>

namespace lorvane {

// 5.10: master volume, an unknown value, the ten-band equalizer and its gain.
[[nodiscard]] uint16_t ReadMasterEffect();

// Page size, margins, score size, header and footer bits and the ten templates.
[[nodiscard]] uint16_t ReadPageSetup();

// The measures of the 19 signs (coda, segno, fine, da capo, ...): each sign present
// counts one "+Direction", since the playing order cannot follow them.
[[nodiscard]] uint16_t ReadDirections();

// After a track header's colour: display flags, RSE settings and, for 5.10, the
// equalizer and the effect texts.
[[nodiscard]] uint16_t ReadTrackTail();

}  // namespace lorvane
