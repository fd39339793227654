// The input cursor: the source is read strictly front to back, every byte through one
// of these four operations. The checked reads test each value against an inclusive
// range and report a failure themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

inline constexpr bool kSigned = true;
inline constexpr bool kUnsigned = false;

// The ranges of a field that takes any value: read as unsigned, every long and every byte
// passes. Fields the target ignores are still read through the checks with these.
inline constexpr int64_t kAnyLong = 0xFFFFFFFF;
inline constexpr int kAnyByte = 0xFF;

// Copies (or, with no destination, skips) up to `count` bytes; returns how many.
// Never reports: its caller judges the count.
uint32_t ReadBytes(void* dst, uint32_t count);

// Skips `count` bytes; " EOF" when nothing is left to skip. A skip that meets the end
// part way consumes what is left and succeeds: the next read then fails with " EOF".
// `count` must not be 0.
[[nodiscard]] uint16_t SkipBytes(uint32_t count);

// The checked reads are defined below, in line: they are the converter's innermost
// loop, and most of their ranges are constants that the compiler can fold. A read that
// meets the end of the input and a value out of range go to these.
[[nodiscard]] uint16_t ReadLongAtEnd(uint32_t* value);  // what is left, then " EOF"
[[nodiscard]] uint16_t ReadByteAtEnd(uint8_t* value);   // 0, then " EOF"
[[nodiscard]] uint16_t ReportOutRange();                // " OutRange"

// Whether a long or a byte lies outside [min, max], compared as signed or unsigned; a
// byte's limits are taken as 8-bit values, so an unsigned maximum of -1 takes every byte.
inline bool OutsideLong(uint32_t v, bool isSigned, int64_t min, int64_t max) {
  if (isSigned) {
    auto signedV = static_cast<int32_t>(v);
    return signedV < static_cast<int32_t>(min) || signedV > static_cast<int32_t>(max);
  }
  return v < static_cast<uint32_t>(min) || v > static_cast<uint32_t>(max);
}

inline bool OutsideByte(uint8_t v, bool isSigned, int min, int max) {
  if (isSigned) {
    auto signedV = static_cast<int8_t>(v);
    return signedV < static_cast<int8_t>(min) || signedV > static_cast<int8_t>(max);
  }
  return v < static_cast<uint8_t>(min) || v > static_cast<uint8_t>(max);
}

inline uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A 32-bit little-endian value checked against [min, max], compared as signed or
// unsigned 32-bit integers. " EOF" / " OutRange" on failure; the value stays stored.
// With no input attached the size is 0, so the reads of the source need no other test.
[[nodiscard, gnu::always_inline]] inline uint16_t ReadLong(uint32_t* dst, bool isSigned,
                                                           int64_t min, int64_t max) {
  if (pP->InSz - pP->InPos >= 4) {
    *dst = Little32(pP->InBuf + pP->InPos);
    pP->InPos += 4;
  } else if (ReadLongAtEnd(dst)) {
    return 1;
  }
  return OutsideLong(*dst, isSigned, min, max) ? ReportOutRange() : 0;
}

[[nodiscard, gnu::always_inline]] inline uint16_t ReadLong(int32_t* dst, bool isSigned, int64_t min,
                                                           int64_t max) {
  uint32_t v;
  uint16_t status = ReadLong(&v, isSigned, min, max);
  *dst = static_cast<int32_t>(v);
  return status;
}

[[nodiscard, gnu::always_inline]] inline uint16_t ReadLong(std::nullptr_t, bool isSigned,
                                                           int64_t min, int64_t max) {
  uint32_t scratch;
  return ReadLong(&scratch, isSigned, min, max);
}

// The same on one byte.
[[nodiscard, gnu::always_inline]] inline uint16_t ReadByte(uint8_t* dst, bool isSigned, int min,
                                                           int max) {
  if (pP->InPos < pP->InSz) {
    *dst = pP->InBuf[pP->InPos++];
  } else if (ReadByteAtEnd(dst)) {
    return 1;
  }
  return OutsideByte(*dst, isSigned, min, max) ? ReportOutRange() : 0;
}

[[nodiscard, gnu::always_inline]] inline uint16_t ReadByte(int8_t* dst, bool isSigned, int min,
                                                           int max) {
  uint8_t v;
  uint16_t status = ReadByte(&v, isSigned, min, max);
  *dst = static_cast<int8_t>(v);
  return status;
}

