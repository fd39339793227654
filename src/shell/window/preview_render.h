// The preview's renderer: a document read from its file, inspected and drawn as tab on a
// thread of its own, and handed back to the window's thread. Only the latest request
// counts: one asked for meanwhile supersedes it, and what it would have shown is dropped,
// so that neither the window nor a batch ever waits for a render.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "svf/inspector.h"

namespace lorvane {

// A document drawn for the preview, or why it could not be.
struct RenderedTab {
  uint64_t Serial;                // of the request it answers
  std::string Document;           // the document's path
  uint32_t Columns;               // the width it was drawn at
  QString Refusal;                // the inspector's refusal; empty when drawn
  std::vector<QString> Headings;  // each track's heading, in document order
  std::vector<QString> Texts;     // each track's tab, as AppendTabText gives it
};

// The document read last, kept so that a new width draws it again without reading it.
struct HeldDocument {
  std::string Path;  // none: nothing held
  std::vector<uint8_t> Bytes;
  std::unique_ptr<SvfDocument> Doc;  // decoded from Bytes
};

// Draws the document at `path` at `columns`: the one `held` holds when it is that
// document and `reread` is false, else its file read again (and then held).
RenderedTab RenderDocument(const std::string& path, uint32_t columns, bool reread,
                           HeldDocument* held);

class PreviewRenderer {
 public:
  // `shown` runs on the thread of `receiver` with each render that is still the latest
  // request when it gets there. The renderer must not outlive `receiver`.
  PreviewRenderer(QObject* receiver, std::function<void(RenderedTab)> shown);
  ~PreviewRenderer();
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;

  // Asks for the document at `path` drawn at `columns`; with `reread` its file is read
  // again, else a document read for an earlier request may be drawn anew. Returns the
  // request's serial.
  uint64_t Ask(const std::string& path, uint32_t columns, bool reread);
  // Supersedes every request: nothing asked for so far is shown.
  void Cancel();
  // The serial of the latest request; 0 before the first.
  uint64_t Latest() const { return latest_->load(); }

  // Runs on the renderer's thread before each render: a test holds one back with it.
  void SetRenderHook(std::function<void()> hook);

 private:
  struct Request {
    uint64_t Serial;
    std::string Path;
    uint32_t Columns;
    bool Reread;
  };

  void Run();

  QObject* receiver_;
  std::function<void(RenderedTab)> shown_;
  // Shared with the renders on their way to the receiver, which may arrive after the
  // renderer has gone.
  std::shared_ptr<std::atomic<uint64_t>> latest_;

  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  bool quit_ = false;
  std::function<void()> hook_;

  HeldDocument held_;   // the renderer's thread alone
  std::thread thread_;  // started with the first request
};

}  // namespace lorvane
