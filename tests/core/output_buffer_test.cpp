/*
 * Checks that AppendOut writes only within the planned size SvfSz and reports just the first
 * refusal.
 */
#include "core/output_buffer.h"

#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

class OutputBufferTest : public ContextTest {};

TEST_F(OutputBufferTest, AppendOutUpToThePlannedSize) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(AppendOut(bytes, 1), 1);
  EXPECT_EQ(Report().rfind("Output not opened in t.gp4\r\n", 0), 0u);

  capture_.Clear();
  // The failed append above counts as a refusal; unless it is cleared, the overrun below would go
  // unreported.
  pP->AppendRefused = 0;
  pP->SvfBuf = static_cast<uint8_t*>(AllocMem(6));
  pP->SvfSz = 6;
  EXPECT_EQ(AppendOut(bytes, 4), 0);
  EXPECT_EQ(AppendOut(bytes, 2), 0);  // ends exactly at the plan
  EXPECT_EQ(pP->SvfEnd, 6u);
  EXPECT_EQ(pP->AppendRefused, 0);
  // The plan is used up at 6 bytes, so this one is refused whole and SvfEnd stays.
  EXPECT_EQ(AppendOut(bytes, 1), 1);
  EXPECT_EQ(pP->SvfEnd, 6u);
  EXPECT_EQ(pP->AppendRefused, 1);
  EXPECT_EQ(Report().rfind("Output:passed EOF in t.gp4\r\n", 0), 0u);
  EXPECT_EQ(pP->SvfBuf[5], 2);
  capture_.Clear();
  EXPECT_EQ(AppendOut(bytes, 1), 1);  // a refusal after the first is not reported again
  EXPECT_EQ(Report(), "");
}

}  // namespace
}  // namespace lorvane::test
