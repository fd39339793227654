/*
 * Keeps texts back to back, each with its NUL, so an index is found by walking from the start.
 * TextCount and TextPoolUsed must advance together.
 */
#include "notation/text_pool.h"

#include <cstring>

#include "core/context.h"

namespace lorvane {

namespace {
constexpr uint8_t kMaxTexts = 255;
}  // namespace

char* TextPoolEnd() {
  return pP->TextPool + pP->TextPoolUsed;
}

int16_t PoolText(const char* text, uint32_t length) {
  int16_t found = FindText(text);
  if (found >= 0) return found;
  if (pP->Hdr.TextCount >= kMaxTexts) return -1;
  char* end = TextPoolEnd();
  // A text read in place at the pool's end needs no move; memmove also allows a source that
  // overlaps the target.
  if (text != end) std::memmove(end, text, length + 1);
  pP->TextPoolUsed = static_cast<uint16_t>(pP->TextPoolUsed + length + 1);
  return pP->Hdr.TextCount++;
}

int16_t FindText(const char* text) {
  const char* walk = pP->TextPool;
  for (int16_t i = 0; i < pP->Hdr.TextCount; ++i) {
    if (std::strcmp(walk, text) == 0) return i;
    walk += std::strlen(walk) + 1;
  }
  return -1;
}

}  // namespace lorvane
