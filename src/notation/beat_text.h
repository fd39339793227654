// The text of a beat, the same in every generation once it is read: kept once in the
// text pool, and the beat marked as having it.
#pragma once

#include <cstdint>

namespace lorvane {

// Pools the text (`length` characters and a NUL) and marks the beat (FxText, CurText); a
// new text that finds the pool full is counted and dropped, and so is every text of a
// voice that is not converted.
void TakeBeatText(const char* text, uint32_t length);

}  // namespace lorvane
