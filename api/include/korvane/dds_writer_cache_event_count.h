// How often a reliable writer's cache reached one of its levels (empty, full, low or high
// watermark): the cumulative count and its change since the status was last read.
#pragma once

#include "korvane/dds_types.h"

struct DDS_ReliableWriterCacheEventCount {
  DDS_Long total_count;
  DDS_Long total_count_change;
};
