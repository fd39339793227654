/*
 * Takes values off the input buffer by advancing one shared position, pP->InPos. ReadBytes does
 * the copying and clamping, and every other function here ends in it. The integer overloads funnel
 * into ReadLongValue or ReadByteValue, which assemble the value, store it and then test its range,
 * so a caller can see a rejected value.
 */
#include "gpread/cursor.h"

#include <cstring>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

uint32_t ReadBytes(void* dst, uint32_t count) {
  if (!pP->InBuf) return 0;
  // Cannot wrap below zero as long as InPos stays at or under InSz, which the clamp on the next
  // line preserves.
  uint32_t available = pP->InSz - pP->InPos;
  uint32_t n = count > available ? available : count;
  if (dst && n) std::memcpy(dst, pP->InBuf + pP->InPos, n);
  pP->InPos += n;
  return n;
}

// A partial skip counts as success: asking for 8 with 3 left moves to the end and returns 0.
uint16_t SkipBytes(uint32_t count) { return ReadBytes(nullptr, count) == 0 ? 1 : 0; }

namespace {

uint16_t ReadLongValue(uint32_t* value, bool isSigned, int64_t min, int64_t max) {
  // Zeroed so that a short read still yields a defined value, with the missing high bytes as 0.
  uint8_t raw[4] = {0, 0, 0, 0};
  uint32_t got = ReadBytes(raw, 4);
  *value = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
           static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
  if (got < 4) return ReportFailure(" EOF");
  bool outside;
  if (isSigned) {
    int32_t v = static_cast<int32_t>(*value);
    outside = v < static_cast<int32_t>(min) || v > static_cast<int32_t>(max);
  } else {
    // Narrowing the bounds to 32 bits turns an unsigned maximum of -1 into 0xFFFFFFFF, which
    // accepts everything.
    outside = *value < static_cast<uint32_t>(min) || *value > static_cast<uint32_t>(max);
  }
  return outside ? ReportFailure(" OutRange") : 0;
}

uint16_t ReadByteValue(uint8_t* value, bool isSigned, int min, int max) {
  *value = 0;
  if (ReadBytes(value, 1) < 1) return ReportFailure(" EOF");
  bool outside;
  if (isSigned) {
    int8_t v = static_cast<int8_t>(*value);
    outside = v < static_cast<int8_t>(min) || v > static_cast<int8_t>(max);
  } else {
    outside = *value < static_cast<uint8_t>(min) || *value > static_cast<uint8_t>(max);
  }
  return outside ? ReportFailure(" OutRange") : 0;
}

}  // namespace

uint16_t ReadLong(uint32_t* dst, bool isSigned, int64_t min, int64_t max) {
  return ReadLongValue(dst, isSigned, min, max);
}

uint16_t ReadLong(int32_t* dst, bool isSigned, int64_t min, int64_t max) {
  uint32_t v;
  uint16_t status = ReadLongValue(&v, isSigned, min, max);
  *dst = static_cast<int32_t>(v);
  return status;
}

uint16_t ReadLong(std::nullptr_t, bool isSigned, int64_t min, int64_t max) {
  uint32_t scratch;
  return ReadLongValue(&scratch, isSigned, min, max);
}

uint16_t ReadByte(uint8_t* dst, bool isSigned, int min, int max) {
  return ReadByteValue(dst, isSigned, min, max);
}

uint16_t ReadByte(int8_t* dst, bool isSigned, int min, int max) {
  uint8_t v;
  uint16_t status = ReadByteValue(&v, isSigned, min, max);
  *dst = static_cast<int8_t>(v);
  return status;
}

uint16_t ReadByte(std::nullptr_t, bool isSigned, int min, int max) {
  uint8_t scratch;
  return ReadByteValue(&scratch, isSigned, min, max);
}

uint16_t ReadStr(uint8_t maximum, char* dst, uint32_t* lengthOut, bool skipPadding) {
  uint8_t length;
  if (ReadByte(&length, kUnsigned, 0, maximum)) return 1;
  if (ReadBytes(dst, length) < length) return ReportFailure("RSEOF2");
  dst[length] = '\0';
  // A full field must bypass the skip, because ReadBytes returns 0 for a count of 0 and that would
  // look like failure. With maximum 25 and length 22, 3 bytes are skipped.
  if (skipPadding && length != maximum && ReadBytes(nullptr, maximum - length) == 0) return 1;
  for (uint32_t i = 0; i < length; ++i) {
    if (dst[i] == '\0') dst[i] = '_';
  }
  if (lengthOut) *lengthOut = length;
  return 0;
}

}  // namespace lorvane
