// The text of a beat, the same in every generation once its field is reached: a length
// byte and the characters, kept once in the text pool.
#pragma once

#include <cstdint>

namespace lorvane {

// Reads the text into the pool and marks the beat as having it (FxText, CurText); a new
// text that finds the pool full is counted and dropped, and so is every text of the
// second voice of a version 5 file. "AddText" when it is cut short.
[[nodiscard]] uint16_t ReadBeatText();

}  // namespace lorvane
