/*
 * Checks that ParseOptions turns letters into option bits, whatever their case or order, and
 * passes over characters it does not know.
 */
#include "core/job.h"

#include <gtest/gtest.h>

namespace lorvane::test {
namespace {

TEST(OptionsTest, LettersInAnyCaseSetTheirBits) {
  struct Case {
    const char* Text;
    uint32_t Bits;
  };
  const Case cases[] = {
      {"DX", OptDrumsTab | OptSv262},
      {"dx", OptDrumsTab | OptSv262},
      {"xd", OptDrumsTab | OptSv262},
      {"", 0},
      {"zzq 1!", 0},
      {"fcrv", OptForce | OptNoChange | OptVerLine | OptUnused10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    uint32_t options = 0;
    ParseOptions(c.Text, &options);
    EXPECT_EQ(options, c.Bits);
  }
  // Parsed bits are added to those already set, so an earlier OptReport survives.
  uint32_t kept = OptReport;
  ParseOptions("d", &kept);
  EXPECT_EQ(kept, OptReport | OptDrumsTab);
}

}  // namespace
}  // namespace lorvane::test
