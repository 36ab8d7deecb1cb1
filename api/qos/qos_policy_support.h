// What the policy operations of this folder share beyond the family's steps: the start of every
// equals, and the outcome of one step of a QoS record's conversion.
#pragma once

#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"

// Both null are equal, one null is not.
#define DDS_EQUALS_NULLS(left, right)            \
  if ((left) == nullptr || (right) == nullptr) { \
    return (left) == (right);                    \
  }

// One conversion step's outcome under submodule Sub: false for OK; otherwise the message naming
// the member under method, and true.
template <uint32_t Sub>
bool DDS_QosPolicy_step_failedI(const char *method, const QEXLogMessage *message, const char *member,
                                DDS_ReturnCode_t rc) {
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(Sub, method, message, member);
    return true;
  }
  return false;
}
