// The allocation size and alignment of an entity record followed by the application's user
// object, as the presentation layer is told them for every entity kind: with no user object
// (size 0 or less) the record alone at its minimum alignment; otherwise the record rounded up to
// the user object's alignment, then the user object, aligned to the larger of the two.
#pragma once

#include <cstddef>

#include "korvane/dds_user_object.h"

// record_size rounded up to the settings' alignment plus the settings' size; record_size alone
// when the settings' size is 0 or less. An alignment below 1 rounds to 1. A total beyond the
// 32-bit range gives the largest 32-bit value, which no allocation satisfies.
DDS_Long DDS_UserObject_calculate_allocation_sizeI(size_t record_size, const DDS_UserObjectSettings_t *settings);
// The settings' alignment when the settings' size is above 0 and the alignment exceeds
// minimum_alignment, else minimum_alignment (also for an alignment below 1). Callers pass at
// least their record's alignof, so the record itself is never placed below its own alignment.
DDS_Long DDS_UserObject_calculate_allocation_alignmentI(size_t minimum_alignment,
                                                        const DDS_UserObjectSettings_t *settings);

// The minimum alignment of a kind: its own floor, raised to the record's alignof.
constexpr size_t DDS_UserObject_minimum_alignmentI(size_t kind_floor, size_t record_alignment) {
  return kind_floor > record_alignment ? kind_floor : record_alignment;
}
