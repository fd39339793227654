/*
 * Shows report text as it arrives in pieces that may end in the middle of a line, a line end or a
 * character. Append keeps the raw bytes, then normalises line ends, decodes, inserts at the end
 * and colours the lines that have become complete. AppendAside puts its messages above the
 * unfinished line. Both depend on openLine_, the block number of that line, which must stay in
 * step with the document.
 */
#include "shell/window/report_pane.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace lorvane {

namespace {

constexpr std::string_view kOkEnd = " OK";

QTextCharFormat FormatOf(LineLook look, const QPalette& palette) {
  QTextCharFormat format;
  format.setProperty(kLookProperty, static_cast<int>(look));
  QColor colour = ColourOf(look, palette);
  if (colour.isValid()) format.setForeground(colour);
  if (look == LineLook::Aside) format.setFontItalic(true);
  return format;
}

}  // namespace

std::string LineBreaksOf(std::string_view text, bool* pendingReturn) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // The "\r" has already given its line break, so the "\n" after it is dropped: "a\r" and then
    // "\nb" become "a\n" and "b".
    if (c == '\n' && *pendingReturn) {
      *pendingReturn = false;
      continue;
    }
    *pendingReturn = c == '\r';
    shown += c == '\r' ? '\n' : c;
  }
  return shown;
}

LineLook LookOfReportLine(std::string_view line) {
  if (line.empty()) return LineLook::Plain;
  // The text must be longer than the ending itself, so a line of just " OK" counts as a failure.
  bool ok = line.size() > kOkEnd.size() && line.substr(line.size() - kOkEnd.size()) == kOkEnd;
  return ok ? LineLook::Plain : LineLook::Failure;
}

QColor ColourOf(LineLook look, const QPalette& palette) {
  // Darker shades on a light base, lighter ones on a dark base.
  bool darkBase = palette.color(QPalette::Base).lightness() < 128;
  switch (look) {
    case LineLook::Failure:
      return darkBase ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28);
    case LineLook::Aside:
      return darkBase ? QColor(0xff, 0xbe, 0x6f) : QColor(0x98, 0x56, 0x00);
    case LineLook::Plain:
      break;
  }
  return QColor();
}

ReportPane::ReportPane(QPlainTextEdit* edit) : edit_(edit), decoder_(QStringDecoder::System) {}

void ReportPane::Append(const char* text) {
  text_ += text;
  std::string shown = LineBreaksOf(text, &pendingReturn_);
  QString decoded =
      decoder_.decode(QByteArrayView(shown.data(), static_cast<qsizetype>(shown.size())));
  QTextCursor end(edit_->document());
  end.movePosition(QTextCursor::End);
  // The format is passed explicitly so that new text does not take on the look of the text before
  // it.
  end.insertText(decoded, FormatOf(LineLook::Plain, edit_->palette()));
  MarkFinishedLines();
  ShowEnd();
}

void ReportPane::AppendAside(const char* text) {
  QString lines = QString::fromLocal8Bit(text);
  while (lines.endsWith(QLatin1Char('\n')) || lines.endsWith(QLatin1Char('\r'))) lines.chop(1);
  if (lines.isEmpty()) return;
  QString marked;
  int count = 0;
  for (const QString& line : lines.split(QLatin1Char('\n'))) {
    QString bare = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    marked += QString::fromUtf8(kAsideMarker) + bare + QLatin1Char('\n');
    ++count;
  }
  // Before the line being written, so that a report line is never cut in two.
  QTextCursor at(edit_->document()->findBlockByNumber(openLine_));
  at.insertText(marked, FormatOf(LineLook::Aside, edit_->palette()));
  // The inserted lines push the unfinished line down: with openLine_ at 3, a message of two lines
  // fills blocks 3 and 4 and openLine_ becomes 5. MarkFinishedLines therefore does not judge
  // messages as report lines.
  openLine_ += count;
  ShowEnd();
}

void ReportPane::Clear() {
  text_.clear();
  pendingReturn_ = false;
  // Half a character left from the old report would otherwise be joined to the first bytes of the
  // next one.
  decoder_.resetState();
  edit_->clear();
  openLine_ = 0;
}

void ReportPane::MarkFinishedLines() {
  QTextDocument* document = edit_->document();
  // The last block has no line break after it yet, so its look is still undecided.
  int last = document->blockCount() - 1;
  for (; openLine_ < last; ++openLine_) {
    QTextBlock block = document->findBlockByNumber(openLine_);
    LineLook look = LookOfReportLine(block.text().toStdString());
    if (look == LineLook::Plain) continue;
    QTextCursor line(block);
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    line.mergeCharFormat(FormatOf(look, edit_->palette()));
  }
}

void ReportPane::ShowEnd() {
  edit_->moveCursor(QTextCursor::End);
  edit_->ensureCursorVisible();
}

}  // namespace lorvane
