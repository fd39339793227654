#include "gpif/xml_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/memory.h"

namespace lorvane {

namespace {

// ---- characters

// Decodes the UTF-8 character at p (before end) into *c and returns its size, 0 when the
// bytes are not one (a stray continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF, a sequence cut short).
uint32_t DecodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* c) {
  uint8_t b = p[0];
  if (b < 0x80) {
    *c = b;
    return 1;
  }
  uint32_t size;
  uint32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    size = 2;
    min = 0x80;
    *c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    size = 3;
    min = 0x800;
    *c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    size = 4;
    min = 0x10000;
    *c = b & 0x07;
  } else {
    return 0;
  }
  if (static_cast<uint32_t>(end - p) < size) return 0;
  for (uint32_t i = 1; i < size; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    *c = *c << 6 | (p[i] & 0x3F);
  }
  if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
  return size;
}

bool IsXmlChar(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}

// Every byte sequence is UTF-8 and every character one XML allows.
bool AllCharactersAllowed(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    // Runs of ASCII go eight bytes at a time; eight with a control character among them
    // (a line end, a tab) are looked at one by one.
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      constexpr uint64_t kHigh = 0x8080808080808080ull;
      constexpr uint64_t kBelowSpace = 0x2020202020202020ull;
      if ((w & kHigh) != 0) break;
      if (((w - kBelowSpace) & ~w & kHigh) != 0) {
        for (int i = 0; i < 8; ++i) {
          if (p[i] < 0x20 && p[i] != '\t' && p[i] != '\n' && p[i] != '\r') return false;
        }
      }
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') return false;
      ++p;
      continue;
    }
    uint32_t c;
    uint32_t n = DecodeUtf8(p, end, &c);
    if (n == 0 || !IsXmlChar(c)) return false;
    p += n;
  }
  return true;
}

// ---- names

