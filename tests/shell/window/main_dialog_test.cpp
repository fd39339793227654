#include "shell/window/main_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QClipboard>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/job.h"
#include "examples.h"
#include "gp_file.h"
#include "shell/batch/batch.h"
#include "shell/batch/file_system.h"
#include "shell/window/entry_list.h"
#include "shell/window/settings.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

using Texts = std::vector<std::string>;

std::string TextOf(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text().toStdString();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText().toStdString();
  return "";
}

Texts ListTexts(MainDialog& window) {
  auto* list = static_cast<QListWidget*>(window.Control(kIdList));
  Texts texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

std::string Shown(MainDialog& window, int id) {
  return TextOf(window.Control(id));
}

// A report text as the pane shows it: every "\r\n" a line feed.
std::string WithLineFeeds(const std::string& report) {
  std::string shown;
  for (size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
    shown += report[i];
  }
  return shown;
}

// Whether a status text is a batch's summary with these counts, whatever the time taken
// ("N.N s").
::testing::AssertionResult IsSummary(const std::string& status, const std::string& counts) {
  const std::string head = counts + ", ";
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  bool time = status.size() >= head.size() + 5 && status.compare(0, head.size(), head) == 0;
  size_t at = head.size();
  size_t whole = at;
  while (time && at < status.size() && isDigit(status[at])) ++at;
  time = time && at > whole && status.substr(at).size() == 4 && status[at] == '.' &&
         isDigit(status[at + 1]) && status.substr(at + 2) == " s";
  if (time) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << status << "\" is not \"" << counts << ", N.N s\"";
}

// Whether a status text is the summary of a batch stopped after `done` files, with these
// counts: "Stopped after 1 of 3 files: ..." when the progress showed the total (`total`),
// "Stopped after 1 file: ..." when it did not yet.
::testing::AssertionResult IsStopped(const std::string& status, int done, std::optional<int> total,
                                     const std::string& counts) {
  std::string head = "Stopped after " + std::to_string(done);
  if (total) {
    head += " of " + std::to_string(*total) + (*total == 1 ? " file" : " files");
  } else {
    head += done == 1 ? " file" : " files";
  }
  return IsSummary(status, head + ": " + counts);
}

// The total the progress shows at this moment; none while it is busy counting.
std::optional<int> ShownTotal(MainDialog& window) {
  auto* bar = static_cast<QProgressBar*>(window.Control(kIdProgress));
  if (bar->maximum() == 0) return std::nullopt;
  return bar->maximum();
}

// ---- the window and its controls

constexpr int kGroup = -1;  // the destination group box, which has no id

struct ControlRow {
  int Id;
  const char* Kind;
  const char* Text;
  int X;
  int Y;
  int Width;
  int Height;
};

constexpr ControlRow kControls[] = {
    {kIdAddFiles, "QPushButton", "Add &files...", 243, 8, 60, 13},
    {kIdAddTree, "QPushButton", "Add &Tree...", 243, 24, 60, 13},
    {kIdClear, "QPushButton", "C&lear", 243, 40, 60, 13},
    {kIdList, "QListWidget", "", 5, 6, 234, 70},
    {kIdConvert, "QPushButton", "&Convert", 243, 56, 60, 13},
    {kGroup, "QGroupBox", "&Destination Folder:", 6, 78, 234, 29},
    {kIdDestDir, "QLineEdit", "", 10, 89, 202, 12},
    {kIdBrowseDest, "QPushButton", "...", 217, 89, 16, 12},
    {kIdTabs, "QTabWidget", "", 5, 111, 299, 79},
    {kIdStatus, "QLabel", "", 5, 194, 299, 10},  // as wide as the window without a batch
    {kIdDrumsTab, "QCheckBox", "Dr&ums Tab", 243, 72, 60, 10},
    {kIdSv262, "QCheckBox", "SV >= &2.62", 243, 84, 60, 10},
    {kIdOpenFolder, "QPushButton", "&Open Folder", 243, 97, 60, 13},
};

QWidget* WidgetOf(MainDialog& window, int id) {
  if (id == kGroup) return window.DestinationGroup();
  return window.Control(id);
}

class MainDialogTest : public WindowTest {};

TEST_F(MainDialogTest, HasEveryControlWithItsKindTextAndPlace) {
  // The progress stands beside the status line only while a batch runs.
  // A destination from the settings, so that the box's text is known.
  WriteSettings(SettingsFile(), Native("/out/").c_str(), "");
  auto window = Open();
  const DialogBaseUnits units = window->BaseUnits();
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.Text[0] ? row.Text : row.Kind);
    SCOPED_TRACE(row.Id);
    QWidget* widget = WidgetOf(*window, row.Id);
    ASSERT_NE(widget, nullptr);
    // The tabs share their place with the preview, which is hidden until a file is selected.
    if (row.Id != kIdTabs) {
      EXPECT_EQ(widget->parentWidget(), window.get());
    }
    EXPECT_TRUE(window->isAncestorOf(widget));
    EXPECT_STREQ(widget->metaObject()->className(), row.Kind);
    EXPECT_EQ(TextOf(widget), row.Id == kIdDestDir ? Native("/out/") : row.Text);
    EXPECT_EQ(QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()),
              MapDialogRect(units, row.X, row.Y, row.Width, row.Height));
    EXPECT_TRUE(widget->isVisible());
  }
  EXPECT_EQ(window->Control(999), nullptr);
  EXPECT_FALSE(window->Control(kIdProgress)->isVisible());
}

// The report and the results are two tabs in the report's place, the filter of the
// results and Save Report beside them.
TEST_F(MainDialogTest, TheReportAndTheResultsAreTwoTabs) {
  auto window = Open();
  auto* tabs = static_cast<QTabWidget*>(window->Control(kIdTabs));
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "&Report");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "R&esults");
  EXPECT_EQ(tabs->widget(0), window->Control(kIdReport));
  EXPECT_EQ(tabs->widget(1), window->Control(kIdResults));
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_STREQ(window->Control(kIdReport)->metaObject()->className(), "QPlainTextEdit");
  QWidget* corner = tabs->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(corner, nullptr);
  EXPECT_TRUE(corner->isAncestorOf(window->Control(kIdFailuresOnly)));
  EXPECT_TRUE(corner->isAncestorOf(window->Control(kIdSaveReport)));
  EXPECT_EQ(Shown(*window, kIdFailuresOnly), "Failures onl&y");
  EXPECT_EQ(Shown(*window, kIdSaveReport), "Save Report...");
  auto* results = static_cast<QTableView*>(window->Control(kIdResults));
  EXPECT_EQ(results->model(), window->Results());
  ASSERT_EQ(window->Results()->columnCount(), 4);
  Texts headers;
  for (int c = 0; c < 4; ++c) {
    headers.push_back(window->Results()->headerData(c, Qt::Horizontal).toString().toStdString());
  }
  EXPECT_EQ(headers, (Texts{"Outcome", "Source", "Document", "Why, or what changed"}));
  EXPECT_EQ(results->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(results->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(MainDialogTest, IsAResizableDialogWithItsCaptionAndNoMinimiseOrMaximiseBox) {
  auto window = Open();
  EXPECT_EQ(window->windowTitle().toStdString(), "Scrivane <- Guitar Pro converter V1.61");
  // Its own size is where it starts and the least it takes.
  const QSize size = MapDialogRect(window->BaseUnits(), 0, 0, 308, 209).size();
  EXPECT_EQ(window->size(), size);
  EXPECT_EQ(window->minimumSize(), size);
  EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Dialog));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_TRUE(window->isModal());
  EXPECT_EQ(window->parentWidget(), nullptr);
}

TEST_F(MainDialogTest, LaysOutInUnitsOfTheDesktopsFont) {
  auto window = Open();
  EXPECT_EQ(window->font(), QApplication::font());
  const DialogBaseUnits units = window->BaseUnits();
  const DialogBaseUnits own = BaseUnitsOf(QApplication::font());
  EXPECT_EQ(units.X, own.X);
  EXPECT_EQ(units.Y, own.Y);
  EXPECT_GT(units.X, 0);
  EXPECT_GT(units.Y, 0);
}

TEST_F(MainDialogTest, TheListAndTheReportGrowWithTheWindow) {
  auto window = Open();
  const QSize own = window->size();
  auto at = [&](int id) { return window->Control(id)->geometry(); };
  const QRect addFiles = at(kIdAddFiles);
  const QRect openFolder = at(kIdOpenFolder);
  const QRect list = at(kIdList);
  const QRect box = at(kIdDestDir);
  const QRect report = at(kIdReport);
  const QRect status = at(kIdStatus);
  // Larger than its own size in the desktop's font, whatever that is.
  const QSize grown(std::max(900, own.width() + 100), std::max(700, own.height() + 100));
  window->resize(grown);
  ASSERT_EQ(window->size(), grown);
  const int dw = grown.width() - own.width();
  const int dh = grown.height() - own.height();
  // The column of buttons keeps its distance from the right edge, the status line its
  // distance from the bottom; the list and the report share the height gained.
  EXPECT_EQ(at(kIdAddFiles), addFiles.translated(dw, 0));
  EXPECT_EQ(at(kIdOpenFolder), openFolder.translated(dw, 0));
  EXPECT_EQ(at(kIdStatus), status.translated(0, dh).adjusted(0, 0, dw, 0));
  EXPECT_EQ(at(kIdList).width(), list.width() + dw);
  EXPECT_EQ(at(kIdDestDir).width(), box.width() + dw);
  EXPECT_EQ(at(kIdReport).width(), report.width() + dw);
  EXPECT_EQ(at(kIdList).height() + at(kIdReport).height(), list.height() + report.height() + dh);
  EXPECT_GT(at(kIdList).height(), list.height() + dh / 3);
  EXPECT_GT(at(kIdReport).height(), report.height() + dh / 3);
  // Never below its own size.
  window->resize(own.width() / 2, own.height() / 2);
  EXPECT_EQ(window->size(), own);
  EXPECT_EQ(at(kIdReport), report);
}

