// The heap's peak during a call, measured with the heap's own monitoring. Including this header
// switches the monitoring on while the test program's statics are made, before its tests allocate
// anything; g_heapMonitoring says whether that worked.
#pragma once

#include <cstdint>

#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {

inline const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The most heap the calls made by f held at once.
template <typename F>
int64_t peakHeapOf(F f) {
  QEXOsapiHeap_statReset();
  f();
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.highWatermark;
}

}  // namespace korvane::test
