/*
 * Builds small BCFS images in memory, many of them spoiled in one place, and checks what
 * ReadBcfsScore makes of them. The fixture sets the source name that the reports quote, its Read
 * helper runs the reader and copies the outcome, and the tests compare status, score bytes and
 * report text. In a sound image sector 1 is the root folder, whose data sectors hold the sector
 * numbers of its children, and a child lists its own data sectors the same way. A sound container
 * without a score and a bad container both give status 1, so only the report tells them apart.
 */
#include "gpif/bcfs.h"

#include <functional>
#include <string>
#include <vector>

#include "container_builder.h"
#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

// One text serves all the structural faults, so a test that expects it shows that an image was
// refused but not which check refused it.
const std::string kBadGpx = std::string("Bad GPX container in song.gpx\r\n") + kNotTranslated;
const std::string kNoScoreReport =
    std::string("No score in container in song.gpx\r\n") + kNotTranslated;

class BcfsTest : public ContextTest {
 protected:
  // The base fixture has to set up first; the name stored afterwards is the one both report
  // constants above end their first line with.
  void SetUp() override {
    ContextTest::SetUp();
    pP->SrcName = "song.gpx";
    pP->ResultCode = ResFileType;
  }

  // The outcome of one read, copied so that it outlives both the image and the reader's buffer.
  struct Found {
    uint16_t Status;
    std::string Score;
    bool Joined;  // in a buffer of its own, not in the image
  };
  // The score either points into the image or lies in a buffer that the caller must free, so its
  // bytes are copied into a string before that buffer is released.
  static Found Read(const std::vector<uint8_t>& image) {
    ScoreBytes s;
    uint16_t status = ReadBcfsScore(image.data(), static_cast<uint32_t>(image.size()), &s);
    // A null Data and a score of no bytes both become an empty string here; Status is what tells a
    // failure from an empty score.
    Found f{status, s.Data ? std::string(reinterpret_cast<const char*>(s.Data), s.Size) : "",
            s.Owned != nullptr};
    if (status) {
      // A failed read must leave neither pointer set, so a caller has nothing to free after a
      // failure.
      EXPECT_TRUE(s.Data == nullptr && s.Owned == nullptr);
    }
    FreeMem(s.Owned);
    return f;
  }
};

// Takes its bytes by value, so the caller's image stays whole. The count must not exceed the size,
// or the unsigned difference wraps round.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

const std::string kScore = "<?xml version=\"1.0\"?><GPIF/>";