TEST_F(MainDialogTest, ControlsBehaveAsTheirKinds) {
  auto window = Open();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Convert is the default whichever control has the focus, buttons included.
  auto* convert = static_cast<QPushButton*>(window->Control(kIdConvert));
  for (int id : {kIdAddFiles, kIdAddTree, kIdClear, kIdBrowseDest, kIdOpenFolder, kIdDestDir,
                 kIdSaveReport}) {
    SCOPED_TRACE(id);
    window->Control(id)->setFocus();
    EXPECT_TRUE(convert->isDefault());
    for (int other :
         {kIdAddFiles, kIdAddTree, kIdClear, kIdBrowseDest, kIdOpenFolder, kIdSaveReport}) {
      EXPECT_FALSE(static_cast<QPushButton*>(window->Control(other))->isDefault()) << other;
    }
  }
  auto* list = static_cast<QListWidget*>(window->Control(kIdList));
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(list->acceptDrops());
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_NE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  auto* report = static_cast<QPlainTextEdit*>(window->Control(kIdReport));
  EXPECT_EQ(report->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(report->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_TRUE(report->isReadOnly());
  auto* status = static_cast<QLabel*>(window->Control(kIdStatus));
  EXPECT_EQ(status->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  // The two options say what they do.
  const std::string drums = window->Control(kIdDrumsTab)->toolTip().toStdString();
  const std::string sv262 = window->Control(kIdSv262)->toolTip().toStdString();
  EXPECT_NE(drums.find("drum tablature"), std::string::npos) << drums;
  EXPECT_NE(sv262.find("16 tracks"), std::string::npos) << sv262;
  EXPECT_NE(sv262.find("96 playing-order pairs"), std::string::npos) << sv262;
}

TEST_F(MainDialogTest, OpensWithConvertDisabledAndAllElseEmpty) {
  auto window = Open();
  EXPECT_FALSE(Enabled(*window, kIdConvert));
  for (int id :
       {kIdAddFiles, kIdAddTree, kIdClear, kIdList, kIdDestDir, kIdBrowseDest, kIdReport,
        kIdResults, kIdFailuresOnly, kIdSaveReport, kIdDrumsTab, kIdSv262, kIdOpenFolder}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Enabled(*window, id));
  }
  EXPECT_EQ(ListTexts(*window), Texts{});
  EXPECT_EQ(window->Results()->rowCount(), 0);
  EXPECT_EQ(Shown(*window, kIdReport), "");
  EXPECT_EQ(Shown(*window, kIdStatus), "");
  EXPECT_EQ(window->ReportText(), "");
  EXPECT_EQ(window->StatusText(), "");
  EXPECT_FALSE(static_cast<QCheckBox*>(window->Control(kIdDrumsTab))->isChecked());
  EXPECT_FALSE(static_cast<QCheckBox*>(window->Control(kIdSv262))->isChecked());
}

TEST_F(MainDialogTest, TabVisitsTheControlsInTheOrderOfTheTable) {
  auto window = Open();
  AddFiles(*window, {Native("/music/a.gp4")});  // so that Convert takes the focus too
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Control(kIdAddFiles)->setFocus();
  // The results are on the hidden tab: Tab passes them over.
  const int order[] = {kIdAddFiles, kIdAddTree,    kIdClear,      kIdList,         kIdConvert,
                       kIdDestDir,  kIdBrowseDest, kIdReport,     kIdFailuresOnly, kIdSaveReport,
                       kIdDrumsTab, kIdSv262,      kIdOpenFolder, kIdAddFiles};
  for (int id : order) {
    SCOPED_TRACE(id);
    EXPECT_EQ(QApplication::focusWidget(), window->Control(id));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(MainDialogTest, MnemonicsReachTheirControls) {
  auto window = Open();
  AddFiles(*window, {temp_ / "gone.gp4"});
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  // A button's mnemonic presses it the way a click does, after a short press animation.
  dialogs_.OpenAnswers.push_back(std::nullopt);
  QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.OpenCalls.size() == 2; }));

  dialogs_.BrowseAnswers.push_back(std::nullopt);
  QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.BrowseCalls.size() == 1; }));

  QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->Control(kIdDestDir));

  // A tab's mnemonic shows its page and takes the focus into it.
  QTest::keyClick(window.get(), Qt::Key_E, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->Control(kIdResults));
  QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->Control(kIdReport));
  EXPECT_EQ(static_cast<QTabWidget*>(window->Control(kIdTabs))->currentIndex(), 0);
  QTest::keyClick(window.get(), Qt::Key_Y, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Results()->FailuresOnly(); }));

  QTest::keyClick(window.get(), Qt::Key_U, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->TickedOptions().DrumsTab; }));
  QTest::keyClick(window.get(), Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->TickedOptions().Sv262; }));

  fs::create_directories(temp_ / "out");
  TypeDestination(*window, temp_ / "out");
  QTest::keyClick(window.get(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.ShownFolders.size() == 1; }));

  // Alt+C is Convert's alone now, and Alt+L clears.
  QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->ReportText() == CantOpen(temp_ / "gone.gp4"); }));
  EXPECT_EQ(window->Entries().size(), 1u);
  EXPECT_EQ(window->Options(), "dx");
  QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Entries().empty(); }));
  EXPECT_EQ(window->ReportText(), "");
}

TEST_F(MainDialogTest, EnterMeansConvertWhereverTheFocusIs) {
  fs::create_directories(temp_ / "out");
  WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
  const int ids[] = {kIdAddFiles,   kIdAddTree,      kIdClear,     kIdList,     kIdConvert,
                     kIdDestDir,    kIdBrowseDest,   kIdReport,    kIdDrumsTab, kIdSv262,
                     kIdOpenFolder, kIdFailuresOnly, kIdSaveReport};
  for (int id : ids) {
    SCOPED_TRACE(id);
    auto window = Open();
    AddFiles(*window, {temp_ / "gone.gp4"});
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Clicked first where a click does something that leaves the list as it was, so that
    // the button has the focus the way a user gives it.
    if (id == kIdAddFiles) dialogs_.OpenAnswers.push_back(std::nullopt);
    if (id == kIdAddTree || id == kIdBrowseDest) dialogs_.BrowseAnswers.push_back(std::nullopt);
    if (id == kIdAddFiles || id == kIdAddTree || id == kIdBrowseDest || id == kIdOpenFolder)
      Click(*window, id);
    window->Control(id)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->Control(id));
    const size_t opened =
        dialogs_.OpenCalls.size() + dialogs_.BrowseCalls.size() + dialogs_.ShownFolders.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window->ReportText(), CantOpen(temp_ / "gone.gp4"));
    EXPECT_EQ(window->Entries().size(), 1u);
    EXPECT_EQ(
        dialogs_.OpenCalls.size() + dialogs_.BrowseCalls.size() + dialogs_.ShownFolders.size(),
        opened);
    EXPECT_TRUE(window->isVisible());
    dialogs_ = FakeDialogs();
  }
}

TEST_F(MainDialogTest, AfterAClickOnClearEnterStillMeansConvert) {
  auto window = Open();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  AddFiles(*window, {temp_ / "a.gp4"});
  Click(*window, kIdClear);
  ASSERT_EQ(QApplication::focusWidget(), window->Control(kIdClear));
  // With the list empty, Enter does nothing at all.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(window->ReportText(), "");
  dialogs_.OpenAnswers.push_back(Texts{temp_ / "b.gp4"});
  QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Entries().size() == 1; }));
  window->Control(kIdClear)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(window->Entries(), Texts{temp_ / "b.gp4"});
  EXPECT_EQ(window->ReportText(), CantOpen(temp_ / "b.gp4"));
}

// ---- start-up

