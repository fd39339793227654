// A text of a beat as both generations of byte layouts give it: a length byte and up to
// 50 characters (below version 1.04, the real length in the first character).
#pragma once

#include <cstdint>

namespace lorvane {

// Reads one text and pools it (index -1 when it is new and the pool is full). Returns
// the text, or nullptr after a failure.
const char* AddText(int16_t* index);

// Reads one text as AddText does but leaves the pool as it is. Returns the text (valid
// until the next read), or nullptr after a failure.
const char* ReadUnpooledText();

// Reads a beat's text and hands it to the beat ("AddText" when it is cut short).
[[nodiscard]] uint16_t ReadBeatText();

}  // namespace lorvane
