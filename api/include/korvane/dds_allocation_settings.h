// How one internal table or buffer pool of a participant is sized: the elements made at creation,
// the most it may ever hold (-1, LENGTH_UNLIMITED: no bound) and the step it grows by (-1: a
// doubling step). A plain value: a copy is an assignment. The record has no defaults of its own;
// the policy that holds it sets them.
#pragma once

#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_AllocationSettings_t {
  DDS_Long initial_count;      // 0 to 1000000
  DDS_Long max_count;          // 1 to 1000000, or -1
  DDS_Long incremental_count;  // 0 exactly when initial_count equals max_count; else 1 to 1000000 or -1
};

// Both null equal, one null unequal; else all three counts.
DDS_Boolean DDS_AllocationSettings_equals(const DDS_AllocationSettings_t *left, const DDS_AllocationSettings_t *right);
// Field by field sum into result; a field that is -1 in either operand gives -1. A sum beyond the
// 32-bit range saturates at its bound.
void DDS_AllocationSettings_add(DDS_AllocationSettings_t *result, const DDS_AllocationSettings_t *left,
                                const DDS_AllocationSettings_t *right);
// True when initial_count lies in [0, 1000000], max_count in [1, 1000000] or is -1, initial_count
// does not exceed a bounded max_count, and incremental_count is 0 when initial_count equals
// max_count and else in [1, 1000000] or -1. The first failing rule is logged.
DDS_Boolean DDS_AllocationSettings_is_consistentI(const DDS_AllocationSettings_t *self);
// One element named tag holding initial_count, max_count (LENGTH_UNLIMITED for -1) and
// incremental_count; a null argument is logged and nothing is written.
void DDS_AllocationSettings_save(const char *tag, const DDS_AllocationSettings_t *self, QEXXMLSaveContext *dst);