TEST_F(MainDialogTest, StartsWithTheCurrentDirectoryWhenNoDestinationIsSaved) {
  CurrentDirGuard cwd;
  fs::current_path(temp_.Path());
  struct Row {
    const char* Name;
    std::optional<std::string> File;  // none: no settings file
    std::string Box;
    std::string Source;
  };
  const std::string here = CurrentDir() + kSeparatorText;
  const Row rows[] = {
      {"no settings file", std::nullopt, here, ""},
      {"no section", "[other]\nszDestDir=" + Native("/x/") + "\n", here, ""},
      {"an empty destination", "[lorvane]\nszDestDir=\nszSourceDir=" + Native("/music/") + "\n",
       here, Native("/music/")},
      {"a destination with its separator",
       "[lorvane]\nszDestDir=" + Native("/out/") + "\nszSourceDir=" + Native("/music") + "\n",
       Native("/out/"), Native("/music")},
      {"a destination without it gets one", "[lorvane]\nszDestDir=" + Native("/out") + "\n",
       Native("/out/"), ""},
      {"the root", "[lorvane]\nszDestDir=" + kRoot + "\nszSourceDir=" + kRoot + "\n", kRoot, kRoot},
      {"a destination of 260 characters",
       "[lorvane]\nszDestDir=" + Rooted(259, 'd') + kSeparatorText + "\n",
       Rooted(259, 'd') + kSeparatorText, ""},
      {"a destination too long for its room", "[lorvane]\nszDestDir=" + Rooted(261, 'd') + "\n",
       here, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove_all(temp_ / "config");
    if (row.File) {
      fs::create_directories(temp_ / "config");
      WriteFile(SettingsFile(), *row.File);
    }
    auto window = Open();
    EXPECT_EQ(BoxText(*window, kIdDestDir), row.Box);
    EXPECT_EQ(std::string(window->DestDir()), row.Box);
    EXPECT_EQ(std::string(window->SourceDir()), row.Source);
  }
}

TEST_F(MainDialogTest, StartsWithAnEmptyDestinationWhenTheCurrentDirectoryIsTooLong) {
  CurrentDirGuard cwd;
  std::string deep = temp_ / "";
  while (deep.size() <= kMaxPath) deep += std::string(100, 'd') + kSeparatorText;
  fs::create_directories(deep);
  fs::current_path(deep);
  auto window = Open();
  EXPECT_EQ(BoxText(*window, kIdDestDir), "");
  EXPECT_EQ(std::string(window->DestDir()), "");
}

// ---- Add files

TEST_F(MainDialogTest, AddFilesOpensTheDialogInTheSourceFolder) {
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/rock/").c_str());
  auto window = Open();
  dialogs_.OpenAnswers.push_back(std::nullopt);
  Click(*window, kIdAddFiles);
  ASSERT_EQ(dialogs_.OpenCalls.size(), 1u);
  const OpenFilesCall& call = dialogs_.OpenCalls[0];
  EXPECT_EQ(call.Owner, window.get());
  EXPECT_EQ(call.Request.Title, "Add Guitar Pro Files");
  EXPECT_EQ(call.Request.FilterName, "Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp)");
  EXPECT_EQ(call.Request.FilterPattern, "*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp");
  EXPECT_EQ(call.Request.StartDir, Native("/music/rock/"));
}

TEST_F(MainDialogTest, AddFilesTakesOneFileOrSeveral) {
  struct Row {
    const char* Name;
    Texts Result;
    Texts List;
    std::string Source;
  };
  const Row rows[] = {
      {"one file: its folder becomes the source folder",
       {Native("/music/rock/song.gp4")},
       {Native("/music/rock/song.gp4")},
       Native("/music/rock/")},
      {"one file in the root", {Native("/song.gtp")}, {Native("/song.gtp")}, Native("/")},
      {"several files: the folder as given",
       {Native("/music/rock"), "b.gp3", "a.GP4", "c.gtp"},
       {Native("/music/rock/b.gp3"), Native("/music/rock/a.GP4"), Native("/music/rock/c.gtp")},
       Native("/music/rock")},
      {"several files in the root",
       {Native("/"), "a.gp4", "b.gp4"},
       {Native("/a.gp4"), Native("/b.gp4")},
       Native("/")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto window = Open();
    dialogs_.OpenAnswers.push_back(row.Result);
    Click(*window, kIdAddFiles);
    EXPECT_EQ(window->Entries(), row.List);
    EXPECT_EQ(ListTexts(*window), row.List);
    EXPECT_EQ(std::string(window->SourceDir()), row.Source);
    EXPECT_TRUE(Enabled(*window, kIdConvert));
    // The next dialog starts in the new source folder.
    dialogs_.OpenAnswers.push_back(std::nullopt);
    Click(*window, kIdAddFiles);
    EXPECT_EQ(dialogs_.OpenCalls.back().Request.StartDir, row.Source);
  }
}

TEST_F(MainDialogTest, AddFilesAppendsWithoutSortingOrDroppingDuplicates) {
  auto window = Open();
  AddFiles(*window, {Native("/music/z.gp4"), Native("/music/a.gp4"), Native("/music/z.gp4")});
  dialogs_.OpenAnswers.push_back(Texts{Native("/other"), "b.gp3", "a.gp3"});
  Click(*window, kIdAddFiles);
  const Texts list = {Native("/music/z.gp4"), Native("/music/a.gp4"), Native("/music/z.gp4"),
                      Native("/other/b.gp3"), Native("/other/a.gp3")};
  EXPECT_EQ(window->Entries(), list);
  EXPECT_EQ(ListTexts(*window), list);
}

TEST_F(MainDialogTest, ACancelledOrOverfullAddFilesChangesNothing) {
  // A result that fills its room exactly is taken; one character more is a cancel.
  Texts fits = {Native("/m")};
  while (OpenFileResultSize(fits) < kOpenFileRoom) {
    size_t left = kOpenFileRoom - OpenFileResultSize(fits);
    fits.push_back(std::string(std::min<size_t>(100, left - 1), 'a'));
  }
  ASSERT_EQ(OpenFileResultSize(fits), kOpenFileRoom);
  Texts overfull = fits;
  overfull.back() += "x";

  struct Row {
    const char* Name;
    std::optional<Texts> Result;
    bool Taken;
  };
  const Row rows[] = {
      {"cancelled", std::nullopt, false},
      {"more than the room", overfull, false},
      {"as much as the room", fits, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    for (bool listed : {false, true}) {
      SCOPED_TRACE(listed ? "with a list" : "with an empty list");
      auto window = Open();
      Texts list;
      if (listed) {
        AddFiles(*window, {Native("/music/a.gp4")});
        list.push_back(Native("/music/a.gp4"));
      }
      std::string source = window->SourceDir();
      dialogs_.OpenAnswers.push_back(row.Result);
      Click(*window, kIdAddFiles);
      if (row.Taken) {
        EXPECT_EQ(window->Entries().size(), list.size() + fits.size() - 1);
        EXPECT_EQ(std::string(window->SourceDir()), Native("/m"));
        EXPECT_TRUE(Enabled(*window, kIdConvert));
      } else {
        EXPECT_EQ(window->Entries(), list);
        EXPECT_EQ(std::string(window->SourceDir()), source);
        EXPECT_EQ(Enabled(*window, kIdConvert), listed);
      }
      EXPECT_EQ(window->StatusText(), "");
    }
  }
}

TEST_F(MainDialogTest, AddFilesRefusesAPathLongerThanTheWindowKeeps) {
  const std::string folder = Rooted(250, 'f');  // 250 characters
  struct Row {
    const char* Name;
    Texts Result;
    std::string Refused;  // empty: taken
  };
  const Row rows[] = {
      {"one file of 260 characters", {folder + kSeparatorText + std::string(9, 'n')}, ""},
      {"one file of 261",
       {folder + kSeparatorText + std::string(10, 'n')},
       folder + kSeparatorText + std::string(10, 'n')},
      {"several files, the longest 260", {folder, "a.gp4", std::string(9, 'n')}, ""},
      {"several files, one of them 261",
       {folder, "a.gp4", std::string(10, 'n'), "b.gp4"},
       folder + kSeparatorText + std::string(10, 'n')},
      {"a folder of 261", {Rooted(261, 'f'), "a.gp4", "b.gp4"}, Rooted(261, 'f') + Seps("/a.gp4")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto window = Open();
    dialogs_.OpenAnswers.push_back(row.Result);
    Click(*window, kIdAddFiles);
    if (row.Refused.empty()) {
      EXPECT_EQ(window->Entries().size(), row.Result.size() == 1 ? 1 : row.Result.size() - 1);
      EXPECT_EQ(window->StatusText(), "");
    } else {
      EXPECT_EQ(window->Entries(), Texts{});
      EXPECT_EQ(std::string(window->SourceDir()), "");
      EXPECT_FALSE(Enabled(*window, kIdConvert));
      EXPECT_EQ(window->StatusText(), "Path too long: " + row.Refused);
      EXPECT_EQ(Shown(*window, kIdStatus), "Path too long: " + row.Refused);
    }
  }
}

// ---- Add Tree

TEST_F(MainDialogTest, AddTreeAddsTheFolderChosenWithItsSeparator) {
  struct Row {
    const char* Name;
    std::string Source;   // the source folder saved
    std::string Offered;  // what the browser is given
    std::optional<std::string> Chosen;
    Texts List;
    std::string SourceAfter;
  };
  const Row rows[] = {
      {"a folder",
       Native("/music/"),
       Native("/music"),
       Native("/music/rock"),
       {Native("/music/rock/")},
       Native("/music/rock/")},
      {"no source folder yet", "", "", Native("/music"), {Native("/music/")}, Native("/music/")},
      {"the root, as it is",
       Native("/music/"),
       Native("/music"),
       Native("/"),
       {Native("/")},
       Native("/")},
      {"cancelled", Native("/music/"), Native("/music"), std::nullopt, {}, Native("/music/")},
      {"cancelled on the root", Native("/"), Native("/"), std::nullopt, {}, Native("/")},
      {"cancelled: a folder without its separator gets one",
       Native("/music"),
       Native("/music"),
       std::nullopt,
       {},
       Native("/music/")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteSettings(SettingsFile(), Native("/out/").c_str(), row.Source.c_str());
    auto window = Open();
    dialogs_.BrowseAnswers.push_back(row.Chosen);
    Click(*window, kIdAddTree);
    ASSERT_EQ(dialogs_.BrowseCalls.size(), 1u);
    EXPECT_EQ(dialogs_.BrowseCalls[0].Owner, window.get());
    EXPECT_EQ(dialogs_.BrowseCalls[0].Title, "Add a Folder Tree");
    EXPECT_EQ(dialogs_.BrowseCalls[0].Folder, row.Offered);
    EXPECT_EQ(window->Entries(), row.List);
    EXPECT_EQ(ListTexts(*window), row.List);
    EXPECT_EQ(std::string(window->SourceDir()), row.SourceAfter);
    EXPECT_EQ(Enabled(*window, kIdConvert), !row.List.empty());
    dialogs_.BrowseCalls.clear();
  }
}

TEST_F(MainDialogTest, AddTreeRefusesAFolderLongerThanTheWindowKeeps) {
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
  auto window = Open();
  const std::string fits = Rooted(259, 'f');  // 260 with its separator
  const std::string tooLong = fits + "g";
  dialogs_.BrowseAnswers.push_back(tooLong);
  Click(*window, kIdAddTree);
  EXPECT_EQ(window->Entries(), Texts{});
  EXPECT_EQ(std::string(window->SourceDir()), Native("/music/"));
  EXPECT_FALSE(Enabled(*window, kIdConvert));
  EXPECT_EQ(window->StatusText(), "Path too long: " + tooLong);
  dialogs_.BrowseAnswers.push_back(fits);
  Click(*window, kIdAddTree);
  EXPECT_EQ(window->Entries(), Texts{fits + kSeparatorText});
  EXPECT_TRUE(Enabled(*window, kIdConvert));
}

// ---- Clear

TEST_F(MainDialogTest, ClearEmptiesTheListReportAndStatusAndDisablesConvert) {
  auto window = Open();
  AddFiles(*window, {temp_ / "gone.gp4"});
  Tick(*window, kIdDrumsTab, true);
  Tick(*window, kIdSv262, true);
  Click(*window, kIdConvert);
  ASSERT_NE(window->ReportText(), "");
  ASSERT_NE(window->StatusText(), "");
  Click(*window, kIdClear);
  EXPECT_EQ(window->Entries(), Texts{});
  EXPECT_EQ(ListTexts(*window), Texts{});
  EXPECT_EQ(window->ReportText(), "");
  EXPECT_EQ(Shown(*window, kIdReport), "");
  EXPECT_EQ(window->StatusText(), "");
  EXPECT_EQ(Shown(*window, kIdStatus), "");
  EXPECT_FALSE(Enabled(*window, kIdConvert));
  EXPECT_TRUE(static_cast<QCheckBox*>(window->Control(kIdDrumsTab))->isChecked());
  EXPECT_TRUE(static_cast<QCheckBox*>(window->Control(kIdSv262))->isChecked());
  // Enter no longer runs a batch.
  QTest::keyClick(window->Control(kIdDestDir), Qt::Key_Return);
  EXPECT_EQ(window->ReportText(), "");
}

// ---- the destination folder

TEST_F(MainDialogTest, BrowseDestinationStartsFromTheSavedFolderNotTheTypedText) {
  struct Row {
    const char* Name;
    std::optional<std::string> Chosen;
    std::string Box;
    std::string Dest;
  };
  const Row rows[] = {
      {"chosen", Native("/elsewhere/out"), Native("/elsewhere/out/"), Native("/elsewhere/out/")},
      {"the root", Native("/"), Native("/"), Native("/")},
      {"cancelled: the typed text stays", std::nullopt, Native("/typed/"), Native("/out/")},
      {"longer than the box keeps", Rooted(261, 'o'), Native("/typed/"), Native("/out/")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteSettings(SettingsFile(), Native("/out/").c_str(), "");
    auto window = Open();
    TypeDestination(*window, Native("/typed/"));
    dialogs_.BrowseAnswers.push_back(row.Chosen);
    Click(*window, kIdBrowseDest);
    ASSERT_EQ(dialogs_.BrowseCalls.size(), 1u);
    EXPECT_EQ(dialogs_.BrowseCalls[0].Title, "Choose the Destination Folder");
    EXPECT_EQ(dialogs_.BrowseCalls[0].Folder, Native("/out"));
    EXPECT_EQ(BoxText(*window, kIdDestDir), row.Box);
    EXPECT_EQ(std::string(window->DestDir()), row.Dest);
    EXPECT_EQ(window->Entries(), Texts{});
    dialogs_.BrowseCalls.clear();
  }
}

// A path past the longest is kept as typed, shown as an error and named; Convert says
// why it does not convert, and the settings keep the destination they had.
TEST_F(MainDialogTest, TheDestinationBoxRefusesAPathTooLongWhole) {
  WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
  auto window = Open();
  AddFiles(*window, {temp_ / "gone.gp4"});
  auto* box = static_cast<QLineEdit*>(window->Control(kIdDestDir));
  const QColor text = box->palette().color(QPalette::Text);
  const QColor error = ColourOf(LineLook::Failure, box->palette());
  const std::string fits = Rooted(260, 'd');
  TypeDestination(*window, fits);
  EXPECT_EQ(window->StatusText(), "");
  EXPECT_EQ(box->palette().color(QPalette::Text), text);
  TypeDestination(*window, fits + "x");
  EXPECT_EQ(box->text().toStdString(), fits + "x");
  EXPECT_EQ(box->palette().color(QPalette::Text), error);
  EXPECT_EQ(window->StatusText(), "Path too long: " + fits + "x");
  EXPECT_EQ(Shown(*window, kIdStatus), window->StatusText());
  Click(*window, kIdConvert);
  EXPECT_EQ(window->StatusText(),
            "Not converted: the destination folder is longer than 260 characters");
  EXPECT_EQ(window->ReportText(), "");
  EXPECT_EQ(std::string(window->DestDir()), temp_ / "out/");
  // Pasted in, as typed; characters count as the bytes of the path they make.
  TypeDestination(*window, Native("/short/"));
  EXPECT_EQ(box->palette().color(QPalette::Text), text);
  box->insert(QString::fromStdString(std::string(300, 'p')));
  EXPECT_EQ(box->text().toStdString(), Native("/short/") + std::string(300, 'p'));
  EXPECT_EQ(box->palette().color(QPalette::Text), error);
  TypeDestination(*window, Rooted(259, 'd'));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
  QCoreApplication::sendEvent(box, &key);
  EXPECT_EQ(box->palette().color(QPalette::Text), error);
}

// ---- Convert

// Two file entries (one no tab, one missing) and a tree holding one file in a subfolder,
// into an existing destination folder.
class ConvertTest : public WindowTest {
 protected:
  ConvertTest() {
    fs::create_directories(temp_ / "music");
    fs::create_directories(temp_ / "tree/sub");
    fs::create_directories(temp_ / "out");
    WriteFile(temp_ / "music/a.gp4", kNotATab);
    WriteFile(temp_ / "tree/sub/y.GTP", kNotATab);
    WriteFile(temp_ / "tree/notes.txt", kNotATab);
  }

  // The window with the list filled: two files, then the tree.
  std::unique_ptr<MainDialog> OpenWithList() {
    WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
    auto window = Open();
    AddFiles(*window, {temp_ / "music/a.gp4", temp_ / "music/b.gp3"});
    dialogs_.BrowseAnswers.push_back(temp_ / "tree");
    Click(*window, kIdAddTree);
    return window;
  }

  // The batch's report: no output is named, as every file fails. The tree's entry ends
  // with a separator, and the walk adds its own before each name.
  std::string Report() const {
    return BadFileType(temp_ / "music/a.gp4") + CantOpen(temp_ / "music/b.gp3") +
           BadFileType(temp_ / "tree//sub/y.GTP") + "\r\n" + (temp_ / "tree/") + " OK\r\n";
  }

  // The status line at the end of that batch, its time aside.
  static constexpr const char* kSummary =
      "3 files: 0 converted, 3 failed (0 renamed), 0 passed over";
};

TEST_F(ConvertTest, RunsTheBatchOverTheListAndReportsIt) {
  auto window = OpenWithList();
  const std::string out = temp_ / "out/";
  Click(*window, kIdConvert);
  EXPECT_EQ(window->ReportText(), Report());
  EXPECT_TRUE(IsSummary(window->StatusText(), kSummary));
  EXPECT_EQ(Shown(*window, kIdStatus), window->StatusText());
  EXPECT_TRUE(fs::is_directory(temp_ / "out/tree/sub"));
  EXPECT_FALSE(fs::exists(temp_ / "out/a.svf"));
  for (int id : {kIdAddFiles, kIdAddTree, kIdClear, kIdList, kIdConvert, kIdDestDir, kIdBrowseDest,
                 kIdReport, kIdDrumsTab, kIdSv262, kIdOpenFolder}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Enabled(*window, id));
  }
  EXPECT_EQ(Shown(*window, kIdConvert), "&Convert");
  EXPECT_EQ(window->Entries(),
            (Texts{temp_ / "music/a.gp4", temp_ / "music/b.gp3", temp_ / "tree/"}));
  EXPECT_FALSE(window->BatchRunning());
}

TEST_F(ConvertTest, ShowsTheReportWithItsLineEndsAsLineBreaks) {
  auto window = OpenWithList();
  Click(*window, kIdConvert);
  const std::string shown = WithLineFeeds(window->ReportText());
  EXPECT_EQ(Shown(*window, kIdReport), shown);
  EXPECT_NE(shown, window->ReportText());
}

TEST_F(ConvertTest, EmptiesTheReportAtTheStartOfEveryBatch) {
  auto window = OpenWithList();
  Click(*window, kIdConvert);
  Click(*window, kIdConvert);
  EXPECT_EQ(window->ReportText(), Report());
  EXPECT_TRUE(IsSummary(window->StatusText(), kSummary));
}

TEST_F(ConvertTest, BuildsTheOptionStringFromTheTwoBoxes) {
  struct Row {
    bool DrumsTab;
    bool Sv262;
    const char* Options;
  };
  const Row rows[] = {
      {false, false, ""}, {true, false, "d"}, {false, true, "x"}, {true, true, "dx"}};
  auto window = OpenWithList();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Options);
    Tick(*window, kIdDrumsTab, row.DrumsTab);
    Tick(*window, kIdSv262, row.Sv262);
    Click(*window, kIdConvert);
    EXPECT_EQ(window->Options(), row.Options);
    EXPECT_EQ(window->ReportText(), Report());
    EXPECT_EQ(static_cast<QCheckBox*>(window->Control(kIdDrumsTab))->isChecked(), row.DrumsTab);
    EXPECT_EQ(static_cast<QCheckBox*>(window->Control(kIdSv262))->isChecked(), row.Sv262);
  }
}

// Notes what the window looked like each time a control was painted during a batch.
class PaintRecorder : public QObject {
 public:
  struct Paint {
    std::string Status;
    std::string Report;
    bool StopOffered;    // the Convert button reads Stop and takes clicks
    bool OthersEnabled;  // any other control of the window takes input
  };

  PaintRecorder(MainDialog& window, QWidget* watched) : window_(window) {
    watched->installEventFilter(this);
  }

  std::vector<Paint> Paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && window_.BatchRunning()) {
      QWidget* convert = window_.Control(kIdConvert);
      bool others = false;
      for (int id : {kIdAddFiles, kIdAddTree, kIdClear, kIdList, kIdDestDir, kIdBrowseDest,
                     kIdSaveReport, kIdDrumsTab, kIdSv262, kIdOpenFolder}) {
        others = others || window_.Control(id)->isEnabled();
      }
      Paints.push_back(
          {window_.StatusText(),
           static_cast<QPlainTextEdit*>(window_.Control(kIdReport))->toPlainText().toStdString(),
           convert->isEnabled() && static_cast<QPushButton*>(convert)->text() == "&Stop", others});
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MainDialog& window_;
};

TEST_F(ConvertTest, TakesTheDestinationFromTheBoxAsTyped) {
  struct Row {
    const char* Name;
    std::string Typed;
    std::string Dest;  // as the outputs begin
  };
  const Row rows[] = {
      {"with its separator", temp_ / "other/", temp_ / "other/"},
      {"without it: the outputs still go inside", temp_ / "other", temp_ / "other/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove_all(temp_ / "other");
    fs::create_directories(temp_ / "other");
    auto window = OpenWithList();
    TypeDestination(*window, row.Typed);
    PaintRecorder status(*window, window->Control(kIdStatus));
    Click(*window, kIdConvert);
    EXPECT_EQ(std::string(window->DestDir()), row.Typed);
    EXPECT_EQ(BoxText(*window, kIdDestDir), row.Typed);
    EXPECT_EQ(window->ReportText(), Report());
    while (!status.Paints.empty() && status.Paints.front().Status.empty()) {
      status.Paints.erase(status.Paints.begin());
    }
    ASSERT_FALSE(status.Paints.empty());
    EXPECT_EQ(status.Paints.front().Status, " 1\t" + row.Dest + "a.svf");
    EXPECT_EQ(status.Paints.back().Status, " 3\t" + row.Dest + Seps("tree/sub/y.svf"));
    EXPECT_TRUE(fs::is_directory(temp_ / "other/tree/sub"));
  }
}

TEST_F(ConvertTest, EnterRunsConvert) {
  auto window = OpenWithList();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Control(kIdDestDir)->setFocus();
  QTest::keyClick(window->Control(kIdDestDir), Qt::Key_Return);
  EXPECT_EQ(window->ReportText(), Report());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ConvertTest, RepaintsFileByFileWhileTheBatchRuns) {
  auto window = OpenWithList();
  PaintRecorder status(*window, window->Control(kIdStatus));
  PaintRecorder report(*window,
                       static_cast<QPlainTextEdit*>(window->Control(kIdReport))->viewport());
  Click(*window, kIdConvert);

  const std::string out = temp_ / "out/";
  Texts statuses;
  for (const PaintRecorder::Paint& paint : status.Paints) {
    // Until the first file the status line keeps its text from before, here none.
    if (paint.Status.empty() && statuses.empty()) continue;
    if (statuses.empty() || statuses.back() != paint.Status) statuses.push_back(paint.Status);
    EXPECT_TRUE(paint.StopOffered);
    EXPECT_FALSE(paint.OthersEnabled);
  }
  EXPECT_EQ(statuses, (Texts{" 1\t" + out + "a.svf", " 2\t" + out + "b.svf",
                             " 3\t" + out + Seps("tree/sub/y.svf")}));

  // The report pane was painted with the first file's report alone, and again later
  // with more.
  const std::string first = WithLineFeeds(BadFileType(temp_ / "music/a.gp4"));
  bool sawFirstAlone = false;
  bool sawMore = false;
  for (const PaintRecorder::Paint& paint : report.Paints) {
    if (paint.Report == first) sawFirstAlone = true;
    if (sawFirstAlone && paint.Report.size() > first.size()) sawMore = true;
  }
  EXPECT_TRUE(sawFirstAlone);
  EXPECT_TRUE(sawMore);
}

// Notes, each time the window is hidden, whether a batch was running.
class HideRecorder : public QObject {
 public:
  explicit HideRecorder(MainDialog& window) : window_(window) { window.installEventFilter(this); }
  std::vector<bool> DuringBatch;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) DuringBatch.push_back(window_.BatchRunning());
    return QObject::eventFilter(watched, event);
  }

 private:
  MainDialog& window_;
};

TEST_F(ConvertTest, ACloseAskedForDuringTheBatchStopsItThenEndsTheWindow) {
  auto window = OpenWithList();
  HideRecorder hides(*window);
  // Delivered at the first repaint of the batch, as the first file is announced.
  QCoreApplication::postEvent(window.get(), new QCloseEvent);
  Click(*window, kIdConvert);
  EXPECT_EQ(window->ReportText(), "*** Halted by user ***\r\n");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Rejected);
  EXPECT_EQ(hides.DuringBatch, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(temp_ / "out/tree"));
}

// A song that both options change: eight guitar tracks, one more than the target holds
// without "x", and a drum track, which "d" writes as drum tablature.
std::vector<uint8_t> GuitarsAndDrums() {
  SongSpec song = SimpleSong();
  for (int i = 2; i <= 8; ++i) {
    TrackSpec guitar;
    guitar.Name = "Track " + std::to_string(i);
    song.Tracks.push_back(guitar);
    song.Beats[0].push_back(song.Beats[0][0]);
  }
  TrackSpec drums;
  drums.Flags = 0x01;  // drums
  drums.Name = "Drums";
  drums.Channel = 10;
  drums.EffectChannel = 10;
  song.Tracks.push_back(drums);
  std::vector<BeatSpec> beats;
  for (uint8_t note : {36, 38, 42, 38}) {
    BeatSpec beat;
    beat.Notes = {NoteSpec{.String = 1, .Fret = note}};
    beats.push_back(beat);
  }
  song.Beats[0].push_back(beats);
  return BuildSong(song);
}

TEST_F(MainDialogTest, ConvertsFilesAndTreesWithTheOptionsTicked) {
  const std::vector<uint8_t> song = GuitarsAndDrums();
  fs::create_directories(temp_ / "tabs");
  fs::create_directories(temp_ / "rock/live");
  fs::create_directories(temp_ / "out");
  WriteFile(temp_ / "tabs/song.gp3", song);
  WriteFile(temp_ / "rock/live/c.gp3", song);
  struct File {
    const char* Source;
    const char* Output;
  };
  const File files[] = {{"tabs/song.gp3", "out/song.svf"},
                        {"rock/live/c.gp3", "out/rock/live/c.svf"}};
  struct Row {
    bool DrumsTab;
    bool Sv262;
    uint32_t Options;
    std::vector<std::vector<uint8_t>> Documents;  // each file converted directly
  };
  std::vector<Row> rows = {{false, false, 0, {}},
                           {true, false, OptDrumsTab, {}},
                           {false, true, OptSv262, {}},
                           {true, true, OptDrumsTab | OptSv262, {}}};
  // Converted before the window opens: a direct conversion takes the report for itself.
  for (Row& row : rows) {
    for (const File& file : files) {
      Conversion direct = Convert(song, row.Options, (temp_ / file.Source).c_str());
      ASSERT_EQ(direct.Result, 0) << direct.Report;
      row.Documents.push_back(direct.Document);
    }
  }
  // Each option changes the document, so the test can tell that each reached the conversion.
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j)
      ASSERT_NE(rows[i].Documents[0], rows[j].Documents[0]) << i << " " << j;
  }

  WriteSettings(SettingsFile(), (temp_ / "out").c_str(), "");
  auto window = Open();
  AddFiles(*window, {temp_ / "tabs/song.gp3"});
  dialogs_.BrowseAnswers.push_back(temp_ / "rock");
  Click(*window, kIdAddTree);
  const std::string out = temp_ / "out/";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Options);
    Tick(*window, kIdDrumsTab, row.DrumsTab);
    Tick(*window, kIdSv262, row.Sv262);
    Click(*window, kIdConvert);
    EXPECT_EQ(window->ReportText(), out + "song.svf OK\r\n\r\n" + (temp_ / "rock/") + " OK\r\n");
    EXPECT_TRUE(IsSummary(window->StatusText(),
                          "2 files: 2 converted, 0 failed (0 renamed), 0 passed over"));
    for (size_t i = 0; i < std::size(files); ++i) {
      SCOPED_TRACE(files[i].Output);
      EXPECT_EQ(ReadFile(temp_ / files[i].Output), row.Documents[i]);
    }
  }
}

