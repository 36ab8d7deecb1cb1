/*
 * Gives an endpoint group value semantics: each object holds its own role name text next to a
 * quorum count, and the constructors, assignment and destructor delegate to the initialize, copy
 * and finalize functions. The sequence comparison applies the element comparison pair by pair.
 */
#include "api/seq/endpoint_group_seq.h"

#include <cstring>

#include "api/seq/sequence_extras.h"
#include "korvane/dds_string.h"

DDS_SEQUENCE_DEFINE(DDS_EndpointGroupSeq);

DDS_EndpointGroup_t::DDS_EndpointGroup_t() { DDS_EndpointGroup_t_initialize(this); }

DDS_EndpointGroup_t::DDS_EndpointGroup_t(const DDS_EndpointGroup_t &src) {
  // The copy reads and may free the current role_name, so the pointer has to be null before it
  // runs.
  DDS_EndpointGroup_t_initialize(this);
  (void)DDS_EndpointGroup_t_copy(this, &src);
}

DDS_EndpointGroup_t &DDS_EndpointGroup_t::operator=(const DDS_EndpointGroup_t &src) {
  (void)DDS_EndpointGroup_t_copy(this, &src);
  return *this;
}

DDS_EndpointGroup_t::~DDS_EndpointGroup_t() { DDS_EndpointGroup_t_finalize(this); }

void DDS_EndpointGroup_t_initialize(DDS_EndpointGroup_t *self) {
  self->role_name = nullptr;
  self->quorum_count = 1;
}

void DDS_EndpointGroup_t_finalize(DDS_EndpointGroup_t *self) {
  if (self->role_name != nullptr) {
    DDS_String_free(self->role_name);
    self->role_name = nullptr;
  }
  self->quorum_count = 1;
}

DDS_EndpointGroup_t *DDS_EndpointGroup_t_copy(DDS_EndpointGroup_t *self, const DDS_EndpointGroup_t *src) {
  if (self == src) return self;
  if (src->role_name == nullptr) {
    DDS_String_free(self->role_name);
    self->role_name = nullptr;
  } else if (self->role_name != nullptr && std::strlen(self->role_name) >= std::strlen(src->role_name)) {
    // The old text is at least as long, so its buffer has room and no allocation is needed: over a
    // held text of 7 characters, one of 3 is written as 4 bytes with its terminator.
    std::memcpy(self->role_name, src->role_name, std::strlen(src->role_name) + 1);
  } else {
    DDS_String_free(self->role_name);
    self->role_name = DDS_String_dup(src->role_name);
    // After a failed duplicate the role name is null and the quorum count is still the old one.
    if (self->role_name == nullptr) return nullptr;
  }
  self->quorum_count = src->quorum_count;
  return self;
}

DDS_Boolean DDS_EndpointGroup_t_equals(const DDS_EndpointGroup_t *left, const DDS_EndpointGroup_t *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (left->quorum_count != right->quorum_count) return DDS_BOOLEAN_FALSE;
  // A null role name equals only another null, and strcmp must not be given one.
  if (left->role_name == nullptr || right->role_name == nullptr) {
    return left->role_name == right->role_name ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return std::strcmp(left->role_name, right->role_name) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_EndpointGroupSeq_equals(const DDS_EndpointGroupSeq *left, const DDS_EndpointGroupSeq *right) {
  return DDSSequence_equals(left, right, [](const DDS_EndpointGroup_t &a, const DDS_EndpointGroup_t &b) {
    return DDS_EndpointGroup_t_equals(&a, &b) != DDS_BOOLEAN_FALSE;
  });
}
