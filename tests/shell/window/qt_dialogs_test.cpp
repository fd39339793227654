/*
 * Drives the modal dialogs of QtDialogs the way a user would and checks what each call hands back.
 * A dialog call blocks in an event loop of its own, so a test first arms a timer, usually through
 * WhenOpen, and only then makes the call. The timer's callback runs inside that loop, records what
 * it sees in the test's locals and ends the dialog; the call then returns and the expectations
 * run. The fixture gives each test a fresh folder of sample files, and the file and folder tests
 * start there.
 */
#include "shell/window/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/window/native_path.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

using Texts = std::vector<std::string>;

// Calls `act` on the file dialog once it is open, from within its own event loop. `act`
// must end the dialog whatever it finds.
void WhenOpen(const std::function<void(QFileDialog*)>& act) {
  // On the heap because WhenOpen returns before the first tick; the callback disposes of the timer
  // once the dialog has been found.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Ticks that come too early, or while some other modal widget is active, do nothing and leave
    // the timer running for another try.
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before `act` runs, because `act` may spin a nested event loop (the wait in Listed, a
    // message box), where a running timer would call it a second time. A plain delete here would
    // destroy the lambda while it is executing.
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

// The names the dialog lists in `folder`, sorted, once it lists at least `expected`.
Texts Listed(QFileDialog* dialog, const std::string& folder, size_t expected) {
  // Looked up among the dialog's children. Without one, the text returned makes the caller's
  // comparison fail with a readable reason.
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!model) return {"no model"};
  // The model reads folders in the background, so rows turn up only while events are processed,
  // which qWaitFor does. If the wait times out, the names found so far are still returned and the
  // caller's comparison shows what is absent.
  QModelIndex parent = model->index(QString::fromStdString(folder));
  (void)QTest::qWaitFor([&] { return static_cast<size_t>(model->rowCount(parent)) >= expected; });
  Texts names;
  for (int i = 0; i < model->rowCount(parent); ++i)
    names.push_back(model->index(i, 0, parent).data().toString().toStdString());
  // Byte order, so capitals come first: "B.GP3" sorts before "a.gp4".
  std::sort(names.begin(), names.end());
  return names;
}

// Types the names into the dialog's file name box and presses Enter.
void Choose(QFileDialog* dialog, const QString& names) {
  // Found by the object name that Qt's own file dialog gives the box.
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) {
    ADD_FAILURE() << "no file name box";
    // Without this the dialog would stay open and the call under test would never return.
    dialog->reject();
    return;
  }
  edit->setText(names);
  // The key is delivered synchronously: when this returns, the dialog has either accepted the
  // names or refused them.
  QTest::keyClick(edit, Qt::Key_Return);
}

class QtDialogsTest : public ::testing::Test {
 protected:
  QtDialogsTest() {
    // Four names match the request's patterns, two of them in capitals to show that case is
    // ignored. The others are near misses: another extension, a version outside the patterns, and
    // "egp3", which ends in gp3 but has no dot.
    for (const char* name : {"a.gp4", "B.GP3", "c.gtp", "notes.txt", "d.gp6", "egp3", "f.GP5"}) {
      WriteFile(temp_ / name, kNotATab);
    }
    std::filesystem::create_directories(temp_ / "sub");
  }

  OpenFileRequest Request() const {
    return {"Add Guitar Pro Files", "Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5)",
            "*.gtp;*.gp3;*.gp4;*.gp5", temp_ / ""};
  }

  TempDir temp_;
  QtDialogs dialogs_;
};

// Qt takes the patterns from the last pair of parentheses and separates them by spaces. So the
// list is appended even though the name already shows one, and its semicolons become spaces.
TEST(QtNameFilter, ShowsTheNameAndFiltersByThePatterns) {
  EXPECT_EQ(QtNameFilter("Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5)", "*.gtp;*.gp3;*.gp4;*.gp5"),
            "Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5) (*.gtp *.gp3 *.gp4 *.gp5)");
}

