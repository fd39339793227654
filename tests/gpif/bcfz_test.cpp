#include "gpif/bcfz.h"

#include <string>
#include <vector>

#include "container_builder.h"
#include "context_fixture.h"
#include "core/memory.h"
#include "gpif/score_bytes.h"

namespace lorvane::test {
namespace {

const std::string kBadGpx = std::string("Bad GPX container in song.gpx\r\n") + kNotTranslated;

class BcfzTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->SrcName = "song.gpx";
    pP->ResultCode = ResFileType;  // still identifying: no position line
  }

  struct Decoded {
    uint16_t Status;
    std::string Image;
  };
  static Decoded Decode(const std::vector<uint8_t>& file) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    uint16_t status = DecodeBcfz(file.data(), static_cast<uint32_t>(file.size()), &image, &size);
    Decoded d{status, image ? std::string(reinterpret_cast<const char*>(image), size) : ""};
    if (status) {
      EXPECT_EQ(image, nullptr);
    }
    FreeMem(image);
    return d;
  }

  // "BCFS" as two literal runs, which leave the next chunk at bit 38, off any byte edge.
  static BcfzWriter StartImage() {
    BcfzWriter w;
    w.Literals("BCF");
    w.Literals("S");
    return w;
  }
};

// Each field read in its own order: a decoder that reads one the other way decodes other
// bytes (or fails). The bits follow "BCFS".
TEST_F(BcfzTest, EachFieldInItsBitOrder) {
  struct Case {
    const char* Name;
    const char* Bits;
    std::string Decoded;
  };
  const Case cases[] = {
      // Flag 0, count 1 ("10": bit 0 first), 'A' and 'B' most significant bit first.
      {"literal count, bit 0 first", "0 10 01000001  0 10 01000010", "AB"},
      {"literal count 2", "0 01 01000001 01000010", "AB"},
      {"literal bytes, most significant bit first", "0 11 01000001 00000001 10000000", "A\x01\x80"},
      {"an empty literal run", "0 00  0 10 01000001", "A"},
      // Flag 1, width "0010" (2, most significant first), distance "10" (1), length "10" (1).
      {"width, most significant bit first", "0 10 01000001  1 0010 10 10", "AA"},
      // Distance "01": 2, bit 0 first.
      {"distance, bit 0 first", "0 01 01000001 01000010  1 0010 01 10", "ABA"},
      // Length "01": 2, bit 0 first.
      {"length, bit 0 first", "0 01 01000001 01000010  1 0010 10 01", "ABBB"},
      {"a reference of length 0", "0 10 01000001  1 0001 1 0  0 10 01000010", "AB"},
      // Width 15: distance 1, length 3.
      {"the widest reference", "0 10 01000001  1 1111 100000000000000 110000000000000", "AAAA"},
      // The chunks follow one another bit for bit: after a reference, a run at any bit.
      {"a run after a reference", "0 10 01000001  1 0001 1 1  0 10 01000010  1 0010 01 01",
       "AABAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BcfzWriter w = StartImage();
    w.RawBits(c.Bits);
    Decoded d = Decode(w.File(static_cast<uint32_t>(4 + c.Decoded.size())));
    EXPECT_EQ(d.Status, 0);
    EXPECT_EQ(d.Image, "BCFS" + c.Decoded);
  }
}

// A copy longer than its distance reads the bytes it has just written; a block copy of
// min(length, distance) bytes would end short.
TEST_F(BcfzTest, OverlappingCopyGoesByteByByte) {
  struct Case {
    std::string Seed;
    uint32_t Distance, Length;
    std::string Copied;
  };
  const Case cases[] = {
      {"AB", 2, 5, "ABABA"},
      {"A", 1, 6, "AAAAAA"},
      {"ABC", 3, 3, "ABC"},
      {"ABCDEFGHIJ", 9, 20, "BCDEFGHIJBCDEFGHIJBC"},  // word-wise where the distance allows
      {"ABCDEFGHIJ", 7, 12, "DEFGHIJDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Seed + " " + std::to_string(c.Distance) + " " + std::to_string(c.Length));
    BcfzWriter w;
    std::string seeded = "BCFS" + c.Seed;
    for (size_t i = 0; i < seeded.size(); i += 3) w.Literals(seeded.substr(i, 3));
    w.Reference(5, c.Distance, c.Length);
    Decoded d = Decode(w.File(static_cast<uint32_t>(seeded.size() + c.Length)));
    EXPECT_EQ(d.Status, 0);
    EXPECT_EQ(d.Image, seeded + c.Copied);
  }
}

// The stream may end before the announced length: the image is what was decoded, a run's
// bytes up to the last whole one. A chunk that passes the length is cut there, and bits
// after the end are never read.
TEST_F(BcfzTest, EndsOfTheStream) {
  struct Case {
    const char* Name;
    const char* Bits;
    uint32_t Announced;
    std::string Image;
  };
  const Case cases[] = {
      {"one byte short", "0 11 01111000 01111001 01111010", 8, "BCFSxyz"},
      // 56 bits in all: the stream ends on a byte's edge, between two chunks.
      {"ends between chunks", "0 10 01000001  1 0001 1 1", 8, "BCFSAA"},
      {"ends inside a run", "0 11 01000001 01000010 0100", 7, "BCFSAB"},
      {"ends inside a reference", "0 10 01000001 1 0011 01", 8, "BCFSA"},
      {"ends after a flag", "0 10 01000001 0 1", 6, "BCFSA"},
      {"a run passes the length", "0 11 01111000 01111001 01111010", 5, "BCFSx"},
      {"a reference passes the length", "0 10 01000001 1 0100 1000 0101", 8, "BCFSAAAA"},
      // Left over after the length: what would be a reference of distance 0.
      {"leftover bits", "1 0011 000 100  1", 4, "BCFS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BcfzWriter w = StartImage();
    w.RawBits(c.Bits);
    Decoded d = Decode(w.File(c.Announced));
    EXPECT_EQ(d.Status, 0);
    EXPECT_EQ(d.Image, c.Image);
    EXPECT_EQ(Report(), "");
  }
}

TEST_F(BcfzTest, RefusesABadStreamWithNothingHeld) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
  };
  auto image = [](const char* bits, uint32_t announced) {
    BcfzWriter w = StartImage();
    w.RawBits(bits);
    return w.File(announced);
  };
  auto header = [](std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); };
  const Case cases[] = {
      {"fewer than 8 bytes", header({'B', 'C', 'F', 'Z', 4, 0, 0})},
      {"a header and no stream", header({'B', 'C', 'F', 'Z', 4, 0, 0, 0})},
      {"an announced length of 0", header({'B', 'C', 'F', 'Z', 0, 0, 0, 0, 0x22})},
      {"distance 0", image("0 10 01000001  1 0011 000 100", 7)},
      {"width 0: distance 0", image("0 10 01000001  1 0000", 7)},
      // Five bytes are out: distance 6 reaches before the first.
      {"distance beyond the bytes out", image("0 10 01000001  1 0011 011 100", 7)},
      {"not a BCFS image",
       [] {
         BcfzWriter w;
         w.Literals("BCF");
         w.Literals("Z");
         return w.File(4);
       }()},
      {"shorter than the magic",
       [] {
         BcfzWriter w;
         w.Literals("BCF");
         return w.File(4);
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    EXPECT_EQ(Decode(c.File).Status, 1);
    EXPECT_EQ(Report(), kBadGpx);
  }
}

TEST_F(BcfzTest, DistanceUpToTheBytesOut) {
  BcfzWriter w = StartImage();
  w.Reference(3, 4, 2);  // from the 'B' of "BCFS"
  Decoded d = Decode(w.File(6));
  EXPECT_EQ(d.Status, 0);
  EXPECT_EQ(d.Image, "BCFSBC");
}

// The announced length is checked before any memory is taken: 4 GiB costs nothing.
TEST_F(BcfzTest, LengthAboveTheLimitRefusedBeforeAnyAllocation) {
  for (uint32_t announced : {kMaxScoreSize + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(announced);
    capture_.Clear();
    BcfzWriter w = StartImage();
    FailAllocationAt(0);
    EXPECT_EQ(Decode(w.File(announced)).Status, 1);
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_EQ(Report(), kBadGpx);
  }
}

TEST_F(BcfzTest, LengthAtTheLimitDecodes) {
  BcfzWriter w = StartImage();
  constexpr uint32_t kLongest = 0x7FFF;
  uint32_t left = kMaxScoreSize - 4;
  for (; left >= kLongest; left -= kLongest) w.Reference(15, 1, kLongest);
  w.Reference(15, 1, left);
  Decoded d = Decode(w.File(kMaxScoreSize));
  ASSERT_EQ(d.Status, 0);
  ASSERT_EQ(d.Image.size(), kMaxScoreSize);
  EXPECT_EQ(d.Image.find_first_not_of('S', 3), std::string::npos);
}

TEST_F(BcfzTest, RefusedMemoryIsReported) {
  BcfzWriter w = StartImage();
  FailAllocationAt(1);
  EXPECT_EQ(Decode(w.File(4)).Status, 1);
  EXPECT_EQ(Report(),
            std::string("Can't get memory for the score in song.gpx\r\n") + kNotTranslated);
}

// Whole images through the builder's matcher, whose references overlap in runs and reach
// back up to 32767 bytes: what comes out is what went in, at every length near a word's
// edge too.
TEST_F(BcfzTest, CompressedImagesDecodeToThemselves) {
  std::vector<std::vector<uint8_t>> images;
  images.push_back(BcfsImage({{"score.gpif", ScoreLikeXml(60000)}}));
  std::vector<uint8_t> noise{'B', 'C', 'F', 'S'};
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<uint8_t>(seed >> 24));
  }
  images.push_back(noise);
  for (size_t n = 4; n < 24; ++n) {
    std::vector<uint8_t> small(noise.begin(), noise.begin() + static_cast<long>(n));
    images.push_back(small);
  }
  for (const std::vector<uint8_t>& image : images) {
    SCOPED_TRACE(image.size());
    Decoded d = Decode(CompressBcfz(image));
    EXPECT_EQ(d.Status, 0);
    EXPECT_TRUE(d.Image == std::string(image.begin(), image.end()));
  }
}

}  // namespace
}  // namespace lorvane::test