// The layout Guitar Pro 6 writes, as the real files show it: the root at sector 1 lists
// [2, ...] at sector 3, whose first word 2 makes it look like a file entry to a scan.
TEST_F(BcfsTest, FindsTheScoreInTheRootList) {
  const std::string big = ScoreLikeXml(3 * kBcfsSector + 100);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Image;
    std::string Score;
    bool Joined;
  };
  // Joined stays false even for scores of several sectors as long as these follow one another in
  // the image. An empty score counts as found, with status 0.
  const Case cases[] = {
      {"the score first, as written", BcfsImage({{"score.gpif", kScore}, {"misc.xml", "<m/>"}}),
       kScore, false},
      {"the score last of five",
       BcfsImage({{"misc.xml", "<m/>"},
                  {"BinaryStylesheet", std::string(9000, '\x07')},
                  {"PartConfiguration", std::string(20, '\0')},
                  {"LayoutConfiguration", std::string(12, '\x01')},
                  {"score.gpif", big}}),
       big, false},
      {"a score of whole sectors", BcfsImage({{"score.gpif", std::string(2 * kBcfsSector, 'x')}}),
       std::string(2 * kBcfsSector, 'x'), false},
      {"an empty score", BcfsImage({{"score.gpif", ""}}), "", false},
      // The stream of a BCFZ may end one byte early, in the padding of the last sector.
      {"the image one byte short", Cut(BcfsImage({{"score.gpif", kScore}}), 1), kScore, false},
      {"sectors out of order, joined",
       [] {
         BcfsBuilder b;
         b.Entry(1, kBcfsFolder, "/", 4, {3});
         b.Words(3, {2});
         // The list puts sector 5 before sector 4, so the bytes do not lie in reading order in the
         // image and have to be copied together: one full sector of a, then the three bytes bcd.
         b.Entry(2, kBcfsFile, "score.gpif", kBcfsSector + 3, {5, 4});
         b.Data(5, std::string(kBcfsSector, 'a'));
         b.Data(4, "bcd");
         return b.Image();
       }(),
       std::string(kBcfsSector, 'a') + "bcd", true},
      {"a list of entries over two sectors",
       [] {
         BcfsBuilder b;
         std::vector<int32_t> children;
         // Children 5 to 1104 make 1100 words, or 4400 bytes, more than one sector holds, so the
         // list goes on from sector 3 into sector 4. The score is the last child, 1104, and is
         // found only if the second part is read too.
         for (int32_t s = 5; s < 5 + 1100; ++s) children.push_back(s);
         b.Entry(1, kBcfsFolder, "/", 4 * 1100, {3, 4});
         b.Words(3, children);
         for (int32_t s = 5; s < 5 + 1099; ++s) b.Entry(s, kBcfsFile, "other", 0, {});
         b.Entry(5 + 1099, kBcfsFile, "score.gpif", 3, {2});
         b.Data(2, "abc");
         return b.Image();
       }(),
       "abc", false},
      {"the first of two named score.gpif",
       [] {
         BcfsBuilder b;
         b.Entry(1, kBcfsFolder, "/", 8, {3});
         // The order of the root's list decides, not the order of sectors: entry 5 comes first and
         // gives "one", although entry 2 lies earlier in the image.
         b.Words(3, {5, 2});
         b.Entry(2, kBcfsFile, "score.gpif", 3, {4});
         b.Data(4, "two");
         b.Entry(5, kBcfsFile, "score.gpif", 3, {6});
         b.Data(6, "one");
         return b.Image();
       }(),
       "one", false},
      // Children after the score are not read.
      {"a bad child after the score",
       [] {
         BcfsBuilder b;
         b.Entry(1, kBcfsFolder, "/", 8, {3});
         b.Words(3, {2, 5});
         b.Entry(2, kBcfsFile, "score.gpif", 3, {4});
         b.Data(4, "abc");
         // Type 7 is neither file nor folder, but that shows only when the entry is read, and the
         // walk has ended at entry 2 by then. Its sector number is valid, so the check of the list
         // itself passes.
         b.Entry(5, 7, "what", 0, {});
         return b.Image();
       }(),
       "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Found f = Read(c.Image);
    EXPECT_EQ(f.Status, 0);
    // Compared as a plain truth value, so that a mismatch does not print scores of several
    // sectors.
    EXPECT_TRUE(f.Score == c.Score);
    EXPECT_EQ(f.Joined, c.Joined);
  }
}

// An image from the builder, changed by `mend`: the root at 1 listing [2, 5] at sector 3,
// misc.xml at 2 (data at 4), score.gpif at 5 (data at 6, 7).
std::vector<uint8_t> TwoFiles(const std::function<void(BcfsBuilder*)>& mend) {
  BcfsBuilder b;
  b.Entry(1, kBcfsFolder, "/", 8, {3});
  b.Words(3, {2, 5});
  b.Entry(2, kBcfsFile, "misc.xml", 4, {4});
  b.Data(4, "<m/>");
  b.Entry(5, kBcfsFile, "score.gpif", kBcfsSector + 10, {6, 7});
  b.Data(6, std::string(kBcfsSector + 10, 's'));
  // Runs after the sound layout is complete, so a change overwrites what is there. Sector 7 is the
  // last one in use, which makes 8 the first number outside the image unless a change adds
  // sectors.
  mend(&b);
  return b.Image();
}

TEST_F(BcfsTest, NoScoreInTheRoot) {
  // The root's size counts bytes of four-byte words: 0 lists no child, and 4 lists only misc.xml
  // although the 5 still follows it. The name must match whole and in case, and the entry must be
  // a file.
  const std::vector<uint8_t> cases[] = {
      TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 0, {3}); }),
      TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 4, {3}); }),
      TwoFiles([](BcfsBuilder* b) { b->Entry(5, kBcfsFile, "Score.gpif", 10, {6}); }),
      TwoFiles([](BcfsBuilder* b) { b->Entry(5, kBcfsFile, "score.gpif.bak", 10, {6}); }),
      TwoFiles([](BcfsBuilder* b) { b->Entry(5, kBcfsFolder, "score.gpif", 0, {}); }),
      // In a sub-folder, which the walk never enters.
      TwoFiles([](BcfsBuilder* b) {
        b->Entry(5, kBcfsFolder, "Content", 4, {8});
        b->Words(8, {9});
        b->Entry(9, kBcfsFile, "score.gpif", 3, {10});
        b->Data(10, "abc");
      }),
      // A scan would take the root's own list for a file entry: its first word is 2 (the
      // type of a file), and past the list, in the sector's unused bytes, a name.
      TwoFiles([](BcfsBuilder* b) {
        b->Entry(1, kBcfsFolder, "/", 4, {3});
        // The length is given because the text holds zero bytes: four for the type word and ten
        // for the name make 14.
        b->Data(3, std::string("\x02\0\0\0score.gpif", 14));
        // Size 3 and data sector 4 complete the disguise, so a scan would even find three bytes of
        // data to return.
        b->Poke32(3, kBcfsSize, 3);
        b->Poke32(3, kBcfsList, 4);
      }),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Emptied for each case, so that the report compared below comes from this image alone.
    capture_.Clear();
    EXPECT_EQ(Read(cases[i]).Status, 1);
    EXPECT_EQ(Report(), kNoScoreReport);
  }
}

