// Endpoint groups: a role name and the quorum of matched endpoints of that role that a writer
// waits for before its data counts as available. The availability policy holds them in a
// sequence; an element owns its role name, so copies (construction, assignment, the sequence's
// get) are deep copies.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_EndpointGroup_t {
  char *role_name;
  DDS_Long quorum_count;

  // No role name, quorum 1 (DDS_EndpointGroup_t_initialize); allocates nothing.
  DDS_EndpointGroup_t();
  // An independent copy (initialize, then DDS_EndpointGroup_t_copy).
  DDS_EndpointGroup_t(const DDS_EndpointGroup_t &src);
  // DDS_EndpointGroup_t_copy; a failed copy leaves what the copy left.
  DDS_EndpointGroup_t &operator=(const DDS_EndpointGroup_t &src);
  // Frees the role name (DDS_EndpointGroup_t_finalize).
  ~DDS_EndpointGroup_t();
};

// Role name null, quorum 1.
void DDS_EndpointGroup_t_initialize(DDS_EndpointGroup_t *self);
// Frees the role name (set null); the quorum goes back to 1.
void DDS_EndpointGroup_t_finalize(DDS_EndpointGroup_t *self);
// The role name (a null source frees the destination's; a destination at least as long is
// reused, else replaced by a copy), then the quorum. Null when the role name cannot be
// duplicated: the destination's is then null and its quorum unchanged.
DDS_EndpointGroup_t *DDS_EndpointGroup_t_copy(DDS_EndpointGroup_t *self, const DDS_EndpointGroup_t *src);
// Both null: true; one null: false; else equal quorums and role names both null or byte-equal.
DDS_Boolean DDS_EndpointGroup_t_equals(const DDS_EndpointGroup_t *left, const DDS_EndpointGroup_t *right);

struct DDS_EndpointGroupSeq;  // declared ahead; defined by the declaration below
DDS_SEQUENCE_DECLARE(DDS_EndpointGroupSeq,
                     DDSHookedElement<DDS_EndpointGroup_t, &DDS_EndpointGroup_t_initialize,
                                      &DDS_EndpointGroup_t_copy, &DDS_EndpointGroup_t_finalize>);

// Both null: true; one null: false; else equal lengths and equal elements in order. A sequence
// not yet initialized compares as an empty one. Logs nothing.
DDS_Boolean DDS_EndpointGroupSeq_equals(const DDS_EndpointGroupSeq *left, const DDS_EndpointGroupSeq *right);
