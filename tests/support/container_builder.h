// Composes the containers of versions 6 to 8 for fixtures: BCFZ streams chunk by chunk at
// the bit level, BCFS sector images entry by entry, zip archives entry by entry, and whole
// .gpx and .gp files around a score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::test {

// ---- BCFZ

// Bits written as text, first bit first: '0' and '1', anything else (spaces) skipped; the
// last byte is padded with zero bits. "0 10 01000001" is a run of one literal 'A'.
std::vector<uint8_t> BitsToBytes(std::string_view bits);

// A BCFZ stream, chunk by chunk, each field in its own bit order.
class BcfzWriter {
 public:
  // A literal run of 0 to 3 bytes: flag 0, the count (2 bits, bit 0 first), each byte
  // most significant bit first.
  void Literals(std::string_view bytes);
  // A back-reference: flag 1, the width (4 bits, most significant first), then the distance
  // and the length in `width` bits each, bit 0 first.
  void Reference(uint32_t width, uint32_t distance, uint32_t length);
  // Bits as BitsToBytes reads them: a chunk cut short, leftover bits.
  void RawBits(std::string_view bits);
  size_t BitCount() const { return bits_; }
  // "BCFZ", the announced length (little-endian), the stream padded to a whole byte.
  std::vector<uint8_t> File(uint32_t announced) const;

 private:
  void Put(uint32_t value, uint32_t count, bool lowFirst);
  std::vector<uint8_t> stream_;
  size_t bits_ = 0;
};

// The image compressed by a greedy matcher (references, overlapping ones included, where
// they take fewer bits than literals), announcing its length.
std::vector<uint8_t> CompressBcfz(const std::vector<uint8_t>& image);

// ---- BCFS

inline constexpr uint32_t kBcfsSector = 4096;
inline constexpr int32_t kBcfsFolder = 1;
inline constexpr int32_t kBcfsFile = 2;
// Offsets inside an entry sector.
inline constexpr uint32_t kBcfsType = 0x00;
inline constexpr uint32_t kBcfsName = 0x04;
inline constexpr uint32_t kBcfsSize = 0x8C;
inline constexpr uint32_t kBcfsList = 0x94;

// A sector image: "BCFS", sector 0 all 0xFF, the others zero until written; it grows to
// the highest sector written.
class BcfsBuilder {
 public:
  BcfsBuilder();
  // An entry at sector `at`: type, name (NUL-ended), size, the data sector numbers and,
  // unless told, the 0 that ends them.
  void Entry(uint32_t at, int32_t type, std::string_view name, uint32_t size,
             const std::vector<int32_t>& data, bool ended = true);
  // Bytes from the start of sector `at`, running on into the next sectors.
  void Data(uint32_t at, std::string_view bytes);
  // 32-bit words from the start of sector `at`: a folder's child list.
  void Words(uint32_t at, const std::vector<int32_t>& words);
  void Poke32(uint32_t sector, uint32_t offset, uint32_t v);
  // Every sector whole.
  std::vector<uint8_t> Image() const { return image_; }
  // Where sector s starts in the image.
  static size_t Offset(uint32_t s) { return 4 + size_t{s} * kBcfsSector; }

 private:
  void Reach(size_t end);
  std::vector<uint8_t> image_;
};

struct BcfsFile {
  std::string Name;
  std::string Data;
};

// An image laid out as Guitar Pro 6 writes one: the root folder at sector 1, the first
// file's entry at 2, the root's child list at 3, then the first file's data, then each
// further file's entry followed by its data.
std::vector<uint8_t> BcfsImage(const std::vector<BcfsFile>& files);

// ---- Zip

// Where a zip's parts start, for a test that breaks one field.
struct ZipLayout {
  std::vector<size_t> Local;    // each entry's local header
  std::vector<size_t> Data;     // its data
  std::vector<size_t> Central;  // its central directory record
  size_t Directory = 0;         // the central directory
  size_t End = 0;               // the end of central directory record
};

// Field offsets in a local header, a central record and the end record.
inline constexpr size_t kZipLocalFlags = 6;
inline constexpr size_t kZipLocalMethod = 8;
inline constexpr size_t kZipLocalCrc = 14;
inline constexpr size_t kZipLocalPacked = 18;
inline constexpr size_t kZipLocalUnpacked = 22;
inline constexpr size_t kZipLocalNameSize = 26;
inline constexpr size_t kZipLocalName = 30;
inline constexpr size_t kZipCentralFlags = 8;
inline constexpr size_t kZipCentralMethod = 10;
inline constexpr size_t kZipCentralCrc = 16;
inline constexpr size_t kZipCentralPacked = 20;
inline constexpr size_t kZipCentralUnpacked = 24;
inline constexpr size_t kZipCentralNameSize = 28;
inline constexpr size_t kZipCentralExtraSize = 30;
inline constexpr size_t kZipCentralLocalOffset = 42;
inline constexpr size_t kZipCentralName = 46;
inline constexpr size_t kZipEndDisk = 4;
inline constexpr size_t kZipEndDirectoryDisk = 6;
inline constexpr size_t kZipEndDiskEntries = 8;
inline constexpr size_t kZipEndEntries = 10;
inline constexpr size_t kZipEndDirectorySize = 12;
inline constexpr size_t kZipEndDirectoryOffset = 16;
inline constexpr size_t kZipEndCommentSize = 20;

inline constexpr uint16_t kZipStored = 0;
inline constexpr uint16_t kZipDeflated = 8;
inline constexpr uint16_t kZipEncrypted = 0x0001;
// The CRC and sizes follow the data in a descriptor; the local header holds 0 for them.
inline constexpr uint16_t kZipDescriptor = 0x0008;

struct ZipEntry {
  std::string Name;
  std::string Data;
  bool Deflate = true;  // the data deflated (raw, zlib), else stored
  int Method = -1;      // the method field in both headers; -1: the one the data is in
  uint16_t Flags = 0;   // in both headers
};

// The entries' local headers and data in order, then the central directory and the end
// record with `comment`.
std::vector<uint8_t> ZipArchive(const std::vector<ZipEntry>& entries, ZipLayout* layout = nullptr,
                                std::string_view comment = {});

// Raw deflate of the bytes (no zlib header), as a zip entry holds them.
std::string Deflate(std::string_view bytes);

void Poke16(std::vector<uint8_t>* bytes, size_t offset, uint16_t v);
void Poke32(std::vector<uint8_t>* bytes, size_t offset, uint32_t v);

// ---- Whole files

// A .gpx as Guitar Pro 6 writes one: BCFZ over a BCFS image holding score.gpif, misc.xml,
// BinaryStylesheet, PartConfiguration and LayoutConfiguration.
std::vector<uint8_t> GpxFile(std::string_view score);
// A .gp as Guitar Pro 7 writes one: a zip of Content/ and its entries (score.gpif among
// them) and VERSION, deflated with data descriptors.
std::vector<uint8_t> GpFile(std::string_view score);

// A score.gpif of about `bytes` bytes, shaped as real ones (bars, voices, beats, notes
// with ids and references), for fixtures and timings of realistic size.
std::string ScoreLikeXml(size_t bytes);

}  // namespace lorvane::test
