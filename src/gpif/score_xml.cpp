#include "gpif/score_xml.h"

#include <cstring>

#include "core/memory.h"
#include "gpif/xml_check.h"

namespace lorvane {

namespace {

// pugixml takes its memory where the converter takes all of its own, so that a refused
// allocation is one more failure to report, never a crash.
void* Allocate(size_t n) {
  return AllocMem(n);
}
void Deallocate(void* p) {
  FreeMem(p);
}
const bool kMemoryRouted = (pugi::set_memory_management_functions(Allocate, Deallocate), true);

// pugixml's defaults are XML's own: line ends and attribute white space normalised,
// references expanded, CDATA kept. Text of white space alone is kept where it is an
// element's whole text; where the check found texts in several parts, every part is kept
// and the parts are joined. No DOCTYPE reaches it (the check before refuses one).
constexpr unsigned kPlainFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;
constexpr unsigned kEveryPartFlags = pugi::parse_default | pugi::parse_ws_pcdata;

// The elements whose text the score's reading takes as it is, white space and all.
constexpr const char* kVerbatim[] = {"Title",        "SubTitle", "Artist",    "Album",
                                     "Words",        "Music",    "Copyright", "Tabber",
                                     "Instructions", "Notices",  "Name",      "FreeText"};

bool IsText(pugi::xml_node n) {
  return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

}  // namespace

ScoreXml::Load ScoreXml::Parse(const uint8_t* bytes, uint32_t size, uint8_t* mutableBytes) {
  (void)kMemoryRouted;
  size_ = size;
  ScoreXmlCheck check = CheckScoreXml(bytes, size, kVerbatim, sizeof kVerbatim / sizeof *kVerbatim);
  if (check == ScoreXmlCheck::Refused) return Load::NotScoreXml;
  if (check == ScoreXmlCheck::NoMemory) return Load::NoMemory;
  bool everyPart = check == ScoreXmlCheck::EveryPart;
  unsigned flags = everyPart ? kEveryPartFlags : kPlainFlags;
  pugi::xml_parse_result result =
      mutableBytes ? doc_.load_buffer_inplace(mutableBytes, size, flags, pugi::encoding_utf8)
                   : doc_.load_buffer(bytes, size, flags, pugi::encoding_utf8);
  if (result.status == pugi::status_out_of_memory) return Load::NoMemory;
  if (!result) return Load::NotScoreXml;
  return !everyPart || JoinTexts() ? Load::Parsed : Load::NoMemory;
}

// Every element whose text comes in several parts (split by a comment, a processing
// instruction or a child) gets it as one, so that a text is always one part to read.
bool ScoreXml::JoinTexts() {
  pugi::xml_node n = doc_.first_child();
  while (n) {
    if (n.type() == pugi::node_element) {
      uint32_t parts = 0;
      size_t length = 0;
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (!IsText(c)) continue;
        ++parts;
        length += std::strlen(c.value());
      }
      if (parts > 1) {
        char* joined = static_cast<char*>(AllocMem(length + 1));
        if (!joined) return false;
        size_t at = 0;
        pugi::xml_node first;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
          if (!IsText(c)) continue;
          if (!first) first = c;
          size_t k = std::strlen(c.value());
          std::memcpy(joined + at, c.value(), k);
          at += k;
        }
        joined[at] = '\0';
        bool set = first.set_value(joined);
        FreeMem(joined);
        if (!set) return false;
        for (pugi::xml_node c = first.next_sibling(); c;) {
          pugi::xml_node next = c.next_sibling();
          if (IsText(c)) n.remove_child(c);
          c = next;
        }
      }
    }
    // Depth first, without recursion.
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  return true;
}

uint32_t OffsetOf(pugi::xml_node element) {
  ptrdiff_t at = element.offset_debug();
  return at > 0 ? static_cast<uint32_t>(at - 1) : 0;
}

std::string_view TextOf(pugi::xml_node element) {
  // The first part is the whole text (the parse made it so).
  return element.child_value();
}

pugi::xml_node PropertyOf(pugi::xml_node element, const char* name) {
  pugi::xml_node properties = element.child("Properties");
  for (pugi::xml_node p = properties.child("Property"); p; p = p.next_sibling("Property")) {
    if (std::strcmp(p.attribute("name").value(), name) == 0) return p;
  }
  return {};
}

}  // namespace lorvane
