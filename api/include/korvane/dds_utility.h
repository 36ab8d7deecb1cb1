// Process-wide timing helpers: sleeping the calling thread, and the middleware's calibrated busy
// loop (a spin count of microseconds times the measured iterations per microsecond busy-waits for
// about that many microseconds).
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

// Sleeps the calling thread for the duration, as the OS layer rounds it: zero yields, a positive
// duration shorter than 11 ms sleeps 10 ms, the infinite duration never returns.
void ZOVA_Utility_sleep(const DDS_Duration_t *duration);
// Busy-loop iterations per microsecond, measured anew at each call; 0 when it cannot be measured.
DDS_UnsignedLongLong ZOVA_Utility_get_spin_per_microsecond();
// Runs the busy loop spinCount times; 0 returns at once.
void ZOVA_Utility_spin(DDS_UnsignedLongLong spinCount);
