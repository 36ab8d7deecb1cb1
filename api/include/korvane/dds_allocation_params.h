// How the elements of a sequence or the members of a generated type are set up and released:
// whether pointer members, optional members and member memory are allocated (and freed). A new
// sequence starts with the defaults (allocate pointers and memory but no optional members;
// delete pointers and optional members).
#pragma once

#include "korvane/dds_types.h"

struct DDS_TypeAllocationParams_t;
struct DDS_TypeDeallocationParams_t;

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

// Plain values that own nothing: construction is the initialize operation (the defaults), a copy
// is initialize then copy, and destruction (finalize) releases nothing.
struct DDS_TypeAllocationParams_t {
  DDS_Boolean allocate_pointers;
  DDS_Boolean allocate_optional_members;
  DDS_Boolean allocate_memory;

  DDS_TypeAllocationParams_t() { DDS_TypeAllocationParams_initialize(this); }
  DDS_TypeAllocationParams_t(const DDS_TypeAllocationParams_t &src) {
    DDS_TypeAllocationParams_initialize(this);
    DDS_TypeAllocationParams_copy(this, &src);
  }
  DDS_TypeAllocationParams_t &operator=(const DDS_TypeAllocationParams_t &src) = default;
  ~DDS_TypeAllocationParams_t() { DDS_TypeAllocationParams_finalize(this); }
};

struct DDS_TypeDeallocationParams_t {
  DDS_Boolean delete_pointers;
  DDS_Boolean delete_optional_members;

  DDS_TypeDeallocationParams_t() { DDS_TypeDeallocationParams_initialize(this); }
  DDS_TypeDeallocationParams_t(const DDS_TypeDeallocationParams_t &src) {
    DDS_TypeDeallocationParams_initialize(this);
    DDS_TypeDeallocationParams_copy(this, &src);
  }
  DDS_TypeDeallocationParams_t &operator=(const DDS_TypeDeallocationParams_t &src) = default;
  ~DDS_TypeDeallocationParams_t() { DDS_TypeDeallocationParams_finalize(this); }
};