// ---- ending

// Escape no longer ends the window outside a batch, not even from a box being typed
// into; Ctrl+Q and the close box do.
TEST_F(MainDialogTest, CtrlQAndTheCloseBoxEndTheWindowEscapeDoesNot) {
  enum class Way { Escape, EscapeWhileTyping, CtrlQ, CloseBox };
  struct Row {
    const char* Name;
    Way How;
    bool Ends;
  };
  const Row rows[] = {
      {"Escape", Way::Escape, false},
      {"Escape while typing the destination", Way::EscapeWhileTyping, false},
      {"Ctrl+Q", Way::CtrlQ, true},
      {"the close box", Way::CloseBox, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto window = Open();
    AddFiles(*window, {Native("/music/a.gp4")});
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->setResult(QDialog::Accepted);
    switch (row.How) {
      case Way::Escape:
        QTest::keyClick(window.get(), Qt::Key_Escape);
        break;
      case Way::EscapeWhileTyping:
        window->Control(kIdDestDir)->setFocus();
        QTest::keyClicks(window->Control(kIdDestDir), QString::fromStdString(Native("/out")));
        QTest::keyClick(window->Control(kIdDestDir), Qt::Key_Escape);
        break;
      case Way::CtrlQ:
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        break;
      case Way::CloseBox:
        EXPECT_TRUE(window->close());
        break;
    }
    EXPECT_EQ(window->isVisible(), !row.Ends);
    EXPECT_EQ(window->result(), row.Ends ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(window->Entries(), Texts{Native("/music/a.gp4")});
    EXPECT_EQ(window->ReportText(), "");
  }
}

// ---- during a batch

// Runs `act` once, within the batch, when the status line first shows `status` at its
// start: the file of that count has been announced and is not converted yet.
class DuringBatch {
 public:
  DuringBatch(MainDialog& window, const std::string& status, std::function<void()> act) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, &window, status, act] {
      if (done_ || !window.BatchRunning() || window.StatusText().rfind(status, 0) != 0) return;
      done_ = true;
      act();
    });
    timer_.start();
  }
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  bool done_ = false;
};

