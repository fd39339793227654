#include "shell/window/tab_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "examples.h"
#include "gp_file.h"
#include "svf/inspector.h"
#include "svf/tab_text.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

using Texts = std::vector<std::string>;

// A document drawn as the preview should draw it.
struct DrawnTab {
  std::vector<std::string> Headings;
  std::vector<std::string> Texts;
};

DrawnTab Drawn(const std::string& document, uint32_t columns) {
  const std::vector<uint8_t> bytes = ReadFile(document);
  auto doc = std::make_unique<SvfDocument>();
  char message[kInspectMessageSize];
  DrawnTab drawn;
  if (InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), doc.get(), message)) {
    ADD_FAILURE() << document << ": " << message;
    return drawn;
  }
  for (const TabTrack& track : RenderTab(*doc, columns)) {
    std::string text;
    AppendTabText(track, &text);
    drawn.Headings.push_back(track.Heading);
    drawn.Texts.push_back(text);
  }
  return drawn;
}

std::vector<uint8_t> ExampleBytes(const std::string& name) {
  for (Example& e : BundledExamples()) {
    if (e.Name == name) return std::move(e.Bytes);
  }
  ADD_FAILURE() << "no example " << name;
  return {};
}

// A song long enough to take several systems at any width: `measures` of four quarter
// notes on each of three tracks, the frets moving up the neck.
std::vector<uint8_t> LongerSong(uint32_t measures) {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v4.06";
  for (uint32_t m = 0; m < measures; ++m) {
    song.Measures.push_back(MeasureSpec{m == 0 ? uint8_t{0x03} : uint8_t{0}});
  }
  for (int t = 0; t < 3; ++t) {
    TrackSpec track;
    track.Name = "Part " + std::to_string(t + 1);
    track.Channel = t + 1;
    track.EffectChannel = track.Channel;
    song.Tracks.push_back(track);
  }
  song.Beats.resize(measures);
  for (uint32_t m = 0; m < measures; ++m) {
    song.Beats[m].resize(song.Tracks.size());
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
      for (uint32_t i = 0; i < 4; ++i) {
        BeatSpec beat;
        beat.Notes.push_back(NoteSpec{.String = static_cast<int>(t + 1 + i % 2),
                                      .Fret = static_cast<uint8_t>((m + i + t) % 20)});
        song.Beats[m][t].push_back(beat);
      }
    }
  }
  return BuildSong(song);
}

// Holds the renderer's thread in its hook, each render, until opened; open when it goes,
// so that no window waits for a render held back by a test that failed.
class RenderGate {
 public:
  RenderGate() = default;
  ~RenderGate() { Open(); }
  RenderGate(const RenderGate&) = delete;
  RenderGate& operator=(const RenderGate&) = delete;

  std::function<void()> Hook() {
    return [this] {
      std::unique_lock<std::mutex> hold(lock_);
      ++entered_;
      thread_ = std::this_thread::get_id();
      opened_.wait(hold, [this] { return open_; });
    };
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    opened_.notify_all();
  }
  int Entered() {
    std::lock_guard<std::mutex> hold(lock_);
    return entered_;
  }
  std::thread::id Thread() {
    std::lock_guard<std::mutex> hold(lock_);
    return thread_;
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
  int entered_ = 0;
  std::thread::id thread_;
};

// A batch of an example (a song of two tracks), a file that is no tab, a longer song of
// three tracks and the example again from another folder, written under a name of its own.
class TabPreviewTest : public WindowTest {
 protected:
  TabPreviewTest() {
    fs::create_directories(temp_ / "m/again");
    fs::create_directories(temp_ / "out");
    WriteFile(temp_ / "m/riff.gp4", ExampleBytes("riff.gp4"));
    WriteFile(temp_ / "m/notes.gp4", kNotATab);
    WriteFile(temp_ / "m/band.gp4", LongerSong(40));
    WriteFile(temp_ / "m/again/riff.gp4", ExampleBytes("riff.gp4"));
  }

  // The window, larger than its own size so that the preview has more than the least
  // columns, after the batch.
  std::unique_ptr<MainDialog> OpenAndConvert() {
    WriteSettings(SettingsFile(), (temp_ / "out/").c_str(), "");
    auto window = Open();
    window->resize(1100, 700);
    AddFiles(*window, {temp_ / "m/riff.gp4", temp_ / "m/notes.gp4", temp_ / "m/band.gp4",
                       temp_ / "m/again/riff.gp4"});
    Click(*window, kIdConvert);
    EXPECT_EQ(window->Results()->rowCount(), 4);
    return window;
  }

