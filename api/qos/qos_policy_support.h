// What the policy operations share: their log templates, the duration bounds of their checks and
// the enumeration names of their XML output.
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "korvane/dds_time.h"
#include "platform/log.h"

extern const QEXLogMessage DDS_LOG_INCONSISTENT_POLICY_s;     // "inconsistent QoS policy: %s"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_ss;  // "inconsistent QoS policies: %s and %s"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_ENTITY_ss;    // "found inconsistent entity %s, field %s"

inline constexpr DDS_Duration_t DDS_DURATION_NANOSEC = {0, 1u};
inline constexpr DDS_Duration_t DDS_DURATION_YEAR = {31536000, 0u};

// Either field at the infinite mark.
bool DDS_Duration_is_infiniteI(const DDS_Duration_t *value);
// lower <= value <= upper by DDS_Duration_compare (infinite above every finite value).
bool DDS_Duration_is_in_rangeI(const DDS_Duration_t *value, const DDS_Duration_t *lower, const DDS_Duration_t *upper);

// The name of an enumeration value in its table, or null outside it.
const char *DDS_QosPolicy_enum_nameI(const char *const *names, int32_t count, int32_t value);

// The start of an equals: both null are equal, one null is not.
#define DDS_EQUALS_NULLS(left, right)            \
  if ((left) == nullptr || (right) == nullptr) { \
    return (left) == (right);                    \
  }
