#include "gpread/song_v1.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t ReadSongV1() { return ReportFailure("Not built yet: files below version 3.00"); }

}  // namespace lorvane
