#include "gpif/document_text.h"

#include <string>

#include <gtest/gtest.h>

namespace lorvane::test {
namespace {

TEST(DocumentTextTest, OneByteACharacterInWindows1252) {
  struct Case {
    const char* Utf8;
    std::string Text;
  };
  const Case cases[] = {
      {"Song", "Song"},
      {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},                    // é: the same byte
      {"\xE2\x82\xAC \xC5\x93 \xC5\xB8", "\x80 \x9C \x9F"},  // €, œ, Ÿ: bytes 0x80 to 0x9F
      {"\xC2\x80\xC2\x81\xC2\x9F", "???"},                   // U+0080..U+009F are none of them
      {"\xE2\x80\x9C"
       "a"
       "\xE2\x80\x9D",
       "\x93"
       "a"
       "\x94"},
      {"\xE6\x97\xA5", "?"},      // a CJK character
      {"\xF0\x9F\x8E\xB8", "?"},  // above U+FFFF: one byte too
      {"a\r\nb\tc", "a\r\nb\tc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Utf8);
    char out[16];
    bool cut = true;
    uint32_t n = ToDocumentText(c.Utf8, out, 15, &cut);
    EXPECT_EQ(std::string(out, n), c.Text);
    EXPECT_EQ(out[n], '\0');
    EXPECT_FALSE(cut);
  }
}

TEST(DocumentTextTest, ATextIsCutToItsFieldByCharacters) {
  char out[5];
  bool cut = false;
  EXPECT_EQ(ToDocumentText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", out, 4, &cut), 4u);
  EXPECT_EQ(std::string(out), "\xE9\xE9\xE9\xE9");
  EXPECT_TRUE(cut);
  EXPECT_EQ(ToDocumentText("abcd", out, 4, &cut), 4u);
  EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace lorvane::test
