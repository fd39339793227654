// Song structure of version 3, 4 and 5 files: song settings, MIDI channel table, measure
// headers and track headers (version 5 adds sections of its own, read by song_v5).
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadSongV3();

}  // namespace lorvane