  std::string Out(const std::string& name) const { return temp_ / ("out/" + name); }

  // A click on a row of the results, as the user selects one.
  static void SelectRow(MainDialog& window, int row) {
    static_cast<QTabWidget*>(window.Control(kIdTabs))->setCurrentIndex(1);
    auto* view = static_cast<QTableView*>(window.Control(kIdResults));
    const QModelIndex cell = window.Results()->index(row, ResultsModel::ColumnSource);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(cell).center());
  }

  // A click on the first line of the report that is `line`.
  static void ClickReportLine(MainDialog& window, const std::string& line) {
    static_cast<QTabWidget*>(window.Control(kIdTabs))->setCurrentIndex(0);
    auto* report = static_cast<QPlainTextEdit*>(window.Control(kIdReport));
    QTextBlock block = report->document()->begin();
    while (block.isValid() && block.text().toStdString() != line) block = block.next();
    ASSERT_TRUE(block.isValid()) << "no line " << line;
    QTextCursor at(block);
    report->setTextCursor(QTextCursor(report->document()));  // away from the line first
    report->ensureCursorVisible();
    QTest::mouseClick(report->viewport(), Qt::LeftButton, Qt::NoModifier,
                      report->cursorRect(at).center() + QPoint(4, 0));
  }

  static std::string Shown(MainDialog& window) {
    return window.Preview()->Text()->toPlainText().toStdString();
  }

  static Texts Chooser(MainDialog& window) {
    Texts items;
    QComboBox* tracks = window.Preview()->Tracks();
    for (int i = 0; i < tracks->count(); ++i) items.push_back(tracks->itemText(i).toStdString());
    return items;
  }

  static ::testing::AssertionResult Settled(MainDialog& window) {
    if (QTest::qWaitFor([&] { return !window.Preview()->Rendering(); }, 10000)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the preview is still rendering";
  }
};

TEST_F(TabPreviewTest, ARowOfTheResultsShowsItsDocumentsTabBesideTheReport) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  QWidget* tabs = window->Control(kIdTabs);
  // Until a file is selected the tabs have the whole place.
  EXPECT_FALSE(preview->isVisible());
  SelectRow(*window, 2);
  ASSERT_TRUE(Settled(*window));
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->parentWidget(), tabs->parentWidget());
  EXPECT_GT(preview->x(), tabs->geometry().right());
  EXPECT_EQ(preview->y(), tabs->y());
  EXPECT_EQ(preview->height(), tabs->height());

  EXPECT_EQ(preview->ShownDocument(), Out("band.svf"));
  const uint32_t columns = preview->Columns();
  EXPECT_GT(columns, kTabMinWidth);
  EXPECT_EQ(preview->ShownColumns(), columns);
  const DrawnTab drawn = Drawn(Out("band.svf"), columns);
  ASSERT_EQ(drawn.Texts.size(), 3u);
  EXPECT_EQ(Chooser(*window), drawn.Headings);
  EXPECT_EQ(preview->Tracks()->currentIndex(), 0);
  EXPECT_EQ(Shown(*window), drawn.Texts[0]);

  // Monospace, every line within the pane's width, and read and copied as a text pane is.
  QPlainTextEdit* text = preview->Text();
  const QFontMetricsF metrics(text->font());
  std::set<qreal> advances;
  for (QChar c : text->toPlainText()) {
    if (c != QLatin1Char('\n')) advances.insert(metrics.horizontalAdvance(c));
  }
  EXPECT_EQ(advances.size(), 1u);
  EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
  EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
  text->setFocus();
  QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text->toPlainText().toStdString());
  QTest::keyClicks(text, "typed");
  EXPECT_EQ(Shown(*window), drawn.Texts[0]);

  // A file that failed has no document: the preview keeps what it shows.
  SelectRow(*window, 1);
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->ShownDocument(), Out("band.svf"));
  EXPECT_EQ(Shown(*window), drawn.Texts[0]);
  // The renamed file shows the document under its own name.
  SelectRow(*window, 3);
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->ShownDocument(), Out("riff.gp4.svf"));
  EXPECT_EQ(Shown(*window), Drawn(Out("riff.gp4.svf"), columns).Texts[0]);

  // Clear empties it with the results.
  Click(*window, kIdClear);
  EXPECT_EQ(Shown(*window), "");
  EXPECT_EQ(preview->Tracks()->count(), 0);
  EXPECT_EQ(preview->Document(), "");
}

