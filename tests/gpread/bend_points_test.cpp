/*
 * Feeds ReadBendPoints one hand-built byte stream per table row and checks its status, how far it
 * read and, on failure, how the report begins.
 */
#include "gpread/bend_points.h"

#include "byte_builder.h"
#include "context_fixture.h"

namespace lorvane::test {
namespace {

class BendPointsTest : public ContextTest {};

TEST_F(BendPointsTest, TheCurveIsReadWhole) {
  struct Case {
    const char* Name;
    int32_t Points;
    int PointsWritten;
    bool Accepted;
  };
  // A count of -3 must pass like 0, with no point bytes read after it.
  const Case cases[] = {{"two points", 2, 2, true},
                        {"no point", 0, 0, true},
                        {"negative count", -3, 0, true},
                        {"cut point", 2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteBuilder b;
    b.U8(6);     // type
    b.I32(-50);  // value
    b.I32(c.Points);
    for (int i = 0; i < c.PointsWritten; ++i) {
      b.I32(i * 60);  // position
      b.I32(-50);     // value
      b.U8(1);        // vibrato
    }
    if (!c.Accepted) b.Zeros(8);  // all but the last byte of the second point
    Attach(b.Bytes());
    EXPECT_EQ(ReadBendPoints("TremBar"), c.Accepted ? 0 : 1);
    // Checked for the cut case too, so a failed read must also stop at the end of input.
    EXPECT_EQ(pP->InPos, pP->InSz);
    if (!c.Accepted) {
      // rfind from 0 matches only a prefix; the rest is unchecked.
      EXPECT_EQ(Report().rfind("TremBar in t.gp4\r\n", 0), 0u) << Report();
    }
    Reset();
  }
}

}  // namespace
}  // namespace lorvane::test
