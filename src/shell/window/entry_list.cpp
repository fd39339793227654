/*
 * Takes drops of local files and offers one Remove action for the selected rows, without changing
 * the list's contents itself. Paths of a drop go to OnDrop and a removal request to OnRemove; the
 * owner then updates its entries and the rows together. The Delete key and the context menu share
 * the same action, and UpdateRemove keeps its enabled state in step with the selection and with
 * the list being enabled.
 */
#include "shell/window/entry_list.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "shell/window/native_path.h"

namespace lorvane {

namespace {

bool HasLocalPaths(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  // Stops at the first local address, so a mixed drag is accepted for the local part of it.
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    if (!path.isEmpty()) paths.push_back(NativePath(path));
  }
  return paths;
}

EntryList::EntryList(QWidget* parent)
    : QListWidget(parent), remove_(new QAction(QString::fromUtf8(kRemoveText), this)) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);

  remove_->setShortcut(QKeySequence::Delete);
  // Delete acts only while the list itself has the focus; in a text box it still deletes
  // characters.
  remove_->setShortcutContext(Qt::WidgetShortcut);
  addAction(remove_);
  connect(remove_, &QAction::triggered, this, [this] {
    if (OnRemove && !selectedItems().isEmpty()) OnRemove();
  });
  connect(this, &QListWidget::itemSelectionChanged, this, [this] { UpdateRemove(); });
  UpdateRemove();
}

std::vector<int> EntryList::SelectedRowsFromLast() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  // Sorting through reverse iterators gives descending order, and unique needs equal rows side by
  // side. Rows 1, 4 and 3 come back as 4, 3, 1: taking out row 4 first leaves 3 and 1 pointing at
  // the same entries.
  std::sort(rows.rbegin(), rows.rend());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// A drag that enters is taken or turned away as one that moves over the list.
void EntryList::dragEnterEvent(QDragEnterEvent* event) {
  dragMoveEvent(event);
}

void EntryList::dragMoveEvent(QDragMoveEvent* event) {
  if (HasLocalPaths(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void EntryList::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = DroppedPaths(event->mimeData());
  if (paths.empty()) {
    event->ignore();
    return;
  }
  // A copy: the file manager keeps its files where they are.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (OnDrop) OnDrop(paths);
}

void EntryList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // The menu only borrows the action, which belongs to the list and outlives this local menu.
  menu.addAction(remove_);
  menu.exec(event->globalPos());
}

void EntryList::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  // Disabling the list, as happens while a batch runs, must also disable Remove, although the
  // selection has not changed.
  if (event->type() == QEvent::EnabledChange) UpdateRemove();
}

void EntryList::UpdateRemove() {
  remove_->setEnabled(isEnabled() && !selectedItems().isEmpty());
}

}  // namespace lorvane
