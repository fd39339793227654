// Song structure of version 3 and 4 files: song settings, MIDI channel table, measure
// headers and track headers.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadSongV3();

}  // namespace lorvane