TEST_F(ConvertTest, WhileABatchRunsStopAloneTakesInputAndNothingActsLater) {
  auto window = OpenWithList();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const std::string box = BoxText(*window, kIdDestDir);
  const int others[] = {kIdAddFiles,   kIdAddTree,    kIdClear,    kIdList,  kIdDestDir,
                        kIdBrowseDest, kIdSaveReport, kIdDrumsTab, kIdSv262, kIdOpenFolder};
  DuringBatch during(*window, " 1\t", [&] {
    EXPECT_EQ(Shown(*window, kIdConvert), "&Stop");
    EXPECT_TRUE(Enabled(*window, kIdConvert));
    EXPECT_EQ(QApplication::focusWidget(), window->Control(kIdConvert));
    for (int id : others) EXPECT_FALSE(Enabled(*window, id)) << id;
    EXPECT_FALSE(window->DestinationGroup()->isEnabled());
    // The report and the results stay to be read, scrolled and copied, not edited.
    for (int id : {kIdReport, kIdResults, kIdTabs}) EXPECT_TRUE(Enabled(*window, id)) << id;
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(window->Control(kIdReport))->isReadOnly());
    EXPECT_TRUE(window->Control(kIdProgress)->isVisible());
    // What a user might try meanwhile: none of it may act, now or once the batch is over.
    for (int id : others) QTest::mouseClick(window->Control(id), Qt::LeftButton);
    QTest::keyClicks(window->Control(kIdDestDir), QStringLiteral("typed"));
    QTest::keyClick(window->Control(kIdList), Qt::Key_Delete);
    for (Qt::Key key : {Qt::Key_L, Qt::Key_F, Qt::Key_T, Qt::Key_U, Qt::Key_2, Qt::Key_O}) {
      QTest::keyClick(window.get(), key, Qt::AltModifier);
    }
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    // Enter started the batch; pressed once more it does not stop it.
    QTest::keyClick(window->Control(kIdConvert), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Enter);
    QTest::qWait(150);  // longer than a button's press animation
  });
  Click(*window, kIdConvert);
  ASSERT_TRUE(during.Done());
  QTest::qWait(150);
  EXPECT_EQ(window->ReportText(), Report());
  EXPECT_TRUE(IsSummary(window->StatusText(), kSummary));
  EXPECT_EQ(window->Entries(),
            (Texts{temp_ / "music/a.gp4", temp_ / "music/b.gp3", temp_ / "tree/"}));
  EXPECT_EQ(ListTexts(*window).size(), 3u);
  EXPECT_EQ(BoxText(*window, kIdDestDir), box);
  EXPECT_FALSE(window->TickedOptions().DrumsTab);
  EXPECT_FALSE(window->TickedOptions().Sv262);
  EXPECT_EQ(dialogs_.OpenCalls.size(), 2u);  // the two of OpenWithList
  EXPECT_EQ(dialogs_.BrowseCalls.size(), 1u);
  EXPECT_EQ(dialogs_.ShownFolders, Texts{});
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Shown(*window, kIdConvert), "&Convert");
  for (int id : others) EXPECT_TRUE(Enabled(*window, id)) << id;
}