// The keys select rows as clicks do; the row the view makes current as it takes the focus
// is not selected, and shows nothing.
TEST_F(TabPreviewTest, TheArrowKeysSelectRowsAsClicksDo) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_E, Qt::AltModifier);
  QWidget* view = window->Control(kIdResults);
  ASSERT_EQ(QApplication::focusWidget(), view);
  ASSERT_TRUE(Settled(*window));
  EXPECT_FALSE(preview->isVisible());
  EXPECT_EQ(preview->Document(), "");
  struct Step {
    Qt::Key Key;
    std::string Shown;  // the document shown after it
  };
  const Step steps[] = {
      {Qt::Key_Down, ""},  // the file that failed
      {Qt::Key_Down, Out("band.svf")},
      {Qt::Key_Up, Out("band.svf")},
      {Qt::Key_Up, Out("riff.svf")},
  };
  for (const Step& step : steps) {
    QTest::keyClick(view, step.Key);
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(preview->ShownDocument(), step.Shown);
  }
  EXPECT_EQ(Shown(*window), Drawn(Out("riff.svf"), preview->Columns()).Texts[0]);
}

TEST_F(TabPreviewTest, TheTrackChooserSwitchesTracks) {
  auto window = OpenAndConvert();
  SelectRow(*window, 2);
  ASSERT_TRUE(Settled(*window));
  const DrawnTab drawn = Drawn(Out("band.svf"), window->Preview()->Columns());
  ASSERT_EQ(drawn.Texts.size(), 3u);
  QComboBox* tracks = window->Preview()->Tracks();
  EXPECT_TRUE(tracks->isEnabled());
  tracks->setFocus();
  for (int track : {1, 2}) {
    QTest::keyClick(tracks, Qt::Key_Down);
    EXPECT_EQ(tracks->currentIndex(), track);
    EXPECT_EQ(Shown(*window), drawn.Texts[static_cast<size_t>(track)]) << track;
  }
  QTest::keyClick(tracks, Qt::Key_Home);
  EXPECT_EQ(Shown(*window), drawn.Texts[0]);
}

TEST_F(TabPreviewTest, ANewWidthDrawsTheTabAgainKeepingTheTrack) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  SelectRow(*window, 2);
  ASSERT_TRUE(Settled(*window));
  preview->Tracks()->setCurrentIndex(1);
  const uint32_t before = preview->Columns();
  ASSERT_EQ(preview->ShownColumns(), before);

  // The window made wider, then the pane narrowed to less than the least the tab takes.
  // Wide enough for the tracks' headings too in the font at hand (wine has no font of fixed
  // pitch, and its fallback is wider).
  const QFontMetrics metrics(preview->Text()->font());
  window->resize(std::max(1400, 2 * metrics.horizontalAdvance(QString(60, QLatin1Char('-'))) + 200),
                 700);
  ASSERT_TRUE(Settled(*window));
  const uint32_t wider = preview->Columns();
  EXPECT_GT(wider, before);
  EXPECT_EQ(preview->ShownColumns(), wider);
  EXPECT_EQ(preview->Tracks()->currentIndex(), 1);
  const std::string drawn = Drawn(Out("band.svf"), wider).Texts[1];
  EXPECT_NE(drawn, Drawn(Out("band.svf"), before).Texts[1]);
  EXPECT_EQ(Shown(*window), drawn);
  EXPECT_EQ(preview->Text()->horizontalScrollBar()->maximum(), 0);

  auto* split = static_cast<QSplitter*>(preview->parentWidget());
  split->setSizes({split->width() - 120, 120});
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->Columns(), kTabMinWidth);
  EXPECT_EQ(preview->ShownColumns(), kTabMinWidth);
  EXPECT_EQ(Shown(*window), Drawn(Out("band.svf"), kTabMinWidth).Texts[1]);
  // What does not fit is scrolled to.
  EXPECT_GT(preview->Text()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(TabPreviewTest, ADocumentLineOfTheReportSelectsItToo) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  ClickReportLine(*window, Out("riff.svf") + " OK");
  ASSERT_TRUE(Settled(*window));
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->ShownDocument(), Out("riff.svf"));
  EXPECT_EQ(Shown(*window), Drawn(Out("riff.svf"), preview->Columns()).Texts[0]);

  // A line of a failure names no document: the preview keeps what it shows.
  ClickReportLine(*window, "Tab was not translated");
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->ShownDocument(), Out("riff.svf"));
  // The line of a document written under a name of its own names that document.
  ClickReportLine(*window, (temp_ / "m/again/riff.gp4") +
                               ": name taken by an earlier file of this batch, written as " +
                               Out("riff.gp4.svf"));
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->ShownDocument(), Out("riff.gp4.svf"));

  // The next batch writes its report where the cursor was: that selects nothing.
  Click(*window, kIdConvert);
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->Document(), "");
  EXPECT_EQ(Shown(*window), "");
}

