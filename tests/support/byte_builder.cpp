/*
 * Appends each field to the end of one byte vector and returns the offset where it began. Wider
 * numbers go in low byte first whatever the host's own order, and the string forms are put
 * together from the number and raw calls. The Poke methods only overwrite bytes that are already
 * there.
 */
#include "byte_builder.h"

#include <cassert>
#include <cstring>

namespace lorvane::test {

size_t ByteBuilder::U8(uint8_t v) {
  size_t at = bytes_.size();
  bytes_.push_back(v);
  return at;
}

size_t ByteBuilder::I8(int8_t v) {
  return U8(static_cast<uint8_t>(v));
}

// 0x1234 is stored as 34 12.
size_t ByteBuilder::U16(uint16_t v) {
  size_t at = U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
  return at;
}

size_t ByteBuilder::U32(uint32_t v) {
  size_t at = bytes_.size();
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return at;
}

size_t ByteBuilder::I32(int32_t v) {
  return U32(static_cast<uint32_t>(v));
}

size_t ByteBuilder::F64(double v) {
  uint64_t bits;
  // Copies the bit pattern unconverted; the low half is then written before the high half.
  std::memcpy(&bits, &v, sizeof bits);
  size_t at = U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
  return at;
}

size_t ByteBuilder::Raw(std::initializer_list<uint8_t> bytes) {
  size_t at = bytes_.size();
  bytes_.insert(bytes_.end(), bytes);
  return at;
}

size_t ByteBuilder::Raw(const void* bytes, size_t n) {
  size_t at = bytes_.size();
  const auto* p = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + n);
  return at;
}

size_t ByteBuilder::Zeros(size_t n) {
  size_t at = bytes_.size();
  bytes_.insert(bytes_.end(), n, 0);
  return at;
}

size_t ByteBuilder::ByteStr(std::string_view text) {
  // The length has to fit in one byte: 256 would be stored as 0.
  assert(text.size() <= 255);
  size_t at = U8(static_cast<uint8_t>(text.size()));
  Raw(text.data(), text.size());
  return at;
}

size_t ByteBuilder::FixedStr(std::string_view text, size_t width) {
  // Checked before the subtraction below, which would wrap round for a text longer than the width.
  // "abc" in width 5 takes six bytes: 3, the text and two zeros.
  assert(text.size() <= width && text.size() <= 255);
  size_t at = ByteStr(text);
  Zeros(width - text.size());
  return at;
}

size_t ByteBuilder::SizedStr(std::string_view text) {
  // The size counts the length byte too, so "abc" gives 4, then 3, then the text.
  size_t at = U32(static_cast<uint32_t>(text.size() + 1));
  ByteStr(text);
  return at;
}

size_t ByteBuilder::LongStr(std::string_view text) {
  size_t at = U32(static_cast<uint32_t>(text.size()));
  Raw(text.data(), text.size());
  return at;
}

void ByteBuilder::Poke8(size_t offset, uint8_t v) {
  bytes_.at(offset) = v;
}

void ByteBuilder::Poke32(size_t offset, uint32_t v) {
  // at() throws past the end, so a poke cannot lengthen the stream, but bytes before the bad
  // offset are already changed.
  for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

// `n` must not exceed Size(), as the iterators are not checked.
std::vector<uint8_t> ByteBuilder::Prefix(size_t n) const {
  return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
}

}  // namespace lorvane::test
