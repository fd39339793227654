// The rules a GPIF score's XML must follow that the XML library does not check itself:
// UTF-8 only, every character one XML 1.0 allows (written or as a character reference),
// no DOCTYPE, no entity but the five predefined ones, no attribute twice in one element,
// and every other rule of well-formed XML 1.0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

// Whether `data` is such a score: UTF-8 (the byte-order mark EF BB BF allowed at the
// start), an XML declaration, if any, naming no encoding but UTF-8 (any case), and one
// well-formed root element with only comments, processing instructions and white space
// around it. Works in constant memory but for the names of the open elements and of a start
// tag's attributes, which it takes from the heap.
[[nodiscard]] bool IsWellFormedScore(const uint8_t* data, uint32_t size);

// The same check, telling also how the text of the elements must be read. Plain: every
// element's text is one part, or (an element with children, not one of the `verbatim`
// names) white space alone, which no reading of a value minds. EveryPart: some text comes in
// several parts, or with white space that stands beside other parts, so every part of it,
// white space alone included, must be kept and joined. NoMemory: the heap refused the room
// for the names of the open elements.
enum class ScoreXmlCheck : uint8_t { Refused, Plain, EveryPart, NoMemory };
[[nodiscard]] ScoreXmlCheck CheckScoreXml(const uint8_t* data, uint32_t size,
                                          const char* const* verbatim, size_t verbatimCount);

}  // namespace lorvane
