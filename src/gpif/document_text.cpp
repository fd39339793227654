#include "gpif/document_text.h"

namespace lorvane {

namespace {

// The characters of Windows-1252's bytes 0x80 to 0x9F, indexed by the byte - 0x80; 0 where
// the byte stands for none.
constexpr uint16_t kHighBytes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint8_t ByteOf(uint32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  for (uint8_t i = 0; i < 32; ++i) {
    if (kHighBytes[i] != 0 && kHighBytes[i] == c) return static_cast<uint8_t>(0x80 + i);
  }
  return '?';
}

// The code point at text[*i] (valid UTF-8), and *i past it.
uint32_t NextCodePoint(std::string_view text, size_t* i) {
  auto b = static_cast<uint8_t>(text[(*i)++]);
  if (b < 0x80) return b;
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  uint32_t c = b & (0x3F >> more);
  for (int k = 0; k < more && *i < text.size(); ++k) {
    c = c << 6 | (static_cast<uint8_t>(text[(*i)++]) & 0x3F);
  }
  return c;
}

}  // namespace

uint32_t ToDocumentText(std::string_view utf8, char* out, uint32_t width, bool* cut) {
  uint32_t n = 0;
  size_t i = 0;
  while (i < utf8.size() && n < width) {
    out[n++] = static_cast<char>(ByteOf(NextCodePoint(utf8, &i)));
  }
  out[n] = '\0';
  if (cut) *cut = i < utf8.size();
  return n;
}

}  // namespace lorvane
