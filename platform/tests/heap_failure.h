// Test helper: the heap's failure injection around one call. A sweep counts the allocations that
// a call makes on the calling thread, then makes the call again with each of them failing in
// turn; the allocations of other threads never fail.
#pragma once

#include <cstdint>

#include "platform/heap.h"

namespace korvane::test {

// The allocations that call() makes on the calling thread, none of them failing.
template <typename Call>
int64_t countAllocations(Call &&call) {
  constexpr int64_t LARGE = int64_t{1} << 40;
  QEXOsapiHeap_setFailureCountdown(LARGE);
  call();
  const int64_t made = LARGE - QEXOsapiHeap_getFailureCountdown();
  QEXOsapiHeap_setFailureCountdown(-1);
  return made;
}

// Makes call() with the calling thread's allocation number n (counted from 0) failing. True when
// the failure was injected: call() made more than n allocations.
template <typename Call>
bool failAllocation(int64_t n, Call &&call) {
  QEXOsapiHeap_setFailureCountdown(n);
  call();
  const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
  QEXOsapiHeap_setFailureCountdown(-1);
  return injected;
}

}  // namespace korvane::test
