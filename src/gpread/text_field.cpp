#include "gpread/text_field.h"

#include <cstring>

#include "core/context.h"
#include "core/cursor.h"
#include "core/job.h"
#include "core/report.h"
#include "core/version.h"
#include "notation/beat_text.h"
#include "notation/text_pool.h"

namespace lorvane {

namespace {
constexpr uint8_t kMaxInnerLength = 49;

// Reads a text into the area behind the pool; nullptr after a failure.
char* ReadText(uint32_t* length) {
  char* text = TextPoolEnd();
  uint32_t n = 0;
  if (ReadStr(kMaxTextLength, text, &n, false)) return nullptr;

  if (pP->Version < kVersion104) {
    // These files put the text's real length in its first character.
    auto inner = static_cast<uint8_t>(text[0]);
    // An inner length beyond the characters that follow would take bytes that are not
    // the text into the pool and put it out of step with its count: refused alike.
    if (inner > kMaxInnerLength || (n > 0 && inner > n - 1)) {
      if (pP->Options & OptReport) ReportPrintf("txtsz:%ld V < 104\r\n", static_cast<long>(inner));
      return nullptr;
    }
    std::memmove(text, text + 1, inner);
    text[inner] = '\0';
    n = inner;
  }
  *length = n;
  return text;
}

}  // namespace

const char* AddText(int16_t* index) {
  uint32_t n;
  char* text = ReadText(&n);
  if (!text) return nullptr;
  *index = PoolText(text, n);
  return text;
}

const char* ReadUnpooledText() {
  uint32_t n;
  return ReadText(&n);
}

uint16_t ReadBeatText() {
  uint32_t n;
  const char* text = ReadText(&n);
  if (!text) return ReportFailure("AddText");
  TakeBeatText(text, n);
  return 0;
}

}  // namespace lorvane
