#include "shell/window/preview_render.h"

#include <new>
#include <system_error>
#include <utility>

#include "convert/document_file.h"
#include "shell/window/native_path.h"
#include "svf/tab_text.h"

namespace lorvane {

namespace {

constexpr const char* kNoMemory = "cannot be shown: not enough memory";

QString Refusal(const std::string& path, const std::string& why, bool malformed) {
  return TextOf(DocumentRefusal(path.c_str(), why, malformed));
}

// Reads and inspects the document into `held`; false with the refusal in `tab`.
bool Hold(const std::string& path, HeldDocument* held, RenderedTab* tab) {
  held->Path.clear();
  std::string why;
  bool malformed = false;
  if (!ReadDocumentFile(path.c_str(), &held->Bytes, &why, &malformed)) {
    tab->Refusal = Refusal(path, why, malformed);
    return false;
  }
  if (!held->Doc) held->Doc = std::make_unique<SvfDocument>();
  char message[kInspectMessageSize];
  if (InspectDocument(held->Bytes.data(), static_cast<uint32_t>(held->Bytes.size()),
                      held->Doc.get(), message)) {
    tab->Refusal = Refusal(path, message, true);
    return false;
  }
  held->Path = path;
  return true;
}

}  // namespace

RenderedTab RenderDocument(const std::string& path, uint32_t columns, bool reread,
                           HeldDocument* held) {
  RenderedTab tab{0, path, columns, {}, {}, {}};
  try {
    if ((reread || held->Path != path || path.empty()) && !Hold(path, held, &tab)) return tab;
    std::string text;
    for (const TabTrack& track : RenderTab(*held->Doc, columns)) {
      text.clear();
      AppendTabText(track, &text);
      // The tab is ASCII throughout: names come escaped.
      tab.Headings.push_back(QString::fromLatin1(track.Heading));
      tab.Texts.push_back(QString::fromLatin1(text));
    }
  } catch (const std::bad_alloc&) {
    held->Path.clear();
    tab.Headings.clear();
    tab.Texts.clear();
    tab.Refusal = Refusal(path, kNoMemory, false);
  }
  return tab;
}

PreviewRenderer::PreviewRenderer(QObject* receiver, std::function<void(RenderedTab)> shown)
    : receiver_(receiver),
      shown_(std::move(shown)),
      latest_(std::make_shared<std::atomic<uint64_t>>(0)) {}

// A render under way is let finish; the window waits no longer than one render.
PreviewRenderer::~PreviewRenderer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

uint64_t PreviewRenderer::Ask(const std::string& path, uint32_t columns, bool reread) {
  const uint64_t serial = latest_->load() + 1;
  latest_->store(serial);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A request still waiting that read its file keeps that for the one taking its place.
    bool rereadWaiting = pending_ && pending_->Reread;
    pending_ = Request{serial, path, columns, reread || rereadWaiting};
  }
  wake_.notify_one();
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread now: the next request tries again, and this one waits for it.
    }
  }
  return serial;
}

void PreviewRenderer::Cancel() {
  latest_->store(latest_->load() + 1);
  std::lock_guard<std::mutex> hold(lock_);
  pending_.reset();
}

void PreviewRenderer::SetRenderHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(lock_);
  hook_ = std::move(hook);
}

void PreviewRenderer::Run() {
  for (;;) {
    Request request;
    std::function<void()> hook;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return quit_ || pending_; });
      if (quit_) return;
      request = std::move(*pending_);
      pending_.reset();
      hook = hook_;
    }
    if (hook) hook();
    if (request.Serial != latest_->load()) {
      // What is held may be older than the file this request would have read.
      if (request.Reread) held_.Path.clear();
      continue;
    }
    RenderedTab tab = RenderDocument(request.Path, request.Columns, request.Reread, &held_);
    tab.Serial = request.Serial;
    QMetaObject::invokeMethod(
        receiver_,
        [latest = latest_, shown = shown_, tab = std::move(tab)]() mutable {
          // Dropped when a later request was made meanwhile.
          if (tab.Serial == latest->load()) shown(std::move(tab));
        },
        Qt::QueuedConnection);
  }
}

}  // namespace lorvane
