/*
 * Builds each JSON object by joining strings, with no JSON library, and hands it to the sink as
 * one finished line. The overrides of JsonLines wrap their arguments in an object and pass it to
 * Line; free text goes through JsonString, directly or piece by piece through Lines. JsonString
 * escapes line ends and zero bytes, so neither can break an object in two or cut short the C
 * string the sink gets.
 */
#include "shell/batch/json_lines.h"

#include <cstdio>

#include "core/tally.h"
#include "shell/batch/failure_reasons.h"

namespace lorvane {

namespace {

constexpr char kChangedClass = '+';

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are none.
size_t Utf8Length(const std::string& s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  // Leads 0x80 to 0xC1 get 0: continuation bytes, and leads that could only start overlong forms.
  // Leads above 0xF4 fall into the 3 case and are refused by the next test, which also keeps the
  // reads below inside the text.
  size_t n = lead >= 0xF0 && lead <= 0xF4  ? 4
             : lead >= 0xE0                ? 3
             : lead >= 0xC2 && lead < 0xE0 ? 2
                                           : 0;
  if (n == 0 || lead > 0xF4 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, surrogates or values past U+10FFFF.
  unsigned char second = byte(i + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second >= 0xA0) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second >= 0x90) return 0;
  return n;
}

// Each piece keeps its line end: "a\nb" gives ["a\n","b"], and an empty text gives [].
std::string Lines(const std::string& text) {
  std::string out = "[";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (start > 0) out += ',';
    out += JsonString(text.substr(start, end - start));
    start = end;
  }
  return out + "]";
}

std::string TallyRows(const uint32_t* tally) {
  std::string out = "[";
  bool first = true;
  for (int row = 0; row < kTallyRows; ++row) {
    // Rows with a zero count are left out, so the comma hangs on `first` and not on the row
    // number.
    if (!tally[row]) continue;
    if (!first) out += ',';
    first = false;
    // The first character of a tally name is its class mark, tested below for "changed" and
    // skipped here.
    out += "{\"row\":" + JsonString(kTallyNames[row] + 1) +
           ",\"changed\":" + (kTallyNames[row][0] == kChangedClass ? "true" : "false") +
           ",\"count\":" + std::to_string(tally[row]) + "}";
  }
  return out + "]";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (size_t n = Utf8Length(text, i)) {
      out.append(text, i, n);
      i += n;
      continue;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    }
    ++i;
  }
  return out + "\"";
}

std::string FileObject(const FileOutcome& file) {
  return "{\"type\":\"file\",\"source\":" + JsonString(file.Source) +
         ",\"document\":" + (file.Document ? JsonString(*file.Document) : "null") +
         ",\"result\":" + std::to_string(file.Result) +
         (file.Document ? "" : ",\"reason\":" + JsonString(FileFailureReason(file))) +
         ",\"renamed\":" + (file.Renamed ? "true" : "false") + ",\"report\":" + Lines(file.Report) +
         ",\"tally\":" + TallyRows(file.Tally) + "}";
}

void JsonLines::Line(const std::string& object) {
  if (sink_) sink_(user_, (object + "\n").c_str());
}

void JsonLines::File(const FileOutcome& file) {
  Line(FileObject(file));
}

void JsonLines::Tree(const std::string& entry, bool ok, const std::string& text) {
  Line("{\"type\":\"tree\",\"entry\":" + JsonString(entry) + ",\"ok\":" + (ok ? "true" : "false") +
       ",\"report\":" + Lines(text) + "}");
}

void JsonLines::Report(const std::string& text) {
  Line("{\"type\":\"report\",\"report\":" + Lines(text) + "}");
}

void JsonLines::PassedOver(const std::string& text) {
  Line("{\"type\":\"passed_over\",\"message\":" + JsonString(text) + "}");
}

}  // namespace lorvane
