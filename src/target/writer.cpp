#include "target/writer.h"

#include "core/report.h"

namespace lorvane {

// Not built yet: every recognised file stops here with a clear failure.
uint16_t WriteDocument() { return ReportFailure("Not built yet: the document writer"); }

}  // namespace lorvane