TEST_F(ConvertTest, StopHaltsTheBatchBeforeItsNextFile) {
  struct Row {
    const char* Name;
    std::function<void(MainDialog&)> Stop;
  };
  const Row rows[] = {
      {"a click", [](MainDialog& window) { Click(window, kIdConvert); }},
      {"Alt+S", [](MainDialog& window) { QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier); }},
      {"Space on Stop",
       [](MainDialog& window) { QTest::keyClick(window.Control(kIdConvert), Qt::Key_Space); }},
      {"Escape", [](MainDialog& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove_all(temp_ / "out/tree");
    auto window = OpenWithList();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Stopped once the progress shows the total, so that the summary tells against it.
    DuringBatch during(*window, " 2\t", [&] {
      EXPECT_TRUE(QTest::qWaitFor([&] { return ShownTotal(*window).has_value(); }));
      row.Stop(*window);
    });
    Click(*window, kIdConvert);
    ASSERT_TRUE(during.Done());
    EXPECT_EQ(window->ReportText(),
              BadFileType(temp_ / "music/a.gp4") + "*** Halted by user ***\r\n");
    EXPECT_TRUE(
        IsStopped(window->StatusText(), 1, 3, "0 converted, 1 failed (0 renamed), 0 passed over"));
    EXPECT_FALSE(fs::exists(temp_ / "out/tree"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown(*window, kIdConvert), "&Convert");
    EXPECT_TRUE(Enabled(*window, kIdConvert));
    EXPECT_TRUE(Enabled(*window, kIdClear));
    // The next batch runs whole.
    Click(*window, kIdConvert);
    EXPECT_EQ(window->ReportText(), Report());
  }
}

TEST_F(ConvertTest, APressOnStopReleasedAfterTheBatchStartsNoOther) {
  auto window = OpenWithList();
  QWidget* button = window->Control(kIdConvert);
  // Pressed as the last file is announced, released once the batch is over.
  DuringBatch during(*window, " 3\t", [&] { QTest::mousePress(button, Qt::LeftButton); });
  Click(*window, kIdConvert);
  ASSERT_TRUE(during.Done());
  EXPECT_EQ(window->ReportText(), Report());
  // A batch started by the release would now convert the first file.
  WriteFile(temp_ / "music/a.gp4", BuildSong(SimpleSong()));
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_EQ(window->ReportText(), Report());
  EXPECT_FALSE(fs::exists(temp_ / "out/a.svf"));
}

TEST_F(MainDialogTest, StopHaltsATreeAndItGetsNoOkLine) {
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  fs::create_directories(temp_ / "rock/live");
  fs::create_directories(temp_ / "out");
  WriteFile(temp_ / "rock/live/a.gp3", song);
  WriteFile(temp_ / "rock/live/b.gp3", song);
  WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
  auto window = Open();
  dialogs_.BrowseAnswers.push_back(temp_ / "rock");
  Click(*window, kIdAddTree);
  // Stopped at once: the summary tells against the total if the progress showed it then,
  // and without one while it was still counting.
  std::optional<int> total;
  DuringBatch during(*window, " 2\t", [&] {
    total = ShownTotal(*window);
    Click(*window, kIdConvert);
  });
  Click(*window, kIdConvert);
  ASSERT_TRUE(during.Done());
  EXPECT_EQ(window->ReportText(), "*** Halted by user ***\r\n");
  EXPECT_TRUE(IsStopped(window->StatusText(), 1, total,
                        "1 converted, 0 failed (0 renamed), 0 passed over"));
  EXPECT_EQ(fs::exists(temp_ / "out/rock/live/a.svf") + fs::exists(temp_ / "out/rock/live/b.svf"),
            1);
}

// A batch of one file after another, on the calling thread, halted at the `haltAt`-th
// file (0: never): its report and the documents it left in `out`.
struct OneAfterAnother {
  std::string Report;
  std::map<std::string, std::vector<uint8_t>> Documents;
};

OneAfterAnother RunOneAfterAnother(const std::string& entry, const fs::path& out, int haltAt) {
  fs::remove_all(out);
  fs::create_directories(out);
  struct Halt {
    int At;
    int Files = 0;
  } halt{haltAt};
  auto answer = [](void* user, uint16_t kind, const char*) -> uint16_t {
    auto* h = static_cast<Halt*>(user);
    return kind == kProgressFile && ++h->Files == h->At ? ResHalted : kProgressGoOn;
  };
  OneAfterAnother run;
  {
    ReportCapture capture;
    const char* list[] = {entry.c_str()};
    BatchSettings one;
    one.Threads = 1;
    (void)RunBatch(list, 1, (Utf8Path(out) + kSeparatorText).c_str(), "", Progress{answer, &halt},
                   one);
    run.Report = capture.Text();
  }
  run.Documents = FilesUnder(out);
  fs::remove_all(out);
  fs::create_directories(out);
  return run;
}

// The window converts several files at once and shows what a batch of one file after
// another gives: its report, its documents with their names (two sources of one name:
// one renamed, and counted so in the status line), and, stopped at a file, every file
// announced before it converted and none after.
TEST_F(MainDialogTest, ConvertsSeveralFilesAtOnceAndShowsWhatOneAfterAnotherGives) {
  const std::vector<Example> examples = BundledExamples();
  int n = 0;
  for (const char* folder : {"rock/a", "rock/b", "rock/b/c"}) {
    fs::create_directories(temp_ / folder);
    for (int i = 0; i < 12; ++i) {
      const Example& e = examples[static_cast<size_t>(n) % examples.size()];
      WriteFile(temp_ / (std::string(folder) + kSeparatorText + std::to_string(n++) + ".gp4"),
                i == 5 ? std::vector<uint8_t>(kNotATab.begin(), kNotATab.end()) : e.Bytes);
    }
  }
  WriteFile(temp_ / "rock/Song.gp3", examples[0].Bytes);
  WriteFile(temp_ / "rock/Song.gp4", examples[1].Bytes);
  const fs::path out = temp_.Path() / "out";
  const std::string entry = temp_ / "rock/";  // as Add Tree gives it
  // Before the window opens: a batch on this thread takes the report for itself.
  const OneAfterAnother whole = RunOneAfterAnother(entry, out, 0);
  const OneAfterAnother halted = RunOneAfterAnother(entry, out, 20);
  // The 19 files announced before the halt, the bad ones among them aside.
  ASSERT_GE(halted.Documents.size(), 16u);
  ASSERT_LT(halted.Documents.size(), whole.Documents.size());

  WriteSettings(SettingsFile(), (Utf8Path(out) + kSeparatorText).c_str(), "");
  auto window = Open();
  dialogs_.BrowseAnswers.push_back(temp_ / "rock");
  Click(*window, kIdAddTree);
  Click(*window, kIdConvert);
  EXPECT_EQ(window->ReportText(), whole.Report);
  EXPECT_NE(whole.Report.find("name taken by an earlier file of this batch"), std::string::npos);
  EXPECT_TRUE(IsSummary(window->StatusText(),
                        "38 files: 35 converted, 3 failed (1 renamed), 0 passed over"));
  EXPECT_TRUE(FilesUnder(out) == whole.Documents);

  fs::remove_all(out / "rock");
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  DuringBatch during(*window, " 20\t", [&] { Click(*window, kIdConvert); });
  Click(*window, kIdConvert);
  ASSERT_TRUE(during.Done());
  EXPECT_EQ(window->ReportText(), halted.Report);
  EXPECT_EQ(halted.Report.substr(halted.Report.size() - 24), "*** Halted by user ***\r\n");
  EXPECT_TRUE(FilesUnder(out) == halted.Documents);
}

// The shown lines of the report pane, each with its look.
std::vector<std::pair<std::string, LineLook>> ShownLines(MainDialog& window) {
  std::vector<std::pair<std::string, LineLook>> lines;
  QTextDocument* document = static_cast<QPlainTextEdit*>(window.Control(kIdReport))->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (!block.next().isValid() && block.text().isEmpty()) break;  // the line not yet begun
    LineLook look = LineLook::Plain;
    if (block.begin() != block.end()) {
      look =
          static_cast<LineLook>(block.begin().fragment().charFormat().intProperty(kLookProperty));
    }
    lines.emplace_back(block.text().toStdString(), look);
  }
  return lines;
}

TEST_F(ConvertTest, FailureLinesStandOutFromOkLines) {
  auto window = OpenWithList();
  Click(*window, kIdConvert);
  using Line = std::pair<std::string, LineLook>;
  const std::string tree = temp_ / "tree/";
  const std::string stars =
      "/*****************************************************************************/";
  const std::vector<Line> lines = {
      {"Bad file type in " + (temp_ / "music/a.gp4"), LineLook::Failure},
      {"Tab was not translated", LineLook::Failure},
      {stars, LineLook::Failure},
      {"Can't open " + (temp_ / "music/b.gp3"), LineLook::Failure},
      {"Bad file type in " + (temp_ / "tree//sub/y.GTP"), LineLook::Failure},
      {"Tab was not translated", LineLook::Failure},
      {stars, LineLook::Failure},
      {"", LineLook::Plain},
      {tree + " OK", LineLook::Plain},
  };
  EXPECT_EQ(ShownLines(*window), lines);
}

TEST_F(MainDialogTest, MessagesOutsideTheReportAreShownApartInTheOrderTheyArose) {
  // A destination so deep that some outputs would pass the longest path.
  std::string dest = temp_ / "";
  dest += std::string(240 - dest.size(), 'd');
  ASSERT_EQ(dest.size(), 240u);
  const std::string longName = std::string(20, 'x');
  fs::create_directories(dest + Seps("/t2/sub"));
  fs::create_directories(temp_ / "t1");
  fs::create_directories(temp_ / "t2/sub");
  WriteFile(temp_ / (longName + ".gp4"), kNotATab);
  WriteFile(temp_ / ("t1/" + longName + ".gp4"), kNotATab);
  fs::remove(dest + Seps("/t2/sub"));
  WriteFile(dest + Seps("/t2/sub"), kNotATab);  // a file where the mirror wants a folder
  WriteSettings(SettingsFile(), dest.c_str(), "");
  auto window = Open();
  AddFiles(*window, {temp_ / (longName + ".gp4")});
  for (const char* tree : {"t1", "t2"}) {
    dialogs_.BrowseAnswers.push_back(temp_ / tree);
    Click(*window, kIdAddTree);
  }
  testing::internal::CaptureStdout();
  Click(*window, kIdConvert);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const std::string t1 = temp_ / "t1/";
  const std::string t2 = temp_ / "t2/";
  EXPECT_EQ(window->ReportText(), "\r\n" + t1 + " OK\r\n\r\n" + t2 + " OK\r\n");
  using Line = std::pair<std::string, LineLook>;
  const std::vector<Line> lines = {
      {"\u00bb Pathname too long : " + dest + kSeparatorText + longName + ".svf", LineLook::Aside},
      {"\u00bb Pathname too long : " + dest + Seps("/t1/") + longName + ".gp4", LineLook::Aside},
      {"", LineLook::Plain},
      {t1 + " OK", LineLook::Plain},
      {"\u00bb Pas un directory " + dest + Seps("/t2/sub"), LineLook::Aside},
      {"", LineLook::Plain},
      {t2 + " OK", LineLook::Plain},
  };
  EXPECT_EQ(ShownLines(*window), lines);
  EXPECT_TRUE(
      IsSummary(window->StatusText(), "0 files: 0 converted, 0 failed (0 renamed), 3 passed over"));
}

// ---- the list: drops, Delete, the context menu

// Drags `urls` over the list and drops them, as a file manager does. False when the list
// refused the drag.
bool Drop(MainDialog& window, const QList<QUrl>& urls, const QString& text = QString()) {
  QMimeData data;
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  QWidget* viewport = window.List()->viewport();
  const QPoint at = viewport->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  return drop.isAccepted();
}

QUrl LocalUrl(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

TEST_F(MainDialogTest, DroppedFoldersBecomeTreesAndFilesFiles) {
  fs::create_directories(temp_ / "rock/live");
  WriteFile(temp_ / "a.gp4", kNotATab);
  WriteFile(temp_ / "notes.txt", kNotATab);
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
  auto window = Open();
  EXPECT_FALSE(Drop(*window, {}, QStringLiteral("just text")));
  EXPECT_FALSE(Drop(*window, {QUrl(QStringLiteral("https://example.org/a.gp4"))}));
  EXPECT_EQ(window->Entries(), Texts{});
  EXPECT_FALSE(Enabled(*window, kIdConvert));

  ASSERT_TRUE(Drop(
      *window,
      {LocalUrl(temp_ / "rock"), QUrl(QStringLiteral("https://example.org/b.gp4")),
       LocalUrl(temp_ / "a.gp4"), LocalUrl(temp_ / "rock/live/"), LocalUrl(temp_ / "notes.txt")}));
  const Texts entries = {temp_ / "rock/", temp_ / "a.gp4", temp_ / "rock/live/",
                         temp_ / "notes.txt"};
  EXPECT_EQ(window->Entries(), entries);
  EXPECT_EQ(ListTexts(*window), entries);
  EXPECT_TRUE(Enabled(*window, kIdConvert));
  EXPECT_EQ(std::string(window->SourceDir()), Native("/music/"));
  EXPECT_EQ(window->StatusText(), "");
}

TEST_F(MainDialogTest, ADroppedPathLongerThanTheWindowKeepsIsRefused) {
  std::string folder = temp_ / "";
  folder += std::string(259 - folder.size(), 'f');  // 260 with its separator
  fs::create_directories(folder + "g");
  fs::create_directories(folder);
  auto window = Open();
  ASSERT_TRUE(Drop(*window, {LocalUrl(folder + "g"), LocalUrl(folder)}));
  EXPECT_EQ(window->Entries(), Texts{folder + kSeparatorText});
  EXPECT_EQ(window->StatusText(), "Path too long: " + folder + "g");
}

TEST_F(MainDialogTest, DeleteAndTheContextMenuRemoveTheSelectedEntries) {
  auto window = Open();
  AddFiles(*window, {Native("/m/a.gp4"), Native("/m/b.gp4"), Native("/m/c.gp4"), Native("/m/d.gp4"),
                     Native("/m/e.gp4")});
  EntryList* list = window->List();
  QAction* remove = list->RemoveAction();
  EXPECT_FALSE(remove->isEnabled());
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(window->Entries().size(), 5u);

  // Several at once, picked with Ctrl.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(0)).center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->item(2)).center());
  EXPECT_TRUE(remove->isEnabled());
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(window->Entries(), (Texts{Native("/m/b.gp4"), Native("/m/d.gp4"), Native("/m/e.gp4")}));
  EXPECT_EQ(ListTexts(*window), window->Entries());

  // The context menu offers Remove with its key.
  list->item(2)->setSelected(true);
  std::vector<std::string> offered;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      offered.push_back(action->text().toStdString() + " " +
                        action->shortcut().toString().toStdString());
    }
    menu->close();
    if (!menu->actions().isEmpty()) menu->actions().front()->trigger();
  });
  QContextMenuEvent event(
      QContextMenuEvent::Mouse, list->visualItemRect(list->item(2)).center(),
      list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center()));
  QCoreApplication::sendEvent(list->viewport(), &event);
  EXPECT_EQ(offered, Texts{"&Remove Del"});
  EXPECT_EQ(window->Entries(), (Texts{Native("/m/b.gp4"), Native("/m/d.gp4")}));

  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->setFocus();
  list->selectAll();
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(window->Entries(), Texts{});
  EXPECT_FALSE(Enabled(*window, kIdConvert));
}

