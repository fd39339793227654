/*
 * Loads a document whole into memory, checking its size before any allocation, and words the
 * refusal line from the reason and flag a failed load hands back.
 */
#include "convert/document_file.h"

#include <cstdio>

#include "convert/file_io.h"
#include "svf/inspector.h"

namespace lorvane {

bool ReadDocumentFile(const char* path, std::vector<uint8_t>* bytes, std::string* why,
                      bool* malformed) {
  OpenedFile file;
  *malformed = false;
  switch (OpenRegularFile(path, &file)) {
    case OpenStatus::Opened:
      break;
    case OpenStatus::NotRegular:
      *why = "is not a regular file";
      return false;
    case OpenStatus::Failed:
      *why = "cannot be read";
      return false;
  }
  // Checked before the resize, so an oversized file costs no memory; a size equal to the limit
  // passes.
  if (file.Size > kMaxDocumentSize) {
    char text[kInspectMessageSize];
    std::snprintf(text, sizeof text,
                  "the document is %llu bytes, more than a document can hold (%u)",
                  static_cast<unsigned long long>(file.Size), kMaxDocumentSize);
    *why = text;
    *malformed = true;
    return false;
  }
  bytes->resize(static_cast<size_t>(file.Size));
  // The size dates from the open: a file that has shrunk since fails here with `bytes` already
  // resized, and an empty one succeeds without a read.
  if (!ReadExactly(file.Handle, bytes->data(), bytes->size())) {
    *why = "cannot be read";
    return false;
  }
  return true;
}

std::string DocumentRefusal(const char* path, const std::string& why, bool malformed) {
  std::string line = path;
  line += malformed ? ": malformed document: " : ": ";
  line += why;
  return line;
}

}  // namespace lorvane
