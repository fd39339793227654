// Numbers and words of a GPIF score, read as the score's own rules say: white space is
// XML's (space, tab, CR, LF) and nothing else; an integer has no size limit before its
// range is checked; a float is read as the nearest double, whatever the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvane {

// XML's white space only: no no-break space, no other Unicode space.
inline bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// In line, as every value of a score is trimmed before it is read.
inline std::string_view TrimXmlSpace(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && IsXmlSpace(*begin)) ++begin;
  while (end != begin && IsXmlSpace(end[-1])) --end;
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

// The next word of a list, from *rest on; false when none is left. In line: the id lists
// of a score's bars, voices and beats are read word by word.
inline bool NextWord(std::string_view* rest, std::string_view* word) {
  const char* p = rest->data();
  const char* end = p + rest->size();
  while (p != end && IsXmlSpace(*p)) ++p;
  if (p == end) {
    *rest = {};
    return false;
  }
  const char* start = p;
  while (p != end && !IsXmlSpace(*p)) ++p;
  *word = std::string_view(start, static_cast<size_t>(p - start));
  *rest = std::string_view(p, static_cast<size_t>(end - p));
  return true;
}
uint32_t CountWords(std::string_view text);

// [+-]?[0-9]+, optionally followed by "." and zeros only, once trimmed. A value too large
// for 63 bits is Huge: outside every range.
struct GpifInteger {
  bool Negative;
  bool Huge;
  uint64_t Magnitude;

  bool Within(int64_t min, int64_t max) const;
  // The value; only for one that is Within some range.
  int64_t Value() const {
    return Negative ? -static_cast<int64_t>(Magnitude) : static_cast<int64_t>(Magnitude);
  }
};
[[nodiscard]] bool ParseInteger(std::string_view text, GpifInteger* out);

// [+-]?([0-9]+(.[0-9]*)?|.[0-9]+)([eE][+-]?[0-9]+)?, once trimmed, read as the nearest
// double; its magnitude must stay below 1e300.
[[nodiscard]] bool ParseFloat(std::string_view text, double* out);

// The decimal digits of an integer as the report shows it: leading zeros dropped, any
// size, a minus sign for a negative value other than zero. `text` must be one.
void IntegerDigits(std::string_view text, std::string_view* sign, std::string_view* digits);

}  // namespace lorvane
