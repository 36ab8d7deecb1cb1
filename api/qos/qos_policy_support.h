// What the policy operations of this folder share beyond the family's steps: the start of every
// equals.
#pragma once

#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"

// Both null are equal, one null is not.
#define DDS_EQUALS_NULLS(left, right)            \
  if ((left) == nullptr || (right) == nullptr) { \
    return (left) == (right);                    \
  }
