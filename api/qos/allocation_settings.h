// Allocation settings to and from the growth property that tables and fast buffer pools are
// created with. Products are taken in 64 bits and saturate at the 32-bit bound: a pool asked for
// more buffers than it can count refuses at creation instead of being sized by a wrapped number.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "korvane/dds_allocation_settings.h"

// multiplier > 0: initial = multiplier x initial_count; maximal and increment likewise, -1 where
// the count is negative. multiplier < 0: initial_count unscaled, maximal and increment -1.
// multiplier 0: the precondition is logged and dst is left as it was.
void DDS_AllocationSettings_to_reda_growth_property(const DDS_AllocationSettings_t *self,
                                                    REDAFastBufferPoolGrowthProperty *dst, DDS_Long multiplier);
// The inverse: divisor > 0 divides (truncating), keeping -1 only where the value is exactly -1;
// divisor < 0 copies initial and sets the other two -1; divisor 0 is logged and self is left as
// it was.
void DDS_AllocationSettings_from_reda_growth_property(DDS_AllocationSettings_t *self,
                                                      const REDAFastBufferPoolGrowthProperty *src, DDS_Long divisor);

// a x b in 64 bits, saturated at INT32_MAX above and INT32_MIN below.
int32_t DDS_AllocationSettings_saturating_productI(int64_t a, int64_t b);
