#include "shell/window/profile.h"

#include <cstring>
#include <string_view>

#include "shell/window/settings_file.h"

namespace lorvane {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool EnclosedInQuotes(std::string_view s) {
  return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front();
}

// One line of the file: its text without the line end, and where the next line starts.
struct Line {
  std::string_view Text;
  size_t Begin;
  size_t Next;
  bool HasEnd;  // ends in a line feed (the last line of a file may not)
};

bool NextLine(const std::string& file, size_t at, Line* line) {
  if (at >= file.size()) return false;
  size_t feed = file.find('\n', at);
  size_t end = feed == std::string::npos ? file.size() : feed;
  size_t textEnd = end > at && file[end - 1] == '\r' ? end - 1 : end;
  *line = {std::string_view(file).substr(at, textEnd - at), at,
           feed == std::string::npos ? end : end + 1, feed != std::string::npos};
  return true;
}

// True for a "[name]" line; the name is what stands between the brackets.
bool SectionOf(std::string_view text, std::string_view* name) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return false;
  text.remove_prefix(1);
  size_t close = text.find(']');
  *name = Trim(text.substr(0, close));
  return true;
}

// True for a "key=value" line; comments (";") are not keys.
bool KeyOf(std::string_view text, std::string_view* key, std::string_view* value) {
  std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  size_t equal = text.find('=');
  if (equal == std::string_view::npos) return false;
  *key = Trim(text.substr(0, equal));
  *value = Trim(text.substr(equal + 1));
  return true;
}

// Where a key stands in the file, or where it would go.
struct Place {
  bool SectionFound = false;
  bool KeyFound = false;
  Line KeyLine{};          // the key's line, when found
  std::string_view Value;  // the key's value, blanks trimmed, quotes kept
  Line LastOfSection{};    // the section's last line that is not blank, its header included
};

// Only the first section of the name is searched, as the profile functions do.
Place Find(const std::string& file, std::string_view section, std::string_view key) {
  Place place;
  bool inside = false;
  Line line;
  for (size_t at = 0; NextLine(file, at, &line); at = line.Next) {
    std::string_view name;
    if (SectionOf(line.Text, &name)) {
      if (inside) break;
      if (EqualNoCase(name, section)) {
        inside = true;
        place.SectionFound = true;
        place.LastOfSection = line;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(line.Text).empty()) place.LastOfSection = line;
    std::string_view k;
    std::string_view v;
    if (KeyOf(line.Text, &k, &v) && EqualNoCase(k, key)) {
      place.KeyFound = true;
      place.KeyLine = line;
      place.Value = v;
      return place;
    }
  }
  return place;
}

// The value as it is written: enclosed in quotes when reading it back would otherwise
// lose its outer blanks or its own enclosing quotes.
std::string Encoded(std::string_view value) {
  bool quote = !value.empty() &&
               (IsBlank(value.front()) || IsBlank(value.back()) || EnclosedInQuotes(value));
  return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

// The file's own line end, so that an edited file keeps one style.
std::string LineEndOf(const std::string& file) {
  size_t feed = file.find('\n');
  return feed != std::string::npos && feed > 0 && file[feed - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

void ReadProfileString(const std::string& path, const char* section, const char* key, char* out,
                       size_t room) {
  out[0] = '\0';
  std::string file;
  if (ReadWholeFile(path, &file) != FileRead::Read) return;
  Place place = Find(file, section, key);
  if (!place.KeyFound) return;
  std::string_view value = place.Value;
  if (EnclosedInQuotes(value)) value = value.substr(1, value.size() - 2);
  if (value.size() >= room) return;
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
}

bool WriteProfileString(const std::string& path, const char* section, const char* key,
                        const char* value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  std::string file;
  if (ReadWholeFile(path, &file) == FileRead::Failed) return false;
  std::string eol = LineEndOf(file);
  std::string keyLine = std::string(key) + "=" + Encoded(value);
  Place place = Find(file, section, key);
  if (place.KeyFound) {
    size_t textEnd = place.KeyLine.Begin + place.KeyLine.Text.size();
    file.replace(place.KeyLine.Begin, textEnd - place.KeyLine.Begin, keyLine);
  } else if (place.SectionFound) {
    const Line& last = place.LastOfSection;
    file.insert(last.Next, (last.HasEnd ? "" : eol) + keyLine + eol);
  } else {
    if (!file.empty() && file.back() != '\n') file += eol;
    Line lastLine{};
    Line line;
    for (size_t at = 0; NextLine(file, at, &line); at = line.Next) lastLine = line;
    if (!file.empty() && !Trim(lastLine.Text).empty()) file += eol;
    file += "[" + std::string(section) + "]" + eol + keyLine + eol;
  }
  return ReplaceWholeFile(path, file);
}

namespace {

std::string_view Unquoted(std::string_view value) {
  return EnclosedInQuotes(value) ? value.substr(1, value.size() - 2) : value;
}

// Where the first section of the name stands: from its header to the next section's
// header (or the end), and whether it is there at all.
struct SectionSpan {
  bool Found = false;
  size_t Begin = 0;  // its header line
  size_t End = 0;    // the next section's header, or the end of the file
};

SectionSpan FindSection(const std::string& file, std::string_view section) {
  SectionSpan span;
  Line line;
  for (size_t at = 0; NextLine(file, at, &line); at = line.Next) {
    std::string_view name;
    if (!SectionOf(line.Text, &name)) continue;
    if (span.Found) {
      span.End = line.Begin;
      return span;
    }
    if (EqualNoCase(name, section)) {
      span.Found = true;
      span.Begin = line.Begin;
    }
  }
  span.End = file.size();
  return span;
}

}  // namespace

ProfileKeys ReadProfileSection(const std::string& path, const char* section) {
  ProfileKeys keys;
  std::string file;
  if (ReadWholeFile(path, &file) != FileRead::Read) return keys;
  SectionSpan span = FindSection(file, section);
  if (!span.Found) return keys;
  Line line;
  NextLine(file, span.Begin, &line);  // the header
  for (size_t at = line.Next; at < span.End && NextLine(file, at, &line); at = line.Next) {
    std::string_view key;
    std::string_view value;
    if (KeyOf(line.Text, &key, &value)) keys.emplace_back(key, Unquoted(value));
  }
  return keys;
}

bool WriteProfileSection(const std::string& path, const char* section, const ProfileKeys& keys) {
  if (HasLineBreak(section)) return false;
  for (const auto& [key, value] : keys) {
    if (HasLineBreak(key) || HasLineBreak(value)) return false;
  }
  std::string file;
  if (ReadWholeFile(path, &file) == FileRead::Failed) return false;
  std::string eol = LineEndOf(file);
  std::string text;
  if (!keys.empty()) {
    text = "[" + std::string(section) + "]" + eol;
    for (const auto& [key, value] : keys) text += key + "=" + Encoded(value) + eol;
  }
  SectionSpan span = FindSection(file, section);
  if (span.Found) {
    file.replace(span.Begin, span.End - span.Begin, text);
  } else if (!text.empty()) {
    if (!file.empty() && file.back() != '\n') file += eol;
    // A blank line before a new section, as WriteProfileString leaves one.
    if (!file.empty()) {
      Line last{};
      Line line;
      for (size_t at = 0; NextLine(file, at, &line); at = line.Next) last = line;
      if (!Trim(last.Text).empty()) file += eol;
    }
    file += text;
  } else {
    return true;
  }
  return ReplaceWholeFile(path, file);
}

}  // namespace lorvane
