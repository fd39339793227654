// The input cursor: the source is read strictly front to back, every byte through one
// of these four operations. The checked reads test each value against an inclusive
// range and report a failure themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

inline constexpr bool kSigned = true;
inline constexpr bool kUnsigned = false;

// Copies (or, with no destination, skips) up to `count` bytes; returns how many.
// Never reports: a caller that skips treats 0 as failure.
uint32_t ReadBytes(void* dst, uint32_t count);

// Skips `count` bytes; failure status 1 (no message) when nothing could be skipped.
// `count` must not be 0.
[[nodiscard]] uint16_t SkipBytes(uint32_t count);

// A 32-bit little-endian value checked against [min, max], compared as signed or
// unsigned 32-bit integers. " EOF" / " OutRange" on failure; the value stays stored.
[[nodiscard]] uint16_t ReadLong(uint32_t* dst, bool isSigned, int64_t min, int64_t max);
[[nodiscard]] uint16_t ReadLong(int32_t* dst, bool isSigned, int64_t min, int64_t max);
[[nodiscard]] uint16_t ReadLong(std::nullptr_t, bool isSigned, int64_t min, int64_t max);

// The same on one byte; min and max are taken as 8-bit values, so an unsigned
// maximum of -1 accepts every byte.
[[nodiscard]] uint16_t ReadByte(uint8_t* dst, bool isSigned, int min, int max);
[[nodiscard]] uint16_t ReadByte(int8_t* dst, bool isSigned, int min, int max);
[[nodiscard]] uint16_t ReadByte(std::nullptr_t, bool isSigned, int min, int max);

// A length byte (0..maximum) and that many characters into dst (room for maximum + 1).
// With skipPadding the field takes 1 + maximum bytes whatever the length. NULs inside
// the text become '_'. "RSEOF2" when the text is cut short.
[[nodiscard]] uint16_t ReadStr(uint8_t maximum, char* dst, uint32_t* lengthOut, bool skipPadding);

}  // namespace lorvane
