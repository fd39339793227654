/*
 * Passes requests to the C heap, counting them per thread so that a chosen one fails, and
 * remembers refusals until asked.
 */
#include "core/memory.h"

#include <cstdlib>

namespace lorvane {

namespace {
// Counted for each thread, so that a test's count is its own conversions'.
thread_local long tFailAt = 0;
thread_local long tCount = 0;
thread_local bool tRefusedSince = false;

bool Refused() {
  ++tCount;
  // With tFailAt 2, the second request is refused and the third goes through.
  return tFailAt != 0 && tCount == tFailAt;
}

void* Noted(void* p) {
  if (!p) tRefusedSince = true;
  return p;
}
}  // namespace

void* AllocMem(size_t n) {
  if (Refused()) return Noted(nullptr);
  // malloc(0) may return null, which Noted would take for a refusal.
  return Noted(std::malloc(n == 0 ? 1 : n));
}

void* AllocZeroed(size_t n) {
  if (Refused()) return Noted(nullptr);
  return Noted(std::calloc(n == 0 ? 1 : n, 1));
}

bool TakeRefusedAllocation() {
  bool refused = tRefusedSince;
  tRefusedSince = false;
  return refused;
}

void FreeMem(void* p) {
  std::free(p);
}

void FailAllocationAt(long n) {
  tFailAt = n;
  // Left running, the count could already be past n.
  tCount = 0;
}

long AllocationCount() {
  return tCount;
}

}  // namespace lorvane
