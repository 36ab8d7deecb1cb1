/*
 * Defines the log messages for inconsistent policies and entities, and small helpers for durations
 * and enum names.
 */
#include "api/qos/qos_policy_support.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
}  // namespace

const QEXLogMessage DDS_LOG_INCONSISTENT_POLICY_s = {QEXLog_makeId(M, 0, 0x2B), "inconsistent QoS policy: %s\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_ss = {QEXLog_makeId(M, 0, 0x2C),
                                                        "inconsistent QoS policies: %s and %s\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_ENTITY_ss = {QEXLog_makeId(M, 0x08, 0x10),
                                                      "found inconsistent entity %s, field %s\n"};

// Either part holding its infinite mark is enough; the other may have any value.
bool DDS_Duration_is_infiniteI(const DDS_Duration_t *value) {
  return value->sec == DDS_DURATION_INFINITE_SEC || value->nanosec == DDS_DURATION_INFINITE_NSEC;
}

// Both ends are included, so a value equal to a bound passes.
bool DDS_Duration_is_in_rangeI(const DDS_Duration_t *value, const DDS_Duration_t *lower, const DDS_Duration_t *upper) {
  return DDS_Duration_compare(value, lower) >= 0 && DDS_Duration_compare(value, upper) <= 0;
}

// Gives null outside 0 to count - 1; count must not exceed the array's length.
const char *DDS_QosPolicy_enum_nameI(const char *const *names, int32_t count, int32_t value) {
  return value >= 0 && value < count ? names[value] : nullptr;
}