// ---- the destination folder in the file manager

TEST_F(MainDialogTest, OpenFolderShowsTheDestinationInTheFileManager) {
  fs::create_directories(temp_ / "out");
  struct Row {
    const char* Name;
    std::string Box;
    bool Answer;
    Texts Shown;
    std::string Status;
  };
  const Row rows[] = {
      {"a folder", temp_ / "out/", true, {temp_ / "out/"}, ""},
      {"no such folder", temp_ / "gone/", true, {}, "No such folder: " + (temp_ / "gone/")},
      {"an empty box", "", true, {}, "No such folder: "},
      {"no file manager",
       temp_ / "out",
       false,
       {temp_ / "out"},
       "No file manager could show " + (temp_ / "out")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto window = Open();
    TypeDestination(*window, row.Box);
    dialogs_.ShowFolderAnswer = row.Answer;
    dialogs_.ShownFolders.clear();
    Click(*window, kIdOpenFolder);
    EXPECT_EQ(dialogs_.ShownFolders, row.Shown);
    EXPECT_EQ(window->StatusText(), row.Status);
  }
}

// ---- the results of a batch

// The rows of the results, as the view shows them.
std::vector<Texts> ResultRows(MainDialog& window) {
  std::vector<Texts> rows;
  ResultsModel* model = window.Results();
  for (int r = 0; r < model->rowCount(); ++r) {
    Texts cells;
    for (int c = 0; c < ResultsModel::kColumnCount; ++c) {
      cells.push_back(model->data(model->index(r, c)).toString().toStdString());
    }
    rows.push_back(cells);
  }
  return rows;
}

// A folder as a user meets one: a song, a text file, a file cut short, a version not
// read yet, two songs of one name, a file gone, and a tree that holds the destination.
class ResultsTest : public WindowTest {
 protected:
  ResultsTest() {
    song_ = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
    fs::create_directories(temp_ / "m/x");
    fs::create_directories(temp_ / "m/y");
    fs::create_directories(temp_ / "out");
    WriteFile(temp_ / "m/a.gp4", song_);
    WriteFile(temp_ / "m/notes.gp4", std::string("Some notes, no tab at all.\n"));
    WriteFile(temp_ / "m/cut.gp4", std::vector<uint8_t>(song_.begin(), song_.begin() + 200));
    WriteFile(temp_ / "m/v520.gp5", BuildSong(SimpleSong("FICHIER GUITAR PRO v5.20")));
    WriteFile(temp_ / "m/x/Song.gp4", song_);
    WriteFile(temp_ / "m/y/Song.gp4", song_);
  }

  std::unique_ptr<MainDialog> OpenAndConvert() {
    WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
    auto window = Open();
    AddFiles(*window,
             {temp_ / "m/a.gp4", temp_ / "m/notes.gp4", temp_ / "m/cut.gp4", temp_ / "m/v520.gp5",
              temp_ / "m/x/Song.gp4", temp_ / "m/y/Song.gp4", temp_ / "m/gone.gp4"});
    dialogs_.BrowseAnswers.push_back(Utf8Path(temp_.Path()));
    Click(*window, kIdAddTree);
    Click(*window, kIdConvert);
    return window;
  }

  std::vector<uint8_t> song_;
};

TEST_F(ResultsTest, OneRowAFileInReportOrderWithWhyInWords) {
  auto window = OpenAndConvert();
  const std::string out = temp_ / "out/";
  std::vector<Texts> rows = ResultRows(*window);
  ASSERT_EQ(rows.size(), 8u);
  // The place where the cut file ends, from its report.
  const std::string cut = rows[2][3];
  EXPECT_EQ(cut.substr(0, 56), "The file ends too early (cut short or damaged) at byte 2");
  rows[2][3] = "";
  const std::vector<Texts> expected = {
      {"converted", temp_ / "m/a.gp4", out + "a.svf", ""},
      {"failed", temp_ / "m/notes.gp4", "", "Not a Guitar Pro file (it does not start like one)"},
      {"failed", temp_ / "m/cut.gp4", "", ""},
      {"failed", temp_ / "m/v520.gp5", "", "Guitar Pro 5.20 files are not read yet"},
      {"converted", temp_ / "m/x/Song.gp4", out + "Song.svf", ""},
      {"renamed", temp_ / "m/y/Song.gp4", out + "Song.gp4.svf",
       "An earlier file of this batch wrote a document of the same name: this one is " + out +
           "Song.gp4.svf"},
      {"failed", temp_ / "m/gone.gp4", "", "The file cannot be opened: " + NotFoundReason()},
      {"passed over", temp_ / "", "",
       "The destination folder lies inside this folder tree: choose a destination outside it"},
  };
  EXPECT_EQ(rows, expected);

  // Failures only: what failed and what was passed over.
  Click(*window, kIdFailuresOnly);
  rows = ResultRows(*window);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][1], temp_ / "m/notes.gp4");
  EXPECT_EQ(rows[4][0], "passed over");
  Click(*window, kIdFailuresOnly);
  EXPECT_EQ(ResultRows(*window).size(), 8u);
}

