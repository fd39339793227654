/*
 * Checks that ReadZipScore finds Content/score.gpif in a ZIP archive, gives back its bytes, and
 * refuses damaged archives with the right report. Archives are built in memory by ZipArchive,
 * which also fills a ZipLayout with the offsets of headers, data and end record. A test can then
 * change single fields through a Mend before Read runs the reader and copies out its result.
 * Reports are compared as whole strings, so capture_ is cleared before each case. The last tests
 * cover the size limit and refused memory, using the counters of core/memory.h.
 */
#include "gpif/zip_archive.h"

#include <functional>
#include <string>
#include <vector>

#include "container_builder.h"
#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

// Every damaged archive below must give this same text, whatever the damage. The two strings after
// it keep a missing score and refused memory apart from damage.
const std::string kBadGp = std::string("Bad GP container in song.gp\r\n") + kNotTranslated;
const std::string kNoScoreReport =
    std::string("No score in container in song.gp\r\n") + kNotTranslated;
const std::string kMemory =
    std::string("Can't get memory for the score in song.gp\r\n") + kNotTranslated;

// The 300 spaces are a run that deflate can shorten. The whole text is 353 bytes, a number the
// size cases below build on.
const std::string kScore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GPIF>" + std::string(300, ' ') + "</GPIF>\n";

class ZipArchiveTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // ReadZipScore is not given a file name; the "song.gp" in the expected reports comes from
    // here. It is set after the base SetUp so that nothing there can replace it.
    pP->SrcName = "song.gp";
    pP->ResultCode = ResFileType;
  }

  struct Found {
    uint16_t Status;
    std::string Score;
    bool InSource;  // stored: the data left where it is
  };
  // Runs the reader once and turns its result into values that need no freeing. The score is
  // copied before Owned is released, since Data may point into that buffer.
  static Found Read(const std::vector<uint8_t>& archive) {
    ScoreBytes s;
    uint16_t status = ReadZipScore(archive.data(), static_cast<uint32_t>(archive.size()), &s);
    Found f{status, s.Data ? std::string(reinterpret_cast<const char*>(s.Data), s.Size) : "",
            s.Data && s.Owned == nullptr && s.Data >= archive.data() &&
                s.Data < archive.data() + archive.size()};
    // After a failure the reader must leave both pointers null, so that its caller has nothing to
    // release.
    if (status) {
      EXPECT_TRUE(s.Data == nullptr && s.Owned == nullptr);
    }
    // Reached for each outcome; Owned is null when a stored score was left in the archive.
    FreeMem(s.Owned);
    return f;
  }
};

// VERSION, Content/ and the score (entry 2, deflated unless told), then the mend.
using Mend = std::function<void(std::vector<uint8_t>*, const ZipLayout&)>;
// The layout is filled before mend runs and describes the undamaged bytes. Index 2 in its arrays
// is the score and index 3 the preferences, the last record of the directory. A mend that inserts
// or removes bytes would have to correct the offsets itself.
std::vector<uint8_t> Archive(const Mend& mend, ZipEntry score = {"Content/score.gpif", kScore}) {
  ZipLayout at;
  std::vector<uint8_t> bytes = ZipArchive({{"VERSION", "7.0", false},
                                           {"Content/", "", false},
                                           score,
                                           {"Content/Preferences.json", "{}"}},
                                          &at);
  mend(&bytes, at);
  return bytes;
}

// The mend for an archive that stays as built.
void Keep(std::vector<uint8_t>*, const ZipLayout&) {}

// Reads four bytes, lowest first: 10 27 00 00 in hex gives 10000. The top byte is cast before the
// shift because 0x80 or more, shifted by 24, does not fit an int. The caller makes sure that at +
// 3 is inside b.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The central record's field and the local header's, set alike.
void PokeBoth16(std::vector<uint8_t>* b, const ZipLayout& at, size_t central, size_t local,
                uint16_t v) {
  // Changing both headers keeps them in agreement, so a refusal comes from the value and not from
  // a mismatch between the two.
  Poke16(b, at.Central[2] + central, v);
  Poke16(b, at.Local[2] + local, v);
}
void AddBoth32(std::vector<uint8_t>* b, const ZipLayout& at, size_t central, size_t local,
               int32_t delta) {
  // The sum is unsigned and wraps, so a delta of -1 lowers the field by one.
  Poke32(b, at.Central[2] + central, Get32(*b, at.Central[2] + central) + delta);
  Poke32(b, at.Local[2] + local, Get32(*b, at.Local[2] + local) + delta);
}

