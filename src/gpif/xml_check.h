// The rules a GPIF score's XML must follow that the XML library does not check itself:
// UTF-8 only, every character one XML 1.0 allows (written or as a character reference),
// no DOCTYPE, no entity but the five predefined ones, no attribute twice in one element,
// and every other rule of well-formed XML 1.0.
#pragma once

#include <cstdint>

namespace lorvane {

// Whether `data` is such a score: UTF-8 (the byte-order mark EF BB BF allowed at the
// start), an XML declaration, if any, naming no encoding but UTF-8 (any case), and one
// well-formed root element with only comments, processing instructions and white space
// around it. Works in constant memory but for the names of the open elements, which it
// takes from the heap; false too when the heap refuses them.
[[nodiscard]] bool IsWellFormedScore(const uint8_t* data, uint32_t size);

}  // namespace lorvane
