// A cleared context with an input attached, for tests of single readers.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "core/context.h"
#include "core/event_store.h"
#include "core/job.h"
#include "core/memory.h"
#include "notation/song_structure.h"

namespace lorvane::test {

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blocks kept from an earlier test would hide a refused block allocation.
    FreeKeptBlocks();
    std::memset(pP, 0, sizeof *pP);
    pP->Options = OptReport;
    pP->SrcName = "t.gp4";
    pP->KeptEffects = ~0u;  // every effect kept, as a conversion with no effect mask starts
    SetSongStartValues();
  }
  // A test that refuses allocations and stops early leaves none refused for the next.
  void TearDown() override {
    FailAllocationAt(0);
    FreeContext();
  }

  // Releases the context and starts again from a cleared one (the derived set-up too).
  void Reset() {
    FreeContext();
    capture_.Clear();
    SetUp();
  }

  // Attaches `bytes` as the input, read from position 0.
  void Attach(const std::vector<uint8_t>& bytes) {
    input_ = bytes;
    pP->InBuf = input_.data();
    pP->InSz = static_cast<uint32_t>(input_.size());
    pP->InPos = 0;
  }

  const std::string& Report() const { return capture_.Text(); }

  ReportCapture capture_;
  std::vector<uint8_t> input_;
};

}  // namespace lorvane::test
