#include "target/arrange.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t ArrangeTracks() { return ReportFailure("Not built yet: the track arrangement"); }

}  // namespace lorvane
