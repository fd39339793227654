#include "shell/window/settings_file.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "convert/convert_file.h"
#include "convert/wide_path.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// A handle closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (IsOpen()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  bool Close() {
    bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

std::string Utf8OfWide(const wchar_t* wide) {
  char text[kWidePathRoom * 3];
  return ToUtf8(wide, text, sizeof text) ? text : "";
}

// The new text under a name of its own beside the file, from the process and a count,
// made only where no file has it yet, with `attributes`.
bool WriteBeside(const std::string& target, const std::string& text, DWORD attributes,
                 WidePath* temp) {
  static unsigned count = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = target + "." + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++count) + ".tmp";
    if (!temp->Set(name.c_str())) return false;
    Handle file(
        CreateFileW(temp->Text, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (!file.IsOpen()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
      DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 20));
      DWORD written = 0;
      ok = WriteFile(file.Get(), text.data() + done, part, &written, nullptr) && written > 0;
      done += written;
    }
    if (!file.Close()) ok = false;
    if (!ok) DeleteFileW(temp->Text);
    return ok;
  }
  return false;
}

}  // namespace

std::string SettingsFolder() {
  if (const wchar_t* appData = _wgetenv(L"APPDATA")) {
    std::string folder = Utf8OfWide(appData);
    if (!folder.empty() && IsAbsolutePath(folder.c_str())) return folder;
  }
  wchar_t known[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, known) == S_OK) {
    return Utf8OfWide(known);
  }
  return "";
}

void MakeFoldersAbove(const std::string& path) {
  const char* name = LastPart(path.c_str());
  if (name == path.c_str()) return;
  (void)MakeFolders(path.substr(0, static_cast<size_t>(name - path.c_str())).c_str());
}

FileRead ReadWholeFile(const std::string& path, std::string* text) {
  text->clear();
  WidePath wide;
  if (!wide.Set(path.c_str())) return FileRead::Failed;
  Handle file(CreateFileW(wide.Text, GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                          : FileRead::Failed;
  }
  char buf[4096];
  DWORD n = 0;
  for (;;) {
    if (!ReadFile(file.Get(), buf, sizeof buf, &n, nullptr)) {
      text->clear();
      return FileRead::Failed;
    }
    if (n == 0) return FileRead::Read;
    text->append(buf, n);
  }
}

// An older file is replaced by ReplaceFileW, which keeps its attributes, access rights
// and creation time; where the file system cannot replace so, the new one is moved over
// it. A file held open by another program, or one the user may not write, stays.
bool ReplaceWholeFile(const std::string& path, const std::string& text) {
  std::string target = path;
  WidePath wide;
  if (!wide.Set(path.c_str())) return false;
  const DWORD older = GetFileAttributesW(wide.Text);
  const bool existed = older != INVALID_FILE_ATTRIBUTES;
  if (existed) {
    char resolved[kWidePathRoom];
    if (ResolvedPath(path.c_str(), resolved, sizeof resolved)) target = resolved;
  }
  WidePath final;
  if (!final.Set(target.c_str())) return false;
  if (existed) {
    // Held by another program that does not share it for deletion, it cannot be
    // replaced: told so before anything is written (wine's ReplaceFileW would leave a
    // file of its own behind).
    Handle probe(CreateFileW(final.Text, DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.IsOpen()) return false;
  }
  // The older file's attributes are given to the new text beforehand too, so that they
  // stay where a file system (or wine) does not keep them.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = existed && (older & kKept) ? older & kKept : FILE_ATTRIBUTE_NORMAL;
  WidePath temp;
  if (!WriteBeside(target, text, attributes, &temp)) return false;
  bool named;
  if (!existed) {
    named = MoveFileExW(temp.Text, final.Text, MOVEFILE_REPLACE_EXISTING) != 0;
  } else if (ReplaceFileW(final.Text, temp.Text, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr)) {
    named = true;
  } else {
    switch (GetLastError()) {
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT:    // the older one is gone, the new one waits
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:  // under its own name
      case ERROR_INVALID_FUNCTION:              // a file system that cannot replace
      case ERROR_NOT_SUPPORTED:
      case ERROR_CALL_NOT_IMPLEMENTED:
      case ERROR_INVALID_PARAMETER:
        named = MoveFileExW(temp.Text, final.Text, MOVEFILE_REPLACE_EXISTING) != 0;
        break;
      default:
        named = false;
    }
  }
  if (!named) DeleteFileW(temp.Text);
  return named;
}

}  // namespace lorvane
