// Texts of a GPIF score as the document holds them: Unicode (UTF-8, already checked) turned
// into Windows-1252, one byte per character, then cut to the field they become.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvane {

// Writes at most `width` bytes of `utf8` as Windows-1252 into `out` and a NUL after them
// (room for width + 1). Every character Windows-1252 lacks becomes '?'. Returns the bytes
// written; *cut (when given) tells whether characters were left out.
uint32_t ToDocumentText(std::string_view utf8, char* out, uint32_t width, bool* cut = nullptr);

}  // namespace lorvane