TEST_F(ZipArchiveTest, ReadsTheScoreEntry) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Archive;
    std::string Score;
    bool InSource;
  };
  const Case cases[] = {
      {"deflated", Archive(Keep), kScore, false},
      {"stored", Archive(Keep, {"Content/score.gpif", kScore, false}), kScore, true},
      {"with a data descriptor",
       Archive(Keep, {"Content/score.gpif", kScore, true, -1, kZipDescriptor}), kScore, false},
      {"an empty score, deflated", Archive(Keep, {"Content/score.gpif", ""}), "", false},
      {"an empty score, stored", Archive(Keep, {"Content/score.gpif", "", false}), "", false},
      {"the only entry", ZipArchive({{"Content/score.gpif", kScore}}), kScore, false},
      {"the longest comment",
       ZipArchive({{"Content/score.gpif", kScore}}, nullptr, std::string(0xFFFF, 'c')), kScore,
       false},
      // A comment that holds what looks like an end record: the real one is the one whose
      // comment runs to the end.
      {"an end record in the comment",
       [] {
         // The inner archive has no entries and an end record that declares no comment. With "and
         // more" behind it, that record stops 8 bytes short of the end of the file, which is how
         // the reader can tell it from the real one.
         std::vector<uint8_t> inner = ZipArchive({}, nullptr);
         return ZipArchive({{"Content/score.gpif", kScore}}, nullptr,
                           std::string(inner.begin(), inner.end()) + "and more");
       }(),
       kScore, false},
      {"the first of two",
       ZipArchive({{"Content/score.gpif", kScore}, {"Content/score.gpif", "2"}}), kScore, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Found f = Read(c.Archive);
    EXPECT_EQ(f.Status, 0);
    EXPECT_EQ(f.Score, c.Score);
    // An empty score has no bytes to place, so where its pointer leads is not checked.
    if (!c.Score.empty()) {
      EXPECT_EQ(f.InSource, c.InSource);
    }
  }
}

// The name is compared byte for byte, case included.
TEST_F(ZipArchiveTest, NoEntryOfThatName) {
  // Near misses: another case, a missing folder, a slash too many at either end, a backslash, and
  // a name one letter short. The archives are otherwise sound, so the report must be that of a
  // missing score, not of a bad container.
  const char* names[] = {"content/score.gpif",  "Content/Score.gpif",  "score.gpif",
                         "Content/score.gpif/", "/Content/score.gpif", "Content\\score.gpif",
                         "Content/score.gpi"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    capture_.Clear();
    EXPECT_EQ(Read(Archive(Keep, {name, kScore})).Status, 1);
    EXPECT_EQ(Report(), kNoScoreReport);
  }
  capture_.Clear();
  // A valid archive with no entries at all is treated the same way as one without the score.
  EXPECT_EQ(Read(ZipArchive({})).Status, 1);
  EXPECT_EQ(Report(), kNoScoreReport);
}