[[nodiscard, gnu::always_inline]] inline uint16_t ReadByte(std::nullptr_t, bool isSigned, int min,
                                                           int max) {
  uint8_t scratch;
  return ReadByte(&scratch, isSigned, min, max);
}

// A 16-bit little-endian value of any value, as two checked byte reads (version 5 files
// have a few).
[[nodiscard, gnu::always_inline]] inline uint16_t ReadWord(uint16_t* dst) {
  uint8_t low, high;
  if (ReadByte(&low, kUnsigned, 0, kAnyByte)) return 1;
  if (ReadByte(&high, kUnsigned, 0, kAnyByte)) return 1;
  *dst = static_cast<uint16_t>(low | high << 8);
  return 0;
}

// A run of checked reads with the read position kept in locals. Through the context,
// each read waits for the one before: a byte stored anywhere might be the position, so
// it is stored and loaded again every time. In a run the compiler keeps it in a
// register. The run hands the position back (Put) before any other read of the source
// and before any failure is reported, and takes it again (Take) after. Its reads are
// always taken into their callers: called, the position would live in memory again.
class ReadRun {
 public:
  ReadRun() : in_(pP->InBuf), pos_(pP->InPos), size_(pP->InSz) {}
  ReadRun(const ReadRun&) = delete;
  ReadRun& operator=(const ReadRun&) = delete;

  void Put() const { pP->InPos = pos_; }
  void Take() { pos_ = pP->InPos; }

  // As ReadByte and ReadLong.
  // Nothing is left when the run's end is met: the value is 0 and the read fails. The
  // destination is never handed on, so that a local one can stay in a register.
  [[nodiscard, gnu::always_inline]] uint16_t Byte(uint8_t* dst, bool isSigned, int min, int max) {
    if (pos_ >= size_) {
      *dst = 0;
      return Fail(" EOF");
    }
    *dst = in_[pos_++];
    return OutsideByte(*dst, isSigned, min, max) ? Fail(" OutRange") : 0;
  }
  [[nodiscard, gnu::always_inline]] uint16_t Byte(int8_t* dst, bool isSigned, int min, int max) {
    uint8_t v;
    uint16_t status = Byte(&v, isSigned, min, max);
    *dst = static_cast<int8_t>(v);
    return status;
  }
  [[nodiscard, gnu::always_inline]] uint16_t Byte(std::nullptr_t, bool isSigned, int min, int max) {
    uint8_t scratch;
    return Byte(&scratch, isSigned, min, max);
  }
  [[nodiscard, gnu::always_inline]] uint16_t Long(uint32_t* dst, bool isSigned, int64_t min,
                                                  int64_t max) {
    if (size_ - pos_ < 4) {
      Put();
      uint32_t left;
      uint16_t status = ReadLongAtEnd(&left);
      *dst = left;
      return status;
    }
    *dst = Little32(in_ + pos_);
    pos_ += 4;
    return OutsideLong(*dst, isSigned, min, max) ? Fail(" OutRange") : 0;
  }

  // The next `count` bytes, left unread, or null when fewer are left: for a reader that
  // recognises a common field by its bytes before it takes it. Skip then takes them.
  [[nodiscard]] const uint8_t* Peek(uint32_t count) const {
    return size_ - pos_ >= count ? in_ + pos_ : nullptr;
  }
  void Skip(uint32_t count) { pos_ += count; }

  // The failure report, at the run's position.
  [[nodiscard]] uint16_t Fail(const char* message) const {
    Put();
    return ReportFailure(message);
  }

 private:
  const uint8_t* in_;
  uint32_t pos_;
  uint32_t size_;
};

// Reads `count` longs, or bytes, that take any value: fields that nothing keeps.
[[nodiscard]] uint16_t ReadAnyLongs(int count);
[[nodiscard]] uint16_t ReadAnyBytes(int count);

// A length byte (0..maximum) and that many characters into dst (room for maximum + 1).
// With skipPadding the field takes 1 + maximum bytes whatever the length. NULs inside
// the text become '_'. "RSEOF2" when the text is cut short.
[[nodiscard]] uint16_t ReadStr(uint8_t maximum, char* dst, uint32_t* lengthOut, bool skipPadding);

// A sized string: a 32-bit field size S (1..256), then a length byte (0..S - 1) and the
// text, into dst (room for 256 bytes); lengthOut may be null.
[[nodiscard]] uint16_t ReadSizedStr(char* dst, uint32_t* lengthOut);

// Reads `count` sized strings that nothing keeps, with every check of ReadSizedStr.
[[nodiscard]] uint16_t ReadDroppedTexts(int count);

}  // namespace lorvane
