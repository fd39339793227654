#include "target/notice.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t BuildNotice() { return ReportFailure("Not built yet: the conversion notice"); }

}  // namespace lorvane
