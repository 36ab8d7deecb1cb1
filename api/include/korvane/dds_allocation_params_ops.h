// The value operations of the element allocation and deallocation parameters: defaults (allocate
// pointers and memory but no optional members; delete pointers and optional members), copy and
// comparison.
#pragma once

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

void DDS_TypeAllocationParams_initialize(DDS_TypeAllocationParams_t *self);
// Nothing to release: only the argument check.
void DDS_TypeAllocationParams_finalize(DDS_TypeAllocationParams_t *self);
DDS_TypeAllocationParams_t *DDS_TypeAllocationParams_copy(DDS_TypeAllocationParams_t *self,
                                                          const DDS_TypeAllocationParams_t *src);
// Both null: true; one null: false; else all three flags equal.
DDS_Boolean DDS_TypeAllocationParams_equals(const DDS_TypeAllocationParams_t *left,
                                            const DDS_TypeAllocationParams_t *right);

void DDS_TypeDeallocationParams_initialize(DDS_TypeDeallocationParams_t *self);
void DDS_TypeDeallocationParams_finalize(DDS_TypeDeallocationParams_t *self);
DDS_TypeDeallocationParams_t *DDS_TypeDeallocationParams_copy(DDS_TypeDeallocationParams_t *self,
                                                              const DDS_TypeDeallocationParams_t *src);
DDS_Boolean DDS_TypeDeallocationParams_equals(const DDS_TypeDeallocationParams_t *left,
                                              const DDS_TypeDeallocationParams_t *right);
