// The text pool: every beat text of a song once, at most 255 texts of 50 characters.
#pragma once

#include <cstdint>

namespace lorvane {

// Reads one text from the input and gives it an index (-1 when it is new and the pool
// is full). Returns the text, or nullptr after a failure.
const char* AddText(int16_t* index);

// Reads one text as AddText does but leaves the pool as it is. Returns the text (valid
// until the next read), or nullptr after a failure.
const char* ReadUnpooledText();

// Index of the first pooled text equal to `text`, or -1.
int16_t FindText(const char* text);

}  // namespace lorvane
