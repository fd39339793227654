// The main window MAINDLG: the list of files and trees to convert, the destination
// folder, the two options, the report pane and the status line, and the commands that
// work them. A batch runs inside the Convert command, which turns into Stop meanwhile.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "shell/window/dialog_layout.h"
#include "shell/window/dialog_units.h"
#include "shell/window/dialogs.h"
#include "shell/window/report_pane.h"
#include "shell/window/settings.h"

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

namespace lorvane {

class EntryList;

// Control ids.
inline constexpr int kIdConvert = 1;
inline constexpr int kIdStatus = 101;
inline constexpr int kIdDestDir = 102;
inline constexpr int kIdList = 103;
inline constexpr int kIdReport = 104;
inline constexpr int kIdAddFiles = 201;
inline constexpr int kIdClear = 202;
inline constexpr int kIdBrowseDest = 203;
inline constexpr int kIdAddTree = 204;
inline constexpr int kIdOpenFolder = 205;
inline constexpr int kIdDrumsTab = 140;
inline constexpr int kIdSv262 = 141;

inline constexpr const char* kOpenFileTitle = "Files to convert";
inline constexpr const char* kOpenFileFilterName =
    "Guitar Pro Files (*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp)";
inline constexpr const char* kOpenFileFilterPattern = "*.gtp;*.gp3;*.gp4;*.gp5;*.gpx;*.gp";

inline constexpr const char* kConvertText = "&Convert";
inline constexpr const char* kStopText = "&Stop";

class MainDialog : public QDialog {
 public:
  // Opens the window: the caption, the open-file settings, and the folders and options
  // read from the settings file at `settingsPath` (none when it is empty).
  MainDialog(WindowDialogs& dialogs, const std::string& settingsPath);
  ~MainDialog() override;
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // The control of an id; null for an id the window does not have.
  QWidget* Control(int id) const;
  QGroupBox* DestinationGroup() const { return destGroup_; }
  QLabel* ReportLabel() const { return reportLabel_; }
  EntryList* List() const { return list_; }
  DialogBaseUnits BaseUnits() const { return units_; }

  const char* DestDir() const { return szDestDir; }
  const char* SourceDir() const { return szSourceDir; }
  SavedOptions TickedOptions() const;
  const std::vector<std::string>& Entries() const { return entries_; }
  const std::string& ReportText() const { return report_.Text(); }
  const std::string& StatusText() const { return status_; }
  const std::string& Options() const { return options_; }  // of the last batch
  bool BatchRunning() const { return batchRunning_; }

  // Adds files and folders as a drop on the list does: a folder as a tree, anything else
  // as a file. Relative paths are taken from the current directory.
  void AddPaths(const std::vector<std::string>& paths);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddFiles();
  void AddTree();
  void Clear();
  void BrowseDestination();
  void Convert();
  void Stop();
  void RemoveSelected();
  void OpenDestination();

  void AddEntry(const std::string& path);
  void SetStatus(const std::string& text);
  void ShowProgress();
  void HoldControlsForBatch(bool hold);
  void PlaceControls();

  static uint16_t ProgressCallback(void* user, uint16_t kind, const char* text);
  static void AppendReport(void* user, const char* text);
  static void AppendAside(void* user, const char* text);

  WindowDialogs& dialogs_;
  DialogBaseUnits units_;
  OpenFileRequest openFile_;

  QPushButton* addFiles_;
  QPushButton* addTree_;
  QPushButton* clear_;
  EntryList* list_;
  QPushButton* convert_;
  QGroupBox* destGroup_;
  QLineEdit* destBox_;
  QPushButton* browseDest_;
  QLabel* reportLabel_;
  QPlainTextEdit* reportEdit_;
  QLabel* statusLine_;
  QCheckBox* drumsTab_;
  QCheckBox* sv262_;
  QPushButton* openFolder_;

  ReportPane report_;
  std::string status_;
  std::vector<std::string> entries_;
  std::string options_;
  int counter_ = 0;
  bool batchRunning_ = false;
  bool stopAsked_ = false;
  bool closePending_ = false;
  QPointer<QWidget> focusBeforeBatch_;

  char szDestDir[kMaxPath + 1];
  char szSourceDir[kMaxPath + 1];
};

}  // namespace lorvane
