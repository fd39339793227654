#include "gpread/song_v5.h"

#include <functional>

#include "context_fixture.h"
#include "gp_file.h"

namespace lorvane::test {
namespace {

class SongV5Test : public ContextTest {
 protected:
  uint16_t Read(const std::vector<uint8_t>& bytes, uint16_t version, uint16_t (*read)()) {
    pP->Version = version;
    Attach(bytes);
    return read();
  }
};

TEST_F(SongV5Test, EachDirectionPresentIsCounted) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, int16_t>> Signs;  // index, measure
    uint32_t Counted;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"a coda", {{0, 3}}, 1},
      {"a segno at measure 0", {{2, 0}}, 1},
      {"the last sign", {{18, 0x7FFF}}, 1},
      {"fine and da capo", {{4, 9}, {5, 10}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::array<int16_t, 19> signs = SongSpec::NoDirections();
    for (auto [index, measure] : c.Signs) signs[static_cast<size_t>(index)] = measure;
    ByteBuilder b;
    for (int16_t measure : signs) b.U16(static_cast<uint16_t>(measure));
    ASSERT_EQ(Read(b.Bytes(), 500, ReadDirections), 0) << Report();
    EXPECT_EQ(pP->ElementTally[TallyDirection], c.Counted);
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
  }
}

// Each section reads exactly what Guitar Pro writes, takes any value in its fields and
// reports a cut at every place with the checked reads' own message.
TEST_F(SongV5Test, SectionsAreReadWholeAndEveryCutReported) {
  struct Case {
    const char* Name;
    uint16_t Version;
    uint16_t (*Read)();
    std::function<void(ByteBuilder&)> Put;
  };
  const Case cases[] = {
      {"master effect", 510, ReadMasterEffect, [](ByteBuilder& b) { PutMasterEffect(b); }},
      {"page setup", 500, ReadPageSetup, [](ByteBuilder& b) { PutPageSetup(b); }},
      {"track tail 5.00", 500, ReadTrackTail, [](ByteBuilder& b) { PutTrackTail(b, 500); }},
      {"track tail 5.10", 510, ReadTrackTail, [](ByteBuilder& b) { PutTrackTail(b, 510); }},
  };
  for (const Case& c : cases) {
    ByteBuilder b;
    c.Put(b);
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Read(b.Bytes(), c.Version, c.Read), 0) << Report();
    EXPECT_EQ(pP->InPos, pP->InSz);
    Reset();
    for (size_t n = 0; n < b.Size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Read(b.Prefix(n), c.Version, c.Read), 1);
      EXPECT_TRUE(Report().rfind(" EOF in ", 0) == 0 || Report().rfind("RSEOF2 in ", 0) == 0)
          << Report();
      EXPECT_EQ(pP->InPos, n);
      Reset();
    }
  }
  ByteBuilder tail;
  PutTrackTail(tail, 500);
  EXPECT_EQ(tail.Size(), 45u);  // the size every reader agrees on
}

TEST_F(SongV5Test, TemplateTextsAreSizedStrings) {
  ByteBuilder b;
  for (int i = 0; i < 7; ++i) b.I32(-1);  // page size, margins, score size: any
  b.U16(0xFFFF);                          // header and footer bits: any
  size_t at = b.U32(0);                   // field size of the first template
  b.U8(0);
  EXPECT_EQ(Read(b.Bytes(), 500, ReadPageSetup), 1);
  EXPECT_EQ(Report().rfind(" OutRange in ", 0), 0u);
  EXPECT_EQ(pP->InPos, at + 4);
}

}  // namespace
}  // namespace lorvane::test
