#include "gpif/zip_archive.h"

#include <zlib.h>

#include <cstring>

#include "core/cursor.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace {

constexpr const char* kBadGp = "Bad GP container";
constexpr char kScoreName[] = "Content/score.gpif";
constexpr uint32_t kScoreNameSize = sizeof kScoreName - 1;

inline uint32_t Little16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// The end of central directory record, found from the end: its comment runs to the last
// byte, so it starts at most 22 + 65535 bytes before it.
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kEndSize = 22;
constexpr uint32_t kEndDisk = 4;
constexpr uint32_t kEndDirectoryDisk = 6;
constexpr uint32_t kEndDiskEntries = 8;
constexpr uint32_t kEndEntries = 10;
constexpr uint32_t kEndDirectorySize = 12;
constexpr uint32_t kEndDirectoryOffset = 16;
constexpr uint32_t kEndCommentSize = 20;
constexpr uint32_t kMaxComment = 0xFFFF;

// A central directory record, then its name, extra field and comment.
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kCentralSize = 46;
constexpr uint32_t kCentralFlags = 8;
constexpr uint32_t kCentralMethod = 10;
constexpr uint32_t kCentralCrc = 16;
constexpr uint32_t kCentralPacked = 20;
constexpr uint32_t kCentralUnpacked = 24;
constexpr uint32_t kCentralNameSize = 28;
constexpr uint32_t kCentralExtraSize = 30;
constexpr uint32_t kCentralCommentSize = 32;
constexpr uint32_t kCentralLocalOffset = 42;

// A local header, then its name and extra field, then the data.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kLocalSize = 30;
constexpr uint32_t kLocalFlags = 6;
constexpr uint32_t kLocalMethod = 8;
constexpr uint32_t kLocalCrc = 14;
constexpr uint32_t kLocalPacked = 18;
constexpr uint32_t kLocalUnpacked = 22;
constexpr uint32_t kLocalNameSize = 26;
constexpr uint32_t kLocalExtraSize = 28;

// Flags: encryption (traditional and strong) is refused; with a data descriptor the local
// header may leave the CRC and sizes 0, the central record holds them.
constexpr uint32_t kFlagEncrypted = 0x0001;
constexpr uint32_t kFlagDescriptor = 0x0008;
constexpr uint32_t kFlagStrongEncryption = 0x0040;

constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 8;
constexpr int kRawDeflate = -15;  // no zlib header, a 32 KiB window

struct Archive {
  const uint8_t* Bytes;
  uint32_t Size;
  uint32_t Directory;     // the central directory's offset
  uint32_t DirectoryEnd;  // where it ends: no entry's data passes it
  uint32_t Entries;
};

struct Record {
  uint32_t Flags, Method, Crc, Packed, Unpacked, LocalOffset;
};

uint16_t FindEnd(const uint8_t* in, uint32_t size, Archive* a) {
  if (size < kEndSize) return ReportFailure(kBadGp);
  uint32_t lowest = size - kEndSize > kMaxComment ? size - kEndSize - kMaxComment : 0;
  for (uint32_t at = size - kEndSize;; --at) {
    const uint8_t* e = in + at;
    if (Little32(e) == kEndSignature && Little16(e + kEndCommentSize) == size - at - kEndSize) {
      // One disk only: an archive in parts is not a .gp.
      if (Little16(e + kEndDisk) != 0 || Little16(e + kEndDirectoryDisk) != 0 ||
          Little16(e + kEndDiskEntries) != Little16(e + kEndEntries)) {
        return ReportFailure(kBadGp);
      }
      uint64_t dirEnd =
          uint64_t{Little32(e + kEndDirectoryOffset)} + Little32(e + kEndDirectorySize);
      if (dirEnd > at) return ReportFailure(kBadGp);
      *a = {in, size, Little32(e + kEndDirectoryOffset), static_cast<uint32_t>(dirEnd),
            Little16(e + kEndEntries)};
      return 0;
    }
    if (at == lowest) return ReportFailure(kBadGp);
  }
}

// Walks the whole central directory, each record inside it, and keeps the first record
// named exactly as the score.
uint16_t FindScoreRecord(const Archive& a, Record* score, bool* found) {
  *found = false;
  uint32_t at = a.Directory;
  for (uint32_t i = 0; i < a.Entries; ++i) {
    if (a.DirectoryEnd - at < kCentralSize) return ReportFailure(kBadGp);
    const uint8_t* r = a.Bytes + at;
    if (Little32(r) != kCentralSignature) return ReportFailure(kBadGp);
    uint32_t nameSize = Little16(r + kCentralNameSize);
    uint32_t tail = nameSize + Little16(r + kCentralExtraSize) + Little16(r + kCentralCommentSize);
    if (a.DirectoryEnd - at - kCentralSize < tail) return ReportFailure(kBadGp);
    if (!*found && nameSize == kScoreNameSize &&
        std::memcmp(r + kCentralSize, kScoreName, kScoreNameSize) == 0) {
      *found = true;
      *score = {Little16(r + kCentralFlags),    Little16(r + kCentralMethod),
                Little32(r + kCentralCrc),      Little32(r + kCentralPacked),
                Little32(r + kCentralUnpacked), Little32(r + kCentralLocalOffset)};
    }
    at += kCentralSize + tail;
  }
  return 0;
}

