// The main window MAINDLG: the list of files and trees to convert, the destination
// folder, the two options, the report and the results of the last batch with the preview
// of a converted file's tab beside them, the status line and the progress, and the
// commands that work them. A batch runs inside the Convert
// command, which turns into Stop meanwhile; what it does is shown in blocks, a few dozen
// times a second at most, so that showing it costs little beside converting.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "shell/batch/batch_output.h"
#include "shell/window/dialog_layout.h"
#include "shell/window/dialog_units.h"
#include "shell/window/dialogs.h"
#include "shell/window/report_pane.h"
#include "shell/window/results_model.h"
#include "shell/window/settings.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QSplitter;
class QTabWidget;
class QTableView;

namespace lorvane {

class DestinationBox;
class EntryList;
class RunningBatch;
class TabPreview;

// Control ids.
inline constexpr int kIdConvert = 1;
inline constexpr int kIdStatus = 101;
inline constexpr int kIdDestDir = 102;
inline constexpr int kIdList = 103;
inline constexpr int kIdReport = 104;
inline constexpr int kIdResults = 105;
inline constexpr int kIdProgress = 106;
inline constexpr int kIdTabs = 107;
inline constexpr int kIdPreview = 108;
inline constexpr int kIdTracks = 109;
inline constexpr int kIdAddFiles = 201;
inline constexpr int kIdClear = 202;
inline constexpr int kIdBrowseDest = 203;
inline constexpr int kIdAddTree = 204;
inline constexpr int kIdOpenFolder = 205;
inline constexpr int kIdSaveReport = 206;
inline constexpr int kIdDrumsTab = 140;
inline constexpr int kIdSv262 = 141;
inline constexpr int kIdFailuresOnly = 142;

inline constexpr const char* kOpenFileTitle = "Add Guitar Pro Files";
inline constexpr const char* kOpenFileFilterName =
    "Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp)";
inline constexpr const char* kOpenFileFilterPattern = "*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp";
inline constexpr const char* kSaveReportTitle = "Save the Report";
inline constexpr const char* kCreateFolderTitle = "Destination Folder";

inline constexpr const char* kConvertText = "&Convert";
inline constexpr const char* kStopText = "&Stop";

// How often, at most, a running batch shows what it has done.
inline constexpr int kRefreshMilliseconds = 40;

class MainDialog : public QDialog {
 public:
  // Opens the window: the caption, the open-file settings, and the folders, the options
  // and the list read from the settings file at `settingsPath` (none when it is empty).
  MainDialog(WindowDialogs& dialogs, const std::string& settingsPath);
  ~MainDialog() override;
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // The control of an id; null for an id the window does not have.
  QWidget* Control(int id) const;
  QGroupBox* DestinationGroup() const { return destGroup_; }
  EntryList* List() const { return list_; }
  ResultsModel* Results() const { return results_; }
  TabPreview* Preview() const { return preview_; }
  DialogBaseUnits BaseUnits() const { return units_; }

  const char* DestDir() const { return szDestDir; }
  const char* SourceDir() const { return szSourceDir; }
  SavedOptions TickedOptions() const;
  const std::vector<std::string>& Entries() const { return entries_; }
  const std::string& ReportText() const { return report_.Text(); }
  const std::string& StatusText() const { return status_; }
  const std::string& Options() const { return options_; }  // of the last batch
  bool BatchRunning() const { return batch_ != nullptr; }
  // The time the last batch took, from Convert to its end, in milliseconds.
  uint64_t LastBatchTime() const { return lastBatchTime_; }

  // Adds files and folders as a drop on the list does: a folder as a tree, anything else
  // as a file. Relative paths are taken from the current directory.
  void AddPaths(const std::vector<std::string>& paths);

  // Runs Convert as the button does.
  void ConvertNow();

  // How often, at most, a running batch shows what it has done; 0: at every file and
  // every piece of report, as it comes.
  void SetRefreshInterval(int milliseconds) { refreshInterval_ = milliseconds; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddFiles();
  void AddTree();
  void Clear();
  void BrowseDestination();
  void DropDestination(const std::string& folder);
  void Convert();
  [[nodiscard]] bool DestinationReady(const std::string& dest);
  void Stop();
  void RemoveSelected();
  void OpenDestination();
  void SaveReport();
  void ShowResult(int row);
  void PreviewReportLine();
  void PreviewDocument(const std::string& path);

  void AddEntry(const std::string& path);
  void SetStatus(const std::string& text);
  void HoldControlsForBatch(bool hold);
  void PlaceControls();

  // While a batch runs: what it has done since the last time is shown.
  void Refresh();
  void ShowProgress();
  uint64_t Elapsed() const;

  WindowDialogs& dialogs_;
  DialogBaseUnits units_;
  OpenFileRequest openFile_;

  QPushButton* addFiles_;
  QPushButton* addTree_;
  QPushButton* clear_;
  EntryList* list_;
  QPushButton* convert_;
  QGroupBox* destGroup_;
  DestinationBox* destBox_;
  QPushButton* browseDest_;
  QSplitter* split_;
  QTabWidget* tabs_;
  QPlainTextEdit* reportEdit_;
  ResultsModel* results_;
  QTableView* resultsView_;
  QCheckBox* failuresOnly_;
  TabPreview* preview_;
  QPushButton* saveReport_;
  QLabel* statusLine_;
  QProgressBar* progress_;
  QCheckBox* drumsTab_;
  QCheckBox* sv262_;
  QPushButton* openFolder_;
  QAction* saveAction_;

  ReportPane report_;
  std::string status_;
  std::vector<std::string> entries_;
  std::string options_;
  int refreshInterval_ = kRefreshMilliseconds;
  uint64_t lastBatchTime_ = 0;
  std::unique_ptr<RunningBatch> batch_;
  QElapsedTimer batchClock_;
  uint64_t doneShown_ = 0;               // the files done, as the progress shows them
  std::optional<uint64_t> totalShown_;   // the total it shows; none while counting
  std::optional<uint64_t> totalAtStop_;  // the total it showed when Stop was pressed
  bool closePending_ = false;
  QPointer<QWidget> focusBeforeBatch_;

  char szDestDir[kMaxPath + 1];
  char szSourceDir[kMaxPath + 1];
};

}  // namespace lorvane
