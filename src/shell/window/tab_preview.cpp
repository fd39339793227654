#include "shell/window/tab_preview.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "svf/tab_text.h"

namespace lorvane {

namespace {

constexpr const char* kTracksTip = "Chooses the track whose tab the preview shows.";

// The characters a track's heading keeps in the chooser before the chooser needs more room
// than the pane gives it.
constexpr int kChooserLeastCharacters = 12;

}  // namespace

TabPreview::TabPreview(QWidget* parent)
    : QWidget(parent),
      tracks_(new QComboBox(this)),
      text_(new QPlainTextEdit(this)),
      renderer_(this, [this](RenderedTab tab) { Show(std::move(tab)); }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tracks_);
  layout->addWidget(text_, 1);

  tracks_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  tracks_->setMinimumContentsLength(kChooserLeastCharacters);
  tracks_->setToolTip(QString::fromUtf8(kTracksTip));
  tracks_->setEnabled(false);
  connect(tracks_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowTrack(index); });

  // The tab is the system's own text, as the report is: read, scrolled and copied, not
  // edited. Its lines are drawn to the pane's width, so the pane never wraps them, and the
  // scroll bar always stands so that showing it never changes the width.
  text_->setReadOnly(true);
  text_->setUndoRedoEnabled(false);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setWordWrapMode(QTextOption::NoWrap);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_->setFocusPolicy(Qt::StrongFocus);
  text_->setPlaceholderText(QString::fromUtf8(kPreviewPlaceholder));
  text_->viewport()->installEventFilter(this);
}

TabPreview::~TabPreview() = default;

void TabPreview::ShowDocument(const std::string& path) {
  document_ = path;
  askedColumns_ = Columns();
  renderer_.Ask(path, askedColumns_, true);
}

void TabPreview::Clear() {
  renderer_.Cancel();
  shownSerial_ = renderer_.Latest();
  document_.clear();
  shownDocument_.clear();
  askedColumns_ = 0;
  shownColumns_ = 0;
  texts_.clear();
  tracks_->blockSignals(true);
  tracks_->clear();
  tracks_->blockSignals(false);
  tracks_->setEnabled(false);
  text_->clear();
}

uint32_t TabPreview::Columns() const {
  // As the pane lays a line out: the viewport less the document's margins and the cursor.
  const QFontMetricsF metrics(text_->font());
  const qreal room =
      text_->viewport()->width() - 2 * text_->document()->documentMargin() - text_->cursorWidth();
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('-'));
  const qreal columns = advance > 0 ? std::floor(room / advance) : 0;
  if (columns < kTabMinWidth) return kTabMinWidth;
  return columns > kTabMaxWidth ? kTabMaxWidth : static_cast<uint32_t>(columns);
}

bool TabPreview::eventFilter(QObject* watched, QEvent* event) {
  // A new width draws the document again, from what the renderer holds of it.
  if (watched == text_->viewport() && event->type() == QEvent::Resize && !document_.empty()) {
    const uint32_t columns = Columns();
    if (columns != askedColumns_) {
      askedColumns_ = columns;
      renderer_.Ask(document_, columns, false);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TabPreview::Show(RenderedTab tab) {
  shownSerial_ = tab.Serial;
  shownColumns_ = tab.Columns;
  const bool sameDocument =
      tab.Document == shownDocument_ && tab.Refusal.isEmpty() && tab.Texts.size() == texts_.size();
  shownDocument_ = tab.Document;
  texts_ = std::move(tab.Texts);
  if (!tab.Refusal.isEmpty()) {
    tracks_->blockSignals(true);
    tracks_->clear();
    tracks_->blockSignals(false);
    tracks_->setEnabled(false);
    text_->setPlainText(tab.Refusal);
    return;
  }
  // Drawn again at a new width, the same track stays at about the same place.
  const int track = sameDocument ? std::max(tracks_->currentIndex(), 0) : 0;
  const QScrollBar* bar = text_->verticalScrollBar();
  const double at =
      sameDocument && bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.0;
  tracks_->blockSignals(true);
  tracks_->clear();
  for (const QString& heading : tab.Headings) tracks_->addItem(heading);
  tracks_->setCurrentIndex(texts_.empty() ? -1 : track);
  tracks_->blockSignals(false);
  tracks_->setEnabled(!texts_.empty());
  ShowTrack(tracks_->currentIndex());
  if (at > 0) {
    text_->verticalScrollBar()->setValue(static_cast<int>(std::lround(at * bar->maximum())));
  }
}

void TabPreview::ShowTrack(int index) {
  if (index < 0 || static_cast<size_t>(index) >= texts_.size()) {
    text_->clear();
    return;
  }
  text_->setPlainText(texts_[static_cast<size_t>(index)]);
}

}  // namespace lorvane