// The rename notice is a notice, not a failure: the summary says nothing failed of it.
TEST_F(ResultsTest, TheRenameNoticeHasTheNoticeColour) {
  auto window = OpenAndConvert();
  bool found = false;
  for (const auto& [line, look] : ShownLines(*window)) {
    if (line.find("name taken by an earlier file of this batch") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(look, LineLook::Notice) << line;
  }
  EXPECT_TRUE(found);
}

TEST_F(ResultsTest, ADoubleClickShowsTheDocumentOrWhatFailedInTheFileManager) {
  auto window = OpenAndConvert();
  auto* view = static_cast<QTableView*>(window->Control(kIdResults));
  static_cast<QTabWidget*>(window->Control(kIdTabs))->setCurrentIndex(1);
  QApplication::processEvents();
  for (int row : {0, 1, 7}) {
    view->scrollTo(window->Results()->index(row, 1));
    const QRect cell = view->visualRect(window->Results()->index(row, 1));
    // A double click: a first click, then the second as the double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  EXPECT_EQ(dialogs_.ShownFolders, (Texts{temp_ / "out", temp_ / "m", Utf8Path(temp_.Path())}));
  dialogs_.ShowFolderAnswer = false;
  view->scrollTo(window->Results()->index(0, 1));
  const QRect cell = view->visualRect(window->Results()->index(0, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(window->StatusText(), "No file manager could show " + (temp_ / "out"));
}

TEST_F(ResultsTest, CtrlCCopiesTheRowsSelected) {
  auto window = OpenAndConvert();
  auto* view = static_cast<QTableView*>(window->Control(kIdResults));
  static_cast<QTabWidget*>(window->Control(kIdTabs))->setCurrentIndex(1);
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->setFocus();
  view->selectRow(3);
  view->selectionModel()->select(window->Results()->index(6, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "failed\t" + (temp_ / "m/v520.gp5") + "\t\tGuitar Pro 5.20 files are not read yet\n" +
                "failed\t" + (temp_ / "m/gone.gp4") +
                "\t\tThe file cannot be opened: " + NotFoundReason() + "\n");
}

// ---- Save Report

TEST_F(ConvertTest, SaveReportWritesTheReportExactlyAsThePaneHoldsIt) {
  auto window = OpenWithList();
  Click(*window, kIdConvert);
  ASSERT_EQ(window->ReportText(), Report());
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Ctrl+S, wherever the focus is.
  window->Control(kIdDestDir)->setFocus();
  dialogs_.SaveAnswers.push_back(temp_ / "saved.txt");
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.SaveCalls.size(), 1u);
  EXPECT_EQ(dialogs_.SaveCalls[0].Owner, window.get());
  EXPECT_EQ(dialogs_.SaveCalls[0].Title, "Save the Report");
  EXPECT_EQ(dialogs_.SaveCalls[0].Folder, temp_ / "out/report.txt");
  const std::vector<uint8_t> saved = ReadFile(temp_ / "saved.txt");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), Report());
  EXPECT_EQ(window->StatusText(), "Report saved as " + (temp_ / "saved.txt"));

  // The button does the same; a cancel writes nothing; a place that takes no file says so.
  dialogs_.SaveAnswers.push_back(std::nullopt);
  Click(*window, kIdSaveReport);
  EXPECT_EQ(dialogs_.SaveCalls.size(), 2u);
  EXPECT_EQ(window->StatusText(), "Report saved as " + (temp_ / "saved.txt"));
  dialogs_.SaveAnswers.push_back(temp_ / "out");
  Click(*window, kIdSaveReport);
  EXPECT_EQ(window->StatusText().rfind("Can't save the report as " + (temp_ / "out") + ": ", 0), 0u)
      << window->StatusText();
  EXPECT_TRUE(fs::is_directory(temp_ / "out"));
}

// ---- the progress

TEST_F(ConvertTest, TheProgressCountsTheFilesDoneOutOfTheTotalWithTheTime) {
  auto window = OpenWithList();
  auto* bar = static_cast<QProgressBar*>(window->Control(kIdProgress));
  std::vector<std::string> texts;
  std::vector<bool> busy;
  auto note = [&] {
    texts.push_back(bar->format().toStdString());
    busy.push_back(bar->maximum() == 0);
    EXPECT_TRUE(bar->isVisible());
  };
  DuringBatch first(*window, " 1\t", note);
  // Once the walk has counted the files, the bar counts those done out of them.
  DuringBatch last(*window, " 3\t", [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }));
    note();
  });
  Click(*window, kIdConvert);
  ASSERT_EQ(texts.size(), 2u);
  // Busy while counting ("0 files, 0:00 elapsed"), or the total already counted.
  const std::regex counting(R"(\d+ files?, 0:0\d elapsed)");
  const std::regex counted(R"((\d) of 3, 0:0\d elapsed)");
  EXPECT_TRUE(std::regex_match(texts[0], busy[0] ? counting : counted)) << texts[0];
  std::smatch done;
  ASSERT_TRUE(std::regex_match(texts[1], done, counted)) << texts[1];
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_FALSE(busy[1]);
  // The status line takes the bar's room again once the batch is over.
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(window->Control(kIdStatus)->geometry().right(),
            MapDialogRect(window->BaseUnits(), 5, 194, 299, 10).right());
}

// Many files at once are shown in blocks: the report and the results whole at the end,
// the status line not repainted for every file.
TEST_F(MainDialogTest, ABatchIsShownInBlocksNotFileByFile) {
  const std::vector<Example> examples = BundledExamples();
  for (int folder = 0; folder < 3; ++folder) {
    fs::create_directories(temp_ / ("rock/" + std::to_string(folder)));
    for (int i = 0; i < 100; ++i) {
      WriteFile(
          temp_ / ("rock/" + std::to_string(folder) + kSeparatorText + std::to_string(i) + ".gp4"),
          i % 10 == 3 ? std::vector<uint8_t>(kNotATab.begin(), kNotATab.end())
                      : examples[static_cast<size_t>(i) % examples.size()].Bytes);
    }
  }
  const fs::path out = temp_.Path() / "out";
  const OneAfterAnother whole = RunOneAfterAnother(temp_ / "rock/", out, 0);
  WriteSettings(SettingsFile(), (Utf8Path(out) + kSeparatorText).c_str(), "");
  auto window = Open();
  window->SetRefreshInterval(kRefreshMilliseconds);
  dialogs_.BrowseAnswers.push_back(temp_ / "rock");
  Click(*window, kIdAddTree);
  PaintRecorder status(*window, window->Control(kIdStatus));
  Click(*window, kIdConvert);
  EXPECT_EQ(window->ReportText(), whole.Report);
  EXPECT_EQ(Shown(*window, kIdReport), WithLineFeeds(whole.Report));
  EXPECT_EQ(window->Results()->rowCount(), 300);
  EXPECT_TRUE(IsSummary(window->StatusText(),
                        "300 files: 270 converted, 30 failed (0 renamed), 0 passed over"));
  Texts statuses;
  for (const PaintRecorder::Paint& paint : status.Paints) {
    if (statuses.empty() || statuses.back() != paint.Status) statuses.push_back(paint.Status);
  }
  EXPECT_LT(statuses.size(), 300u);
}

// ---- the destination

TEST_F(MainDialogTest, AMissingDestinationIsMadeWithItsParentsOnceTheUserAgrees) {
  WriteFile(temp_ / "a.gp4", BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06")));
  WriteFile(temp_ / "file", kNotATab);
  struct Row {
    const char* Name;
    std::string Dest;
    bool Yes;
    std::string Report;
    std::string Status;  // empty: the batch's summary
  };
  const Row rows[] = {
      {"yes", temp_ / "new/out/", true, (temp_ / "new/out/a.svf") + " OK\r\n", ""},
      {"no", temp_ / "other/out/", false, "",
       "Not converted: the folder " + (temp_ / "other/out") + " does not exist"},
      {"a folder that cannot be made", temp_ / "file/out/", true, "",
#ifdef _WIN32
       "Can't create the folder " + (temp_ / "file/out") + ": " +
           SystemReason(267)},  // ERROR_DIRECTORY
#else
       "Can't create the folder " + (temp_ / "file/out") + ": not a directory"},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto window = Open();
    AddFiles(*window, {temp_ / "a.gp4"});
    TypeDestination(*window, row.Dest);
    dialogs_.QuestionAnswers.push_back(row.Yes);
    dialogs_.Questions.clear();
    Click(*window, kIdConvert);
    ASSERT_EQ(dialogs_.Questions.size(), 1u);
    EXPECT_EQ(dialogs_.Questions[0].Owner, window.get());
    EXPECT_EQ(
        dialogs_.Questions[0].Question,
        "The folder " + row.Dest.substr(0, row.Dest.size() - 1) + " does not exist. Create it?");
    EXPECT_EQ(window->ReportText(), row.Report);
    EXPECT_EQ(fs::is_directory(row.Dest), row.Report != "");
    if (row.Status.empty()) {
      EXPECT_TRUE(IsSummary(window->StatusText(),
                            "1 file: 1 converted, 0 failed (0 renamed), 0 passed over"));
    } else {
      EXPECT_EQ(window->StatusText(), row.Status);
    }
    // Once there, the folder is only used.
    if (row.Yes && row.Report != "") {
      Click(*window, kIdConvert);
      EXPECT_EQ(dialogs_.Questions.size(), 1u);
    }
  }
}

TEST_F(MainDialogTest, AFolderDroppedOnTheDestinationBoxGivesItsPath) {
  fs::create_directories(temp_ / "out");
  WriteFile(temp_ / "out/song.gp4", kNotATab);
  std::string deep = temp_ / "";
  deep += std::string(260 - deep.size(), 'f');  // 261 with its separator
  fs::create_directories(deep);
  auto window = Open();
  auto* box = static_cast<QLineEdit*>(window->Control(kIdDestDir));
  auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.front().toString());
    const QPoint at = box->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &dropped);
  };
  drop({LocalUrl(temp_ / "out"), LocalUrl(Utf8Path(temp_.Path()))});
  EXPECT_EQ(box->text().toStdString(), temp_ / "out/");
  drop({LocalUrl(temp_ / "out/song.gp4")});
  EXPECT_EQ(box->text().toStdString(), temp_ / "out/");
  drop({LocalUrl(deep)});
  EXPECT_EQ(box->text().toStdString(), temp_ / "out/");
  EXPECT_EQ(window->StatusText(), "Path too long: " + deep);
  // Convert takes the folder dropped, and the settings keep it.
  AddFiles(*window, {temp_ / "gone.gp4"});
  Click(*window, kIdConvert);
  EXPECT_EQ(std::string(window->DestDir()), temp_ / "out/");
}

}  // namespace
}  // namespace lorvane::test