TEST_F(TabPreviewTest, ADocumentThatCannotBeReadShowsTheInspectorsRefusal) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  fs::remove(Out("riff.svf"));
  std::vector<uint8_t> cut = ReadFile(Out("band.svf"));
  cut.resize(300);
  WriteFile(Out("band.svf"), cut);
  auto doc = std::make_unique<SvfDocument>();
  char message[kInspectMessageSize];
  ASSERT_EQ(InspectDocument(cut.data(), static_cast<uint32_t>(cut.size()), doc.get(), message), 1);

  struct Case {
    int Row;
    std::string Refusal;
  };
  const Case cases[] = {
      {0, Out("riff.svf") + ": cannot be read"},
      {2, Out("band.svf") + ": malformed document: " + message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    SelectRow(*window, c.Row);
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(Shown(*window), c.Refusal);
    EXPECT_EQ(preview->Tracks()->count(), 0);
    EXPECT_FALSE(preview->Tracks()->isEnabled());
  }
  // A document that can be read shows again.
  SelectRow(*window, 3);
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(Shown(*window), Drawn(Out("riff.gp4.svf"), preview->Columns()).Texts[0]);
  EXPECT_TRUE(preview->Tracks()->isEnabled());
}

TEST_F(TabPreviewTest, ASecondSelectionWhileTheFirstRendersEndsWithTheSecondShown) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  RenderGate gate;  // after the window, so that it opens before the window goes
  preview->Renderer().SetRenderHook(gate.Hook());
  Texts shown;
  QObject::connect(preview->Text(), &QPlainTextEdit::textChanged, preview,
                   [&] { shown.push_back(Shown(*window)); });

  SelectRow(*window, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Entered() == 1; }, 10000));
  SelectRow(*window, 0);
  EXPECT_TRUE(preview->Rendering());
  gate.Open();
  ASSERT_TRUE(Settled(*window));
  EXPECT_EQ(preview->ShownDocument(), Out("riff.svf"));
  const std::string riff = Drawn(Out("riff.svf"), preview->Columns()).Texts[0];
  EXPECT_EQ(Shown(*window), riff);
  // The first was never shown, not even for a moment.
  const std::vector<std::string> band = Drawn(Out("band.svf"), preview->Columns()).Texts;
  for (const std::string& text : shown) {
    for (const std::string& track : band) EXPECT_NE(text, track);
  }
  EXPECT_EQ(shown.back(), riff);
}

TEST_F(TabPreviewTest, ARenderHeldBackBlocksNeitherTheWindowNorABatch) {
  auto window = OpenAndConvert();
  TabPreview* preview = window->Preview();
  RenderGate gate;
  preview->Renderer().SetRenderHook(gate.Hook());
  SelectRow(*window, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Entered() == 1; }, 10000));
  EXPECT_NE(gate.Thread(), std::this_thread::get_id());

  // While the render is held: timers fire, keys act, the results scroll.
  bool fired = false;
  QTimer::singleShot(1, window.get(), [&] { fired = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 10000));
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(static_cast<QTabWidget*>(window->Control(kIdTabs))->currentIndex(), 0);
  EXPECT_TRUE(preview->Rendering());

  // A whole batch runs to its end, its report and results whole.
  const std::string report = window->ReportText();
  Click(*window, kIdConvert);
  EXPECT_FALSE(window->BatchRunning());
  EXPECT_EQ(window->ReportText(), report);
  EXPECT_EQ(window->Results()->rowCount(), 4);
  EXPECT_EQ(gate.Entered(), 1);

  // The batch began afresh: what was held is dropped once let go.
  gate.Open();
  ASSERT_TRUE(Settled(*window));
  QTest::qWait(50);
  EXPECT_EQ(Shown(*window), "");
  EXPECT_EQ(preview->ShownDocument(), "");
}

}  // namespace
}  // namespace lorvane::test
