#include "gpif/container.h"

#include <set>
#include <string>
#include <vector>

#include "container_builder.h"
#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

std::string Failure(const std::string& message) {
  return message + " in song\r\n" + kNotTranslated;
}

const std::string kScore =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GPIF>\n<Score><Title>T</Title>"
    "</Score>\n</GPIF>\n";

class ContainerTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    pP->SrcName = "song";
    pP->ResultCode = ResFileType;
  }

  struct Extracted {
    uint16_t Status;
    std::string Score;
  };
  static Extracted Extract(const std::vector<uint8_t>& file, ContainerKind kind) {
    static const uint8_t kBefore = 0;
    ScoreBytes s{&kBefore, 1, nullptr};  // a failure must leave it empty
    uint16_t status = ExtractScore(file.data(), static_cast<uint32_t>(file.size()), kind, &s);
    // Every byte read, so that the sanitizer sees a score that lies outside its buffer.
    Extracted e{status, s.Data ? std::string(reinterpret_cast<const char*>(s.Data), s.Size) : ""};
    if (status) {
      EXPECT_TRUE(s.Data == nullptr && s.Size == 0 && s.Owned == nullptr);
    }
    FreeMem(s.Owned);
    return e;
  }
  static Extracted Extract(const std::vector<uint8_t>& file) {
    return Extract(file, ContainerOf(file.data(), static_cast<uint32_t>(file.size())));
  }
};

TEST_F(ContainerTest, KindFromTheFirstFourBytes) {
  struct Case {
    std::vector<uint8_t> Start;
    ContainerKind Kind;
  };
  const Case cases[] = {
      {{'B', 'C', 'F', 'Z'}, ContainerKind::Gpx},
      {{'B', 'C', 'F', 'S', 0}, ContainerKind::Gpx},
      {{'P', 'K', 3, 4}, ContainerKind::Gp},
      {{'P', 'K', 5, 6}, ContainerKind::None},  // an empty zip holds no score
      {{'b', 'c', 'f', 'z'}, ContainerKind::None},
      {{'B', 'C', 'F'}, ContainerKind::None},
      {{}, ContainerKind::None},
      {{24, 'F', 'I', 'C', 'H'}, ContainerKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Start.begin(), c.Start.end()));
    EXPECT_EQ(ContainerOf(c.Start.data(), static_cast<uint32_t>(c.Start.size())), c.Kind);
  }
}

