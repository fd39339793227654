// The exact text of a failure report that carries a position line, for comparing
// whole reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "conversion.h"

namespace lorvane::test {

// `message` " in " source, the identification string, "Ofs" with the offset and the
// element numbers counted from 1, then the closing lines.
inline std::string FailureText(const std::string& message, const std::string& source,
                               const std::string& fileType, uint32_t offset, int measure, int track,
                               int beat, int string) {
  char position[96];
  std::snprintf(position, sizeof position, "Ofs 0x%08x M:%d T:%d Nt:%d S:%d\r\n", offset, measure,
                track, beat, string);
  return message + " in " + source + "\r\n" + fileType + "\r\n" + position + kNotTranslated;
}

}  // namespace lorvane::test
