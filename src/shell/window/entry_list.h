// The list of the batch's entries as a desktop list: files and folders dropped on it from
// a file manager are taken, several entries can be selected, and Delete or the context
// menu's Remove takes the selected ones out. The window decides what the list holds.
#pragma once

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMimeData;

namespace lorvane {

inline constexpr const char* kRemoveText = "&Remove";

// The local paths that a drop names, in order, as the file system spells them; the other
// addresses are passed over.
std::vector<std::string> DroppedPaths(const QMimeData* data);

class EntryList : public QListWidget {
 public:
  explicit EntryList(QWidget* parent);

  // Called with the paths of a drop (never empty), and when the selected entries are to
  // be removed (some are selected).
  std::function<void(const std::vector<std::string>&)> OnDrop;
  std::function<void()> OnRemove;

  // The rows selected, from the last to the first, so that each can be taken out in turn.
  std::vector<int> SelectedRowsFromLast() const;

  // Remove, in the context menu and on the Delete key; enabled while entries are selected.
  QAction* RemoveAction() const { return remove_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateRemove();

  QAction* remove_;
};

}  // namespace lorvane
