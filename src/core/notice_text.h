// The notice text: composed while the conversion runs, written into the document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

inline constexpr uint32_t kNoticeTextLimit = 8191;

// Appends to the notice text, which never grows past kNoticeTextLimit bytes.
void NoticeAppend(const char* text);
void NoticeAppend(const char* text, size_t n);

}  // namespace lorvane
