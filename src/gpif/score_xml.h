// The XML of a GPIF score: checked by the score's own rules, parsed once by pugixml, and
// read through a few accessors that follow those rules (the text of an element, a
// property, the offset of an element for the failure report).
#pragma once

#include <cstdint>
#include <string_view>

#include <pugixml.hpp>

namespace lorvane {

class ScoreXml {
 public:
  ScoreXml() = default;
  ScoreXml(const ScoreXml&) = delete;
  ScoreXml& operator=(const ScoreXml&) = delete;

  enum class Load : uint8_t { Parsed, NotScoreXml, NoMemory };
  // Checks and parses `size` bytes; when `mutableBytes`, they are parsed where they lie
  // (they must outlive this object), else copied.
  [[nodiscard]] Load Parse(const uint8_t* bytes, uint32_t size, uint8_t* mutableBytes);

  // The root element.
  pugi::xml_node Root() const { return doc_.document_element(); }
  uint32_t Size() const { return size_; }

 private:
  [[nodiscard]] bool JoinTexts();

  pugi::xml_document doc_;
  uint32_t size_ = 0;
};

// The offset in the score of the '<' that opens the element.
uint32_t OffsetOf(pugi::xml_node element);

// The text of an element: its character data and CDATA sections directly inside it,
// unchanged (every element holds them as one part once parsed).
std::string_view TextOf(pugi::xml_node element);

// The first child element named `name`, or a null node.
inline pugi::xml_node ChildOf(pugi::xml_node element, const char* name) {
  return element.child(name);
}

// Properties/Property[@name=name] of the element, or a null node.
pugi::xml_node PropertyOf(pugi::xml_node element, const char* name);

// An attribute's value, or none.
inline std::string_view AttributeOf(pugi::xml_node element, const char* name, bool* present) {
  pugi::xml_attribute a = element.attribute(name);
  *present = !a.empty();
  return a.empty() ? std::string_view{} : std::string_view{a.value()};
}

}  // namespace lorvane
