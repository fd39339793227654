/*
 * Feeds report text into a plain text edit while keeping the original bytes apart. Each append
 * normalises line ends, finishes the line left open by the previous append, inserts the complete
 * lines in runs of one look, and leaves any remainder open as the document's last block. Asides go
 * in just above that block. The pending return, the decoder and the open line carry over between
 * appends, so pieces must arrive in order, and clearing resets all three.
 */
#include "shell/window/report_pane.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

#include "shell/batch/batch_output.h"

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
    // The "\r" has already been shown as a break, so the "\n" after it is dropped. "ab\r" followed
    // by "\ncd" in the next piece gives "ab\n" and then "cd"; "\r\r\n" gives two breaks.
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
  // The ending needs text before it: "song OK" is plain, but a line that is just " OK" is not.
  if (line.size() > kOkEnd.size() && line.substr(line.size() - kOkEnd.size()) == kOkEnd) {
    return LineLook::Plain;
  }
  return line.find(kNameTakenNotice) != std::string_view::npos ? LineLook::Notice
                                                               : LineLook::Failure;
}

QColor ColourOf(LineLook look, const QPalette& palette) {
  // Darker shades on a light base, lighter ones on a dark base.
  bool darkBase = palette.color(QPalette::Base).lightness() < 128;
  switch (look) {
    case LineLook::Failure:
      return darkBase ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28);
    case LineLook::Aside:
      return darkBase ? QColor(0xff, 0xbe, 0x6f) : QColor(0x98, 0x56, 0x00);
    case LineLook::Notice:
      return darkBase ? QColor(0x99, 0xc1, 0xf1) : QColor(0x1a, 0x5f, 0xb4);
    case LineLook::Plain:
      break;
  }
  // An invalid colour makes FormatOf set no foreground, so the text keeps following the palette.
  return QColor();
}

ReportPane::ReportPane(QPlainTextEdit* edit) : edit_(edit), decoder_(QStringDecoder::Utf8) {}

void ReportPane::Append(const char* text) {
  Append(std::string_view(text));
}

void ReportPane::Append(std::string_view text) {
  if (text.empty()) return;
  text_ += text;
  const std::string shown = LineBreaksOf(text, &pendingReturn_);
  // Asked before inserting, because new lines raise the scroll bar's maximum and the view would no
  // longer count as being at the end.
  const bool follow = ShowingEnd();
  const QPalette& palette = edit_->palette();
  auto decode = [this](std::string_view bytes) {
    return decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  };

  QTextCursor end(edit_->document());
  end.movePosition(QTextCursor::End);
  // Groups the insertions below into one edit, so the document is updated once for the whole block
  // of text. Each path out must end it.
  end.beginEditBlock();
  size_t feed = shown.find('\n');
  if (feed == std::string::npos) {
    end.insertText(decode(shown), FormatOf(LineLook::Plain, palette));
    openLine_ += shown;
    end.endEditBlock();
    if (follow) ShowEnd();
    return;
  }
  // The first line ends the one begun before: its look is that of the whole line.
  std::string_view first(shown.data(), feed);
  // The look depends on how a line ends, so it is known only now: "song" left open and then " OK"
  // is judged as "song OK".
  LineLook look = LookOfReportLine(openLine_ + std::string(first));
  if (!openLine_.empty() && look != LineLook::Plain) {
    // The open part was inserted as plain before its look was known. It is all the last block
    // holds, so the whole block is recoloured.
    QTextCursor line(edit_->document()->lastBlock());
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    line.mergeCharFormat(FormatOf(look, palette));
  }
  end.insertText(decode(shown.substr(0, feed + 1)), FormatOf(look, palette));

  // Then each run of whole lines of one look, in one piece.
  size_t at = feed + 1;
  // Bytes from here up to the current line wait to be inserted in runLook. The first run starts
  // empty, so a first line with another look flushes nothing.
  size_t runStart = at;
  LineLook runLook = LineLook::Plain;
  auto endRun = [&](size_t runEnd) {
    if (runEnd > runStart) {
      end.insertText(decode(std::string_view(shown).substr(runStart, runEnd - runStart)),
                     FormatOf(runLook, palette));
    }
    runStart = runEnd;
  };
  for (size_t next; (next = shown.find('\n', at)) != std::string::npos; at = next + 1) {
    LineLook lineLook = LookOfReportLine(std::string_view(shown).substr(at, next - at));
    // A change of look flushes the lines before this one: two OK lines and a failure make two
    // insertions, not three.
    if (lineLook != runLook) {
      endRun(at);
      runLook = lineLook;
    }
  }
  endRun(at);
  openLine_.assign(shown, at, std::string::npos);
  // The decoder keeps state, so every byte passes through it once and in order; this remainder
  // comes after all the runs.
  if (!openLine_.empty()) end.insertText(decode(openLine_), FormatOf(LineLook::Plain, palette));
  end.endEditBlock();
  if (follow) ShowEnd();
}

void ReportPane::AppendAside(const char* text) {
  QString lines = QString::fromUtf8(text);
  while (lines.endsWith(QLatin1Char('\n')) || lines.endsWith(QLatin1Char('\r'))) lines.chop(1);
  if (lines.isEmpty()) return;
  QString marked;
  for (const QString& line : lines.split(QLatin1Char('\n'))) {
    QString bare = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    marked += QString::fromUtf8(kAsideMarker) + bare + QLatin1Char('\n');
  }
  const bool follow = ShowingEnd();
  // Before the line being written, so that a report line is never cut in two.
  QTextCursor at(edit_->document()->lastBlock());
  // The cursor stands at the start of the last block and the text ends in a line feed, so an open
  // "song" moves down intact below the message.
  at.insertText(marked, FormatOf(LineLook::Aside, edit_->palette()));
  if (follow) ShowEnd();
}

void ReportPane::Clear() {
  text_.clear();
  pendingReturn_ = false;
  // Drops the bytes of a half-received character, which would otherwise join the first bytes of
  // the next report.
  decoder_.resetState();
  edit_->clear();
  openLine_.clear();
}

bool ReportPane::ShowingEnd() const {
  const QScrollBar* bar = edit_->verticalScrollBar();
  return bar->value() >= bar->maximum() && !edit_->textCursor().hasSelection();
}

void ReportPane::ShowEnd() {
  QScrollBar* bar = edit_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace lorvane
