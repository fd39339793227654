// A document read back from its file for the inspector, as `inspect` and the window's
// preview read it, and the line that tells why one is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lorvane {

// Reads the document whole: a regular file only, and never more than a document can hold.
// False with the reason in `why`; `malformed` when the fault is the document's (a size that
// no document has) rather than the file's.
[[nodiscard]] bool ReadDocumentFile(const char* path, std::vector<uint8_t>* bytes, std::string* why,
                                    bool* malformed);

// The refusal of a document as `inspect` writes it on standard error, without its line end:
// "PATH: malformed document: WHY", or "PATH: WHY" for a file that cannot be read.
std::string DocumentRefusal(const char* path, const std::string& why, bool malformed);

}  // namespace lorvane
