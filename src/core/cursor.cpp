/*
 * Moves one shared position through the source held in memory and builds number and text reads on
 * it. ReadBytes cuts a request at the end of the input and returns the count. The helpers report a
 * failed read and return nonzero.
 */
#include "core/cursor.h"

#include <cstring>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

uint32_t ReadBytes(void* dst, uint32_t count) {
  if (!pP->InBuf) return 0;
  // InPos never passes InSz here, so the subtraction cannot wrap.
  uint32_t available = pP->InSz - pP->InPos;
  uint32_t n = count > available ? available : count;
  if (dst && n) std::memcpy(dst, pP->InBuf + pP->InPos, n);
  pP->InPos += n;
  return n;
}

uint16_t SkipBytes(uint32_t count) {
  return ReadBytes(nullptr, count) == 0 ? ReportFailure(" EOF") : 0;
}

uint16_t ReadAnyLongs(int count) {
  for (int i = 0; i < count; ++i) {
    if (ReadLong(nullptr, kUnsigned, 0, kAnyLong)) return 1;
  }
  return 0;
}

uint16_t ReadAnyBytes(int count) {
  for (int i = 0; i < count; ++i) {
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
  }
  return 0;
}

uint16_t ReadLongAtEnd(uint32_t* value) {
  // Bytes that are not there count as zero: 34 12 at the very end gives 0x1234, with the failure
  // still reported.
  uint8_t raw[4] = {0, 0, 0, 0};
  uint32_t got = ReadBytes(raw, 4);
  *value = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
           static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
  return got < 4 ? ReportFailure(" EOF") : 0;
}

uint16_t ReadByteAtEnd(uint8_t* value) {
  *value = 0;
  return ReadBytes(value, 1) < 1 ? ReportFailure(" EOF") : 0;
}

uint16_t ReportOutRange() {
  return ReportFailure(" OutRange");
}

uint16_t ReadStr(uint8_t maximum, char* dst, uint32_t* lengthOut, bool skipPadding) {
  uint8_t length;
  if (ReadByte(&length, kUnsigned, 0, maximum)) return 1;
  if (ReadBytes(dst, length) < length) return ReportFailure("RSEOF2");
  dst[length] = '\0';
  // SkipBytes(0) would report an end of file, so a text of full length skips the call.
  if (skipPadding && length != maximum && SkipBytes(maximum - length)) return 1;
  for (uint32_t i = 0; i < length; ++i) {
    if (dst[i] == '\0') dst[i] = '_';
  }
  if (lengthOut) *lengthOut = length;
  return 0;
}

uint16_t ReadSizedStr(char* dst, uint32_t* lengthOut) {
  uint32_t size;
  if (ReadLong(&size, kUnsigned, 1, 256)) return 1;
  // The size includes the length byte, so 1..256 becomes a maximum of 0..255, which fits the cast.
  return ReadStr(static_cast<uint8_t>(size - 1), dst, lengthOut, false);
}

uint16_t ReadDroppedTexts(int count) {
  char text[256];
  for (int i = 0; i < count; ++i) {
    if (ReadSizedStr(text, nullptr)) return 1;
  }
  return 0;
}

}  // namespace lorvane
