// The report pane: the report text kept verbatim, and shown with its line ends as line
// breaks as it grows.
#pragma once

#include <QStringDecoder>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace lorvane {

// Turns the line ends of a piece of report into line feeds: "\r\n", and a lone "\r" or
// "\n" as well. `pendingReturn` carries a "\r" that ended the previous piece, so that a
// "\r\n" split across two appends makes one line break.
std::string LineBreaksOf(std::string_view text, bool* pendingReturn);

class ReportPane {
 public:
  explicit ReportPane(QPlainTextEdit* edit);

  void Append(const char* text);
  void Clear();

  const std::string& Text() const { return text_; }
  QPlainTextEdit* Edit() const { return edit_; }

 private:
  QPlainTextEdit* edit_;
  std::string text_;
  bool pendingReturn_ = false;
  QStringDecoder decoder_;  // keeps a character split across appends whole
};

}  // namespace lorvane
