#include "shell/window/main_dialog.h"

#ifndef _WIN32
#include <signal.h>
#endif

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "convert/file_io.h"
#include "core/job.h"
#include "shell/batch/file_system.h"
#include "shell/batch/path_text.h"
#include "shell/batch/summary.h"
#include "shell/window/batch_progress.h"
#include "shell/window/browse_folder.h"
#include "shell/window/destination_box.h"
#include "shell/window/entry_list.h"
#include "shell/window/native_path.h"
#include "shell/window/running_batch.h"
#include "shell/window/tab_preview.h"

namespace lorvane {

namespace {

constexpr const char* kCaptionPrefix = "Scrivane <- Guitar Pro converter ";
constexpr const char* kTooLongPrefix = "Path too long: ";
constexpr const char* kNoFolderPrefix = "No such folder: ";
constexpr const char* kNoFileManagerPrefix = "No file manager could show ";
constexpr const char* kDestinationTooLong =
    "Not converted: the destination folder is longer than 260 characters";
constexpr const char* kReportFileName = "report.txt";

constexpr const char* kDrumsTabTip =
    "Writes percussion tracks as drum tablature: eight lines, one for each kind of drum.\n"
    "Unticked, a percussion track is written as an ordinary track.";
constexpr const char* kSv262Tip =
    "Writes documents for Scrivane 2.62 and later: up to 16 tracks instead of 7,\n"
    "and up to 96 playing-order pairs instead of 48.";
constexpr const char* kOpenFolderTip = "Shows the destination folder in the file manager.";
constexpr const char* kStopTip = "Stops the batch before its next file.";
constexpr const char* kSaveReportTip = "Saves the report, exactly as the pane holds it (Ctrl+S).";
constexpr const char* kFailuresOnlyTip =
    "Shows only the files that failed and what was passed over.";
constexpr const char* kResultsTip =
    "A double click shows the document, or the file that failed, "
    "in the file manager.";

// The results' columns, in dialog units at the window's own size; the last takes the rest.
constexpr int kOutcomeWidth = 50;
constexpr int kSourceWidth = 72;
constexpr int kDocumentWidth = 60;

// A group box whose mnemonic moves the focus to the control it frames, which stands
// beside it rather than inside it.
class FramingGroupBox : public QGroupBox {
 public:
  FramingGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}
  void SetBuddy(QWidget* buddy) { buddy_ = buddy; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut && buddy_) {
      buddy_->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    return QGroupBox::event(e);
  }

 private:
  QWidget* buddy_ = nullptr;
};

// Convert, which is Stop while a batch runs. Its mnemonic presses it at once, without
// the press animation of other buttons: an Alt+S pressed as a batch ends would otherwise
// land on Convert a moment later and start the batch again.
class ConvertButton : public QPushButton {
 public:
  ConvertButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut) {
      if (isEnabled()) {
        setFocus(Qt::ShortcutFocusReason);
        click();
      }
      return true;
    }
    return QPushButton::event(e);
  }
};

// The tabs of the report and the results. A tab's mnemonic shows its page and moves the
// focus into it, as the label of the report did.
class PageTabBar : public QTabBar {
 public:
  explicit PageTabBar(QTabWidget* tabs) : QTabBar(tabs), tabs_(tabs) {}

 protected:
  bool event(QEvent* e) override {
    bool handled = QTabBar::event(e);
    if (e->type() == QEvent::Shortcut && tabs_->currentWidget()) {
      tabs_->currentWidget()->setFocus(Qt::ShortcutFocusReason);
    }
    return handled;
  }

 private:
  QTabWidget* tabs_;
};

class PageTabs : public QTabWidget {
 public:
  explicit PageTabs(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new PageTabBar(this));
    tabBar()->setFocusPolicy(Qt::NoFocus);
  }
};

// The results, read-only: Ctrl+C copies the rows selected, one line each.
class ResultsView : public QTableView {
 public:
  ResultsView(QWidget* parent, ResultsModel* results) : QTableView(parent), results_(results) {
    setModel(results);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) {
      std::vector<int> rows;
      for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
      std::sort(rows.begin(), rows.end());
      QApplication::clipboard()->setText(results_->TextOfRows(rows));
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  ResultsModel* results_;
};

// Paths keep their ends (the file's name) when cut to fit; sentences and outcomes keep their
// beginnings.
class BeginningDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideRight;
  }
};

