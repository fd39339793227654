// The first stage of every conversion: the identification block, the version, the
// notice's first line, and (for version 3.00 and above) the song information texts and
// the source's own notice lines.
#pragma once

#include <cstdint>

namespace lorvane {

// Reads everything up to the song structure of the file's generation.
[[nodiscard]] uint16_t ReadIdentification();

// The song information texts (eight, version 5 nine) and the notice lines of a 3.00+ file.
[[nodiscard]] uint16_t ReadSongInformation();

}  // namespace lorvane
