#include "shell/window/report_pane.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace lorvane {

std::string LineBreaksOf(std::string_view text, bool* pendingReturn) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    if (c == '\n' && *pendingReturn) {
      *pendingReturn = false;
      continue;
    }
    *pendingReturn = c == '\r';
    shown += c == '\r' ? '\n' : c;
  }
  return shown;
}

ReportPane::ReportPane(QPlainTextEdit* edit) : edit_(edit), decoder_(QStringDecoder::System) {}

void ReportPane::Append(const char* text) {
  text_ += text;
  std::string shown = LineBreaksOf(text, &pendingReturn_);
  QString decoded = decoder_.decode(QByteArrayView(shown.data(), static_cast<qsizetype>(shown.size())));
  QTextCursor end(edit_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(decoded);
  edit_->moveCursor(QTextCursor::End);
  edit_->ensureCursorVisible();
}

void ReportPane::Clear() {
  text_.clear();
  pendingReturn_ = false;
  decoder_.resetState();
  edit_->clear();
}

}  // namespace lorvane