TEST_F(ContainerTest, ExtractsFromEachContainer) {
  std::vector<uint8_t> image = BcfsImage({{"score.gpif", kScore}, {"misc.xml", "<m/>"}});
  // Its sectors out of order: joined, and the decoded image let go.
  BcfsBuilder b;
  b.Entry(1, kBcfsFolder, "/", 4, {3});
  b.Words(3, {2});
  b.Entry(2, kBcfsFile, "score.gpif", kBcfsSector + 3, {5, 4});
  b.Data(5, std::string(kBcfsSector, 'a'));
  b.Data(4, "bcd");
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Score;
  };
  const Case cases[] = {
      {".gpx", GpxFile(kScore), kScore},
      {".gpx, its score joined", CompressBcfz(b.Image()), std::string(kBcfsSector, 'a') + "bcd"},
      {"an uncompressed image", image, kScore},
      {".gp", GpFile(kScore), kScore},
      {".gp, a long score", GpFile(ScoreLikeXml(200000)), ScoreLikeXml(200000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Extracted e = Extract(c.File);
    EXPECT_EQ(e.Status, 0);
    EXPECT_TRUE(e.Score == c.Score);
    EXPECT_EQ(Report(), "");
  }
}

// A failure before the file is identified has no identification line and no position.
TEST_F(ContainerTest, FailureReports) {
  std::vector<uint8_t> noScore = CompressBcfz(BcfsImage({{"misc.xml", "<m/>"}}));
  std::vector<uint8_t> gpNoScore = ZipArchive({{"VERSION", "7.0"}});
  std::vector<uint8_t> badGpx = GpxFile(kScore);
  badGpx.resize(9);
  std::vector<uint8_t> badGp = GpFile(kScore);
  badGp.pop_back();
  std::vector<uint8_t> notGpx = GpFile(kScore);
  struct Case {
    const char* Name;
    const std::vector<uint8_t>& File;
    ContainerKind Kind;
    std::string Report;
  };
  const Case cases[] = {
      {"a .gpx without a score", noScore, ContainerKind::Gpx, Failure("No score in container")},
      {"a .gp without a score", gpNoScore, ContainerKind::Gp, Failure("No score in container")},
      {"a bad .gpx", badGpx, ContainerKind::Gpx, Failure("Bad GPX container")},
      {"a bad .gp", badGp, ContainerKind::Gp, Failure("Bad GP container")},
      {"a zip taken for a .gpx", notGpx, ContainerKind::Gpx, Failure("Bad GPX container")},
      {"no container", notGpx, ContainerKind::None, Failure("Bad file type")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    EXPECT_EQ(Extract(c.File, c.Kind).Status, 1);
    EXPECT_EQ(Report(), c.Report);
  }
}

// Every allocation in turn is refused: the memory's failure each time, nothing held after
// it (the leak checker watches), until a run takes fewer than the refused one.
TEST_F(ContainerTest, RefusedMemoryAtEachAllocation) {
  BcfsBuilder b;
  b.Entry(1, kBcfsFolder, "/", 4, {3});
  b.Words(3, {2});
  b.Entry(2, kBcfsFile, "score.gpif", kBcfsSector + 3, {5, 4});
  b.Data(5, std::string(kBcfsSector, 'a'));
  b.Data(4, "bcd");
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    long Allocations;
  };
  const Case cases[] = {
      {".gpx", GpxFile(kScore), 1},                            // the image
      {".gpx, its score joined", CompressBcfz(b.Image()), 2},  // the image, the score
      {"an uncompressed image, its score joined", b.Image(), 1},
      {".gp", GpFile(kScore), 2},  // the score, zlib's state
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (long n = 1;; ++n) {
      SCOPED_TRACE(n);
      capture_.Clear();
      FailAllocationAt(n);
      Extracted e = Extract(c.File);
      if (AllocationCount() < n) {
        EXPECT_EQ(e.Status, 0);
        EXPECT_EQ(n, c.Allocations + 1);
        break;
      }
      EXPECT_EQ(e.Status, 1);
      EXPECT_EQ(Report(), Failure("Can't get memory for the score"));
    }
  }
}

// Every prefix and many single-byte changes of a small .gpx and a small .gp: never a read
// outside the input (the sanitizers watch), each either extracted or refused with one of
// the containers' lines.
class ContainerSweepTest : public ContainerTest {
 protected:
  // `cutExtracts`: some prefixes still hold the whole score (a cut BCFZ stream); a cut zip
  // has lost its end record.
  void Sweep(const std::vector<uint8_t>& file, ContainerKind kind, bool cutExtracts) {
    const std::set<std::string> lines = {Failure("Bad GPX container"), Failure("Bad GP container"),
                                         Failure("No score in container")};
    size_t extracted = 0;
    for (size_t n = 0; n < file.size(); ++n) {
      capture_.Clear();
      std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(n));
      Extracted e = Extract(prefix, kind);
      // A cut stream still decodes its front: a score that lies there is whole.
      if (e.Status == 0) {
        EXPECT_EQ(e.Score, kScore) << n;
        ++extracted;
      } else {
        EXPECT_EQ(lines.count(Report()), 1u) << n << ": " << Report();
      }
    }
    for (size_t at = 0; at < file.size(); ++at) {
      for (uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
        capture_.Clear();
        std::vector<uint8_t> changed = file;
        changed[at] ^= flip;
        Extracted e = Extract(changed, kind);
        if (e.Status) {
          EXPECT_EQ(lines.count(Report()), 1u) << at << ": " << Report();
        }
      }
    }
    EXPECT_EQ(extracted > 0, cutExtracts);
  }
};

TEST_F(ContainerSweepTest, SmallGpx) {
  Sweep(CompressBcfz(BcfsImage({{"score.gpif", kScore}, {"misc.xml", "<m/>"}})), ContainerKind::Gpx,
        true);
}

TEST_F(ContainerSweepTest, SmallGp) {
  Sweep(ZipArchive({{"VERSION", "7.0", true, -1, kZipDescriptor},
                    {"Content/score.gpif", kScore, true, -1, kZipDescriptor}}),
        ContainerKind::Gp, false);
}

}  // namespace
}  // namespace lorvane::test
