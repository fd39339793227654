#include "convert/convert_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/translate.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDocumentExt = ".svf";

// A source must be a regular file: a folder or a pipe cannot be read whole (a pipe
// would even wait forever for a writer).
bool IsReadableKind(const char* path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  return ec || !fs::exists(st) || fs::is_regular_file(st);
}

// The document goes out in one write, with no stream buffer between.
bool WriteAll(FILE* f, const uint8_t* bytes, uint32_t n) {
  std::setvbuf(f, nullptr, _IONBF, 0);
  bool ok = std::fwrite(bytes, 1, n, f) == n;
  ok = std::fflush(f) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

uint16_t SaveDocument(const char* destination, const uint8_t* bytes, uint32_t n) {
  std::error_code ec;
  fs::file_status st = fs::status(destination, ec);
  bool exists = !ec && fs::exists(st);
  if (exists && fs::is_directory(st)) {
    ReportPrintf("Can't create/open %s\n", destination);
    return 1;
  }
  if (exists && !fs::is_regular_file(st)) {
    // A device or pipe is written in place; it is not ours to delete.
    FILE* f = std::fopen(destination, "wb");
    if (!f) {
      ReportPrintf("Can't create/open %s\n", destination);
      return 1;
    }
    if (!WriteAll(f, bytes, n)) {
      ReportPrintf("Write error %s\n", destination);
      return 1;
    }
    return 0;
  }
  if (!exists) {
    // Nothing to keep: the document is written in place (a file made meanwhile is not
    // taken over), and removed again when the write fails.
    FILE* f = std::fopen(destination, "wbx");
    if (f) {
      if (!WriteAll(f, bytes, n)) {
        std::remove(destination);
        ReportPrintf("Write error %s\n", destination);
        return 1;
      }
      return 0;
    }
    if (errno != EEXIST) {
      ReportPrintf("Can't create/open %s\n", destination);
      return 1;
    }
  }
  std::string temp;
  FILE* f = nullptr;
  for (int attempt = 0; attempt < 100 && !f; ++attempt) {
    temp = std::string(destination) + ".lvn-" + std::to_string(attempt);
    f = std::fopen(temp.c_str(), "wbx");
    if (!f && errno != EEXIST) break;
  }
  if (!f) {
    ReportPrintf("Can't create/open %s\n", destination);
    return 1;
  }
  if (!WriteAll(f, bytes, n)) {
    std::remove(temp.c_str());
    ReportPrintf("Write error %s\n", destination);
    return 1;
  }
  if (std::rename(temp.c_str(), destination) != 0) {
    std::remove(temp.c_str());
    ReportPrintf("Can't create/open %s\n", destination);
    return 1;
  }
  return 0;
}

bool DeriveDestination(const char* source, char* out, size_t outSize) {
  // Only a dot inside the file name starts the extension: "./song" has none.
  const char* name = std::strrchr(source, '/');
  name = name ? name + 1 : source;
  const char* dot = std::strrchr(name, '.');
  size_t keep = dot ? static_cast<size_t>(dot - source) : std::strlen(source);
  size_t total = keep + std::strlen(kDocumentExt);
  if (total > kMaxPath || total + 1 > outSize) return false;
  std::memcpy(out, source, keep);
  std::memcpy(out + keep, kDocumentExt, std::strlen(kDocumentExt) + 1);
  return true;
}

uint16_t ConvertFile(const char* source, const char* destination, const char* options,
                     uint32_t effMask) {
  ConversionJob job{};
  if (options) ParseOptions(options, &job.Options);
  job.Options |= OptReport;

  uint16_t result = 1;
  FILE* in = nullptr;
  uint8_t* inBuf = nullptr;
  char derived[kMaxPath + 1];
  do {
    if (!IsReadableKind(source) || !(in = std::fopen(source, "rb"))) {
      ReportPrintf("Can't open %s\n", source);
      break;
    }
    // The source is read in one read, with no stream buffer between.
    std::setvbuf(in, nullptr, _IONBF, 0);
    if (std::fseek(in, 0, SEEK_END) != 0) {
      ReportPrintf("Can't seek_end %s\n", source);
      break;
    }
    long size = std::ftell(in);
    if (size < 0) {
      ReportPrintf("Can't seek_end %s\n", source);
      break;
    }
    if (size == 0) {
      ReportPrintf("Empty file %s\n", source);
      break;
    }
    if (std::fseek(in, 0, SEEK_SET) != 0 || static_cast<unsigned long>(size) > UINT32_MAX ||
        !(inBuf = static_cast<uint8_t*>(AllocMem(static_cast<size_t>(size))))) {
      ReportPrintf("Can't allocate file in memory (0x%x bytes)\n", static_cast<unsigned>(size));
      break;
    }
    if (std::fread(inBuf, 1, static_cast<size_t>(size), in) != static_cast<size_t>(size)) {
      ReportPrintf("Can't read %s\n", source);
      break;
    }
    std::fclose(in);
    in = nullptr;

    job.InBuf = inBuf;
    job.InSz = static_cast<uint32_t>(size);
    job.SrcName = source;
    job.EffMask = effMask;
    result = TranslateJob(&job);
    if (result != 0) {
      int16_t shown = static_cast<int16_t>(result);
      if (shown < 256 || shown > 262) ReportPrintf("%d Strange file...\r\n", shown);
      break;
    }

    result = 1;
    if (!destination) {
      if (!DeriveDestination(source, derived, sizeof derived)) {
        ReportAppend("Output file name too long\n");
        break;
      }
      destination = derived;
    }
    result = SaveDocument(destination, job.OutBuf, job.OutSz);
  } while (false);

  if (in) std::fclose(in);
  FreeMem(inBuf);
  FreeMem(job.OutBuf);
  return result;
}

}  // namespace lorvane
