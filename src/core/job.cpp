/*
 * Maps option letters to bits through a small table, skipping letters it doesn't list.
 */
#include "core/job.h"

#include <cctype>

namespace lorvane {

namespace {

struct OptionLetter {
  char Letter;
  uint32_t Bit;
};
constexpr OptionLetter kOptionLetters[] = {
    {'f', OptForce},    {'c', OptNoChange}, {'r', OptVerLine},
    {'v', OptUnused10}, {'d', OptDrumsTab}, {'x', OptSv262},
};

}  // namespace

void ParseOptions(const char* text, uint32_t* options) {
  if (!text) return;
  for (; *text; ++text) {
    // tolower is undefined for negative values, hence the cast.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    for (const OptionLetter& o : kOptionLetters) {
      // Bits already set stay: "fC" adds 0x01 and 0x02.
      if (o.Letter == c) *options |= o.Bit;
    }
  }
}

}  // namespace lorvane
