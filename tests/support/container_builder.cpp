/*
 * Builds test fixtures in memory from the inside out: a score goes into a BCFS sector image that
 * is then compressed into a BCFZ stream, or into a zip archive. BcfzWriter gathers bits through
 * PutBit and adds the header in File, so chunks must be put in the order a decoder reads them.
 * CompressBcfz drives that writer with a hash-chain matcher. BcfsBuilder grows its image on demand
 * through Reach, and BcfsImage decides which sector each entry, list and data block gets.
 * ZipArchive writes in two passes, because the central directory repeats the sizes and offsets
 * found while writing the local headers. Filler bytes and scores come from fixed seeds, so the
 * same arguments give the same bytes.
 */
#include "container_builder.h"

#include <zlib.h>

#include <cassert>
#include <cstring>

#include "byte_builder.h"

namespace lorvane::test {

namespace {

// The bit count must belong to this stream: a multiple of 8 opens a new zero byte, so the bits not
// yet filled are the zero padding. Bits go in from the top: the first lands on 0x80, the tenth on
// 0x40 of the second byte.
void PutBit(std::vector<uint8_t>* stream, size_t* bits, uint32_t bit) {
  if (*bits % 8 == 0) stream->push_back(0);
  if (bit) stream->back() |= static_cast<uint8_t>(0x80 >> (*bits % 8));
  ++*bits;
}

// Bits a field needs to hold v (0 for 0).
uint32_t WidthOf(uint32_t v) {
  // Counts up until the shift leaves nothing: 5 needs 3 bits, 0x7FFF needs 15. The matcher passes
  // nothing larger, which keeps the result inside the 4-bit width field.
  uint32_t w = 0;
  while (v >> w) ++w;
  return w;
}

}  // namespace

std::vector<uint8_t> BitsToBytes(std::string_view bits) {
  std::vector<uint8_t> stream;
  size_t count = 0;
  // "0 10 01000001" gives 11 bits, so the bytes 0x48 and 0x20, the last five bits being padding.
  for (char c : bits) {
    if (c == '0' || c == '1') PutBit(&stream, &count, c == '1');
  }
  return stream;
}

void BcfzWriter::Put(uint32_t value, uint32_t count, bool lowFirst) {
  for (uint32_t i = 0; i < count; ++i) {
    // Picks which bit of the value goes out next. The value 1 in 2 bits is written 1, 0 with the
    // low bit first and 0, 1 with the high bit first.
    uint32_t b = lowFirst ? i : count - 1 - i;
    PutBit(&stream_, &bits_, (value >> b) & 1);
  }
}

void BcfzWriter::Literals(std::string_view bytes) {
  // The count field has 2 bits, so a longer run has to be split by the caller, as flush does in
  // CompressBcfz.
  assert(bytes.size() <= 3);
  Put(0, 1, false);
  Put(static_cast<uint32_t>(bytes.size()), 2, true);
  for (char c : bytes) Put(static_cast<uint8_t>(c), 8, false);
}

void BcfzWriter::Reference(uint32_t width, uint32_t distance, uint32_t length) {
  assert(width <= 15);
  Put(1, 1, false);
  Put(width, 4, false);
  Put(distance, width, true);
  Put(length, width, true);
}

void BcfzWriter::RawBits(std::string_view bits) {
  for (char c : bits) {
    if (c == '0' || c == '1') PutBit(&stream_, &bits_, c == '1');
  }
}

std::vector<uint8_t> BcfzWriter::File(uint32_t announced) const {
  ByteBuilder b;
  b.Raw({'B', 'C', 'F', 'Z'});
  // Written as given and not checked against the stream, so a test can announce a length that the
  // chunks do not decode to.
  b.U32(announced);
  b.Raw(stream_.data(), stream_.size());
  return b.Bytes();
}

std::vector<uint8_t> CompressBcfz(const std::vector<uint8_t>& image) {
  constexpr uint32_t kMaxField = 0x7FFF;  // 15 bits
  constexpr uint32_t kHashBits = 16;
  constexpr uint32_t kChainDepth = 48;
  const size_t n = image.size();
  // The head holds the latest position for each hash and prev links a position to the one before
  // it with the same hash; -1 ends a chain.
  std::vector<int64_t> head(size_t{1} << kHashBits, -1);
  std::vector<int64_t> prev(n, -1);
  // Reads three bytes, so p + 3 must not pass the end; both callers check this first. The top 16
  // bits of the product index head.
  auto hashAt = [&](size_t p) {
    uint32_t v = image[p] | image[p + 1] << 8 | image[p + 2] << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t p) {
    if (p + 3 > n) return;
    uint32_t h = hashAt(p);
    prev[p] = head[h];
    head[h] = static_cast<int64_t>(p);
  };
  BcfzWriter w;
  std::string pending;
  // Writes the waiting literals in runs of up to 3. It must run before a reference goes out and
  // once after the loop, or bytes would come out of order or be lost.
  auto flush = [&] {
    for (size_t i = 0; i < pending.size(); i += 3)
      w.Literals(std::string_view(pending).substr(i, 3));
    pending.clear();
  };
  size_t pos = 0;
  while (pos < n) {
    uint32_t bestLen = 0, bestDist = 0;
    if (pos + 3 <= n) {
      // The length has to fit a 15-bit field and stop at the end of the image.
      size_t limit = std::min<size_t>(kMaxField, n - pos);
      int64_t cand = head[hashAt(pos)];
      // Walks from the nearest candidate to older ones, at most 48 of them, so that long chains in
      // repetitive data stay cheap.
      for (uint32_t depth = 0; cand >= 0 && depth < kChainDepth; ++depth) {
        size_t dist = pos - static_cast<size_t>(cand);
        // Distances only grow along the chain, so every later candidate would be too far as well.
        if (dist > kMaxField) break;
        // Counts from the first byte because different triples can share a hash. In "aaaaaaaa" the
        // match at position 1 has distance 1 and length 7, reading bytes the reference itself
        // produces.
        size_t len = 0;
        // The match may run into the bytes it copies: the decoder copies byte by byte.
        while (len < limit && image[static_cast<size_t>(cand) + len] == image[pos + len]) ++len;
        // A tie keeps the earlier find, which is the nearer one and may need a narrower field.
        if (len > bestLen) {
          bestLen = static_cast<uint32_t>(len);
          bestDist = static_cast<uint32_t>(dist);
        }
        cand = prev[static_cast<size_t>(cand)];
      }
    }
    // Both fields share one width, so the larger value sets it. A reference costs 5 + 2 * width
    // bits and a full literal run 1 + 2 + 24 = 27 bits, or 9 a byte. Length 3 at distance 3 costs
    // 9 bits and is taken; at distance 2000 the width is 11, the cost 27, and the bytes stay
    // literals.
    uint32_t width = WidthOf(std::max(bestLen, bestDist));
    // A reference pays for itself against literal runs of 3 (11 bits a byte and a head).
    if (bestLen >= 3 && 5 + 2 * width < bestLen * 9) {
      flush();
      w.Reference(width, bestDist, bestLen);
      // Positions inside the match are entered too, so later matches can start at them.
      for (uint32_t i = 0; i < bestLen; ++i) insert(pos + i);
      pos += bestLen;
    } else {
      pending.push_back(static_cast<char>(image[pos]));
      insert(pos);
      ++pos;
    }
  }
  flush();
  return w.File(static_cast<uint32_t>(n));
}

BcfsBuilder::BcfsBuilder() : image_{'B', 'C', 'F', 'S'} {
  image_.resize(Offset(1), 0xFF);
}

void BcfsBuilder::Reach(size_t end) {
  // Rounds up to whole sectors, leaving the 4 signature bytes out of the sum: an end of 4100 stays
  // 4100, 4101 becomes 8196. The resize can move the buffer, so callers take pointers into the
  // image after this call.
  size_t whole = (end - 4 + kBcfsSector - 1) / kBcfsSector * kBcfsSector + 4;
  if (image_.size() < whole) image_.resize(whole, 0);
}

void BcfsBuilder::Entry(uint32_t at, int32_t type, std::string_view name, uint32_t size,
                        const std::vector<int32_t>& data, bool ended) {
  Reach(Offset(at + 1));
  Poke32(at, kBcfsType, static_cast<uint32_t>(type));
  assert(name.size() < 127);
  // Clears what an earlier entry in this sector may have left. With the name under 127 bytes, at
  // least one NUL follows it.
  std::memset(image_.data() + Offset(at) + kBcfsName, 0, 127);
  std::memcpy(image_.data() + Offset(at) + kBcfsName, name.data(), name.size());
  Poke32(at, kBcfsSize, size);
  uint32_t off = kBcfsList;
  for (int32_t s : data) {
    Poke32(at, off, static_cast<uint32_t>(s));
    off += 4;
  }
  // The list has room for (4096 - 148) / 4 = 987 numbers. A full list gets no closing 0, which
  // would otherwise land in the next sector.
  if (ended && off + 4 <= kBcfsSector) Poke32(at, off, 0);
}

void BcfsBuilder::Data(uint32_t at, std::string_view bytes) {
  Reach(Offset(at) + bytes.size());
  std::memcpy(image_.data() + Offset(at), bytes.data(), bytes.size());
}

void BcfsBuilder::Words(uint32_t at, const std::vector<int32_t>& words) {
  Reach(Offset(at) + 4 * words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // Splits the byte position into sector and offset: word 1024 goes to offset 0 of the next
    // sector.
    Poke32(at + static_cast<uint32_t>(4 * i / kBcfsSector), 4 * i % kBcfsSector,
           static_cast<uint32_t>(words[i]));
  }
}

void BcfsBuilder::Poke32(uint32_t sector, uint32_t offset, uint32_t v) {
  Reach(Offset(sector) + offset + 4);
  for (int i = 0; i < 4; ++i) {
    image_[Offset(sector) + offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

std::vector<uint8_t> BcfsImage(const std::vector<BcfsFile>& files) {
  constexpr uint32_t kRoot = 1;
  constexpr uint32_t kRootList = 3;
  BcfsBuilder b;
  std::vector<int32_t> children;
  // The next free sector. Files of 5000 and 10 bytes get entry 2 with data in 4 and 5, then entry
  // 6 with data in 7.
  uint32_t next = 2;
  for (size_t i = 0; i < files.size(); ++i) {
    uint32_t entry = next++;
    if (i == 0) ++next;  // the root's list sits between the first entry and its data
    uint32_t sectors =
        static_cast<uint32_t>((files[i].Data.size() + kBcfsSector - 1) / kBcfsSector);
    std::vector<int32_t> data;
    for (uint32_t k = 0; k < sectors; ++k) data.push_back(static_cast<int32_t>(next + k));
    b.Entry(entry, kBcfsFile, files[i].Name, static_cast<uint32_t>(files[i].Data.size()), data);
    if (sectors) b.Data(next, files[i].Data);
    next += sectors;
    children.push_back(static_cast<int32_t>(entry));
  }
  // Written last, since the children are known only now. The root's size is that of its child list
  // in bytes, and the list has the single sector 3, so at most 1024 files fit.
  b.Entry(kRoot, kBcfsFolder, "/", static_cast<uint32_t>(4 * children.size()),
          {static_cast<int32_t>(kRootList)});
  b.Words(kRootList, children);
  return b.Image();
}

std::string Deflate(std::string_view bytes) {
  z_stream z{};
  // Negative window bits make zlib write raw deflate, without its header and checksum.
  int status = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  assert(status == Z_OK);
  // The bound is large enough for the whole output, so one call with Z_FINISH completes the
  // stream; total_out then trims the rest.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  status = deflate(&z, Z_FINISH);
  assert(status == Z_STREAM_END);
  (void)status;
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void Poke16(std::vector<uint8_t>* bytes, size_t offset, uint16_t v) {
  (*bytes)[offset] = static_cast<uint8_t>(v);
  (*bytes)[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Little-endian, over existing bytes: unlike the builder's own Poke32, it does not grow the
// buffer, so offset + 4 must lie within it.
void Poke32(std::vector<uint8_t>* bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> ZipArchive(const std::vector<ZipEntry>& entries, ZipLayout* layout,
                                std::string_view comment) {
  constexpr uint16_t kMadeBy = 0x0300;  // Unix, as Guitar Pro writes
  constexpr uint16_t kNeeded = 20;
  ZipLayout at;
  ByteBuilder b;
  struct Written {
    uint32_t Crc, Packed, Unpacked;
    uint16_t Method;
  };
  std::vector<Written> written;
  for (const ZipEntry& e : entries) {
    std::string data = e.Deflate ? Deflate(e.Data) : e.Data;
    uint16_t method = e.Deflate ? kZipDeflated : kZipStored;
    // Changes the field alone, not how the data is packed, so a test can make the two disagree.
    if (e.Method >= 0) method = static_cast<uint16_t>(e.Method);
    // The CRC covers the unpacked data, whichever way it is stored.
    Written w{static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()),
                                          static_cast<uInt>(e.Data.size()))),
              static_cast<uint32_t>(data.size()), static_cast<uint32_t>(e.Data.size()), method};
    written.push_back(w);
    bool deferred = e.Flags & kZipDescriptor;
    at.Local.push_back(b.U32(0x04034B50));        // signature
    b.U16(kNeeded);                               // version needed
    b.U16(e.Flags);                               // flags
    b.U16(w.Method);                              // method
    b.U32(0);                                     // time and date
    b.U32(deferred ? 0 : w.Crc);                  // CRC-32
    b.U32(deferred ? 0 : w.Packed);               // compressed size
    b.U32(deferred ? 0 : w.Unpacked);             // uncompressed size
    b.U16(static_cast<uint16_t>(e.Name.size()));  // name size
    b.U16(0);                                     // extra field size
    b.Raw(e.Name.data(), e.Name.size());
    at.Data.push_back(b.Raw(data.data(), data.size()));
    if (deferred) {
      b.U32(0x08074B50);  // descriptor: signature, CRC-32, sizes
      b.U32(w.Crc);
      b.U32(w.Packed);
      b.U32(w.Unpacked);
    }
  }
  at.Directory = b.Size();
  // The directory carries the real CRC and sizes even for entries whose local header holds zeros.
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    at.Central.push_back(b.U32(0x02014B50));      // signature
    b.U16(kMadeBy);                               // version made by
    b.U16(kNeeded);                               // version needed
    b.U16(e.Flags);                               // flags
    b.U16(written[i].Method);                     // method
    b.U32(0);                                     // time and date
    b.U32(written[i].Crc);                        // CRC-32
    b.U32(written[i].Packed);                     // compressed size
    b.U32(written[i].Unpacked);                   // uncompressed size
    b.U16(static_cast<uint16_t>(e.Name.size()));  // name size
    b.U16(0);                                     // extra field size
    b.U16(0);                                     // comment size
    b.U16(0);                                     // disk
    b.U16(0);                                     // internal attributes
    b.U32(0);                                     // external attributes
    b.U32(static_cast<uint32_t>(at.Local[i]));    // local header offset
    b.Raw(e.Name.data(), e.Name.size());
  }
  // Taken before the end record is added, which is not part of the directory.
  size_t directorySize = b.Size() - at.Directory;
  at.End = b.U32(0x06054B50);                    // signature
  b.U16(0);                                      // this disk
  b.U16(0);                                      // the directory's disk
  b.U16(static_cast<uint16_t>(entries.size()));  // entries on this disk
  b.U16(static_cast<uint16_t>(entries.size()));  // entries
  b.U32(static_cast<uint32_t>(directorySize));   // directory size
  b.U32(static_cast<uint32_t>(at.Directory));    // directory offset
  b.U16(static_cast<uint16_t>(comment.size()));  // comment size
  b.Raw(comment.data(), comment.size());
  if (layout) *layout = at;
  return b.Bytes();
}

namespace {

// Filler of the sizes real files hold, made up here: none of Guitar Pro's own bytes.
std::string Filler(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // About one byte in seven is kept and the rest are zero, which leaves the matcher and deflate
    // runs to shorten.
    s[i] = static_cast<char>((seed >> 16) % 7 == 0 ? seed >> 24 : 0);
  }
  return s;
}

const std::string kMisc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Metadata><Title>Fixture</Title></Metadata>\n";

}  // namespace

std::vector<uint8_t> GpxFile(std::string_view score) {
  std::vector<uint8_t> image = BcfsImage({{"score.gpif", std::string(score)},
                                          {"misc.xml", kMisc},
                                          {"BinaryStylesheet", Filler(9000, 1)},
                                          {"PartConfiguration", Filler(20, 2)},
                                          {"LayoutConfiguration", Filler(12, 3)}});
  return CompressBcfz(image);
}

std::vector<uint8_t> GpFile(std::string_view score) {
  std::vector<ZipEntry> entries = {
      {"Content/", "", false},
      {"Content/BinaryStylesheet", Filler(9000, 1), true, -1, kZipDescriptor},
      {"Content/LayoutConfiguration", Filler(12, 3), true, -1, kZipDescriptor},
      {"Content/PartConfiguration", Filler(20, 2), true, -1, kZipDescriptor},
      {"Content/Preferences.json", "{\"view\":\"page\"}", true, -1, kZipDescriptor},
      {"Content/score.gpif", std::string(score), true, -1, kZipDescriptor},
      {"VERSION", "7.0", true, -1, kZipDescriptor},
  };
  return ZipArchive(entries);
}

std::string ScoreLikeXml(size_t bytes) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GPIF>\n<GPVersion>7</GPVersion>\n<Beats>\n";
  uint32_t seed = 7;
  // The size is tested before each beat, so the text passes the target by part of a beat and the
  // closing tags; 0 gives no beats. Beat 3 refers to notes 6 and 7.
  for (uint32_t id = 0; s.size() < bytes; ++id) {
    seed = seed * 1103515245u + 12345u;
    // Takes the high bits of the generator: a rhythm from 0 to 15 and a fret from 0 to 23. The
    // first beat gets rhythm 12 and fret 6.
    uint32_t rhythm = seed >> 28;
    uint32_t fret = (seed >> 20) % 24;
    s += "<Beat id=\"" + std::to_string(id) + "\">\n<Rhythm ref=\"" + std::to_string(rhythm) +
         "\" />\n<Notes>" + std::to_string(2 * id) + " " + std::to_string(2 * id + 1) +
         "</Notes>\n<Properties>\n<Property name=\"Fret\">\n<Fret>" + std::to_string(fret) +
         "</Fret>\n</Property>\n</Properties>\n</Beat>\n";
  }
  s += "</Beats>\n</GPIF>\n";
  return s;
}

}  // namespace lorvane::test
