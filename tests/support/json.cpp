/*
 * Parses JSON text into a tree of Json values by recursive descent and looks members up in it.
 * ParseJson runs a Reader over the whole text; Value picks a branch by the first character and
 * calls itself for members and items. The parsing methods share one position, at_, which only
 * moves forward, and signal failure by returning false, which ends the parse. Lookups search the
 * members linearly, in the order they were written.
 */
#include "json.h"

#include <cstdlib>

namespace lorvane::test {

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Whole(Json* value) {
    if (!Value(value)) return false;
    Space();
    return at_ == text_.size() || Fail("text after the value");
  }
  const std::string& Error() const { return error_; }

 private:
  // Keeps the first message only. The innermost failure comes first, so a caller's broader one,
  // such as a missing member name after an unended string, does not replace it. The offset may lie
  // just past the offending character where that was already consumed.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at " + std::to_string(at_);
    return false;
  }
  void Space() {
    while (at_ < text_.size() && std::string(" \t\n\r").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  // Tests a prefix only: nullx passes here, and the leftover x then fails in the caller.
  bool Word(const char* word) {
    std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return Fail("unknown word");
    at_ += w.size();
    return true;
  }
  // The first byte carries the sequence length and the top bits, each further byte six more bits:
  // 0x20AC becomes E2 82 AC.
  static void PutUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | code >> 6));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | code >> 12));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | code >> 18));
      out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  bool Hex4(unsigned* code) {
    // This one check covers all four reads of the loop.
    if (at_ + 4 > text_.size()) return Fail("short \\u escape");
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return Fail("bad \\u escape");
      *code = *code << 4 | static_cast<unsigned>(d);
    }
    return true;
  }
  // Appends to out without clearing it, so callers pass an empty string, and they call only while
  // at_ is inside the text.
  bool String(std::string* out) {
    if (text_[at_] != '"') return Fail("no string");
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) return Fail("unended string");
      // Unsigned, so that bytes from 0x80 up do not compare as negative and fail as control
      // characters. They are copied unchanged, without a check of their UTF-8 form.
      auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (at_ >= text_.size()) return Fail("unended escape");
      char e = text_[at_++];
      // The two strings run in parallel: n at index 5 of simple stands for the line feed at index
      // 5 of meant. An escape added to one needs its partner in the other.
      const std::string simple = "\"\\/bfnrt";
      const std::string meant = "\"\\/\b\f\n\r\t";
      size_t k = simple.find(e);
      if (k != std::string::npos) {
        out->push_back(meant[k]);
      } else if (e == 'u') {
        unsigned code = 0;
        if (!Hex4(&code)) return false;
        if (code >= 0xD800 && code < 0xDC00) {
          unsigned low = 0;
          if (text_.compare(at_, 2, "\\u") != 0) return Fail("lone surrogate");
          at_ += 2;
          if (!Hex4(&low) || low < 0xDC00 || low >= 0xE000) return Fail("bad surrogate pair");
          // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
          return Fail("lone surrogate");
        }
        PutUtf8(code, out);
      } else {
        return Fail("unknown escape");
      }
    }
  }
  // strtod gets only the characters checked here, so it cannot read on into the text or take forms
  // of its own such as hex.
  bool Number(double* out) {
    size_t start = at_;
    if (text_[at_] == '-') ++at_;
    auto digits = [&] {
      size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (!digits()) return Fail("bad number");
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return Fail("bad fraction");
    }
    *out = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
    return true;
  }
  bool Value(Json* v) {
    Space();
    if (at_ >= text_.size()) return Fail("no value");
    char c = text_[at_];
    if (c == '{') {
      v->Type = Json::Kind::Object;
      ++at_;
      Space();
      if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
      for (;;) {
        Space();
        std::string key;
        // A comma must bring another member: after a trailing one, the closing brace is read here
        // as a name and fails.
        if (at_ >= text_.size() || !String(&key)) return Fail("no member name");
        Space();
        if (at_ >= text_.size() || text_[at_++] != ':') return Fail("no ':'");
        Json member;
        if (!Value(&member)) return false;
        // Names and Values must grow together, as operator[] pairs them by index. A repeated name
        // is stored again, not merged.
        v->Names.push_back(key);
        v->Values.push_back(member);
        Space();
        if (at_ >= text_.size()) return Fail("unended object");
        char next = text_[at_++];
        if (next == '}') return true;
        if (next != ',') return Fail("no ',' in an object");
      }
    }
    if (c == '[') {
      v->Type = Json::Kind::Array;
      ++at_;
      Space();
      if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
      for (;;) {
        Json item;
        if (!Value(&item)) return false;
        v->Items.push_back(item);
        Space();
        if (at_ >= text_.size()) return Fail("unended array");
        char next = text_[at_++];
        if (next == ']') return true;
        if (next != ',') return Fail("no ',' in an array");
      }
    }
    if (c == '"') {
      v->Type = Json::Kind::String;
      return String(&v->String);
    }
    if (c == 't' || c == 'f') {
      v->Type = Json::Kind::Bool;
      v->Bool = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    // Sets nothing on v, so a null is whatever a default-made Json is; callers therefore hand in a
    // fresh one.
    if (c == 'n') return Word("null");
    // Whatever is left is tried as a number, so a stray letter is reported as a bad number.
    v->Type = Json::Kind::Number;
    return Number(&v->Number);
  }

  // A reference, so the caller's text must outlive the reader.
  const std::string& text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

// Tells a missing member from one that is null, which operator[] alone cannot.
bool Json::Has(const std::string& key) const {
  for (const std::string& name : Names) {
    if (name == key) return true;
  }
  return false;
}

// The first of repeated names wins. A missing key yields a shared null, so a chain of lookups
// through absent members ends in null as well. A found member is returned by reference into this
// value and lives no longer than it.
const Json& Json::operator[](const std::string& key) const {
  static const Json kNull;
  for (size_t i = 0; i < Names.size(); ++i) {
    if (Names[i] == key) return Values[i];
  }
  return kNull;
}

std::vector<std::string> Json::Keys() const {
  return Names;
}

// The value is reset first and, after a failure, keeps what was read up to that point. The error
// is written on failure only and may be null; value may not.
bool ParseJson(const std::string& text, Json* value, std::string* error) {
  Reader reader(text);
  *value = Json{};
  bool ok = reader.Whole(value);
  if (!ok && error) *error = reader.Error();
  return ok;
}

}  // namespace lorvane::test
