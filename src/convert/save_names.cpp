/*
 * Builds and parses the temporary names of saves, and tests whether a path is named as a document.
 * What FormatTemporaryName prints MakerOf must accept, so their formats change together. The
 * generator's state is kept per thread.
 */
#include "convert/save_names.h"

#include <cstdio>
#include <cstring>

#include "convert/convert_file.h"

namespace lorvane {

uint64_t NextTemporaryRandom(uint64_t seed) {
  thread_local uint64_t state = 0;
  if (state == 0) state = seed;
  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

bool FormatTemporaryName(const char* folder, char separator, long pid, uint64_t random, char* out,
                         size_t room) {
  int n = std::snprintf(out, room, "%s%c%s%ld-%016llx", folder, separator, kTemporaryPrefix, pid,
                        static_cast<unsigned long long>(random));
  // snprintf counts without the terminator, so n equal to room is already a cut name.
  return n > 0 && static_cast<size_t>(n) < room;
}

long MakerOf(const char* name) {
  size_t prefix = std::strlen(kTemporaryPrefix);
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return 0;
  const char* at = name + prefix;
  long pid = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && at - digits < 10) pid = pid * 10 + (*at++ - '0');
  // The loop takes at most ten digits; an eleventh stands where the dash must be, and the name is
  // refused.
  if (at == digits || *at != '-' || pid <= 0) return 0;
  ++at;
  size_t hex = 0;
  for (; at[hex]; ++hex) {
    char c = at[hex];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  return hex == kTemporaryRandomDigits ? pid : 0;
}

namespace {

// Only `a` is folded, so `b` must be given in lower case.
bool LowerAsciiEquals(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char c = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (c != *b) return false;
  }
  return *a == *b;
}

}  // namespace

bool NamedAsDocument(const char* path) {
  const char* name = LastPart(path);
  size_t length = std::strlen(name);
  size_t extension = std::strlen(kDocumentExtension);
  // Strictly longer: a bare ".svf" is refused, while "a.SVF" (5 > 4) is compared from index 1.
  return length > extension && LowerAsciiEquals(name + length - extension, kDocumentExtension);
}

}  // namespace lorvane
