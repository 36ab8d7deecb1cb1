// What the assignability of TypeObjects may ignore.
#pragma once

#include <cstdint>

struct QEXCdrTypeObjectAssignabilityProperty {
  int32_t ignore_member_names;
  int32_t ignore_sequence_bounds;
};
