// The reader of Guitar Pro 6, 7 and 8 files: a score.gpif in a .gpx or .gp container, read
// into exactly the fields a version 5.10 file with the same content leaves, so that the
// mapping and the document side run as for any other file.
#pragma once

#include <cstdint>

namespace lorvane {

// Whether the source's first four bytes announce one of the containers.
bool IsGpifSource();

// Everything from the container to the last bar of the body.
[[nodiscard]] uint16_t ReadGpif();

}  // namespace lorvane