// A file entry named score.gpif that the root does not list is no score, even before the
// listed one.
TEST_F(BcfsTest, AnUnlistedEntryIsNeverTaken) {
  Found f = Read(TwoFiles([](BcfsBuilder* b) {
    b->Entry(2, kBcfsFile, "score.gpif", 4, {4});
    // With the root's size set to 4 below, this single word is the whole list, and the renamed
    // entry in sector 2 is left out of it.
    b->Words(3, {5});
    b->Entry(1, kBcfsFolder, "/", 4, {3});
  }));
  EXPECT_EQ(f.Status, 0);
  EXPECT_EQ(f.Score, std::string(kBcfsSector + 10, 's'));
}

TEST_F(BcfsTest, RefusesABadImage) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Image;
  };
  const std::vector<uint8_t> good = TwoFiles([](BcfsBuilder*) {});
  // Most cases change one thing in the sound image. The negative root size, 0xFFFFFFF8, is -8 and
  // still a multiple of four, so the word check alone would not stop it; size 6 fits the sector
  // but ends in half a word.
  const Case cases[] = {
      {"shorter than the magic", {'B', 'C', 'F'}},
      {"no sectors", {'B', 'C', 'F', 'S'}},
      {"no sector 1", std::vector<uint8_t>(good.begin(), good.begin() + 4 + kBcfsSector)},
      {"sector 1 cut before its list",
       [] {
         BcfsBuilder b;
         b.Entry(1, kBcfsFolder, "/", 0, {});
         std::vector<uint8_t> image = b.Image();
         // The image ends one byte before the offset where the list starts, so sector 1 is there
         // but too short to be read as an entry.
         image.resize(BcfsBuilder::Offset(1) + kBcfsList - 1);
         return image;
       }()},
      {"sector 1 a file", TwoFiles([](BcfsBuilder* b) { b->Poke32(1, kBcfsType, kBcfsFile); })},
      {"sector 1 not named /",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "//", 8, {3}); })},
      {"sector 1 unnamed", TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "", 8, {3}); })},
      {"the root's list runs off its sector", TwoFiles([](BcfsBuilder* b) {
         // Fills the sector with words from the list's offset to its end, leaving no room in it
         // for anything to end the list.
         b->Entry(1, kBcfsFolder, "/", 8, std::vector<int32_t>((kBcfsSector - kBcfsList) / 4, 3));
       })},
      {"a root data sector past the image",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 8, {8}); })},
      {"a negative root data sector",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 8, {-3}); })},
      {"a root size above its sectors' room",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", kBcfsSector + 4, {3}); })},
      {"a negative root size",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 0xFFFFFFF8, {3}); })},
      {"a root size that is no list of words",
       TwoFiles([](BcfsBuilder* b) { b->Entry(1, kBcfsFolder, "/", 6, {3}); })},
      {"the root's list past the image",
       [] {
         BcfsBuilder b;
         b.Entry(1, kBcfsFolder, "/", 8, {2});
         b.Words(2, {3, 4});
         std::vector<uint8_t> image = b.Image();
         // Seven of the list's eight bytes remain, so its second word is incomplete. A short last
         // sector is accepted only when the missing bytes are not needed.
         image.resize(BcfsBuilder::Offset(2) + 7);
         return image;
       }()},
      {"a child outside the image", TwoFiles([](BcfsBuilder* b) {
         b->Words(3, {2, 8});
       })},
      {"a child at sector 0", TwoFiles([](BcfsBuilder* b) {
         b->Words(3, {0, 5});
       })},
      {"the root listing itself", TwoFiles([](BcfsBuilder* b) {
         // Sector 1 is a well-formed folder entry, so reading it as a child would raise no fault;
         // the number itself has to be refused.
         b->Words(3, {1, 5});
       })},
      {"a negative child", TwoFiles([](BcfsBuilder* b) {
         b->Words(3, {-2, 5});
       })},
      {"a child listed twice", TwoFiles([](BcfsBuilder* b) {
         // The first 5 already leads to a sound score, so this is refused only because repeats are
         // looked for before the children are read.
         b->Words(3, {5, 5});
       })},
      // The whole list is checked before any child is read.
      {"a bad child after the score", TwoFiles([](BcfsBuilder* b) {
         b->Entry(1, kBcfsFolder, "/", 12, {3});
         // Sector 99 does not exist. Unlike a child of unknown type after the score, which is let
         // pass, a bad number anywhere in the list spoils the image.
         b->Words(3, {5, 2, 99});
       })},
      {"a child of no known type", TwoFiles([](BcfsBuilder* b) { b->Poke32(2, kBcfsType, 3); })},
      {"a data sector listed as a child", TwoFiles([](BcfsBuilder* b) {
         // Sector 6 is filled with the letter s, so its type word reads 0x73737373, which is no
         // known type; it is listed first and so is read before the score.
         b->Words(3, {6, 5});
       })},
      {"a child cut before its list",
       [] {
         std::vector<uint8_t> image = TwoFiles([](BcfsBuilder* b) {
           b->Words(3, {2, 8});
           b->Entry(8, kBcfsFile, "score.gpif", 0, {});
         });
         // Sector 8 is the last of the image, so the cut harms only the score's entry; misc.xml,
         // read before it, is still whole.
         image.resize(BcfsBuilder::Offset(8) + kBcfsList - 1);
         return image;
       }()},
      {"the score's list runs off its sector", TwoFiles([](BcfsBuilder* b) {
         // The ten bytes asked for would fit in the first sector listed, yet the entry is refused:
         // its list must end within its own sector whatever the size.
         b->Entry(5, kBcfsFile, "score.gpif", 10,
                  std::vector<int32_t>((kBcfsSector - kBcfsList) / 4, 6), false);
       })},
      {"a score data sector past the image", TwoFiles([](BcfsBuilder* b) {
         b->Entry(5, kBcfsFile, "score.gpif", kBcfsSector + 10, {6, 8});
       })},
      {"a score size above its sectors' room", TwoFiles([](BcfsBuilder* b) {
         // Two sectors are listed and the size is one byte more than they hold.
         b->Entry(5, kBcfsFile, "score.gpif", 2 * kBcfsSector + 1, {6, 7});
       })},
      {"a negative score size", TwoFiles([](BcfsBuilder* b) {
         b->Entry(5, kBcfsFile, "score.gpif", 0x80000000, {6, 7});
       })},
      // The last sector holds 9 of the 10 bytes the score needs.
      {"the score's data past the image", Cut(TwoFiles([](BcfsBuilder*) {}), kBcfsSector - 9)},
      // The short last sector in the middle of the score's list.
      {"a short sector amid the score's data",
       Cut(TwoFiles([](BcfsBuilder* b) {
             // Sector 7 keeps only nine bytes after the cut but is now listed first, where a full
             // sector is needed.
             b->Entry(5, kBcfsFile, "score.gpif", kBcfsSector + 10, {7, 6});
           }),
           kBcfsSector - 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    capture_.Clear();
    EXPECT_EQ(Read(c.Image).Status, 1);
    EXPECT_EQ(Report(), kBadGpx);
  }
}

