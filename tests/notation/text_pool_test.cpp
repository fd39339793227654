#include "notation/text_pool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class TextPoolTest : public ContextTest {};

// A text handed over from elsewhere is copied in; one put behind the pool is kept where
// it is; an equal text, wherever it lies, gets the first one's index.
TEST_F(TextPoolTest, TextsArePooledOnceInIndexOrder) {
  EXPECT_EQ(PoolText("Intro", 5), 0);
  std::memcpy(TextPoolEnd(), "Solo", 5);
  EXPECT_EQ(PoolText(TextPoolEnd(), 4), 1);
  EXPECT_EQ(PoolText("Intro", 5), 0);
  EXPECT_EQ(PoolText("", 0), 2);
  EXPECT_EQ(pP->Hdr.TextCount, 3);
  EXPECT_EQ(pP->TextPoolUsed, 12);
  EXPECT_EQ(std::string(pP->TextPool, 12), std::string("Intro\0Solo\0\0", 12));
  EXPECT_EQ(FindText("Solo"), 1);
  EXPECT_EQ(FindText("Outro"), -1);
}

TEST_F(TextPoolTest, ThePoolHolds255TextsAndStillFindsThem) {
  for (int i = 0; i < 255; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "t%d", i);
    ASSERT_EQ(PoolText(text, static_cast<uint32_t>(std::strlen(text))), i);
  }
  EXPECT_EQ(PoolText("t254", 4), 254);
  EXPECT_EQ(PoolText("new", 3), -1);
  EXPECT_EQ(pP->Hdr.TextCount, 255);
}

}  // namespace
}  // namespace lorvane::test
