// The preview of a converted document: its tab, one track at a time (the track chooser
// above it), in a monospace text pane that is read, scrolled and copied as the report is.
// The tab is drawn as wide as the pane has columns, again whenever the pane's width
// changes, by a renderer on a thread of its own; a document that cannot be read shows
// the inspector's refusal instead.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/window/preview_render.h"

class QComboBox;
class QEvent;
class QPlainTextEdit;

namespace lorvane {

inline constexpr const char* kPreviewPlaceholder =
    "Select a converted file in the results or the report to see its tablature.";

class TabPreview : public QWidget {
 public:
  explicit TabPreview(QWidget* parent);
  ~TabPreview() override;
  TabPreview(const TabPreview&) = delete;
  TabPreview& operator=(const TabPreview&) = delete;

  // Shows the document at `path`, its file read again, once it is drawn; until then the
  // pane keeps what it showed.
  void ShowDocument(const std::string& path);
  // Shows nothing, and nothing asked for so far.
  void Clear();

  // The document asked for last; empty after Clear.
  const std::string& Document() const { return document_; }
  // The pane's width in columns, at which it draws (never below the tab's least).
  uint32_t Columns() const;
  // The document shown, drawn or refused; empty when none is.
  const std::string& ShownDocument() const { return shownDocument_; }
  // The columns of the tab shown; 0 when none is.
  uint32_t ShownColumns() const { return shownColumns_; }
  // A render asked for has not been shown yet.
  bool Rendering() const { return renderer_.Latest() != shownSerial_; }

  QComboBox* Tracks() const { return tracks_; }
  QPlainTextEdit* Text() const { return text_; }
  PreviewRenderer& Renderer() { return renderer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(RenderedTab tab);
  void ShowTrack(int index);

  QComboBox* tracks_;
  QPlainTextEdit* text_;
  std::string document_;
  uint32_t askedColumns_ = 0;
  uint32_t shownColumns_ = 0;
  uint64_t shownSerial_ = 0;
  std::string shownDocument_;
  std::vector<QString> texts_;
  PreviewRenderer renderer_;  // last, so that its thread ends before the pane's parts go
};

}  // namespace lorvane
