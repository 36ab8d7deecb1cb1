// How the elements of a sequence or the members of a generated type are set up and released:
// whether pointer members, optional members and member memory are allocated (and freed). A new
// sequence starts with the defaults (allocate pointers and memory but no optional members;
// delete pointers and optional members).
#pragma once

#include "korvane/dds_types.h"

// Plain values that own nothing: construction gives the defaults, copies copy the three flags
// and destruction releases nothing.
struct DDS_TypeAllocationParams_t {
  DDS_Boolean allocate_pointers;
  DDS_Boolean allocate_optional_members;
  DDS_Boolean allocate_memory;

  constexpr DDS_TypeAllocationParams_t()
      : allocate_pointers(DDS_BOOLEAN_TRUE), allocate_optional_members(DDS_BOOLEAN_FALSE),
        allocate_memory(DDS_BOOLEAN_TRUE) {}
  constexpr DDS_TypeAllocationParams_t(const DDS_TypeAllocationParams_t &src) = default;
  constexpr DDS_TypeAllocationParams_t &operator=(const DDS_TypeAllocationParams_t &src) = default;
  ~DDS_TypeAllocationParams_t() = default;
};

struct DDS_TypeDeallocationParams_t {
  DDS_Boolean delete_pointers;
  DDS_Boolean delete_optional_members;

  constexpr DDS_TypeDeallocationParams_t() : delete_pointers(DDS_BOOLEAN_TRUE), delete_optional_members(DDS_BOOLEAN_TRUE) {}
  constexpr DDS_TypeDeallocationParams_t(const DDS_TypeDeallocationParams_t &src) = default;
  constexpr DDS_TypeDeallocationParams_t &operator=(const DDS_TypeDeallocationParams_t &src) = default;
  ~DDS_TypeDeallocationParams_t() = default;
};
