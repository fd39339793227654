/*
 * Builds up the notice text in the context, cutting what doesn't fit.
 */
#include "core/notice_text.h"

#include <cstring>

#include "core/context.h"

namespace lorvane {

void NoticeAppend(const char* text, size_t n) {
  // With 8190 bytes held, one more fits; the NUL comes on top.
  size_t room = kNoticeTextLimit - pP->NoticeLen;
  if (n > room) n = room;
  std::memcpy(pP->NoticeText + pP->NoticeLen, text, n);
  pP->NoticeLen += static_cast<uint32_t>(n);
  pP->NoticeText[pP->NoticeLen] = '\0';
}

void NoticeAppend(const char* text) {
  NoticeAppend(text, std::strlen(text));
}

}  // namespace lorvane