TEST_F(BcfsTest, ImageAboveTheLimitRefused) {
  std::vector<uint8_t> image = BcfsImage({{"score.gpif", kScore}});
  // The added bytes are zeros behind the last sector, so the size alone makes the difference
  // between the two reads.
  image.resize(kMaxScoreSize + 1);
  EXPECT_EQ(Read(image).Status, 1);
  EXPECT_EQ(Report(), kBadGpx);
  // The limit itself is still allowed, and the unused sectors that now follow do not keep the
  // score from being found.
  image.resize(kMaxScoreSize);
  EXPECT_EQ(Read(image).Score, kScore);
}

TEST_F(BcfsTest, RefusedMemoryForAJoinedScore) {
  std::vector<uint8_t> image = TwoFiles([](BcfsBuilder* b) {
    // Sector 7 listed before sector 6 forces the score into a buffer of its own, which gives the
    // reader an allocation to be refused.
    b->Entry(5, kBcfsFile, "score.gpif", kBcfsSector + 10, {7, 6});
  });
  // Counting starts at this call, so it stands right before the read whose first allocation is to
  // fail.
  FailAllocationAt(1);
  EXPECT_EQ(Read(image).Status, 1);
  EXPECT_EQ(Report(),
            std::string("Can't get memory for the score in song.gpx\r\n") + kNotTranslated);
}

}  // namespace
}  // namespace lorvane::test
