// Heap memory of a conversion. Every buffer the converter and the file driver take
// comes from here, so that tests can make any one allocation fail.
#pragma once

#include <cstddef>

namespace lorvane {

// nullptr when memory is refused.
void* AllocMem(size_t n);
void* AllocZeroed(size_t n);
void FreeMem(void* p);

// Whether an allocation of the calling thread was refused since the last call: for a
// caller that can wait for memory to be given back and try again.
[[nodiscard]] bool TakeRefusedAllocation();

// Test hook, for the calling thread: the n-th allocation from now (1 = the next one) is
// refused; 0 turns it off.
void FailAllocationAt(long n);
// Allocations the calling thread took since the hook was last set (or since the start).
long AllocationCount();

}  // namespace lorvane
