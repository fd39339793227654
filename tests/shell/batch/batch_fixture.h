// What the batch tests share: real folder trees under a temporary folder, the report
// and the diagnostics captured, a progress callback that records its calls and answers
// as told, and the report texts of the failures the trees hold.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/progress.h"
#include "shell/batch/tree.h"
#include "temp_dir.h"
#ifndef _WIN32
#include "unprivileged.h"
#endif

namespace lorvane::test {

namespace fs = std::filesystem;

// A file that is no Guitar Pro file: its conversion fails with "Bad file type".
inline const std::string kNotATab = "\tonly some text, not a tab\n";

// Creates the folders (names ending in '/') and files (with kNotATab) under `root`.
inline void MakeTree(const fs::path& root, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const fs::path path = root / fs::path(std::u8string(name.begin(), name.end()));
    if (name.back() == '/') {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      WriteFile(Utf8Path(path), kNotATab);
    }
  }
}

// Every folder (with a trailing '/') and file under `root`, relative and sorted; links
// are listed, not followed.
inline std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = fs::relative(it->path(), root).string();
    names.push_back(it->is_directory() && !it->is_symlink() ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names of a folder in the order the walk takes them.
inline std::vector<std::string> ListingOrder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end(), WalkOrderBefore);
  return names;
}

// A folder whose full path has exactly `length` characters, made under `base` of nested
// parts of at most 200 characters.
inline std::string FolderOfLength(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    size_t part = std::min<size_t>(200, length - path.size() - 1);
    if (length - path.size() - 1 - part == 1) --part;  // never leave a lone separator
    path += kSeparator;
    path.append(part, 'p');
  }
  fs::create_directories(path);
  return path;
}

// Collects the diagnostics while it lives.
class DiagnosticCapture {
 public:
  DiagnosticCapture() { SetDiagnosticSink(&DiagnosticCapture::Append, this); }
  ~DiagnosticCapture() { DiagnosticsToStdout(); }
  DiagnosticCapture(const DiagnosticCapture&) = delete;
  DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;
  const std::string& Text() const { return text_; }

 private:
  static void Append(void* user, const char* text) {
    static_cast<DiagnosticCapture*>(user)->text_ += text;
  }
  std::string text_;
};

struct ProgressCall {
  uint16_t Kind;
  std::string Text;
  bool operator==(const ProgressCall&) const = default;
};

// Records every progress call; answers what `Answer` says (0 when it is empty). The
// calls made as each file's report is handed on are kept apart, in Reported.
struct ProgressRecorder {
  std::vector<ProgressCall> Calls;
  std::vector<std::string> Reported;
  std::function<uint16_t(uint16_t kind, const std::string& text)> Answer;

  Progress Hook() { return Progress{&ProgressRecorder::Call, this}; }

  std::vector<std::string> TextsOf(uint16_t kind) const {
    std::vector<std::string> texts;
    for (const ProgressCall& c : Calls) {
      if (c.Kind == kind) texts.push_back(c.Text);
    }
    return texts;
  }

 private:
  static uint16_t Call(void* user, uint16_t kind, const char* text) {
    auto* self = static_cast<ProgressRecorder*>(user);
    if (kind == kProgressReport) {
      self->Reported.push_back(text);
      return kProgressGoOn;
    }
    self->Calls.push_back({kind, text ? text : ""});
    return self->Answer ? self->Answer(kind, self->Calls.back().Text) : kProgressGoOn;
  }
};

// Brings the current directory back when a test has moved it on purpose.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : saved_(fs::current_path()) {}
  ~CurrentDirGuard() { fs::current_path(saved_); }
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  fs::path saved_;
};

}  // namespace lorvane::test
