#include "shell/window/main_dialog.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTextOption>
#include <QValidator>
#include <cstring>

#include "core/job.h"
#include "core/report.h"
#include "shell/batch/batch.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"
#include "shell/batch/path_text.h"
#include "shell/batch/progress.h"
#include "shell/batch/summary.h"
#include "shell/window/browse_folder.h"
#include "shell/window/entry_list.h"

namespace lorvane {

namespace {

constexpr const char* kCaptionPrefix = "Scrivane <- Guitar Pro converter ";
constexpr const char* kTooLongPrefix = "Path too long: ";
constexpr const char* kNoFolderPrefix = "No such folder: ";
constexpr const char* kNoFileManagerPrefix = "No file manager could show ";

constexpr const char* kDrumsTabTip =
    "Writes percussion tracks as drum tablature: eight lines, one for each kind of drum.\n"
    "Unticked, a percussion track is written as an ordinary track.";
constexpr const char* kSv262Tip =
    "Writes documents for Scrivane 2.62 and later: up to 16 tracks instead of 7,\n"
    "and up to 96 playing-order pairs instead of 48.";
constexpr const char* kOpenFolderTip = "Shows the destination folder in the file manager.";
constexpr const char* kStopTip = "Stops the batch before its next file.";

QString PathText(const char* path) {
  return QFile::decodeName(path);
}

std::string PathBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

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

// The destination box keeps at most kMaxPath characters of path: a longer text, typed
// or pasted, is refused rather than cut into the name of another folder, and the window
// is told what was refused.
class PathLengthValidator : public QValidator {
 public:
  explicit PathLengthValidator(QObject* parent) : QValidator(parent) {}
  State validate(QString& input, int&) const override {
    std::string bytes = PathBytes(input);
    if (bytes.size() <= kMaxPath) return Acceptable;
    refused_ = bytes;
    return Invalid;
  }
  const std::string& Refused() const { return refused_; }

 private:
  mutable std::string refused_;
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
      destBox_(new QLineEdit(this)),
      browseDest_(new QPushButton(QStringLiteral("..."), this)),
      reportLabel_(new QLabel(QStringLiteral("&Report:"), this)),
      reportEdit_(new QPlainTextEdit(this)),
      statusLine_(new QLabel(this)),
      drumsTab_(new QCheckBox(QStringLiteral("Dr&ums Tab"), this)),
      sv262_(new QCheckBox(QStringLiteral("SV >= &2.62"), this)),
      openFolder_(new QPushButton(QStringLiteral("&Open Folder"), this)),
      report_(reportEdit_) {
  // Laid out in the desktop's own font, so that the window reads as every other one does.
  units_ = BaseUnitsOf(font());
  setModal(true);
  setSizeGripEnabled(false);
  const QSize fitted = FittedDialogSize(units_, RoomOnScreen(*this));
  setMinimumSize(fitted);
  resize(fitted);
  PlaceControls();

  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setSortingEnabled(false);
  list_->OnDrop = [this](const std::vector<std::string>& paths) { AddPaths(paths); };
  list_->OnRemove = [this] { RemoveSelected(); };

  // Enter means Convert wherever the focus is: no other button takes the default.
  for (QPushButton* button : {addFiles_, addTree_, clear_, convert_, browseDest_, openFolder_}) {
    button->setAutoDefault(false);
  }
  convert_->setDefault(true);
  convert_->setEnabled(false);

  static_cast<FramingGroupBox*>(destGroup_)->SetBuddy(destBox_);
  destGroup_->setFocusPolicy(Qt::NoFocus);
  auto* validator = new PathLengthValidator(destBox_);
  destBox_->setValidator(validator);
  connect(destBox_, &QLineEdit::inputRejected, this,
          [this, validator] { SetStatus(kTooLongPrefix + validator->Refused()); });

  reportLabel_->setBuddy(reportEdit_);
  // The report is the system's own text: it can be read, scrolled and copied, not edited.
  reportEdit_->setReadOnly(true);
  reportEdit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  reportEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reportEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reportEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  reportEdit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  reportEdit_->setFocusPolicy(Qt::StrongFocus);
  // Held with the other controls while a batch runs, the report must still read as it grows.
  QPalette readable = reportEdit_->palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base}) {
    readable.setColor(QPalette::Disabled, role, readable.color(QPalette::Active, role));
  }
  reportEdit_->setPalette(readable);

  statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusLine_->setTextFormat(Qt::PlainText);
  statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  drumsTab_->setToolTip(QString::fromUtf8(kDrumsTabTip));
  sv262_->setToolTip(QString::fromUtf8(kSv262Tip));
  openFolder_->setToolTip(QString::fromUtf8(kOpenFolderTip));

