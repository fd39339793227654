// Version 1 and 2 files: the song level, track definitions and the measures with
// their beats, to the end of the file.
#pragma once

#include <cstdint>

namespace lorvane {

[[nodiscard]] uint16_t ReadSongV1();

}  // namespace lorvane
