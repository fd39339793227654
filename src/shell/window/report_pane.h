// The report pane: the report text kept verbatim, and shown with its line ends as line
// breaks as it grows. Lines that tell of a failure stand out from those that say OK, a
// notice from both, and the messages that are not part of the report are shown between
// its lines, set apart. Text comes in blocks of many lines: each run of lines of one look
// is put in at once, in its colour, and nothing shown before is laid out again.
#pragma once

#include <QStringDecoder>
#include <QTextFormat>
#include <string>
#include <string_view>

class QColor;
class QPalette;
class QPlainTextEdit;

namespace lorvane {

// Turns the line ends of a piece of report into line feeds: "\r\n", and a lone "\r" or
// "\n" as well. `pendingReturn` carries a "\r" that ended the previous piece, so that a
// "\r\n" split across two appends makes one line break.
std::string LineBreaksOf(std::string_view text, bool* pendingReturn);

// How a line of the pane is shown.
enum class LineLook {
  Plain,    // a line that says OK, and a blank line
  Failure,  // any other line of the report: a failure, a refusal, a halt
  Aside,    // a message that is not part of the report
  Notice,   // a line that tells of a file converted all the same: written under a name of its own
};

// The look of one finished report line, shown without its line end.
LineLook LookOfReportLine(std::string_view line);

// What stands before every line of a message that is not part of the report.
inline constexpr const char* kAsideMarker = "\u00bb ";

// The colour a look is shown in, one that reads on the palette's base; none (invalid) for
// a plain line, which keeps the palette's text colour.
QColor ColourOf(LineLook look, const QPalette& palette);

// Where a shown line keeps its look, so that it can be asked for (a text format property).
inline constexpr int kLookProperty = QTextFormat::UserProperty + 1;

class ReportPane {
 public:
  explicit ReportPane(QPlainTextEdit* edit);

  // Shows the text at the end. The pane follows the end when it was showing it; scrolled
  // elsewhere, or with a selection, it stays where the user put it.
  void Append(const char* text);
  void Append(std::string_view text);
  // Shows a message that is not part of the report, on lines of its own before the line
  // that is being written; Text() does not hold it.
  void AppendAside(const char* text);
  void Clear();

  const std::string& Text() const { return text_; }
  QPlainTextEdit* Edit() const { return edit_; }

 private:
  bool ShowingEnd() const;
  void ShowEnd();

  QPlainTextEdit* edit_;
  std::string text_;
  bool pendingReturn_ = false;
  QStringDecoder decoder_;  // keeps a character split across appends whole
  std::string openLine_;    // the shown line that the report has not ended yet
};

}  // namespace lorvane
