// How the elements of a sequence or the members of a generated type are set up and released:
// whether pointer members, optional members and member memory are allocated (and freed). A new
// sequence starts with the defaults (allocate pointers and memory but no optional members;
// delete pointers and optional members).
#pragma once

#include "korvane/dds_types.h"

struct DDS_TypeAllocationParams_t {
  DDS_Boolean allocate_pointers;
  DDS_Boolean allocate_optional_members;
  DDS_Boolean allocate_memory;
};

struct DDS_TypeDeallocationParams_t {
  DDS_Boolean delete_pointers;
  DDS_Boolean delete_optional_members;
};
