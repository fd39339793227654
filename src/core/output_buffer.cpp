#include "core/output_buffer.h"

#include <cstring>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

uint16_t AppendOut(const void* bytes, uint32_t n) {
  const char* refusal = nullptr;
  if (!pP->SvfBuf) {
    refusal = "Output not opened";
  } else if (static_cast<uint64_t>(pP->SvfEnd) + n > pP->SvfSz) {
    refusal = "Output:passed EOF";
  }
  if (refusal) {
    // The appends after a refusal follow from it: it is reported once, and the final
    // size check fails the conversion.
    bool first = !pP->AppendRefused;
    pP->AppendRefused = 1;
    return first ? ReportFailure(refusal) : 1;
  }
  if (n) std::memcpy(pP->SvfBuf + pP->SvfEnd, bytes, n);
  pP->SvfEnd += n;
  return 0;
}

}  // namespace lorvane