// The room a window has on its screen: the screen less its panels and less the frame
// that the window manager will put round the window.
QSize RoomOnScreen(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QStyle* style = window.style();
  int frame = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  int title = style->pixelMetric(QStyle::PM_TitleBarHeight);
  return screen->availableGeometry().size() - QSize(frame, frame + title);
}

}  // namespace

MainDialog::MainDialog(WindowDialogs& dialogs, const std::string& settingsPath)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      units_{0, 0},
      addFiles_(new QPushButton(QStringLiteral("Add &files..."), this)),
      addTree_(new QPushButton(QStringLiteral("Add &Tree..."), this)),
      clear_(new QPushButton(QStringLiteral("C&lear"), this)),
      list_(new EntryList(this)),
      convert_(new ConvertButton(QString::fromUtf8(kConvertText), this)),
      destGroup_(new FramingGroupBox(QStringLiteral("&Destination Folder:"), this)),
      destBox_(new DestinationBox(this)),
      browseDest_(new QPushButton(QStringLiteral("..."), this)),
      split_(new QSplitter(Qt::Horizontal, this)),
      tabs_(new PageTabs(split_)),
      reportEdit_(new QPlainTextEdit(tabs_)),
      results_(new ResultsModel(this)),
      resultsView_(new ResultsView(tabs_, results_)),
      failuresOnly_(new QCheckBox(QStringLiteral("Failures onl&y"))),
      preview_(new TabPreview(split_)),
      saveReport_(new QPushButton(QStringLiteral("Save Report..."))),
      statusLine_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      drumsTab_(new QCheckBox(QStringLiteral("Dr&ums Tab"), this)),
      sv262_(new QCheckBox(QStringLiteral("SV >= &2.62"), this)),
      openFolder_(new QPushButton(QStringLiteral("&Open Folder"), this)),
      saveAction_(new QAction(QStringLiteral("Save Report..."), this)),
      report_(reportEdit_) {
  // Laid out in the desktop's own font, so that the window reads as every other one does.
  units_ = BaseUnitsOf(font());
  setModal(true);
  setSizeGripEnabled(false);

  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setSortingEnabled(false);
  list_->OnDrop = [this](const std::vector<std::string>& paths) { AddPaths(paths); };
  list_->OnRemove = [this] { RemoveSelected(); };

  // Enter means Convert wherever the focus is: no other button takes the default.
  for (QPushButton* button :
       {addFiles_, addTree_, clear_, convert_, browseDest_, openFolder_, saveReport_}) {
    button->setAutoDefault(false);
  }
  convert_->setDefault(true);
  convert_->setEnabled(false);

  static_cast<FramingGroupBox*>(destGroup_)->SetBuddy(destBox_);
  destGroup_->setFocusPolicy(Qt::NoFocus);
  destBox_->OnDrop = [this](const std::string& folder) { DropDestination(folder); };
  // A path too long is kept as typed, shown as an error, and named in the status line.
  connect(destBox_, &QLineEdit::textEdited, this, [this] {
    if (destBox_->TooLong()) SetStatus(kTooLongPrefix + NativePath(destBox_->text()));
  });

  // The report is the system's own text: it can be read, scrolled and copied, not edited,
  // during a batch too.
  reportEdit_->setReadOnly(true);
  // A report of hundreds of thousands of lines keeps no history of its edits.
  reportEdit_->setUndoRedoEnabled(false);
  reportEdit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  reportEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reportEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reportEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  reportEdit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  reportEdit_->setFocusPolicy(Qt::StrongFocus);

  // The results: one plain record a row, read as the view paints, so that rows of one
  // height are all the view needs to know of them.
  resultsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultsView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  resultsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultsView_->setWordWrap(false);
  resultsView_->setTextElideMode(Qt::ElideMiddle);
  resultsView_->setShowGrid(false);
  resultsView_->setToolTip(QString::fromUtf8(kResultsTip));
  resultsView_->verticalHeader()->hide();
  resultsView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  resultsView_->verticalHeader()->setDefaultSectionSize(resultsView_->fontMetrics().height() + 4);
  resultsView_->horizontalHeader()->setStretchLastSection(true);
  resultsView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  resultsView_->setColumnWidth(ResultsModel::ColumnOutcome, MulDiv(kOutcomeWidth, units_.X, 4));
  resultsView_->setColumnWidth(ResultsModel::ColumnSource, MulDiv(kSourceWidth, units_.X, 4));
  resultsView_->setColumnWidth(ResultsModel::ColumnDocument, MulDiv(kDocumentWidth, units_.X, 4));
  for (int column : {ResultsModel::ColumnOutcome, ResultsModel::ColumnDetails}) {
    resultsView_->setItemDelegateForColumn(column, new BeginningDelegate(resultsView_));
  }
  connect(resultsView_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { ShowResult(index.row()); });
  // Selecting a converted file, a row of the results or a document line of the report,
  // shows its tab beside them.
  // Of the rows, the one the user selected last; a row that is only current (as the view
  // makes its first one when it takes the focus) is not selected.
  auto previewRow = [this] {
    const QItemSelectionModel* selection = resultsView_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) {
      PreviewDocument(results_->RowAt(current.row()).Document);
    }
  };
  connect(resultsView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          previewRow);
  connect(resultsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, previewRow);
  connect(reportEdit_, &QPlainTextEdit::cursorPositionChanged, this,
          [this] { PreviewReportLine(); });

  tabs_->addTab(reportEdit_, QStringLiteral("&Report"));
  tabs_->addTab(resultsView_, QStringLiteral("R&esults"));
  auto* corner = new QWidget(tabs_);
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  cornerLayout->addWidget(failuresOnly_);
  cornerLayout->addWidget(saveReport_);
  tabs_->setCornerWidget(corner, Qt::TopRightCorner);
  // The preview stands beside the tabs once a converted file is selected; until then the
  // tabs have the whole place.
  split_->addWidget(tabs_);
  split_->addWidget(preview_);
  split_->setCollapsible(0, false);
  split_->setStretchFactor(0, 1);
  split_->setStretchFactor(1, 1);
  preview_->hide();
  failuresOnly_->setToolTip(QString::fromUtf8(kFailuresOnlyTip));
  saveReport_->setToolTip(QString::fromUtf8(kSaveReportTip));
  connect(failuresOnly_, &QCheckBox::toggled, this,
          [this](bool only) { results_->SetFailuresOnly(only); });
  connect(saveReport_, &QPushButton::clicked, this, [this] { SaveReport(); });
  saveAction_->setShortcut(QKeySequence::Save);
  saveAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(saveAction_);
  connect(saveAction_, &QAction::triggered, this, [this] { SaveReport(); });
  // Ctrl+Q and the close box end the program; Escape no longer does.
  auto* quit = new QAction(this);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setShortcutContext(Qt::WindowShortcut);
  addAction(quit);
  connect(quit, &QAction::triggered, this, [this] { close(); });

  statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusLine_->setTextFormat(Qt::PlainText);
  statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  progress_->setTextVisible(true);
  progress_->hide();

  drumsTab_->setToolTip(QString::fromUtf8(kDrumsTabTip));
  sv262_->setToolTip(QString::fromUtf8(kSv262Tip));
  openFolder_->setToolTip(QString::fromUtf8(kOpenFolderTip));

  const QSize fitted = FittedDialogSize(units_, RoomOnScreen(*this));
  setMinimumSize(fitted);
  resize(fitted);
  PlaceControls();

  // Tab order: the order of the controls in the window's table, the preview's beside the
  // report's, then Open Folder.
  QWidget* chain[] = {addFiles_,        addTree_,      clear_,      list_,
                      convert_,         destBox_,      browseDest_, reportEdit_,
                      resultsView_,     failuresOnly_, saveReport_, preview_->Tracks(),
                      preview_->Text(), drumsTab_,     sv262_,      openFolder_};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  addFiles_->setFocus();

  connect(addFiles_, &QPushButton::clicked, this, [this] { AddFiles(); });
  connect(addTree_, &QPushButton::clicked, this, [this] { AddTree(); });
  connect(clear_, &QPushButton::clicked, this, [this] { Clear(); });
  connect(browseDest_, &QPushButton::clicked, this, [this] { BrowseDestination(); });
  connect(convert_, &QPushButton::clicked, this, [this] { Convert(); });
  connect(openFolder_, &QPushButton::clicked, this, [this] { OpenDestination(); });

  // Start-up.
  setWindowTitle(QString::fromStdString(std::string(kCaptionPrefix) + kConverterVersion));
  openFile_ = {kOpenFileTitle, kOpenFileFilterName, kOpenFileFilterPattern, ""};
  SavedOptions saved{};
  ReadSettings(settingsPath, szDestDir, szSourceDir, &saved);
  if (!szDestDir[0] && !GetCurrentDir(szDestDir, sizeof szDestDir)) szDestDir[0] = '\0';
  (void)AddBackslash(szDestDir, sizeof szDestDir);
  destBox_->setText(TextOf(szDestDir));
  drumsTab_->setChecked(saved.DrumsTab);
  sv262_->setChecked(saved.Sv262);
  for (const std::string& entry : ReadEntries(settingsPath)) AddEntry(entry);
  convert_->setEnabled(!entries_.empty());
}

