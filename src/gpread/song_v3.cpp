#include "gpread/song_v3.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t ReadSongV3() { return ReportFailure("Not built yet: the song structure of version 3 and 4 files"); }

}  // namespace lorvane
