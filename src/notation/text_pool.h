// The text pool: every beat text of a song once, at most 255 texts of 50 characters.
#pragma once

#include <cstdint>

namespace lorvane {

// The longest text the pool holds.
inline constexpr uint8_t kMaxTextLength = 50;

// The room behind the pooled texts (kMaxTextLength + 1 bytes at least), where a reader
// may put a text before it hands it to PoolText, so that a new text is kept without a
// copy.
char* TextPoolEnd();

// Gives `text` (`length` characters and a NUL) its index: that of an equal pooled text,
// a new one while the pool has room, else -1.
int16_t PoolText(const char* text, uint32_t length);

// Index of the first pooled text equal to `text`, or -1.
int16_t FindText(const char* text);

}  // namespace lorvane