TEST_F(QtDialogsTest, OpenFilesShowsItsTitleAndFilterAndListsOnlyGuitarProFiles) {
  // Browsing and choosing must leave the process's current directory alone, which the last
  // expectation checks.
  const std::string cwd = CurrentDir();
  std::string title;
  Texts filters;
  std::string start;
  bool several = false;
  bool platform = false;
  Texts listed;
  WhenOpen([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    // The box is expected to show the name alone, without the second pattern list that
    // QtNameFilter appends.
    if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      for (int i = 0; i < combo->count(); ++i) filters.push_back(combo->itemText(i).toStdString());
    }
    start = NativePath(dialog->directory().absolutePath());
    several = dialog->fileMode() == QFileDialog::ExistingFiles;
    // The desktop's own dialog where it has one: Qt's is not forced.
    platform = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    // Five rows are the four matching files and "sub"; folders stay listed whatever the filter
    // says.
    listed = Listed(dialog, Utf8Path(temp_.Path()), 5);
    // Several names are typed in quotes with spaces between. "c.gtp" comes first to show that the
    // result keeps the order typed instead of sorting.
    Choose(dialog, QStringLiteral("\"c.gtp\" \"a.gp4\""));
  });
  std::vector<std::string> result;
  ASSERT_TRUE(dialogs_.OpenFiles(nullptr, Request(), &result));
  EXPECT_EQ(title, "Add Guitar Pro Files");
  EXPECT_EQ(filters, Texts{"Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5)"});
  EXPECT_EQ(start, Utf8Path(temp_.Path()));
  EXPECT_TRUE(several);
  EXPECT_TRUE(platform);
  EXPECT_EQ(listed, (Texts{"B.GP3", "a.gp4", "c.gtp", "f.GP5", "sub"}));
  // For several files the result is their folder first, then each name relative to it.
  EXPECT_EQ(result, (Texts{Utf8Path(temp_.Path()), "c.gtp", "a.gp4"}));
  EXPECT_EQ(CurrentDir(), cwd);
}

TEST_F(QtDialogsTest, OpenFilesGivesOneFileAsItsFullPath) {
  WhenOpen([&](QFileDialog* dialog) { Choose(dialog, QStringLiteral("B.GP3")); });
  std::vector<std::string> result;
  ASSERT_TRUE(dialogs_.OpenFiles(nullptr, Request(), &result));
  // A single file has no folder entry before it, so a caller must tell the two forms apart by the
  // count.
  EXPECT_EQ(result, Texts{temp_ / "B.GP3"});
}

TEST_F(QtDialogsTest, OpenFilesGivesFilesTypedWithTheirFoldersFromTheFolderOfThemAll) {
  WriteFile(temp_ / "sub/x.gp4", kNotATab);
  // The files lie in different folders, so the first entry is the folder above both and "x.gp4"
  // keeps its "sub" part.
  WhenOpen([&](QFileDialog* dialog) { Choose(dialog, QStringLiteral("\"sub/x.gp4\" \"a.gp4\"")); });
  std::vector<std::string> result;
  ASSERT_TRUE(dialogs_.OpenFiles(nullptr, Request(), &result));
  EXPECT_EQ(result, (Texts{Utf8Path(temp_.Path()), Native("sub/x.gp4"), "a.gp4"}));
}

TEST_F(QtDialogsTest, OpenFilesTakesNoFileThatDoesNotExist) {
  bool stillOpen = false;
  bool warned = false;
  WhenOpen([&](QFileDialog* dialog) {
    // The dialog tells the user so in a message box of its own, which is closed here.
    auto* closer = new QTimer;
    closer->setInterval(10);
    QObject::connect(closer, &QTimer::timeout, [closer, &warned] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Until the message box opens, the active modal widget is the file dialog and the cast gives
      // null.
      if (!box) return;
      warned = true;
      closer->stop();
      closer->deleteLater();
      box->accept();
    });
    // Must be running before Choose, whose key press does not return while the message box is
    // open.
    closer->start();
    Choose(dialog, QStringLiteral("missing.gp4"));
    // The refusal must leave the dialog open for another name, so the test has to reject it for
    // OpenFiles to return.
    stillOpen = dialog->isVisible();
    dialog->reject();
  });
  // Filled beforehand to show that a call returning false does not write to its output.
  std::vector<std::string> result{"untouched"};
  EXPECT_FALSE(dialogs_.OpenFiles(nullptr, Request(), &result));
  EXPECT_TRUE(warned);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, Texts{"untouched"});
}

TEST_F(QtDialogsTest, ACancelledOpenFilesGivesNothing) {
  WhenOpen([](QFileDialog* dialog) { dialog->reject(); });
  std::vector<std::string> result{"untouched"};
  EXPECT_FALSE(dialogs_.OpenFiles(nullptr, Request(), &result));
  EXPECT_EQ(result, Texts{"untouched"});
}

