// The shape every policy check shares: rules tested in order, the first that fails logged once
// ("inconsistent QoS policy: %s" for one field, "inconsistent QoS policies: %s and %s" for a
// pair) under the checking function's name; and the duration bounds the rules use.
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_time.h"

class DDSQosCheck {
 public:
  DDSQosCheck(uint32_t submodule, const char *method) : submodule_(submodule), method_(method) {}

  // True when the rule holds; else the field's line and false.
  bool rule(bool holds, const char *field) const {
    if (!holds) DDSLog_error(submodule_, method_, &DDS_LOG_INCONSISTENT_POLICY_s, field);
    return holds;
  }
  bool rule(bool holds, const char *first, const char *second) const {
    if (!holds) DDSLog_error(submodule_, method_, &DDS_LOG_INCONSISTENT_POLICIES_ss, first, second);
    return holds;
  }

 private:
  uint32_t submodule_;
  const char *method_;
};

// Not below zero and not above the bound (every infinite duration is above every bound).
inline bool DDSQosDuration_isWithin(const DDS_Duration_t &d, const DDS_Duration_t &bound) {
  return DDS_Duration_is_in_rangeI(&d, &DDS_DURATION_ZERO, &bound) != 0;
}
inline bool DDSQosDuration_isNegative(const DDS_Duration_t &d) { return DDS_Duration_compare(&d, &DDS_DURATION_ZERO) < 0; }
inline bool DDSQosDuration_isWithinYear(const DDS_Duration_t &d) { return DDSQosDuration_isWithin(d, DDS_DURATION_YEAR); }
// Above zero and not above a year.
inline bool DDSQosDuration_isPositiveWithinYear(const DDS_Duration_t &d) {
  return DDS_Duration_compare(&d, &DDS_DURATION_ZERO) > 0 && DDSQosDuration_isWithinYear(d);
}
// At least a nanosecond and at most a year.
inline bool DDSQosDuration_isPeriod(const DDS_Duration_t &d) {
  return DDS_Duration_is_in_rangeI(&d, &DDS_DURATION_NANOSEC, &DDS_DURATION_YEAR) != 0;
}
