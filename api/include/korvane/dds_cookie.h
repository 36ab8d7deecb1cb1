// Cookies: opaque octet values that a write carries and that come back in the writer's callbacks,
// and their sequence. A cookie owns its octets unless they are lent to it; copies (construction,
// assignment, the sequence's get) are deep copies.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_Cookie_t {
  DDS_OctetSeq value;

  // An empty owning value (DDS_Cookie_t_initialize); allocates nothing.
  DDS_Cookie_t();
  // An independent copy (DDS_Cookie_t_initialize, then DDS_Cookie_t_copy).
  DDS_Cookie_t(const DDS_Cookie_t &src);
  DDS_Cookie_t &operator=(const DDS_Cookie_t &src);
  // Releases owned octets (DDS_Cookie_t_finalize).
  ~DDS_Cookie_t();
};

void DDS_Cookie_t_initialize(DDS_Cookie_t *self);
// As DDS_Cookie_t_initialize; the two flags change nothing. False for a null cookie.
DDS_Boolean DDS_Cookie_initialize_ex(DDS_Cookie_t *self, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory);
void DDS_Cookie_t_finalize(DDS_Cookie_t *self);
// As DDS_Cookie_t_finalize; the flag changes nothing.
void DDS_Cookie_finalize_ex(DDS_Cookie_t *self, DDS_Boolean delete_pointers);
// A deep copy of the octets; null when they cannot be copied.
DDS_Cookie_t *DDS_Cookie_t_copy(DDS_Cookie_t *self, const DDS_Cookie_t *src);
// Both null: true; one null: false; else equal octets.
DDS_Boolean DDS_Cookie_equals(const DDS_Cookie_t *left, const DDS_Cookie_t *right);

DDS_SEQUENCE_DECLARE(DDS_CookieSeq,
                     DDSHookedElementWithFlags<DDS_Cookie_t, &DDS_Cookie_initialize_ex, &DDS_Cookie_t_copy,
                                               &DDS_Cookie_finalize_ex>);
