#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "examples.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

// The committed example files are exactly what the generator makes.
TEST(ExamplesTest, BundledFilesMatchTheGenerator) {
  const char* root = std::getenv("LORVANE_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  for (const Example& e : BundledExamples()) {
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(ReadFile(std::string(root) + "/examples/" + e.Name), e.Bytes)
        << "run: make_examples examples";
  }
}

}  // namespace
}  // namespace lorvane::test
