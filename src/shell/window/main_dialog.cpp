#include "shell/window/main_dialog.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QValidator>
#include <cstring>

#include "core/job.h"
#include "core/report.h"
#include "shell/batch/batch.h"
#include "shell/batch/path_text.h"
#include "shell/batch/progress.h"
#include "shell/window/browse_folder.h"
#include "shell/window/settings.h"

namespace lorvane {

namespace {

constexpr const char* kCaptionPrefix = "Scrivane <- Guitar Pro converter ";
constexpr const char* kTooLongPrefix = "Path too long: ";

// Where each control stands, in dialog units.
struct Placement {
  int X;
  int Y;
  int Width;
  int Height;
};

constexpr Placement kAddFilesAt{243, 8, 60, 13};
constexpr Placement kAddTreeAt{243, 24, 60, 13};
constexpr Placement kClearAt{243, 40, 60, 13};
constexpr Placement kListAt{5, 6, 234, 70};
constexpr Placement kConvertAt{243, 56, 60, 13};
constexpr Placement kDestGroupAt{6, 78, 234, 29};
constexpr Placement kDestBoxAt{10, 89, 202, 12};
constexpr Placement kBrowseDestAt{217, 89, 16, 12};
constexpr Placement kReportLabelAt{7, 110, 60, 8};
constexpr Placement kReportAt{5, 120, 299, 70};
constexpr Placement kStatusAt{5, 194, 299, 10};
constexpr Placement kDrumsTabAt{243, 72, 60, 10};
constexpr Placement kSv262At{243, 84, 60, 10};

QString PathText(const char* path) { return QFile::decodeName(path); }

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

// The destination box keeps at most kMaxPath characters of path: a longer text, typed
// or pasted, is refused rather than cut into the name of another folder.
class PathLengthValidator : public QValidator {
 public:
  explicit PathLengthValidator(QObject* parent) : QValidator(parent) {}
  State validate(QString& input, int&) const override {
    return static_cast<size_t>(QFile::encodeName(input).size()) <= kMaxPath ? Acceptable : Invalid;
  }
};

void Place(QWidget* widget, const DialogBaseUnits& units, const Placement& at) {
  widget->setGeometry(MapDialogRect(units, at.X, at.Y, at.Width, at.Height));
}

// 8-point Helvetica, or whatever sans-serif face the desktop gives for that name.
QFont DialogFont() {
  QFont font(QStringLiteral("Helvetica"), 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

MainDialog::MainDialog(WindowDialogs& dialogs, const std::string& settingsPath)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      units_{0, 0},
      addFiles_(new QPushButton(QStringLiteral("Add &files..."), this)),
      addTree_(new QPushButton(QStringLiteral("Add &Tree..."), this)),
      clear_(new QPushButton(QStringLiteral("&Clear"), this)),
      list_(new QListWidget(this)),
      convert_(new QPushButton(QStringLiteral("&Convert"), this)),
      destGroup_(new FramingGroupBox(QStringLiteral("&Destination Folder:"), this)),
      destBox_(new QLineEdit(this)),
      browseDest_(new QPushButton(QStringLiteral("..."), this)),
      reportLabel_(new QLabel(QStringLiteral("&Report:"), this)),
      reportEdit_(new QPlainTextEdit(this)),
      statusLine_(new QLabel(this)),
      drumsTab_(new QCheckBox(QStringLiteral("Drums Tab"), this)),
      sv262_(new QCheckBox(QStringLiteral("SV >= 2.62"), this)),
      report_(reportEdit_) {
  setFont(DialogFont());
  units_ = BaseUnitsOf(font());
  setModal(true);
  setSizeGripEnabled(false);
  setFixedSize(MulDiv(kDialogWidth, units_.X, 4), MulDiv(kDialogHeight, units_.Y, 8));

  Place(addFiles_, units_, kAddFilesAt);
  Place(addTree_, units_, kAddTreeAt);
  Place(clear_, units_, kClearAt);
  Place(list_, units_, kListAt);
  Place(convert_, units_, kConvertAt);
  Place(destGroup_, units_, kDestGroupAt);
  Place(destBox_, units_, kDestBoxAt);
  Place(browseDest_, units_, kBrowseDestAt);
  Place(reportLabel_, units_, kReportLabelAt);
  Place(reportEdit_, units_, kReportAt);
  Place(statusLine_, units_, kStatusAt);
  Place(drumsTab_, units_, kDrumsTabAt);
  Place(sv262_, units_, kSv262At);

  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setSortingEnabled(false);

  for (QPushButton* button : {addFiles_, addTree_, clear_, browseDest_}) button->setAutoDefault(true);
  convert_->setDefault(true);
  convert_->setEnabled(false);

  static_cast<FramingGroupBox*>(destGroup_)->SetBuddy(destBox_);
  destGroup_->setFocusPolicy(Qt::NoFocus);
  destBox_->setValidator(new PathLengthValidator(destBox_));

  reportLabel_->setBuddy(reportEdit_);
  // The report is the system's own text: it can be read, scrolled and copied, not edited.
  reportEdit_->setReadOnly(true);
  reportEdit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  reportEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reportEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reportEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  reportEdit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  reportEdit_->setFocusPolicy(Qt::StrongFocus);

  statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusLine_->setTextFormat(Qt::PlainText);
  statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Tab order: the order of the controls in the window's table.
  QWidget* chain[] = {addFiles_, addTree_, clear_, list_, convert_, destBox_, browseDest_, reportEdit_, drumsTab_, sv262_};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  addFiles_->setFocus();

  connect(addFiles_, &QPushButton::clicked, this, [this] { AddFiles(); });
  connect(addTree_, &QPushButton::clicked, this, [this] { AddTree(); });
  connect(clear_, &QPushButton::clicked, this, [this] { Clear(); });
  connect(browseDest_, &QPushButton::clicked, this, [this] { BrowseDestination(); });
  connect(convert_, &QPushButton::clicked, this, [this] { Convert(); });

  SetReportSink(&MainDialog::AppendReport, this);

  // Start-up.
  setWindowTitle(QString::fromStdString(std::string(kCaptionPrefix) + kConverterVersion));
  openFile_ = {kOpenFileTitle, kOpenFileFilterName, kOpenFileFilterPattern, ""};
  ReadSettings(settingsPath, szDestDir, szSourceDir);
  if (!szDestDir[0] && !getcwd(szDestDir, sizeof szDestDir)) szDestDir[0] = '\0';
  (void)AddBackslash(szDestDir, sizeof szDestDir);
  destBox_->setText(PathText(szDestDir));
}

MainDialog::~MainDialog() { SetReportSink(nullptr, nullptr); }

QWidget* MainDialog::Control(int id) const {
  switch (id) {
    case kIdAddFiles: return addFiles_;
    case kIdAddTree: return addTree_;
    case kIdClear: return clear_;
    case kIdList: return list_;
    case kIdConvert: return convert_;
    case kIdDestDir: return destBox_;
    case kIdBrowseDest: return browseDest_;
    case kIdReport: return reportEdit_;
    case kIdStatus: return statusLine_;
    case kIdDrumsTab: return drumsTab_;
    case kIdSv262: return sv262_;
    default: return nullptr;
  }
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // A batch runs to its end; a close asked for meanwhile is carried out afterwards.
  if (batchRunning_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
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
  if (batchRunning_) return;
  options_.clear();
  if (drumsTab_->isChecked()) options_ += 'd';
  if (sv262_->isChecked()) options_ += 'x';
  drumsTab_->setEnabled(false);
  sv262_->setEnabled(false);
  (void)ProgressCallback(this, kProgressStart, nullptr);
  report_.Clear();
  convert_->setEnabled(false);
  // The box's validator keeps its text within the room.
  std::string dest = PathBytes(destBox_->text()).substr(0, kMaxPath);
  std::memcpy(szDestDir, dest.c_str(), dest.size() + 1);

  std::vector<const char*> list;
  list.reserve(entries_.size());
  for (const std::string& entry : entries_) list.push_back(entry.c_str());
  batchRunning_ = true;
  (void)RunBatch(list.data(), list.size(), szDestDir, options_.c_str(),
                 Progress{&MainDialog::ProgressCallback, this});
  batchRunning_ = false;

  drumsTab_->setEnabled(true);
  sv262_->setEnabled(true);
  convert_->setEnabled(true);
  if (closePending_) {
    closePending_ = false;
    close();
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
  // The batch runs on this thread: let the window repaint, and hold back the user's
  // input until the batch is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

uint16_t MainDialog::ProgressCallback(void* user, uint16_t kind, const char* text) {
  auto* self = static_cast<MainDialog*>(user);
  if (kind == kProgressStart) {
    self->counter_ = 0;
  } else if (kind == kProgressFile) {
    ++self->counter_;
    std::string status = " ";
    status += std::to_string(self->counter_);
    status += '\t';
    status += text;
    self->SetStatus(status);
    self->ShowProgress();
  }
  return kProgressGoOn;
}

void MainDialog::AppendReport(void* user, const char* text) {
  auto* self = static_cast<MainDialog*>(user);
  self->report_.Append(text);
  self->ShowProgress();
}

}  // namespace lorvane
