#include "convert/convert_file.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "convert/file_io.h"
#include "convert/translate.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"
#include "gpif/container.h"

namespace lorvane {

namespace {

// A source up to this size is read whole in one read. A larger one is read from its
// start first, so that a file that is no Guitar Pro file is refused without holding its
// size in memory; the identification lies well inside the first bytes.
constexpr uint64_t kWholeReadLimit = uint64_t{1} << 20;
constexpr uint32_t kHeadSize = 4096;

// Heap bytes from AllocMem, given back when the holder goes.
class HeapBytes {
 public:
  HeapBytes() = default;
  ~HeapBytes() { FreeMem(bytes_); }
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;

  [[nodiscard]] bool Allocate(size_t n) {
    Adopt(static_cast<uint8_t*>(AllocMem(n)));
    return bytes_ != nullptr;
  }
  // Takes over bytes from AllocMem.
  void Adopt(uint8_t* bytes) {
    FreeMem(bytes_);
    bytes_ = bytes;
  }
  [[nodiscard]] uint8_t* Get() const { return bytes_; }

 private:
  uint8_t* bytes_ = nullptr;
};

// The source as the converter takes it: the whole file, or only its first bytes when
// those already settle that the converter refuses it.
struct LoadedSource {
  OpenedFile File;
  HeapBytes Whole;
  uint8_t Head[kHeadSize];
  const uint8_t* Bytes;
  uint32_t Size;
};

[[nodiscard]] uint16_t OpenSource(const char* source, LoadedSource* in) {
  if (OpenRegularFile(source, &in->File) != OpenStatus::Opened) {
    ReportPrintf("Can't open %s\n", source);
    return 1;
  }
  if (in->File.Size == 0) {
    ReportPrintf("Empty file %s\n", source);
    return 1;
  }
  // The converter takes at most 4 GiB - 1 bytes. Below 4 GiB the size reads as it always
  // has; above, in all its digits.
  if (in->File.Size > UINT32_MAX) {
    ReportPrintf("Can't allocate file in memory (0x%" PRIx64 " bytes)\n", in->File.Size);
    return 1;
  }
  return 0;
}

// Whether the converter refuses the source at its identification, which its first bytes
// alone decide: it is run on them with the report silenced. A container of versions 6 to 8
// needs all its bytes to be found faulty.
bool RefusedAtIdentification(const uint8_t* head, uint32_t n, uint32_t options) {
  if (ContainerOf(head, n) != ContainerKind::None) return false;
  ConversionJob probe{};
  probe.InBuf = head;
  probe.InSz = n;
  probe.Options = options & ~OptReport;
  uint16_t result = TranslateJob(&probe);
  FreeMem(probe.OutBuf);
  return result == ResFileType || result == ResVersion;
}

[[nodiscard]] uint16_t ReadSource(const char* source, uint32_t options, LoadedSource* in) {
  uint32_t size = static_cast<uint32_t>(in->File.Size);
  uint32_t done = 0;
  if (size > kWholeReadLimit) {
    if (!ReadExactly(in->File.Handle, in->Head, kHeadSize)) {
      ReportPrintf("Can't read %s\n", source);
      return 1;
    }
    if (RefusedAtIdentification(in->Head, kHeadSize, options)) {
      in->Bytes = in->Head;
      in->Size = kHeadSize;
      return 0;
    }
    done = kHeadSize;
  }
  if (!in->Whole.Allocate(size)) {
    ReportPrintf("Can't allocate file in memory (0x%" PRIx64 " bytes)\n", uint64_t{size});
    return 1;
  }
  std::memcpy(in->Whole.Get(), in->Head, done);
  if (!ReadExactly(in->File.Handle, in->Whole.Get() + done, size - done)) {
    ReportPrintf("Can't read %s\n", source);
    return 1;
  }
  in->Bytes = in->Whole.Get();
  in->Size = size;
  return 0;
}

// Runs the converter; a failure it did not name gets the line that says so.
[[nodiscard]] uint16_t RunConverter(ConversionJob* job) {
  uint16_t result = TranslateJob(job);
  int16_t shown = static_cast<int16_t>(result);
  if (result != 0 && (shown < 256 || shown > 262)) ReportPrintf("%d Strange file...\r\n", shown);
  return result;
}

}  // namespace

uint16_t SaveDocument(const char* destination, const uint8_t* bytes, uint32_t n,
                      const FileId& source, OutputKinds kinds, int folder) {
  bool toStdout =
      kinds == OutputKinds::StreamsToo && std::strcmp(destination, kStandardOutput) == 0;
  SaveStatus status = toStdout ? WriteDocumentToStdout(bytes, n, source)
                               : SaveDocumentFile(destination, bytes, n, source, kinds,
                                                  SaveMethod::Unnamed, folder);
  switch (status) {
    case SaveStatus::Saved:
      return 0;
    case SaveStatus::NotOpened:
      ReportPrintf("Can't create/open %s\n", destination);
      return 1;
    case SaveStatus::WriteFailed:
      ReportPrintf("Write error %s\n", destination);
      return 1;
    case SaveStatus::IsSource:
      ReportPrintf("%s is the source file: not written\r\n", destination);
      return 1;
  }
  return 1;
}

const char* LastPart(const char* path) {
  const char* part = path;
  for (const char* at = path; *at; ++at) {
    if (IsSeparator(*at)) part = at + 1;
  }
#ifdef _WIN32
  if (part == path && path[0] && path[1] == ':') part = path + 2;
#endif
  return part;
}

bool IsAbsolutePath(const char* path) {
#ifdef _WIN32
  bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
               path[1] == ':' && IsSeparator(path[2]);
  return drive || (IsSeparator(path[0]) && IsSeparator(path[1]));
#else
  return path[0] == kSeparator;
#endif
}

bool DeriveDestination(const char* source, char* out, size_t outSize) {
  // Only a dot inside the file name starts the extension: "./song" has none.
  const char* name = LastPart(source);
  const char* dot = std::strrchr(name, '.');
  size_t keep = dot ? static_cast<size_t>(dot - source) : std::strlen(source);
  size_t total = keep + std::strlen(kDocumentExtension);
  if (total > kMaxPath || total + 1 > outSize) return false;
  std::memcpy(out, source, keep);
  std::memcpy(out + keep, kDocumentExtension, std::strlen(kDocumentExtension) + 1);
  return true;
}

uint16_t ConvertFile(const char* source, const char* destination, const char* options,
                     uint32_t effMask, OutputKinds kinds, int destFolder) {
  ConversionJob job{};
  if (options) ParseOptions(options, &job.Options);
  job.Options |= OptReport;

  LoadedSource in;
  if (OpenSource(source, &in)) return 1;
  if (ReadSource(source, job.Options, &in)) return 1;
  in.File.Handle = FileHandle();  // the source is not held open while its document is written

  job.InBuf = in.Bytes;
  job.InSz = in.Size;
  job.SrcName = source;
  job.EffMask = effMask;
  uint16_t result = RunConverter(&job);
  HeapBytes document;
  document.Adopt(job.OutBuf);
  if (result != 0) return result;

  char derived[kMaxPath + 1];
  if (!destination) {
    if (!DeriveDestination(source, derived, sizeof derived)) {
      ReportAppend("Output file name too long\n");
      return 1;
    }
    destination = derived;
    kinds = OutputKinds::FilesOnly;
    destFolder = AT_FDCWD;
  }
  return SaveDocument(destination, document.Get(), job.OutSz, in.File.Id, kinds, destFolder);
}

}  // namespace lorvane
