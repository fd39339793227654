// Composes byte streams readably, field by field, in file order. Every Put returns the
// offset at which its field starts, so a test can keep it and poke the field later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::test {

class ByteBuilder {
 public:
  size_t U8(uint8_t v);
  size_t I8(int8_t v);
  size_t U16(uint16_t v);
  size_t U32(uint32_t v);
  size_t I32(int32_t v);
  size_t F64(double v);  // IEEE 754, little-endian
  size_t Raw(std::initializer_list<uint8_t> bytes);
  size_t Raw(const void* bytes, size_t n);
  size_t Zeros(size_t n);

  // A length byte and the text.
  size_t ByteStr(std::string_view text);
  // A length byte and `width` bytes: the text, then zero padding.
  size_t FixedStr(std::string_view text, size_t width);
  // A 32-bit field size (text length + 1), then a length byte and the text.
  size_t SizedStr(std::string_view text);
  // A 32-bit length, then the text (no length byte).
  size_t LongStr(std::string_view text);

  void Poke8(size_t offset, uint8_t v);
  void Poke32(size_t offset, uint32_t v);

  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Prefix(size_t n) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace lorvane::test
