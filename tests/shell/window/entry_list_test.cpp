/*
 * Covers the list of entries: which dropped addresses it takes as paths, and when its Remove
 * action can be used.
 */
#include "shell/window/entry_list.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "test_paths.h"

namespace lorvane {
namespace {

using test::FileUri;
using test::Native;
using Texts = std::vector<std::string>;

TEST(DroppedPaths, TakesTheLocalPathsInOrder) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(Native("/music/rock"))),
                 QUrl(QStringLiteral("https://example.org/a.gp4")),
                 QUrl(QString::fromStdString(FileUri("/music/My%20Song%C3%A9.gp4"))),
                 QUrl::fromLocalFile(QString::fromStdString(Native("/music/live/")))});
  EXPECT_EQ(DroppedPaths(&files), (Texts{Native("/music/rock"), Native("/music/My Song\u00e9.gp4"),
                                         Native("/music/live/")}));
  // Plain text is not taken for a path, even when it looks like one.
  QMimeData text;
  text.setText(QStringLiteral("/music/rock"));
  EXPECT_EQ(DroppedPaths(&text), Texts{});
  EXPECT_EQ(DroppedPaths(nullptr), Texts{});
}

TEST(EntryList, RemoveIsOfferedForASelectionOfAnEnabledList) {
  EntryList list(nullptr);
  int removes = 0;
  list.OnRemove = [&] { ++removes; };
  list.addItems(
      {QStringLiteral("/m/a.gp4"), QStringLiteral("/m/b.gp4"), QStringLiteral("/m/c.gp4")});
  QAction* remove = list.RemoveAction();
  EXPECT_EQ(remove->text().toStdString(), "&Remove");
  EXPECT_EQ(remove->shortcut(), QKeySequence(QKeySequence::Delete));
  EXPECT_FALSE(remove->isEnabled());
  list.item(2)->setSelected(true);
  list.item(0)->setSelected(true);
  EXPECT_TRUE(remove->isEnabled());
  // Rows come from the last up, so a caller can remove them in this order without shifting those
  // still to go.
  EXPECT_EQ(list.SelectedRowsFromLast(), (std::vector<int>{2, 0}));
  // Disabling the list keeps the selection, so enabling it again is enough to bring Remove back.
  list.setEnabled(false);
  EXPECT_FALSE(remove->isEnabled());
  list.setEnabled(true);
  EXPECT_TRUE(remove->isEnabled());
  remove->trigger();
  EXPECT_EQ(removes, 1);
  list.clearSelection();
  // Triggering a disabled QAction does nothing, so the count stays at 1.
  remove->trigger();
  EXPECT_EQ(removes, 1);
}

}  // namespace
}  // namespace lorvane
