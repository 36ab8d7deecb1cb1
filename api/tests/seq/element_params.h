// Test helper: element allocation and release flags with chosen values.
#pragma once

#include "korvane/dds_allocation_params.h"

namespace korvane::test {

inline DDS_TypeAllocationParams_t allocationParams(DDS_Boolean pointers, DDS_Boolean optionalMembers,
                                                   DDS_Boolean memory) {
  DDS_TypeAllocationParams_t p;
  p.allocate_pointers = pointers;
  p.allocate_optional_members = optionalMembers;
  p.allocate_memory = memory;
  return p;
}

inline DDS_TypeDeallocationParams_t deallocationParams(DDS_Boolean pointers, DDS_Boolean optionalMembers) {
  DDS_TypeDeallocationParams_t p;
  p.delete_pointers = pointers;
  p.delete_optional_members = optionalMembers;
  return p;
}

// The three allocation flags as bits: pointers, optional members, memory.
inline int allocationBits(const DDS_TypeAllocationParams_t &p) {
  return (p.allocate_pointers << 2) | (p.allocate_optional_members << 1) | p.allocate_memory;
}

}  // namespace korvane::test
