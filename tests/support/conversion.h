// Runs the converter on a byte buffer, as ConvertFile would, and hands back what the
// report said, the result and the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lorvane::test {

struct Conversion {
  std::string Report;
  uint16_t Result = 0;
  std::vector<uint8_t> Document;
};

// Options are the job's option bits; OptReport is always added, as ConvertFile does.
Conversion Convert(const std::vector<uint8_t>& source, uint32_t options = 0,
                   const char* srcName = "song.gp3", uint32_t effMask = 0);

// Collects everything appended to the report while it lives.
class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  static void Append(void* user, const char* text);
  std::string text_;
};

// The closing lines of every failure report.
inline constexpr const char* kNotTranslated =
    "Tab was not translated\r\n"
    "/*****************************************************************************/\r\n";

// The whole report of a file that is no Guitar Pro file, and of a source that cannot be opened.
inline std::string BadFileType(const std::string& source) {
  return "Bad file type in " + source + "\r\n" + kNotTranslated;
}
inline std::string CantOpen(const std::string& source) {
  return "Can't open " + source + "\n";
}

}  // namespace lorvane::test
