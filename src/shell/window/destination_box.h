// The destination box: the one line that names the destination folder. A drop from a
// file manager gives it the local path of the first folder dropped (of a file: its
// folder), never the address text. A path longer than the window keeps stays as typed,
// shown as an error, so that it is never cut into the name of another folder.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

class QMimeData;

namespace lorvane {

// The folder a drop names: the first local path, or the folder of a file; empty when the
// drop names no local path.
std::string DroppedFolder(const QMimeData* data);

class DestinationBox : public QLineEdit {
 public:
  explicit DestinationBox(QWidget* parent);

  // Called with the folder of a drop.
  std::function<void(const std::string& folder)> OnDrop;

  // The text, as the path it names, is longer than the longest path.
  bool TooLong() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowLength();
};

}  // namespace lorvane
