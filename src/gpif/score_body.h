// The body of a GPIF score, read as the version 5 body is: master bar by master bar,
// track by track, the main beats of voice 1 of the first staff with their notes from the
// highest string, each set into the working fields and handed to the mapping; the other
// voices and staves are checked as far as their references and rhythms, and counted.
#pragma once

#include <cstdint>

namespace lorvane {

struct GpifScore;

[[nodiscard]] uint16_t ReadScoreBody(GpifScore* score);

}  // namespace lorvane