// The local header must agree with the central record; hands back where the data starts.
uint16_t CheckLocalHeader(const Archive& a, const Record& c, uint32_t* data) {
  if (c.LocalOffset > a.Directory || a.Directory - c.LocalOffset < kLocalSize) {
    return ReportFailure(kBadGp);
  }
  const uint8_t* h = a.Bytes + c.LocalOffset;
  if (Little32(h) != kLocalSignature) return ReportFailure(kBadGp);
  if (Little16(h + kLocalFlags) != c.Flags || Little16(h + kLocalMethod) != c.Method) {
    return ReportFailure(kBadGp);
  }
  uint32_t crc = Little32(h + kLocalCrc);
  uint32_t packed = Little32(h + kLocalPacked);
  uint32_t unpacked = Little32(h + kLocalUnpacked);
  bool same = crc == c.Crc && packed == c.Packed && unpacked == c.Unpacked;
  bool deferred = (c.Flags & kFlagDescriptor) && crc == 0 && packed == 0 && unpacked == 0;
  if (!same && !deferred) return ReportFailure(kBadGp);
  uint32_t nameSize = Little16(h + kLocalNameSize);
  uint64_t start = uint64_t{c.LocalOffset} + kLocalSize + nameSize + Little16(h + kLocalExtraSize);
  if (nameSize != kScoreNameSize || start + c.Packed > a.Directory) return ReportFailure(kBadGp);
  if (std::memcmp(h + kLocalSize, kScoreName, kScoreNameSize) != 0) return ReportFailure(kBadGp);
  *data = static_cast<uint32_t>(start);
  return 0;
}

// zlib's own memory comes from the converter's too.
voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
  return AllocMem(size_t{items} * size);
}
void ZlibFree(voidpf, voidpf p) {
  FreeMem(p);
}

// Inflates exactly `packed` bytes into exactly `unpacked`; anything else is a size that
// disagrees with the stream.
uint16_t Inflate(const uint8_t* src, uint32_t packed, uint32_t unpacked, uint8_t** out) {
  auto* dst = static_cast<uint8_t*>(AllocMem(unpacked));
  if (!dst) return ReportNoScoreMemory();
  z_stream z{};
  z.zalloc = ZlibAlloc;
  z.zfree = ZlibFree;
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = packed;
  z.next_out = dst;
  z.avail_out = unpacked;
  int status = inflateInit2(&z, kRawDeflate);
  if (status == Z_OK) {
    status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
  }
  if (status == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0) {
    *out = dst;
    return 0;
  }
  FreeMem(dst);
  return status == Z_MEM_ERROR ? ReportNoScoreMemory() : ReportFailure(kBadGp);
}

}  // namespace

uint16_t ReadZipScore(const uint8_t* in, uint32_t size, ScoreBytes* out) {
  *out = {nullptr, 0, nullptr};
  Archive a;
  if (FindEnd(in, size, &a)) return 1;
  Record c;
  bool found = false;
  if (FindScoreRecord(a, &c, &found)) return 1;
  if (!found) return ReportFailure(kNoScore);
  if (c.Flags & (kFlagEncrypted | kFlagStrongEncryption)) return ReportFailure(kBadGp);
  if (c.Method != kStored && c.Method != kDeflated) return ReportFailure(kBadGp);
  if (c.Unpacked > kMaxScoreSize) return ReportFailure(kBadGp);
  if (c.Method == kStored && c.Packed != c.Unpacked) return ReportFailure(kBadGp);
  uint32_t data = 0;
  if (CheckLocalHeader(a, c, &data)) return 1;
  const uint8_t* bytes = in + data;
  uint8_t* owned = nullptr;
  if (c.Method == kDeflated) {
    if (Inflate(in + data, c.Packed, c.Unpacked, &owned)) return 1;
    bytes = owned;
  }
  if (crc32(0, bytes, c.Unpacked) != c.Crc) {
    FreeMem(owned);
    return ReportFailure(kBadGp);
  }
  *out = {bytes, c.Unpacked, owned};
  return 0;
}

}  // namespace lorvane