MainDialog::~MainDialog() = default;

QWidget* MainDialog::Control(int id) const {
  switch (id) {
    case kIdAddFiles:
      return addFiles_;
    case kIdAddTree:
      return addTree_;
    case kIdClear:
      return clear_;
    case kIdList:
      return list_;
    case kIdConvert:
      return convert_;
    case kIdDestDir:
      return destBox_;
    case kIdBrowseDest:
      return browseDest_;
    case kIdTabs:
      return tabs_;
    case kIdPreview:
      return preview_->Text();
    case kIdTracks:
      return preview_->Tracks();
    case kIdReport:
      return reportEdit_;
    case kIdResults:
      return resultsView_;
    case kIdFailuresOnly:
      return failuresOnly_;
    case kIdSaveReport:
      return saveReport_;
    case kIdStatus:
      return statusLine_;
    case kIdProgress:
      return progress_;
    case kIdDrumsTab:
      return drumsTab_;
    case kIdSv262:
      return sv262_;
    case kIdOpenFolder:
      return openFolder_;
    default:
      return nullptr;
  }
}

SavedOptions MainDialog::TickedOptions() const {
  return {drumsTab_->isChecked(), sv262_->isChecked()};
}

void MainDialog::AddPaths(const std::vector<std::string>& paths) {
  if (batch_) return;
  std::string refused;
  for (const std::string& path : paths) {
    QFileInfo info(TextOf(path));
    std::string full = NativePath(QDir::cleanPath(info.absoluteFilePath()));
    // A folder is a tree, added with its separator as Add Tree adds one.
    bool folder = info.isDir() && !IsSeparator(full.back());
    if (full.size() + (folder ? 1 : 0) > kMaxPath) {
      if (refused.empty()) refused = full;
      continue;
    }
    AddEntry(folder ? full + kSeparator : full);
  }
  if (!refused.empty()) SetStatus(kTooLongPrefix + refused);
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::ConvertNow() {
  Convert();
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // A batch is stopped first; the window closes once it has ended.
  if (batch_) {
    closePending_ = true;
    Stop();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape stops a batch and keeps the window with its report; outside a batch it
      // does nothing, so that a key pressed to leave a box never loses the list.
      if (batch_) Stop();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter, which started the batch, must not stop it when pressed once too often.
      if (batch_) {
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls();
}

void MainDialog::PlaceControls() {
  QWidget* const widgets[kSlotCount] = {addFiles_,  addTree_, clear_,      list_,    convert_,
                                        destGroup_, destBox_, browseDest_, split_,   statusLine_,
                                        drumsTab_,  sv262_,   openFolder_, progress_};
  DialogPlaces places = LayOutDialog(units_, size());
  // Without a batch, the status line takes the progress's room too.
  if (progress_->isHidden()) places[SlotStatus].setRight(places[SlotProgress].right());
  for (int slot = 0; slot < kSlotCount; ++slot) widgets[slot]->setGeometry(places[slot]);
}

void MainDialog::AddFiles() {
  if (batch_) return;
  OpenFileRequest request = openFile_;
  request.StartDir = szSourceDir;
  std::vector<std::string> result;
  if (!dialogs_.OpenFiles(this, request, &result) || result.empty()) return;
  // More than the result's room holds (too many files at once) is taken as a cancel.
  if (OpenFileResultSize(result) > kOpenFileRoom) return;

  const std::string& first = result.front();
  std::vector<std::string> paths;
  if (result.size() == 1) {
    paths.push_back(first);
  } else {
    const char* join = !first.empty() && !IsSeparator(first.back()) ? kSeparatorText : "";
    for (size_t i = 1; i < result.size(); ++i) paths.push_back(first + join + result[i]);
  }
  // The window keeps kMaxPath characters of a path: a choice with a longer one is refused whole.
  for (const std::string& path : paths) {
    if (path.size() > kMaxPath) {
      SetStatus(kTooLongPrefix + path);
      return;
    }
  }
  // Every path begins with the first string, so that fits too.
  std::memcpy(szSourceDir, first.c_str(), first.size() + 1);
  if (result.size() == 1) {
    char* last = std::strrchr(szSourceDir, kSeparator);
    if (last) last[1] = '\0';
  }
  for (const std::string& path : paths) AddEntry(path);
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::AddTree() {
  if (batch_) return;
  std::string refused;
  FolderChoice choice = BrowseFolder(dialogs_, this, kAddTreeTitle, szSourceDir, &refused);
  if (choice == FolderChoice::TooLong) SetStatus(kTooLongPrefix + refused);
  if (choice != FolderChoice::Chosen) return;
  AddEntry(szSourceDir);
  convert_->setEnabled(true);
}

void MainDialog::Clear() {
  if (batch_) return;
  entries_.clear();
  list_->clear();
  report_.Clear();
  results_->Clear();
  preview_->Clear();
  SetStatus("");
  convert_->setEnabled(false);
}

void MainDialog::BrowseDestination() {
  if (batch_) return;
  std::string refused;
  FolderChoice choice = BrowseFolder(dialogs_, this, kDestinationTitle, szDestDir, &refused);
  if (choice == FolderChoice::TooLong) SetStatus(kTooLongPrefix + refused);
  if (choice == FolderChoice::Chosen) destBox_->setText(TextOf(szDestDir));
}

void MainDialog::DropDestination(const std::string& folder) {
  std::string text = IsRootFolder(folder) ? folder : folder + kSeparator;
  if (text.size() > kMaxPath) {
    SetStatus(kTooLongPrefix + folder);
    return;
  }
  destBox_->setText(TextOf(text));
}

bool MainDialog::DestinationReady(const std::string& dest) {
  if (dest.empty() || KindOf(dest.c_str()) != PathKind::Missing) return true;
  const std::string folder = WithoutSeparator(dest);
  if (!dialogs_.AskYesNo(this, kCreateFolderTitle,
                         "The folder " + folder + " does not exist. Create it?")) {
    SetStatus("Not converted: the folder " + folder + " does not exist");
    return false;
  }
  if (int error = MakeFolders(dest.c_str())) {
    SetStatus("Can't create the folder " + folder + ": " + SystemReason(error));
    return false;
  }
  return true;
}

void MainDialog::Convert() {
  // While a batch runs, this button is Stop.
  if (batch_) {
    Stop();
    return;
  }
  // The destination is taken whole or not at all: a text cut to fit would name another
  // folder.
  if (destBox_->TooLong()) {
    SetStatus(kDestinationTooLong);
    return;
  }
  const std::string dest = NativePath(destBox_->text());
  if (!DestinationReady(dest)) return;
  std::memcpy(szDestDir, dest.c_str(), dest.size() + 1);
  options_.clear();
  if (drumsTab_->isChecked()) options_ += 'd';
  if (sv262_->isChecked()) options_ += 'x';

  batch_ = std::make_unique<RunningBatch>(this, refreshInterval_ <= 0, [this] { Refresh(); });
  doneShown_ = 0;
  totalShown_.reset();
  totalAtStop_.reset();
  report_.Clear();
  results_->Clear();
  preview_->Clear();
  HoldControlsForBatch(true);

#ifndef _WIN32
  // The batch's conversions take the termination signals only once no document holds a
  // temporary name: this thread must not take them meanwhile either. (A window on
  // Windows gets no signals: closing it stops the batch first.)
  sigset_t held;
  sigset_t before;
  TerminationSignals(&held);
  pthread_sigmask(SIG_BLOCK, &held, &before);
#endif
  QEventLoop wait;
  // What the batch has done is shown at each refresh; with every step shown as it comes,
  // the progress and its time still move on their own between two steps.
  QTimer refresh;
  refresh.setInterval(batch_->EveryStep() ? kRefreshMilliseconds : refreshInterval_);
  connect(&refresh, &QTimer::timeout, this, [this] {
    if (batch_->EveryStep()) {
      ShowProgress();
    } else {
      Refresh();
    }
  });
  batchClock_.start();
  ShowProgress();
  if (batch_->Start(entries_, szDestDir, options_, [&wait] { wait.quit(); })) {
    refresh.start();
    wait.exec();
    batch_->Wait();
  } else {
    SetStatus("Not converted: the batch could not be started");
  }
  refresh.stop();
#ifndef _WIN32
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif

  Refresh();
  const uint64_t elapsed = Elapsed();
  lastBatchTime_ = elapsed;
  const BatchTally tally = batch_->Tally();
  batch_.reset();
  HoldControlsForBatch(false);
  // A stopped batch is told against the total the user saw when stopping it.
  BatchSummary summary = SummaryOf(tally, elapsed);
  SetStatus(tally.Halted ? FormatStoppedSummary(summary, totalAtStop_)
                         : FormatBatchSummary(summary));

  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void MainDialog::Stop() {
  if (!batch_) return;
  if (!batch_->StopAsked()) totalAtStop_ = totalShown_;
  batch_->AskStop();
  // Nothing more to ask of the batch: it ends before its next file.
  convert_->setEnabled(false);
}

void MainDialog::RemoveSelected() {
  if (batch_) return;
  for (int row : list_->SelectedRowsFromLast()) {
    entries_.erase(entries_.begin() + row);
    delete list_->takeItem(row);
  }
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::OpenDestination() {
  std::string folder = NativePath(destBox_->text());
  if (folder.empty() || !QFileInfo(destBox_->text()).isDir()) {
    SetStatus(kNoFolderPrefix + folder);
    return;
  }
  if (!dialogs_.ShowFolder(folder)) SetStatus(kNoFileManagerPrefix + folder);
}

void MainDialog::SaveReport() {
  if (batch_) return;
  std::string folder = szDestDir;
  if (!folder.empty() && !IsSeparator(folder.back())) folder += kSeparator;
  std::string chosen;
  if (!dialogs_.SaveFile(this, kSaveReportTitle, folder + kReportFileName, &chosen)) return;
  // The report as the pane holds it, its line ends included, as one whole file or none.
  QSaveFile file(TextOf(chosen));
  const std::string& text = report_.Text();
  bool saved = file.open(QIODevice::WriteOnly) &&
               file.write(text.data(), static_cast<qint64>(text.size())) ==
                   static_cast<qint64>(text.size()) &&
               file.commit();
  if (!saved) {
    SetStatus("Can't save the report as " + chosen + ": " + file.errorString().toStdString());
    return;
  }
  SetStatus("Report saved as " + chosen);
}

void MainDialog::ShowResult(int row) {
  if (row < 0 || row >= results_->rowCount()) return;
  const ResultRow& result = results_->RowAt(row);
  // A document converted is shown; what failed, or was passed over, its source.
  std::string path = result.Document.empty() ? result.Source : result.Document;
  if (path.empty()) return;
  QFileInfo info(TextOf(path));
  std::string folder = info.isDir() ? WithoutSeparator(path) : NativePath(info.absolutePath());
  if (!dialogs_.ShowFolder(folder)) SetStatus(kNoFileManagerPrefix + folder);
}

void MainDialog::PreviewReportLine() {
  const QString line = reportEdit_->textCursor().block().text();
  PreviewDocument(DocumentOfReportLine(Utf8Of(line), results_->Rows()));
}

void MainDialog::PreviewDocument(const std::string& path) {
  if (path.empty()) return;
  if (preview_->isHidden()) {
    preview_->show();
    const int room = split_->width() - split_->handleWidth();
    split_->setSizes({room - room / 2, room / 2});
    // Laid out now, so that the first render has the pane's own width.
    preview_->layout()->activate();
  }
  if (path != preview_->Document()) preview_->ShowDocument(path);
}

void MainDialog::HoldControlsForBatch(bool hold) {
  // While a batch runs, Stop alone takes input that acts: nothing done meanwhile can act
  // later. The report, the results and the preview stay to be read, scrolled and copied.
  if (hold) focusBeforeBatch_ = QApplication::focusWidget();
  QWidget* const held[] = {addFiles_,   addTree_,  clear_, list_,       destGroup_, destBox_,
                           browseDest_, drumsTab_, sv262_, openFolder_, saveReport_};
  for (QWidget* widget : held) widget->setEnabled(!hold);
  saveAction_->setEnabled(!hold);
  // A press on Stop that is released after the batch must not start another.
  convert_->setDown(false);
  convert_->setText(QString::fromUtf8(hold ? kStopText : kConvertText));
  convert_->setToolTip(hold ? QString::fromUtf8(kStopTip) : QString());
  convert_->setDefault(!hold);
  convert_->setEnabled(true);
  progress_->setVisible(hold);
  PlaceControls();
  if (hold) {
    convert_->setFocus();
    return;
  }
  // The control that had the focus gets it back, when it is still there to take it.
  if (QWidget* previous = focusBeforeBatch_.data(); previous && isAncestorOf(previous)) {
    previous->setFocus();
  }
}

void MainDialog::AddEntry(const std::string& path) {
  entries_.push_back(path);
  list_->addItem(TextOf(path));
}

void MainDialog::SetStatus(const std::string& text) {
  status_ = text;
  statusLine_->setText(TextOf(text));
}

uint64_t MainDialog::Elapsed() const {
  return batch_ ? static_cast<uint64_t>(batchClock_.elapsed()) : 0;
}

void MainDialog::Refresh() {
  RunningBatch::Taken taken = batch_->Take();
  doneShown_ = taken.Done;
  for (const RunningBatch::Piece& piece : taken.Pieces) {
    if (piece.Aside) {
      report_.AppendAside(piece.Text.c_str());
    } else {
      report_.Append(piece.Text);
    }
  }
  if (!taken.Rows.empty()) {
    // The results follow the end as the report does, unless the user looks elsewhere.
    const QScrollBar* bar = resultsView_->verticalScrollBar();
    bool follow = bar->value() >= bar->maximum();
    results_->Append(std::move(taken.Rows));
    if (follow) resultsView_->scrollToBottom();
  }
  // The status line keeps its text until the first file is announced.
  if (!taken.Status.empty() && taken.Status != status_) SetStatus(taken.Status);
  ShowProgress();
}

void MainDialog::ShowProgress() {
  const uint64_t elapsed = Elapsed();
  const uint64_t done = doneShown_;
  std::optional<uint64_t> total = batch_->Total();
  if (total) total = std::max(*total, done);
  totalShown_ = total;
  if (!total) {
    // Busy while the walk is still finding files.
    progress_->setRange(0, 0);
  } else {
    // A bar of more than INT_MAX files shows parts of a million.
    bool scaled = *total > static_cast<uint64_t>(INT_MAX);
    uint64_t shown = scaled ? done * 1000000 / *total : done;
    progress_->setRange(0, scaled ? 1000000 : static_cast<int>(*total));
    progress_->setValue(static_cast<int>(shown));
  }
  progress_->setFormat(TextOf(ProgressText(done, total, elapsed)));
}

}  // namespace lorvane