constexpr bool IsNameStart(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '_';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

constexpr bool IsNameChar(uint32_t c) {
  if (IsNameStart(c)) return true;
  if (c < 0x80) return (c >= '0' && c <= '9') || c == '-' || c == '.';
  return c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsSpace(uint8_t b) {
  return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

// The bytes of a name after its first character, and those of character data that need no
// second look, as tables over ASCII (a byte from 0x80 is part of a character checked
// already).
struct ByteTables {
  bool NameChar[256];
  bool PlainData[256];
};
constexpr ByteTables MakeByteTables() {
  ByteTables t{};
  for (int b = 0; b < 256; ++b) {
    t.NameChar[b] = b < 0x80 && IsNameChar(static_cast<uint32_t>(b));
    t.PlainData[b] = b != '<' && b != '&' && b != ']';
  }
  return t;
}
constexpr ByteTables kByteTables = MakeByteTables();
constexpr const bool* kAsciiNameChar = kByteTables.NameChar;
constexpr const bool* kPlainData = kByteTables.PlainData;

// The scanner over a document whose characters are known to be allowed.
class Scanner {
 public:
  Scanner(const uint8_t* data, uint32_t size, const char* const* verbatim, size_t verbatimCount)
      : base_(data),
        p_(data),
        end_(data + size),
        verbatim_(verbatim),
        verbatimCount_(verbatimCount < kMaxVerbatim ? verbatimCount : kMaxVerbatim) {
    for (size_t i = 0; i < verbatimCount_; ++i) {
      verbatimLength_[i] = static_cast<uint32_t>(std::strlen(verbatim_[i]));
      if (verbatimLength_[i] < 32) verbatimLengths_ |= 1u << verbatimLength_[i];
    }
  }
  bool EveryPart() const { return everyPart_; }
  bool NoMemory() const { return noMemory_; }
  ~Scanner() {
    FreeMem(open_);
    FreeMem(attributes_);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  bool Document() {
    static const uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};
    if (Left() >= 3 && std::memcmp(p_, kMark, 3) == 0) p_ += 3;
    if (Starts("<?xml") && Left() > 5 && IsSpace(p_[5]) && !XmlDeclaration()) return false;
    bool rootSeen = false;
    for (;;) {
      SkipSpace();
      if (p_ == end_) return rootSeen;
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (*p_ == '<' && !rootSeen && Left() > 1 && p_[1] != '!' && p_[1] != '/') {
        if (!Element()) return false;
        rootSeen = true;
      } else {
        return false;  // a DOCTYPE, a second root, text or markup outside the root
      }
    }
  }

 private:
  struct NameSpan {
    uint32_t At;
    uint32_t Length;
  };

  // What an open element holds so far, for the shape of its text: its parts are its runs
  // of character data (split by comments, instructions and children) and CDATA sections.
  struct Open {
    NameSpan Name;
    uint8_t Parts;      // 0, 1, or 2 for more
    bool Child;         // an element inside
    bool Solid;         // a part that is not white space alone (a CDATA section is)
    bool SpaceNotLast;  // a part of white space alone that its end tag does not follow
    bool Verbatim;      // one of the elements whose text is taken as it is
  };

  uint32_t Left() const { return static_cast<uint32_t>(end_ - p_); }
  template <size_t N>
  bool Starts(const char (&s)[N]) const {
    return Left() >= N - 1 && std::memcmp(p_, s, N - 1) == 0;
  }
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }
  bool Space() {
    if (p_ == end_ || !IsSpace(*p_)) return false;
    SkipSpace();
    return true;
  }

  bool Name(NameSpan* span) {
    const uint8_t* start = p_;
    const uint8_t* p = p_;
    uint32_t c;
    uint32_t n = p < end_ ? DecodeUtf8(p, end_, &c) : 0;
    if (n == 0 || !IsNameStart(c)) return false;
    p += n;
    while (p < end_) {
      // Names are nearly always ASCII: a table says at once.
      if (*p < 0x80) {
        if (!kAsciiNameChar[*p]) break;
        ++p;
        continue;
      }
      n = DecodeUtf8(p, end_, &c);
      if (n == 0 || !IsNameChar(c)) break;
      p += n;
    }
    p_ = p;
    span->At = static_cast<uint32_t>(start - base_);
    span->Length = static_cast<uint32_t>(p_ - start);
    return true;
  }

  // '&' at p_: a character reference to an allowed character, or one of the five entities.
  bool Reference() {
    ++p_;
    if (p_ < end_ && *p_ == '#') {
      ++p_;
      bool hex = p_ < end_ && *p_ == 'x';
      if (hex) ++p_;
      uint32_t value = 0;
      uint32_t digits = 0;
      while (p_ < end_ && *p_ != ';') {
        uint8_t b = *p_;
        uint32_t d;
        if (b >= '0' && b <= '9') {
          d = b - '0';
        } else if (hex && b >= 'a' && b <= 'f') {
          d = b - 'a' + 10;
        } else if (hex && b >= 'A' && b <= 'F') {
          d = b - 'A' + 10;
        } else {
          return false;
        }
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + d;
        ++digits;
        ++p_;
      }
      if (p_ == end_ || digits == 0) return false;
      ++p_;
      return IsXmlChar(value);
    }
    static const std::string_view kEntities[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
    for (std::string_view e : kEntities) {
      if (Left() >= e.size() && std::memcmp(p_, e.data(), e.size()) == 0) {
        p_ += e.size();
        return true;
      }
    }
    return false;
  }

  bool Comment() {
    p_ += 4;
    for (;;) {
      const void* dash = std::memchr(p_, '-', Left());
      if (!dash) return false;
      p_ = static_cast<const uint8_t*>(dash);
      if (Left() >= 2 && p_[1] == '-') {
        if (Left() < 3 || p_[2] != '>') return false;
        p_ += 3;
        return true;
      }
      ++p_;
    }
  }

  bool ProcessingInstruction() {
    p_ += 2;
    NameSpan target;
    if (!Name(&target)) return false;
    const uint8_t* t = base_ + target.At;
    bool reserved =
        target.Length == 3 && (t[0] | 0x20) == 'x' && (t[1] | 0x20) == 'm' && (t[2] | 0x20) == 'l';
    if (reserved) return false;
    if (Starts("?>")) {
      p_ += 2;
      return true;
    }
    if (!Space()) return false;
    for (;;) {
      const void* q = std::memchr(p_, '?', Left());
      if (!q) return false;
      p_ = static_cast<const uint8_t*>(q) + 1;
      if (p_ < end_ && *p_ == '>') {
        ++p_;
        return true;
      }
    }
  }

  // A quoted value of the XML declaration, with its characters checked by `ok`.
  template <typename Ok>
  bool DeclValue(Ok ok, const uint8_t** value, uint32_t* length) {
    SkipSpace();
    if (p_ == end_ || *p_ != '=') return false;
    ++p_;
    SkipSpace();
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
    uint8_t quote = *p_++;
    *value = p_;
    while (p_ < end_ && *p_ != quote) {
      if (!ok(*p_)) return false;
      ++p_;
    }
    if (p_ == end_) return false;
    *length = static_cast<uint32_t>(p_ - *value);
    ++p_;
    return true;
  }

  bool XmlDeclaration() {
    p_ += 5;
    const uint8_t* v;
    uint32_t n;
    SkipSpace();
    if (!Starts("version")) return false;
    p_ += 7;
    auto versionChar = [](uint8_t b) { return (b >= '0' && b <= '9') || b == '.'; };
    if (!DeclValue(versionChar, &v, &n)) return false;
    if (n < 3 || v[0] != '1' || v[1] != '.') return false;
    for (uint32_t i = 2; i < n; ++i) {
      if (v[i] < '0' || v[i] > '9') return false;
    }
    bool spaced = Space();
    if (spaced && Starts("encoding")) {
      p_ += 8;
      auto nameChar = [](uint8_t b) {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '.' || b == '_' || b == '-';
      };
      if (!DeclValue(nameChar, &v, &n)) return false;
      static const char kUtf8[] = "utf-8";
      if (n != 5) return false;
      for (uint32_t i = 0; i < 5; ++i) {
        uint8_t b = v[i] >= 'A' && v[i] <= 'Z' ? static_cast<uint8_t>(v[i] | 0x20) : v[i];
        if (b != static_cast<uint8_t>(kUtf8[i])) return false;
      }
      spaced = Space();
    }
    if (spaced && Starts("standalone")) {
      p_ += 10;
      auto letter = [](uint8_t b) { return b >= 'a' && b <= 'z'; };
      if (!DeclValue(letter, &v, &n)) return false;
      bool yes = n == 3 && std::memcmp(v, "yes", 3) == 0;
      bool no = n == 2 && std::memcmp(v, "no", 2) == 0;
      if (!yes && !no) return false;
      SkipSpace();
    }
    if (!Starts("?>")) return false;
    p_ += 2;
    return true;
  }

  // Appends to one of the two heap arrays of names; false when the heap refuses room.
  template <typename T>
  bool Add(T** array, uint32_t* count, uint32_t* room, const T& name) {
    if (*count == *room) {
      uint32_t grown = *room ? *room * 2 : 64;
      auto* bigger = static_cast<T*>(AllocMem(grown * sizeof(T)));
      if (!bigger) {
        noMemory_ = true;
        return false;
      }
      if (*array) std::memcpy(bigger, *array, *count * sizeof(T));
      FreeMem(*array);
      *array = bigger;
      *room = grown;
    }
    (*array)[(*count)++] = name;
    return true;
  }

  bool SameName(const NameSpan& a, const NameSpan& b) const {
    return a.Length == b.Length && std::memcmp(base_ + a.At, base_ + b.At, a.Length) == 0;
  }

  // '<' at p_: a start tag or an empty-element tag, with its attributes. *empty tells
  // which.
  bool StartTag(bool* empty) {
    ++p_;
    NameSpan name;
    if (!Name(&name)) return false;
    attributeCount_ = 0;
    for (;;) {
      bool spaced = Space();
      if (p_ == end_) return false;
      if (*p_ == '>' || Starts("/>")) {
        *empty = *p_ == '/';
        p_ += *empty ? 2 : 1;
        break;
      }
      if (!spaced) return false;
      NameSpan attribute;
      if (!Name(&attribute)) return false;
      if (!Add(&attributes_, &attributeCount_, &attributeRoom_, attribute)) return false;
      SkipSpace();
      if (p_ == end_ || *p_ != '=') return false;
      ++p_;
      SkipSpace();
      if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
      uint8_t quote = *p_++;
      while (p_ < end_ && *p_ != quote) {
        if (*p_ == '<') return false;
        if (*p_ == '&') {
          if (!Reference()) return false;
        } else {
          ++p_;
        }
      }
      if (p_ == end_) return false;
      ++p_;
    }
    if (!AttributesDistinct()) return false;
    if (depth_ > 0) open_[depth_ - 1].Child = true;
    if (*empty) return true;
    Open e{name, 0, false, false, false, IsVerbatim(name)};
    return Add(&open_, &depth_, &room_, e);
  }

  // A few attributes are compared pair by pair; many are sorted first, so that an element
  // with a great many of them costs no more than sorting them.
  bool AttributesDistinct() {
    constexpr uint32_t kPairwise = 16;
    if (attributeCount_ <= kPairwise) {
      for (uint32_t i = 1; i < attributeCount_; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
          if (SameName(attributes_[i], attributes_[j])) return false;
        }
      }
      return true;
    }
    const uint8_t* base = base_;
    std::sort(attributes_, attributes_ + attributeCount_,
              [base](const NameSpan& a, const NameSpan& b) {
                int order = std::memcmp(base + a.At, base + b.At, std::min(a.Length, b.Length));
                return order != 0 ? order < 0 : a.Length < b.Length;
              });
    for (uint32_t i = 1; i < attributeCount_; ++i) {
      if (SameName(attributes_[i], attributes_[i - 1])) return false;
    }
    return true;
  }

  // Character data up to the next markup: no "]]>" in it, every reference allowed. It is
  // one part of the open element's text.
  bool CharData() {
    const uint8_t* start = p_;
    bool solid = false;
    while (p_ < end_ && *p_ != '<') {
      uint8_t b = *p_;
      if (kPlainData[b]) {
        solid |= !IsSpace(b);
        ++p_;
      } else if (b == '&') {
        if (!Reference()) return false;
        solid = true;
      } else {  // ']'
        if (Starts("]]>")) return false;
        solid = true;
        ++p_;
      }
    }
    if (p_ == start) return true;
    Open& e = open_[depth_ - 1];
    if (e.Parts < 2) ++e.Parts;
    e.Solid |= solid;
    if (!solid && !Starts("</")) e.SpaceNotLast = true;
    return true;
  }

  bool CData() {
    Open& e = open_[depth_ - 1];
    if (e.Parts < 2) ++e.Parts;
    e.Solid = true;
    p_ += 9;
    for (;;) {
      const void* b = std::memchr(p_, ']', Left());
      if (!b) return false;
      p_ = static_cast<const uint8_t*>(b);
      if (Starts("]]>")) {
        p_ += 3;
        return true;
      }
      ++p_;
    }
  }

  bool EndTag() {
    p_ += 2;
    NameSpan name;
    if (!Name(&name)) return false;
    SkipSpace();
    if (p_ == end_ || *p_ != '>') return false;
    ++p_;
    const Open& e = open_[depth_ - 1];
    if (!SameName(e.Name, name)) return false;
    // The text pugixml keeps whole with white space alone only where it stands alone.
    if (e.Child ? e.Solid || (e.Verbatim && e.Parts) : e.Parts > 1 || e.SpaceNotLast) {
      everyPart_ = true;
    }
    --depth_;
    return true;
  }

  // The root element and everything inside it, without recursion.
  bool Element() {
    bool empty;
    if (!StartTag(&empty)) return false;
    while (depth_ > 0) {
      if (!CharData()) return false;
      if (p_ == end_) return false;
      if (Starts("</")) {
        if (!EndTag()) return false;
      } else if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<![CDATA[")) {
        if (!CData()) return false;
      } else if (Starts("<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (Starts("<!")) {
        return false;
      } else if (!StartTag(&empty)) {
        return false;
      }
    }
    return true;
  }

  const uint8_t* base_;
  const uint8_t* p_;
  const uint8_t* end_;
  const char* const* verbatim_ = nullptr;
  size_t verbatimCount_ = 0;
  static constexpr size_t kMaxVerbatim = 16;
  uint32_t verbatimLength_[kMaxVerbatim] = {};
  uint32_t verbatimLengths_ = 0;  // a bit for each length a name of the list has
  bool everyPart_ = false;
  bool noMemory_ = false;
  bool IsVerbatim(const NameSpan& name) const {
    if (name.Length >= 32 || !(verbatimLengths_ & (1u << name.Length))) return false;
    const char* text = reinterpret_cast<const char*>(base_ + name.At);
    for (size_t i = 0; i < verbatimCount_; ++i) {
      const char* v = verbatim_[i];
      if (verbatimLength_[i] == name.Length && v[0] == text[0] &&
          std::memcmp(v, text, name.Length) == 0) {
        return true;
      }
    }
    return false;
  }

  Open* open_ = nullptr;  // the open elements, innermost last
  uint32_t depth_ = 0;
  uint32_t room_ = 0;
  NameSpan* attributes_ = nullptr;  // the names of the start tag being read
  uint32_t attributeCount_ = 0;
  uint32_t attributeRoom_ = 0;
};

}  // namespace

ScoreXmlCheck CheckScoreXml(const uint8_t* data, uint32_t size, const char* const* verbatim,
                            size_t verbatimCount) {
  if (!AllCharactersAllowed(data, data + size)) return ScoreXmlCheck::Refused;
  Scanner scanner(data, size, verbatim, verbatimCount);
  if (!scanner.Document()) {
    return scanner.NoMemory() ? ScoreXmlCheck::NoMemory : ScoreXmlCheck::Refused;
  }
  return scanner.EveryPart() ? ScoreXmlCheck::EveryPart : ScoreXmlCheck::Plain;
}

bool IsWellFormedScore(const uint8_t* data, uint32_t size) {
  return CheckScoreXml(data, size, nullptr, 0) != ScoreXmlCheck::Refused;
}

}  // namespace lorvane