  // Tab order: the order of the controls in the window's table, then Open Folder.
  QWidget* chain[] = {addFiles_,   addTree_,    clear_,    list_,  convert_,   destBox_,
                      browseDest_, reportEdit_, drumsTab_, sv262_, openFolder_};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  addFiles_->setFocus();

  connect(addFiles_, &QPushButton::clicked, this, [this] { AddFiles(); });
  connect(addTree_, &QPushButton::clicked, this, [this] { AddTree(); });
  connect(clear_, &QPushButton::clicked, this, [this] { Clear(); });
  connect(browseDest_, &QPushButton::clicked, this, [this] { BrowseDestination(); });
  connect(convert_, &QPushButton::clicked, this, [this] { Convert(); });
  connect(openFolder_, &QPushButton::clicked, this, [this] { OpenDestination(); });

  SetReportSink(&MainDialog::AppendReport, this);
  SetDiagnosticSink(&MainDialog::AppendAside, this);

  // Start-up.
  setWindowTitle(QString::fromStdString(std::string(kCaptionPrefix) + kConverterVersion));
  openFile_ = {kOpenFileTitle, kOpenFileFilterName, kOpenFileFilterPattern, ""};
  SavedOptions saved{};
  ReadSettings(settingsPath, szDestDir, szSourceDir, &saved);
  if (!szDestDir[0] && !getcwd(szDestDir, sizeof szDestDir)) szDestDir[0] = '\0';
  (void)AddBackslash(szDestDir, sizeof szDestDir);
  destBox_->setText(PathText(szDestDir));
  drumsTab_->setChecked(saved.DrumsTab);
  sv262_->setChecked(saved.Sv262);
}

MainDialog::~MainDialog() {
  SetReportSink(nullptr, nullptr);
  DiagnosticsToStdout();
}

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
    case kIdReport:
      return reportEdit_;
    case kIdStatus:
      return statusLine_;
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
  if (batchRunning_) return;
  std::string refused;
  for (const std::string& path : paths) {
    QFileInfo info(PathText(path.c_str()));
    std::string full = PathBytes(QDir::cleanPath(info.absoluteFilePath()));
    // A folder is a tree, added with its separator as Add Tree adds one.
    bool folder = info.isDir() && full.back() != '/';
    if (full.size() + (folder ? 1 : 0) > kMaxPath) {
      if (refused.empty()) refused = full;
      continue;
    }
    AddEntry(folder ? full + '/' : full);
  }
  if (!refused.empty()) SetStatus(kTooLongPrefix + refused);
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // A batch is stopped first; the window closes once it has ended.
  if (batchRunning_) {
    closePending_ = true;
    Stop();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  if (batchRunning_) {
    // Escape stops the batch and keeps the window with its report; Enter, which started
    // the batch, must not stop it when pressed once too often.
    switch (event->key()) {
      case Qt::Key_Escape:
        Stop();
        event->accept();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        return;
      default:
        break;
    }
  }
  QDialog::keyPressEvent(event);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls();
}

void MainDialog::PlaceControls() {
  QWidget* const widgets[kSlotCount] = {
      addFiles_,   addTree_,     clear_,      list_,       convert_,  destGroup_, destBox_,
      browseDest_, reportLabel_, reportEdit_, statusLine_, drumsTab_, sv262_,     openFolder_};
  const DialogPlaces places = LayOutDialog(units_, size());
  for (int slot = 0; slot < kSlotCount; ++slot) widgets[slot]->setGeometry(places[slot]);
}

void MainDialog::AddFiles() {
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
    const char* join = !first.empty() && first.back() != '/' ? "/" : "";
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
    char* last = std::strrchr(szSourceDir, '/');
    if (last) last[1] = '\0';
  }
  for (const std::string& path : paths) AddEntry(path);
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::AddTree() {
  std::string refused;
  FolderChoice choice = BrowseFolder(dialogs_, this, szSourceDir, &refused);
  if (choice == FolderChoice::TooLong) SetStatus(kTooLongPrefix + refused);
  if (choice != FolderChoice::Chosen) return;
  AddEntry(szSourceDir);
  convert_->setEnabled(true);
}

void MainDialog::Clear() {
  entries_.clear();
  list_->clear();
  report_.Clear();
  SetStatus("");
  convert_->setEnabled(false);
}

void MainDialog::BrowseDestination() {
  std::string refused;
  FolderChoice choice = BrowseFolder(dialogs_, this, szDestDir, &refused);
  if (choice == FolderChoice::TooLong) SetStatus(kTooLongPrefix + refused);
  if (choice == FolderChoice::Chosen) destBox_->setText(PathText(szDestDir));
}

void MainDialog::Convert() {
  // While a batch runs, this button is Stop.
  if (batchRunning_) {
    Stop();
    return;
  }
  options_.clear();
  if (drumsTab_->isChecked()) options_ += 'd';
  if (sv262_->isChecked()) options_ += 'x';
  (void)ProgressCallback(this, kProgressStart, nullptr);
  report_.Clear();
  // The box's validator keeps its text within the room.
  std::string dest = PathBytes(destBox_->text()).substr(0, kMaxPath);
  std::memcpy(szDestDir, dest.c_str(), dest.size() + 1);

  std::vector<const char*> list;
  list.reserve(entries_.size());
  for (const std::string& entry : entries_) list.push_back(entry.c_str());
  batchRunning_ = true;
  stopAsked_ = false;
  HoldControlsForBatch(true);
  QElapsedTimer clock;
  clock.start();
  // As many files at once as there are cores; the report and the documents are those of
  // one file after another.
  BatchSettings settings;
  settings.Threads = CoreCount();
  BatchTally tally = RunBatch(list.data(), list.size(), szDestDir, options_.c_str(),
                              Progress{&MainDialog::ProgressCallback, this}, settings);
  const auto elapsed = static_cast<uint64_t>(clock.elapsed());
  batchRunning_ = false;
  HoldControlsForBatch(false);
  SetStatus(FormatBatchSummary(SummaryOf(tally, elapsed)));

  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void MainDialog::Stop() {
  if (!batchRunning_) return;
  stopAsked_ = true;
  // Nothing more to ask of the batch: it ends before its next file.
  convert_->setEnabled(false);
}

void MainDialog::RemoveSelected() {
  if (batchRunning_) return;
  for (int row : list_->SelectedRowsFromLast()) {
    entries_.erase(entries_.begin() + row);
    delete list_->takeItem(row);
  }
  convert_->setEnabled(!entries_.empty());
}

void MainDialog::OpenDestination() {
  std::string folder = PathBytes(destBox_->text());
  if (folder.empty() || !QFileInfo(destBox_->text()).isDir()) {
    SetStatus(kNoFolderPrefix + folder);
    return;
  }
  if (!dialogs_.ShowFolder(folder)) SetStatus(kNoFileManagerPrefix + folder);
}

void MainDialog::HoldControlsForBatch(bool hold) {
  // While a batch runs, Stop alone takes input: nothing done meanwhile can act later.
  if (hold) focusBeforeBatch_ = QApplication::focusWidget();
  QWidget* const held[] = {addFiles_,   addTree_,  clear_,      list_,
                           destGroup_,  destBox_,  browseDest_, reportLabel_,
                           reportEdit_, drumsTab_, sv262_,      openFolder_};
  for (QWidget* widget : held) widget->setEnabled(!hold);
  // A press on Stop that is released after the batch must not start another.
  convert_->setDown(false);
  convert_->setText(QString::fromUtf8(hold ? kStopText : kConvertText));
  convert_->setToolTip(hold ? QString::fromUtf8(kStopTip) : QString());
  convert_->setDefault(!hold);
  convert_->setEnabled(true);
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
  list_->addItem(PathText(path.c_str()));
}

void MainDialog::SetStatus(const std::string& text) {
  status_ = text;
  statusLine_->setText(PathText(text.c_str()));
}

void MainDialog::ShowProgress() {
  // The batch runs on this thread: let the window repaint and take the one input it
  // heeds meanwhile, Stop (every other control is disabled).
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint16_t MainDialog::ProgressCallback(void* user, uint16_t kind, const char* text) {
  auto* self = static_cast<MainDialog*>(user);
  if (kind == kProgressStart) {
    self->counter_ = 0;
    return kProgressGoOn;
  }
  if (self->stopAsked_) return ResHalted;
  if (kind == kProgressFile) {
    ++self->counter_;
    std::string status = " ";
    status += std::to_string(self->counter_);
    status += '\t';
    status += text;
    self->SetStatus(status);
  }
  self->ShowProgress();
  return self->stopAsked_ ? ResHalted : kProgressGoOn;
}

void MainDialog::AppendReport(void* user, const char* text) {
  auto* self = static_cast<MainDialog*>(user);
  self->report_.Append(text);
  self->ShowProgress();
}

void MainDialog::AppendAside(void* user, const char* text) {
  auto* self = static_cast<MainDialog*>(user);
  self->report_.AppendAside(text);
  self->ShowProgress();
}

}  // namespace lorvane
