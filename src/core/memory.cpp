/*
 * Wraps the C heap and counts requests, so that a chosen one can fail.
 */
#include "core/memory.h"

#include <cstdlib>

namespace lorvane {

namespace {
long gFailAt = 0;
long gCount = 0;

bool Refused() {
  // Refused requests count too.
  ++gCount;
  return gFailAt != 0 && gCount == gFailAt;
}
}  // namespace

void* AllocMem(size_t n) {
  if (Refused()) return nullptr;
  // malloc(0) may return null, which would look like a refusal.
  return std::malloc(n == 0 ? 1 : n);
}

void* AllocZeroed(size_t n) {
  if (Refused()) return nullptr;
  return std::calloc(n == 0 ? 1 : n, 1);
}

void FreeMem(void* p) {
  std::free(p);
}

void FailAllocationAt(long n) {
  gFailAt = n;
  gCount = 0;
}

long AllocationCount() {
  return gCount;
}

}  // namespace lorvane