TEST_F(QtDialogsTest, BrowseForFolderStartsOnTheFolderAndListsOnlyFolders) {
  std::string title;
  std::string start;
  bool folders = false;
  bool platform = false;
  Texts listed;
  WhenOpen([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    start = NativePath(dialog->directory().absolutePath());
    folders = dialog->fileMode() == QFileDialog::Directory &&
              dialog->testOption(QFileDialog::ShowDirsOnly);
    platform = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    listed = Listed(dialog, Utf8Path(temp_.Path()), 1);
    // An empty name accepts the folder the dialog stands on, here the start folder.
    Choose(dialog, QString());
  });
  std::string chosen;
  ASSERT_TRUE(
      dialogs_.BrowseForFolder(nullptr, "Add a Folder Tree", Utf8Path(temp_.Path()), &chosen));
  EXPECT_EQ(title, "Add a Folder Tree");
  EXPECT_EQ(start, Utf8Path(temp_.Path()));
  EXPECT_TRUE(folders);
  EXPECT_TRUE(platform);
  EXPECT_EQ(listed, Texts{"sub"});
  EXPECT_EQ(chosen, Utf8Path(temp_.Path()));
}

TEST_F(QtDialogsTest, BrowseForFolderGivesTheFullPathOfTheFolderChosen) {
  // The bare name is resolved against the start folder and comes back as a full path.
  WhenOpen([](QFileDialog* dialog) { Choose(dialog, QStringLiteral("sub")); });
  std::string chosen;
  ASSERT_TRUE(dialogs_.BrowseForFolder(nullptr, "Choose the Destination Folder",
                                       Utf8Path(temp_.Path()), &chosen));
  EXPECT_EQ(chosen, temp_ / "sub");
}

TEST_F(QtDialogsTest, ACancelledBrowseForFolderGivesNothing) {
  WhenOpen([](QFileDialog* dialog) { dialog->reject(); });
  std::string chosen = "untouched";
  EXPECT_FALSE(dialogs_.BrowseForFolder(nullptr, "Choose the Destination Folder",
                                        Utf8Path(temp_.Path()), &chosen));
  EXPECT_EQ(chosen, "untouched");
}

TEST_F(QtDialogsTest, SaveFileOffersTheNameSuggestedAndGivesThePathChosen) {
  std::string title;
  std::string name;
  bool saving = false;
  WhenOpen([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    saving = dialog->acceptMode() == QFileDialog::AcceptSave;
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name = edit->text().toStdString();
    }
    // No fixture file has this name, so no question about overwriting comes up.
    Choose(dialog, QStringLiteral("mine.txt"));
  });
  std::string chosen;
  ASSERT_TRUE(dialogs_.SaveFile(nullptr, "Save the Report", temp_ / "report.txt", &chosen));
  EXPECT_EQ(title, "Save the Report");
  EXPECT_TRUE(saving);
  EXPECT_EQ(name, "report.txt");
  EXPECT_EQ(chosen, temp_ / "mine.txt");
  // WhenOpen serves one dialog only, so the second call needs its own.
  WhenOpen([](QFileDialog* dialog) { dialog->reject(); });
  chosen = "untouched";
  EXPECT_FALSE(dialogs_.SaveFile(nullptr, "Save the Report", temp_ / "report.txt", &chosen));
  EXPECT_EQ(chosen, "untouched");
}

TEST_F(QtDialogsTest, AskYesNoIsAnsweredYesOrNoAndNoByDefault) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    std::string text;
    std::string title;
    bool noByDefault = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    // WhenOpen reacts to file dialogs only, so the message box gets a timer of its own that works
    // the same way.
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer->stop();
      timer->deleteLater();
      text = box->text().toStdString();
      title = box->windowTitle().toStdString();
      // Read before the click, which closes the box.
      noByDefault = box->defaultButton() == box->button(QMessageBox::No);
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    timer->start();
    EXPECT_EQ(dialogs_.AskYesNo(nullptr, "Destination Folder",
                                "The folder /x does not exist. Create it?"),
              yes);
    EXPECT_EQ(title, "Destination Folder");
    EXPECT_EQ(text, "The folder /x does not exist. Create it?");
    EXPECT_TRUE(noByDefault);
  }
}

}  // namespace
}  // namespace lorvane::test
