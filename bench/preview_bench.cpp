// The window's preview, from the selection of a results row to its tab painted in the pane:
// the document read, inspected and drawn on the renderer's thread, handed back, set into
// the pane and painted. Two songs of the same size are converted by a real batch in the
// window and selected in turn, so that every selection draws its document afresh; once
// with the window idle, once while the batch goes on through a large tree on every core.
// The window is 1280x800 on the offscreen platform unless QT_QPA_PLATFORM names another.
// Reports the time per selection (manual time) and the slowest one, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_songs.h"
#include "shell/window/main_dialog.h"
#include "shell/window/qt_dialogs.h"
#include "shell/window/tab_preview.h"

namespace lorvane::bench {
namespace {

namespace fs = std::filesystem;

// A folder of its own, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "lorvane-preview-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Selects the two rows in turn and times each selection until its tab is painted.
void TimeSelections(benchmark::State& state, MainDialog& window) {
  auto* view = static_cast<QTableView*>(window.Control(kIdResults));
  TabPreview* preview = window.Preview();
  int row = 0;
  double slowest = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    view->selectionModel()->setCurrentIndex(
        window.Results()->index(row, 1),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    while (preview->Rendering()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    preview->Text()->viewport()->repaint();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (preview->ShownDocument() != window.Results()->RowAt(row).Document) {
      state.SkipWithError("the preview shows another document");
      return;
    }
    slowest = std::max(slowest, seconds);
    state.SetIterationTime(seconds);
    row = 1 - row;
  }
  state.counters["document_KB"] =
      static_cast<double>(fs::file_size(window.Results()->RowAt(0).Document)) / 1000;
  state.counters["columns"] = preview->ShownColumns();
  state.counters["text_KB"] = static_cast<double>(preview->Text()->toPlainText().size()) / 1000;
  state.counters["slowest_ms"] = slowest * 1000;
}

// The window with two songs of `measures` measures of eight chords of two notes on two
// tracks in its list (about 190 bytes of document a measure: 1560 make a document of
// 300 KB), and after them a tree of `treeFiles` small songs when asked.
struct PreviewSetup {
  PreviewSetup(uint32_t measures, int treeFiles) : window(dialogs, "") {
    fs::create_directories(scratch.Path() / "out");
    const Source song = MakeSong(measures, 2, 8, 2);
    Write(scratch.Path() / "one.gp4", song.Bytes);
    Write(scratch.Path() / "two.gp4", song.Bytes);
    std::vector<std::string> entries = {(scratch.Path() / "one.gp4").string(),
                                        (scratch.Path() / "two.gp4").string()};
    if (treeFiles > 0) {
      const std::vector<NamedSource> songs = TreeSongs();
      for (int i = 0; i < treeFiles; ++i) {
        const NamedSource& tree = songs[static_cast<size_t>(i) % songs.size()];
        const fs::path folder = scratch.Path() / "tree" / std::to_string(i / 100);
        fs::create_directories(folder);
        Write(folder / (std::to_string(i) + "-" + tree.Name), tree.Bytes);
      }
      entries.push_back((scratch.Path() / "tree/").string());
    }
    window.resize(1280, 800);
    window.show();
    static_cast<QLineEdit*>(window.Control(kIdDestDir))
        ->setText(QString::fromStdString((scratch.Path() / "out/").string()));
    window.AddPaths(entries);
  }

  Scratch scratch;
  QtDialogs dialogs;
  MainDialog window;
};

void BM_PreviewShown(benchmark::State& state) {
  PreviewSetup setup(static_cast<uint32_t>(state.range(0)), 0);
  setup.window.ConvertNow();
  if (setup.window.Results()->rowCount() != 2 ||
      setup.window.Results()->RowAt(0).Document.empty()) {
    state.SkipWithError("the songs were not converted");
    return;
  }
  TimeSelections(state, setup.window);
}

// The same while a batch converts a large tree on every core; the batch is stopped after.
void BM_PreviewShownDuringABatch(benchmark::State& state) {
  PreviewSetup setup(static_cast<uint32_t>(state.range(0)), 40000);
  MainDialog& window = setup.window;
  bool timed = false;
  QTimer::singleShot(0, &window, [&] {
    while (window.BatchRunning() && window.Results()->rowCount() < 2) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    if (!window.BatchRunning() || window.Results()->RowAt(1).Document.empty()) return;
    TimeSelections(state, window);
    timed = window.BatchRunning();
    QKeyEvent stop(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &stop);
  });
  window.ConvertNow();
  if (!timed) state.SkipWithError("the batch ended before the selections did");
}

BENCHMARK(BM_PreviewShown)
    ->Arg(1560)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_PreviewShownDuringABatch)
    ->Arg(1560)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace
}  // namespace lorvane::bench

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