TEST_F(ZipArchiveTest, RefusesABadArchive) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Archive;
  };
  // Drops n bytes from the end. The end record is 22 bytes here, having no comment, so cut(1)
  // leaves 21 of them, and cut(30) takes the whole record and 8 bytes of the directory.
  auto cut = [](size_t n) {
    std::vector<uint8_t> b = Archive(Keep);
    b.resize(b.size() - n);
    return b;
  };
  const Case cases[] = {
      // The archive.
      {"shorter than an end record", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}},
      {"no end record", std::vector<uint8_t>(200, 'P')},
      {"cut in the end record", cut(1)},
      {"cut in the directory", cut(30)},
      {"a byte after the end record", [] {
         std::vector<uint8_t> b = Archive(Keep);
         // The comment size still says 0, so with one more byte the end record no longer reaches
         // the end of the file.
         b.push_back(0);
         return b;
       }()},
      {"a comment size past the end",
       Archive([](auto* b, auto& at) { Poke16(b, at.End + kZipEndCommentSize, 1); })},
      {"a second disk", Archive([](auto* b, auto& at) { Poke16(b, at.End + kZipEndDisk, 1); })},
      {"the directory on another disk",
       Archive([](auto* b, auto& at) { Poke16(b, at.End + kZipEndDirectoryDisk, 1); })},
      {"entries on other disks",
       Archive([](auto* b, auto& at) { Poke16(b, at.End + kZipEndDiskEntries, 3); })},
      {"the directory running into the end record", Archive([](auto* b, auto& at) {
         // The directory ends where the end record begins, so one byte more already overlaps it.
         Poke32(b, at.End + kZipEndDirectorySize, Get32(*b, at.End + kZipEndDirectorySize) + 1);
       })},
      {"a directory offset past the end record", Archive([](auto* b, auto& at) {
         // Chosen so near the top of 32 bits that adding the directory size would wrap round to a
         // small number, which would look like a valid end.
         Poke32(b, at.End + kZipEndDirectoryOffset, 0xFFFFFFF0);
       })},
      {"more entries than records", Archive([](auto* b, auto& at) {
         // Both counts become 5, so they agree with each other, and the fault shows only when a
         // fifth record is looked for after the four.
         Poke16(b, at.End + kZipEndEntries, 5);
         Poke16(b, at.End + kZipEndDiskEntries, 5);
       })},
      {"a record without its signature",
       Archive([](auto* b, auto& at) { (*b)[at.Central[3]] = 'Q'; })},
      {"a record's name past the directory", Archive([](auto* b, auto& at) {
         // This is the last record, after the score's. One byte of extra field moves its end past
         // the directory, so the check has to go on beyond the entry that was wanted.
         Poke16(b, at.Central[3] + kZipCentralExtraSize, 1);
       })},
      // The entry, as the central record gives it.
      {"encrypted", Archive(Keep, {"Content/score.gpif", kScore, true, -1, kZipEncrypted})},
      {"strongly encrypted", Archive([](auto* b, auto& at) {
         PokeBoth16(b, at, kZipCentralFlags, kZipLocalFlags, 0x0040);
       })},
      {"bzip2", Archive(Keep, {"Content/score.gpif", kScore, false, 12})},
      {"deflate64", Archive([](auto* b, auto& at) {
         PokeBoth16(b, at, kZipCentralMethod, kZipLocalMethod, 9);
       })},
      {"stored, the sizes unequal", Archive(
                                        [](auto* b, auto& at) {
                                          // Stored data must have equal sizes; here both headers
                                          // say 352 packed and 353 unpacked.
                                          AddBoth32(b, at, kZipCentralPacked, kZipLocalPacked, -1);
                                        },
                                        {"Content/score.gpif", kScore, false})},
      // The local header against the central record.
      {"a local header in the directory", Archive([](auto* b, auto& at) {
         Poke32(b, at.Central[2] + kZipCentralLocalOffset, static_cast<uint32_t>(at.Directory));
       })},
      {"a local header past the directory", Archive([](auto* b, auto& at) {
         Poke32(b, at.Central[2] + kZipCentralLocalOffset, static_cast<uint32_t>(at.End));
       })},
      {"a local header too near the directory", Archive([](auto* b, auto& at) {
         // The fixed part of a local header takes 30 bytes. Starting 29 before the directory, its
         // last byte would fall inside it.
         Poke32(b, at.Central[2] + kZipCentralLocalOffset, static_cast<uint32_t>(at.Directory - 29));
       })},
      {"a local header without its signature",
       Archive([](auto* b, auto& at) { (*b)[at.Local[2] + 2] = 5; })},
      {"local flags that differ",
       Archive([](auto* b, auto& at) { Poke16(b, at.Local[2] + kZipLocalFlags, 0x0800); })},
      {"a local method that differs",
       Archive([](auto* b, auto& at) { Poke16(b, at.Local[2] + kZipLocalMethod, 0); })},
      {"a local CRC that differs", Archive([](auto* b, auto& at) {
         Poke32(b, at.Local[2] + kZipLocalCrc, Get32(*b, at.Local[2] + kZipLocalCrc) ^ 1);
       })},
      {"a local compressed size that differs", Archive([](auto* b, auto& at) {
         Poke32(b, at.Local[2] + kZipLocalPacked, Get32(*b, at.Local[2] + kZipLocalPacked) + 1);
       })},
      {"a local size that differs", Archive([](auto* b, auto& at) {
         // Zero is allowed in the local header only for an entry with a data descriptor, which
         // this one does not have.
         Poke32(b, at.Local[2] + kZipLocalUnpacked, 0);
       })},
      // With a descriptor the local header holds all three or none.
      {"a descriptor, the local header half filled", Archive(
                                                         [](auto* b, auto& at) {
                                                           // The CRC written here is the right one, copied from
                                                           // the central record. The entry is refused because
                                                           // the sizes beside it are still blank.
                                                           Poke32(b, at.Local[2] + kZipLocalCrc,
                                                                  Get32(*b, at.Central[2] +
                                                                                kZipCentralCrc));
                                                         },
                                                         {"Content/score.gpif", kScore, true, -1,
                                                          kZipDescriptor})},
      {"a local name of another size",
       Archive([](auto* b, auto& at) { Poke16(b, at.Local[2] + kZipLocalNameSize, 17); })},
      {"another local name",
       Archive([](auto* b, auto& at) { (*b)[at.Local[2] + kZipLocalName + 8] = 'S'; })},
      // The data: the last entry's runs into the directory.
      {"data past the directory", [] {
         ZipLayout at;
         // The score is stored as the last entry, so its data ends exactly where the directory
         // begins.
         std::vector<uint8_t> b =
             ZipArchive({{"VERSION", "7.0", false}, {"Content/score.gpif", kScore, false}}, &at);
         // One byte is put between the data and the directory.
         b.insert(b.begin() + static_cast<long>(at.Directory), 'x');
         // The central records and the end record move up by one with it. The local headers and
         // the data lie before the insertion, and at.Directory keeps its old value for the sums
         // below.
         for (size_t i = 0; i < 2; ++i) at.Central[i] += 1;
         at.End += 1;
         Poke32(&b, at.End + kZipEndDirectoryOffset, static_cast<uint32_t>(at.Directory + 1));
         // Both sizes, stored, reach one byte into the directory.
         for (size_t f : {kZipCentralPacked, kZipCentralUnpacked}) {
           // Directory minus Data[1] is the old length, 353, so the size becomes 355: the score,
           // the inserted 'x', and the first byte of the directory. With 354 the data would end
           // just before the directory.
           Poke32(&b, at.Central[1] + f, static_cast<uint32_t>(at.Directory - at.Data[1] + 2));
         }
         for (size_t f : {kZipLocalPacked, kZipLocalUnpacked}) {
           // The local header makes the same claim, so that the two agree and only the reach of
           // the data is wrong.
           Poke32(&b, at.Local[1] + f, static_cast<uint32_t>(at.Directory - at.Data[1] + 2));
         }
         return b;
       }()},
      {"a CRC mismatch, deflated", Archive([](auto* b, auto& at) {
         // Both headers carry the same wrong CRC, so it can be noticed only by computing the CRC
         // of the inflated data.
         AddBoth32(b, at, kZipCentralCrc, kZipLocalCrc, 1);
       })},
      {"a CRC mismatch, stored", Archive(
                                     [](auto* b, auto& at) {
                                       AddBoth32(b, at, kZipCentralCrc, kZipLocalCrc, 1);
                                     },
                                     {"Content/score.gpif", kScore, false})},
      {"a data byte changed, stored", Archive([](auto* b, auto& at) { (*b)[at.Data[2] + 5] ^= 1; },
                                              {"Content/score.gpif", kScore, false})},
      // The deflated stream against the sizes.
      {"not a deflate stream", Archive([](auto* b, auto& at) { (*b)[at.Data[2]] = 0xFF; })},
      {"inflates past its size", Archive([](auto* b, auto& at) {
         // Room for 352 bytes is declared and the stream holds 353.
         AddBoth32(b, at, kZipCentralUnpacked, kZipLocalUnpacked, -1);
       })},
      {"inflates short of its size", Archive([](auto* b, auto& at) {
         // The stream ends properly after 353 bytes although 354 are declared.
         AddBoth32(b, at, kZipCentralUnpacked, kZipLocalUnpacked, 1);
       })},
      {"compressed bytes after the stream", Archive([](auto* b, auto& at) {
         // The four extra bytes exist in the file, as the start of the next entry, so the data
         // range itself is valid. What is wrong is that the stream ends before its declared size.
         AddBoth32(b, at, kZipCentralPacked, kZipLocalPacked, 4);
       })},
      {"the stream cut by its compressed size", Archive([](auto* b, auto& at) {
         // The last byte of the stream falls outside the declared size, so inflating runs out of
         // input before the end.
         AddBoth32(b, at, kZipCentralPacked, kZipLocalPacked, -1);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    EXPECT_EQ(Read(c.Archive).Status, 1);
    EXPECT_EQ(Report(), kBadGp);
  }
}

// A declared size is checked before anything is inflated: a claim of 4 GiB costs nothing.
TEST_F(ZipArchiveTest, HugeClaimedSizeRefusedBeforeAnyAllocation) {
  // The first size is the smallest one over the limit; the test after this one reads a score of
  // exactly kMaxScoreSize, so together they fix the boundary.
  for (uint32_t claimed : {kMaxScoreSize + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(claimed);
    capture_.Clear();
    std::vector<uint8_t> b = Archive(
        [claimed](auto* bytes, auto& at) {
          // Only the central record is changed. With a descriptor the local sizes are blank and
          // cannot contradict it, so the claimed size is the one thing to refuse.
          Poke32(bytes, at.Central[2] + kZipCentralUnpacked, claimed);
        },
        {"Content/score.gpif", kScore, true, -1, kZipDescriptor});
    // Refuses nothing, but starts the count that is read after the call.
    FailAllocationAt(0);
    EXPECT_EQ(Read(b).Status, 1);
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_EQ(Report(), kBadGp);
  }
}

TEST_F(ZipArchiveTest, ScoreAtTheLimitInflates) {
  std::string huge(kMaxScoreSize, ' ');
  Found f = Read(ZipArchive({{"Content/score.gpif", huge}}));
  EXPECT_EQ(f.Status, 0);
  // Compared with == inside EXPECT_TRUE, so that a failure does not print both long texts.
  EXPECT_TRUE(f.Score == huge);
}

// The output buffer, then zlib's own state: each refusal is the memory's failure, with
// nothing held after it.
TEST_F(ZipArchiveTest, RefusedMemoryAtEachAllocation) {
  const std::vector<uint8_t> archive = Archive(Keep);
  long n = 1;
  // Refuses the first allocation, then the second, and so on, until a read finishes without
  // reaching the nth. The count has to start again at each FailAllocationAt for this to end.
  for (;; ++n) {
    SCOPED_TRACE(n);
    capture_.Clear();
    FailAllocationAt(n);
    Found f = Read(archive);
    // Fewer than n allocations were made, so none was refused and the read must have succeeded.
    if (AllocationCount() < n) {
      EXPECT_EQ(f.Status, 0);
      EXPECT_EQ(f.Score, kScore);
      break;
    }
    EXPECT_EQ(f.Status, 1);
    EXPECT_EQ(Report(), kMemory);
  }
  // Round 3 is the first without a refusal, so a full read makes exactly two allocations. A change
  // that adds or removes one has to change this number.
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace lorvane::test
