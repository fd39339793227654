/*
 * Covers dropping folders on the destination box and its limit on path length. DroppedFolder turns
 * the dragged addresses into one folder, tried here on real files in a temporary directory. The
 * box is then driven through Qt's own drag events: a drop reaches the owner through OnDrop, while
 * the box's text stays as it was. The length rows type into one box and watch TooLong and the
 * tooltip change together.
 */
#include "shell/window/destination_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

QUrl Local(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

TEST(DroppedFolder, TheFirstLocalPathAFolderItselfAFileItsFolder) {
  TempDir dir;
  // The paths exist on disk, so that a dropped file can be told from a dropped folder: song.gp4
  // has to give "out", while "out/sub" gives itself.
  fs::create_directories(dir / "out/sub");
  WriteFile(dir / "out/song.gp4", kNotATab);
  struct Row {
    const char* Name;
    QList<QUrl> Urls;
    std::string Folder;
  };
  const Row rows[] = {
      {"a folder", {Local(dir / "out")}, dir / "out"},
      {"a folder given with its separator", {Local(dir / "out/sub/")}, dir / "out/sub"},
      {"a file: its folder", {Local(dir / "out/song.gp4")}, dir / "out"},
      {"several: the first", {Local(dir / "out/sub"), Local(dir / "out")}, dir / "out/sub"},
      {"the first local one",
       {QUrl(QStringLiteral("https://example.org/x")), Local(dir / "out")},
       dir / "out"},
      {"no local path", {QUrl(QStringLiteral("https://example.org/x"))}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    QMimeData data;
    data.setUrls(row.Urls);
    EXPECT_EQ(DroppedFolder(&data), row.Folder);
  }
}

// Drops `data` on the box as a file manager does; false when the box refused the drag.
bool DropOn(DestinationBox& box, QMimeData* data) {
  const QPoint at = box.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once, so the answer can be read from the event as soon as it returns. A
  // drag refused on entry gets no drop event.
  QCoreApplication::sendEvent(&box, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(&box, &drop);
  return drop.isAccepted();
}

TEST(DestinationBox, ADropNamesItsFolderAndNeverItsAddressText) {
  TempDir dir;
  fs::create_directories(dir / "out");
  DestinationBox box(nullptr);
  box.show();
  std::vector<std::string> dropped;
  box.OnDrop = [&](const std::string& folder) { dropped.push_back(folder); };
  // A known text, so that a drop writing into the box would show up below.
  box.setText(QStringLiteral("/before/"));
  // What a file manager gives: the addresses, and their text besides.
  QMimeData folders;
  // Two folders are dropped, but OnDrop is expected to run once, with the first.
  folders.setUrls({Local(dir / "out"), Local(Utf8Path(dir.Path()))});
  folders.setText(
      QString::fromStdString("file://" + (dir / "out") + "\nfile://" + Utf8Path(dir.Path())));
  EXPECT_TRUE(DropOn(box, &folders));
  EXPECT_EQ(dropped, std::vector<std::string>{dir / "out"});
  EXPECT_EQ(box.text().toStdString(), "/before/");
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
  EXPECT_FALSE(DropOn(box, &remote));
  EXPECT_EQ(dropped.size(), 1u);
  EXPECT_EQ(box.text().toStdString(), "/before/");
}

TEST(DestinationBox, TooLongPastTheLongestPathAsTheBytesOfThePath) {
  DestinationBox box(nullptr);
  struct Row {
    std::string Text;
    bool TooLong;
  };
  const Row rows[] = {
      {"/" + std::string(259, 'd'), false},
      {"/" + std::string(260, 'd'), true},
      {"/" + std::string(257, 'd') + "\u00e9", false},  // two bytes: 260
      {"/" + std::string(258, 'd') + "\u00e9", true},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Text.size());
    box.setText(QString::fromStdString(row.Text));
    EXPECT_EQ(box.TooLong(), row.TooLong);
    EXPECT_EQ(box.text().toStdString(), row.Text);  // kept whole either way
    EXPECT_EQ(box.toolTip().isEmpty(), !row.TooLong);
  }
}

}  // namespace
}  // namespace lorvane::test
