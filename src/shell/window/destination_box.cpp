/*
 * Turns a drop on a one-line edit into a destination folder and marks text that is too long. The
 * drag handlers and the drop handler ask DroppedFolder the same question, so what a drag is shown
 * as accepting is what the drop takes. A drop does not change the text here: the folder goes to
 * OnDrop, whose owner decides. Each text change, typed or set by code, runs ShowLength, which
 * restyles the box and leaves the text alone.
 */
#include "shell/window/destination_box.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "convert/convert_file.h"
#include "shell/window/entry_list.h"
#include "shell/window/native_path.h"
#include "shell/window/report_pane.h"

namespace lorvane {

namespace {

constexpr const char* kTooLongTip = "Longer than the 260 characters a path may have";

}  // namespace

std::string DroppedFolder(const QMimeData* data) {
  std::vector<std::string> paths = DroppedPaths(data);
  if (paths.empty()) return "";
  // Only the first local path counts. A dropped /music/a.gp gives /music, and so does the folder
  // /music itself; a path that does not exist is treated as a file and gives its parent.
  QFileInfo first(TextOf(paths.front()));
  QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
  return NativePath(QDir::cleanPath(folder));
}

DestinationBox::DestinationBox(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { ShowLength(); });
}

bool DestinationBox::TooLong() const {
  // Counts the bytes of the converted text, so an accented letter can weigh more than one. Exactly
  // kMaxPath still fits.
  return Utf8Of(text()).size() > kMaxPath;
}

// A drop that names local paths gives a folder; one that names other addresses is
// refused; plain text is typed in as the box takes any text.
void DestinationBox::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    QLineEdit::dragEnterEvent(event);
    return;
  }
  dragMoveEvent(event);
}

void DestinationBox::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    QLineEdit::dragMoveEvent(event);
    return;
  }
  if (DroppedFolder(event->mimeData()).empty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DestinationBox::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    QLineEdit::dropEvent(event);
    return;
  }
  std::string folder = DroppedFolder(event->mimeData());
  if (folder.empty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (OnDrop) OnDrop(folder);
}

void DestinationBox::ShowLength() {
  // Starts from the parent's palette, not the box's own, so that an earlier error colour is gone
  // once the text fits again.
  QPalette shown = parentWidget() ? parentWidget()->palette() : QPalette();
  if (TooLong()) {
    QColor error = ColourOf(LineLook::Failure, shown);
    // The Disabled group is left out, so a disabled box keeps its usual greyed text.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      shown.setColor(group, QPalette::Text, error);
    }
    setToolTip(QString::fromUtf8(kTooLongTip));
  } else {
    setToolTip(QString());
  }
  setPalette(shown);
}

}  // namespace lorvane
