/*
 * Turns trimmed text into integers, doubles and digit strings, checking the whole text against the
 * accepted form before a value is given. SplitInteger does that for integers and serves both
 * ParseInteger and IntegerDigits, the first for values to calculate with, the second for digits to
 * show. ParseFloat checks the form itself, then leaves the conversion to std::from_chars.
 */
#include "gpif/numbers.h"

#include <charconv>
#include <cmath>

namespace lorvane {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr double kFloatLimit = 1e300;
constexpr uint64_t kMaxMagnitude = uint64_t{1} << 62;

// The integer part of an integer text: its sign, then its digits (the ".000" tail, if any,
// left out). False when the text is not an integer.
bool SplitInteger(std::string_view text, bool* negative, std::string_view* digits) {
  text = TrimXmlSpace(text);
  size_t i = 0;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) *negative = text[i++] == '-';
  size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == start) return false;
  *digits = std::string_view(text.data() + start, i - start);
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  // "7." and "7.000" pass as 7, while "7.5" is refused.
  for (++i; i < text.size(); ++i) {
    if (text[i] != '0') return false;
  }
  return true;
}

}  // namespace

uint32_t CountWords(std::string_view text) {
  uint32_t n = 0;
  std::string_view word;
  while (NextWord(&text, &word)) ++n;
  return n;
}

bool GpifInteger::Within(int64_t min, int64_t max) const {
  // A Huge number's digits were not all taken in, so Magnitude is not its value and must not be
  // compared.
  if (Huge) return false;
  int64_t v = Value();
  return v >= min && v <= max;
}

bool ParseInteger(std::string_view text, GpifInteger* out) {
  std::string_view digits;
  bool negative;
  if (!SplitInteger(text, &negative, &digits)) return false;
  // "-0" gives Negative with a Magnitude of 0, so callers that refuse negative values test both.
  out->Negative = negative;
  out->Huge = false;
  out->Magnitude = 0;
  for (char c : digits) {
    out->Magnitude = out->Magnitude * 10 + static_cast<uint64_t>(c - '0');
    if (out->Magnitude > kMaxMagnitude) {
      out->Huge = true;
      break;
    }
  }
  return true;
}

bool ParseFloat(std::string_view text, double* out) {
  text = TrimXmlSpace(text);
  // Most values are small whole numbers: read at once, exactly as the long way would.
  if (!text.empty() && text.size() <= 9) {
    // Nine digits make at most 999999999, which fits 32 bits. A sign, point or exponent stops the
    // loop early and leaves the text to the general path below.
    uint32_t whole = 0;
    size_t i = 0;
    while (i < text.size() && IsDigit(text[i]))
      whole = whole * 10 + static_cast<uint32_t>(text[i++] - '0');
    if (i == text.size()) {
      *out = whole;
      return true;
    }
  }
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t start = i;
  size_t intDigits = 0;
  size_t fracDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++intDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++fracDigits;
  }
  // "5." and ".5" are numbers, "." alone is not.
  if (intDigits == 0 && fracDigits == 0) return false;
  size_t mantissaEnd = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == expStart) return false;
  }
  if (i != text.size()) return false;
  double value = 0;
  // Starts after the sign because from_chars takes no leading '+'. The scan above has already kept
  // out "inf" and "nan", which it would accept.
  auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (end != text.data() + text.size()) return false;
  if (error == std::errc::result_out_of_range) {
    // Either past every double, or so small that the nearest double is 0: the place of
    // the first significant digit tells which.
    int64_t exponent = 0;
    if (mantissaEnd < text.size()) {
      std::string_view e = text.substr(mantissaEnd + 1);
      bool below = e[0] == '-';
      if (e[0] == '+' || e[0] == '-') e.remove_prefix(1);
      // Stops growing once it reaches 1000000, so an exponent of any length cannot overflow, and
      // its sign still decides the outcome.
      for (char c : e) exponent = exponent < 1000000 ? exponent * 10 + (c - '0') : exponent;
      if (below) exponent = -exponent;
    }
    // The power of ten of the first significant digit: 2 for "250", -3 for "0.001".
    int64_t place = 0;
    for (size_t k = start; k < mantissaEnd; ++k) {
      if (text[k] == '.' || text[k] == '0') continue;
      size_t point = start + intDigits;
      place = k < point ? static_cast<int64_t>(point - k - 1) : -static_cast<int64_t>(k - point);
      break;
    }
    // "250e400" gives 2 + 400, too large, and fails; "0.001e-400" gives -3 - 400 and becomes 0.
    if (place + exponent > 0) return false;
    value = 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  // 1e300 itself is refused, although a double can hold it.
  if (!(std::fabs(value) < kFloatLimit)) return false;
  *out = negative ? -value : value;
  return true;
}

void IntegerDigits(std::string_view text, std::string_view* sign, std::string_view* digits) {
  bool negative = false;
  std::string_view all;
  SplitInteger(text, &negative, &all);
  // The last digit is kept even when it is zero: "000" gives "0", "-007" gives "-" and "7", and
  // "-0" gives "0" without a sign. Working on the text lets a number of any length be shown whole.
  size_t zeros = 0;
  while (zeros + 1 < all.size() && all[zeros] == '0') ++zeros;
  *digits = all.substr(zeros);
  *sign = negative && *digits != "0" ? "-" : "";
}

}  // namespace lorvane
