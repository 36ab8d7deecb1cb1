// The time-out of a blocking operation: infinite (either field 0x7FFFFFFF), or a non-negative
// duration whose nanoseconds stay below one second. Anything else is no duration and is refused
// as a bad parameter before the operation waits.
#pragma once

#include "korvane/dds_time.h"

inline bool DDS_Duration_is_wait_timeoutI(const DDS_Duration_t *timeout) {
  if (timeout->sec == DDS_DURATION_INFINITE_SEC || timeout->nanosec == DDS_DURATION_INFINITE_NSEC) return true;
  return timeout->sec >= 0 && timeout->nanosec < 1000000000u;
}
