#include "notation/beats_v3.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t ReadBodyV3() { return ReportFailure("Not built yet: the beats of version 3 and 4 files"); }

}  // namespace lorvane
