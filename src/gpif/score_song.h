// The song of a GPIF score, read into the fields the version 5 song structure fills: the
// id tables, the song texts and notice lines, the tracks with their channels, the master
// bars as measure headers, the tempo and its automations, and the instrument changes.
#pragma once

#include <cstdint>

namespace lorvane {

struct GpifScore;

// Everything before the body, in the order the checks come in; the first failure ends it.
[[nodiscard]] uint16_t ReadScoreSong(GpifScore* score);

}  // namespace lorvane
