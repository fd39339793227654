#include "gpif/bcfs.h"

#include <cstring>

#include "core/cursor.h"
#include "core/memory.h"
#include "core/report.h"

namespace lorvane {

namespace {

constexpr const char* kBadGpx = "Bad GPX container";
constexpr uint32_t kMagicSize = 4;  // "BCFS", before sector 0
constexpr uint32_t kSectorSize = 4096;

// An entry sector. The bytes between the fields (+0x83, +0x90) are not examined.
constexpr uint32_t kTypeOffset = 0x00;
constexpr uint32_t kNameOffset = 0x04;  // NUL-ended, in 127 bytes
constexpr uint32_t kSizeOffset = 0x8C;
constexpr uint32_t kListOffset = 0x94;  // data sector numbers, ended by 0
constexpr uint32_t kListWord = 4;
constexpr uint32_t kFolder = 1;
constexpr uint32_t kFile = 2;

constexpr uint32_t kRootSector = 1;
constexpr uint32_t kFirstEntrySector = 2;  // 0 is the header, 1 the root
// The name is compared with its NUL, so that "score.gpif.bak" is another name.
constexpr char kRootName[] = "/";
constexpr char kScoreName[] = "score.gpif";

// A list ends with its 0 inside its sector, so no entry has room for more than this; the
// limit on a score's size is then always met by a size that fits its sectors.
constexpr uint32_t kMaxDataSectors = (kSectorSize - kListOffset) / kListWord - 1;
static_assert(uint64_t{kMaxDataSectors} * kSectorSize <= kMaxScoreSize);
// Sectors of the largest image: one bit each marks a child already listed.
constexpr uint32_t kMaxSectors = (kMaxScoreSize - kMagicSize + kSectorSize - 1) / kSectorSize;

struct Image {
  const uint8_t* Sectors;  // sector 0, just after the magic
  uint32_t Bytes;          // from sector 0 to the end of the decoded image
  uint32_t Count;          // sectors, the last one perhaps short
};

// Bytes of sector s that lie in the image (s < im.Count).
uint32_t RoomOf(const Image& im, uint32_t s) {
  uint32_t rest = im.Bytes - s * kSectorSize;
  return rest < kSectorSize ? rest : kSectorSize;
}

const uint8_t* SectorAt(const Image& im, uint32_t s) {
  return im.Sectors + static_cast<size_t>(s) * kSectorSize;
}

struct Entry {
  uint32_t Type;
  const uint8_t* Name;
  uint32_t Size;
  const uint8_t* List;  // the data sector numbers
};

// The entry's fixed fields, which must lie in its sector.
uint16_t ReadEntryHead(const Image& im, uint32_t s, Entry* e) {
  if (RoomOf(im, s) < kListOffset) return ReportFailure(kBadGpx);
  const uint8_t* p = SectorAt(im, s);
  e->Type = Little32(p + kTypeOffset);
  e->Name = p + kNameOffset;
  e->Size = Little32(p + kSizeOffset);
  e->List = p + kListOffset;
  return 0;
}

bool NameIs(const Entry& e, const char* name, size_t withNul) {
  return std::memcmp(e.Name, name, withNul) == 0;
}

// The entry's data list: ended inside its sector, every number a sector of the image, the
// size within the sectors' room, and every byte of the data inside the decoded image.
uint16_t ReadDataList(const Image& im, uint32_t s, Entry* e) {
  uint32_t room = RoomOf(im, s);
  uint32_t count = 0;
  for (uint32_t at = kListOffset;; at += kListWord) {
    if (at + kListWord > room) return ReportFailure(kBadGpx);
    uint32_t sector = Little32(e->List - kListOffset + at);
    if (sector == 0) break;
    if (sector >= im.Count) return ReportFailure(kBadGpx);
    ++count;
  }
  if (e->Size > uint64_t{count} * kSectorSize) return ReportFailure(kBadGpx);
  // Only the last sector of the image may be short, and it may sit anywhere in a list.
  for (uint32_t at = 0; at < e->Size; at += kSectorSize) {
    uint32_t sector = Little32(e->List + at / kSectorSize * kListWord);
    uint32_t used = e->Size - at < kSectorSize ? e->Size - at : kSectorSize;
    if (used > RoomOf(im, sector)) return ReportFailure(kBadGpx);
  }
  return 0;
}

// Word k of an entry's data (k * 4 below its size).
uint32_t DataWord(const Image& im, const Entry& e, uint32_t k) {
  uint32_t at = k * kListWord;
  uint32_t sector = Little32(e.List + at / kSectorSize * kListWord);
  return Little32(SectorAt(im, sector) + at % kSectorSize);
}

// The root's data is its child list, sized by the root's size: every real root holds its
// children and nothing else. The whole list is checked before any child is read.
uint16_t CheckChildList(const Image& im, const Entry& root) {
  if (root.Size % kListWord) return ReportFailure(kBadGpx);
  uint64_t listed[(kMaxSectors + 63) / 64] = {};
  for (uint32_t k = 0; k < root.Size / kListWord; ++k) {
    uint32_t child = DataWord(im, root, k);
    if (child < kFirstEntrySector || child >= im.Count) return ReportFailure(kBadGpx);
    uint64_t bit = uint64_t{1} << (child % 64);
    if (listed[child / 64] & bit) return ReportFailure(kBadGpx);
    listed[child / 64] |= bit;
  }
  return 0;
}

// The data, where its sectors run on one from another, stays in the image.
uint16_t TakeData(const Image& im, const Entry& e, ScoreBytes* out) {
  uint32_t needed = (e.Size + kSectorSize - 1) / kSectorSize;
  uint32_t first = needed ? Little32(e.List) : 0;
  bool runsOn = true;
  for (uint32_t i = 1; i < needed && runsOn; ++i) {
    runsOn = Little32(e.List + i * kListWord) == first + i;
  }
  if (runsOn) {
    *out = {SectorAt(im, first), e.Size, nullptr};
    return 0;
  }
  auto* joined = static_cast<uint8_t*>(AllocMem(e.Size));
  if (!joined) return ReportNoScoreMemory();
  for (uint32_t i = 0; i < needed; ++i) {
    uint32_t at = i * kSectorSize;
    uint32_t n = e.Size - at < kSectorSize ? e.Size - at : kSectorSize;
    std::memcpy(joined + at, SectorAt(im, Little32(e.List + i * kListWord)), n);
  }
  *out = {joined, e.Size, joined};
  return 0;
}

}  // namespace

uint16_t ReadBcfsScore(const uint8_t* image, uint32_t size, ScoreBytes* out) {
  *out = {nullptr, 0, nullptr};
  if (size < kMagicSize || size > kMaxScoreSize) return ReportFailure(kBadGpx);
  uint32_t bytes = size - kMagicSize;
  const Image im{image + kMagicSize, bytes, (bytes + kSectorSize - 1) / kSectorSize};
  if (im.Count <= kRootSector) return ReportFailure(kBadGpx);
  Entry root;
  if (ReadEntryHead(im, kRootSector, &root)) return 1;
  if (root.Type != kFolder || !NameIs(root, kRootName, sizeof kRootName)) {
    return ReportFailure(kBadGpx);
  }
  if (ReadDataList(im, kRootSector, &root)) return 1;
  if (CheckChildList(im, root)) return 1;
  // Sub-folders are not entered: the score is always in the root.
  for (uint32_t k = 0; k < root.Size / kListWord; ++k) {
    uint32_t child = DataWord(im, root, k);
    Entry e;
    if (ReadEntryHead(im, child, &e)) return 1;
    if (e.Type != kFolder && e.Type != kFile) return ReportFailure(kBadGpx);
    if (e.Type == kFile && NameIs(e, kScoreName, sizeof kScoreName)) {
      if (ReadDataList(im, child, &e)) return 1;
      return TakeData(im, e, out);
    }
  }
  return ReportFailure(kNoScore);
}

}  // namespace lorvane
