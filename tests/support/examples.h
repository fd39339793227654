// The example files bundled with the project, composed here so that nobody edits
// binary files by hand. tools/make_examples writes them into examples/.
#pragma once

#include <string>
#include <vector>

namespace lorvane::test {

struct Example {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

std::vector<Example> BundledExamples();

}  // namespace lorvane::test
