// Process-wide timing helpers of the object interface: sleeping the calling thread and the
// middleware's busy loop.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

class ZOVAUtility {
 public:
  ZOVAUtility() = delete;

  // Busy-loop iterations per microsecond, measured anew at each call; 0 when it cannot be measured.
  static DDS_UnsignedLongLong get_spin_per_microsecond();
  // Blocks the calling thread for the duration (zero yields; the infinite duration never returns).
  static void sleep(const DDS_Duration_t &duration);
  // Runs the busy loop spin_count times; 0 returns at once.
  static void spin(DDS_UnsignedLongLong spin_count);
};
