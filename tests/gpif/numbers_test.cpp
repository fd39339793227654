/*
 * Checks how number texts of a score are parsed: tables of texts run through ParseInteger and
 * ParseFloat, each row giving the verdict and, for accepted texts, the value. The last test covers
 * the splitting and counting of words, trimming, and the sign and digits an integer is shown with.
 */
#include "gpif/numbers.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace lorvane::test {
namespace {

TEST(NumbersTest, Integers) {
  struct Case {
    const char* Text;
    bool Integer;
    bool Huge;
    // Compared only for rows that are integers and not Huge; elsewhere the 0 is filler.
    int64_t Value;
  };
  const Case cases[] = {
      {"12", true, false, 12},
      {" \t\r\n-7 \n", true, false, -7},
      {"+5", true, false, 5},
      {"12.000000", true, false, 12},
      {"12.", true, false, 12},
      {"007", true, false, 7},
      {"-0", true, false, 0},
      {"123456789012345678901234567890", true, true, 0},
      {"12.5", false, false, 0},
      {"1e2", false, false, 0},
      {"0x10", false, false, 0},
      {"", false, false, 0},
      {"-", false, false, 0},
      {".0", false, false, 0},
      {"1 2", false, false, 0},
      {"\xC2\xA0"
       "5",
       false, false, 0},  // a no-break space is no white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    GpifInteger n{};
    ASSERT_EQ(ParseInteger(c.Text, &n), c.Integer);
    if (!c.Integer) continue;
    EXPECT_EQ(n.Huge, c.Huge);
    if (!c.Huge) {
      EXPECT_EQ(n.Value(), c.Value);
    }
  }
  GpifInteger huge{};
  ASSERT_TRUE(ParseInteger("999999999999999999999", &huge));
  // Within refuses a huge integer even for the widest range of int64_t, so a range check needs no
  // separate test of Huge.
  EXPECT_FALSE(huge.Within(INT64_MIN, INT64_MAX));
  GpifInteger seven{};
  ASSERT_TRUE(ParseInteger("7", &seven));
  // Both bounds belong to the range: 7 lies within -7 to 7 but not within 0 to 6.
  EXPECT_TRUE(seven.Within(-7, 7));
  EXPECT_FALSE(seven.Within(0, 6));
}

TEST(NumbersTest, Floats) {
  struct Case {
    const char* Text;
    bool Float;
    double Value;
  };
  // The size limit lies between 9e299, accepted, and 1e300, refused with either sign. Too small is
  // no error: 1e-400 is read as 0.
  const Case cases[] = {
      {"0.5", true, 0.5},     {" -2.25\n", true, -2.25}, {"+3", true, 3},
      {"1.", true, 1},        {".5", true, 0.5},         {"1e3", true, 1000},
      {"2.5E-1", true, 0.25}, {"1e-400", true, 0},       {"9e299", true, 9e299},
      {"1e300", false, 0},    {"-1e300", false, 0},      {"1e400", false, 0},
      {"inf", false, 0},      {"nan", false, 0},         {"0x1p3", false, 0},
      {".", false, 0},        {"1e", false, 0},          {"", false, 0},
      {"1,5", false, 0},      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // No row expects -99, so an accepted text whose value was never stored fails the comparison.
    double v = -99;
    ASSERT_EQ(ParseFloat(c.Text, &v), c.Float);
    if (c.Float) {
      EXPECT_EQ(v, c.Value);
    }
  }
  // The nearest double, as strtod rounds.
  double third;
  ASSERT_TRUE(ParseFloat("0.3333333333333333333333", &third));
  EXPECT_EQ(third, 1.0 / 3.0);
}

TEST(NumbersTest, WordsAndDigits) {
  std::string_view rest = " 0\t1\r\n2  -1 ";
  std::string_view word;
  // The brackets show where each word begins and ends, so an empty or joined word would change the
  // string.
  std::string words;
  while (NextWord(&rest, &word)) words += "[" + std::string(word) + "]";
  EXPECT_EQ(words, "[0][1][2][-1]");
  EXPECT_EQ(CountWords(" a \xC2\xA0 b "), 3u);  // the no-break space is a word of its own
  EXPECT_EQ(CountWords(" \n "), 0u);
  EXPECT_EQ(TrimXmlSpace("\t x y \r"), "x y");

  struct Case {
    const char* Text;
    const char* Shown;
  };
  const Case cases[] = {{"021", "21"},
                        {"0", "0"},
                        {"-0", "0"},
                        {"+5", "5"},
                        {"-0070", "-70"},
                        {" 3.00 ", "3"},
                        {"123456789012345678901234567890", "123456789012345678901234567890"}};
  // Sign and digits are checked joined: "-0070" must give "-70", while "-0" must lose its sign and
  // give "0".
  for (const Case& c : cases) {
    std::string_view sign, digits;
    IntegerDigits(c.Text, &sign, &digits);
    EXPECT_EQ(std::string(sign) + std::string(digits), c.Shown) << c.Text;
  }
}

}  // namespace
}  // namespace lorvane::test
