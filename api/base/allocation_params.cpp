/*
 * Sets up, copies and compares two small records of flags, one for how the memory of a type is
 * allocated and one for how it is released. Both records get the same four operations, and the
 * functions share no state and allocate nothing. A null argument is logged and refused, except in
 * the comparisons, where null is a legal value.
 */
#include "korvane/dds_allocation_params.h"

#include <cstdint>

#include "api/base/api_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
}  // namespace

void DDS_TypeAllocationParams_initialize(DDS_TypeAllocationParams_t *self) {
  DDSLog_checkParameter(SUB, "DDS_TypeAllocationParams_initialize", self == nullptr, "self", return);
  self->allocate_pointers = DDS_BOOLEAN_TRUE;
  // Optional members start switched off here, while the deallocation defaults switch their
  // deletion on, so the two sets of defaults are not mirror images.
  self->allocate_optional_members = DDS_BOOLEAN_FALSE;
  self->allocate_memory = DDS_BOOLEAN_TRUE;
}

void DDS_TypeAllocationParams_finalize(DDS_TypeAllocationParams_t *self) {
  // The check is the whole job: the record holds plain flags and owns nothing, so the fields keep
  // their values.
  DDSLog_checkParameter(SUB, "DDS_TypeAllocationParams_finalize", self == nullptr, "self", return);
}

DDS_TypeAllocationParams_t *DDS_TypeAllocationParams_copy(DDS_TypeAllocationParams_t *self,
                                                          const DDS_TypeAllocationParams_t *src) {
  static const char *const METHOD = "DDS_TypeAllocationParams_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  // A field added to the record must be added here and in the equals function, or it is silently
  // left out of both.
  self->allocate_pointers = src->allocate_pointers;
  self->allocate_optional_members = src->allocate_optional_members;
  self->allocate_memory = src->allocate_memory;
  return self;
}

DDS_Boolean DDS_TypeAllocationParams_equals(const DDS_TypeAllocationParams_t *left,
                                            const DDS_TypeAllocationParams_t *right) {
  // With one side null the pointers differ and the answer is false; with both null it is true.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return left->allocate_memory == right->allocate_memory && left->allocate_pointers == right->allocate_pointers &&
                 left->allocate_optional_members == right->allocate_optional_members
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_TypeDeallocationParams_initialize(DDS_TypeDeallocationParams_t *self) {
  DDSLog_checkParameter(SUB, "DDS_TypeDeallocationParams_initialize", self == nullptr, "self", return);
  self->delete_pointers = DDS_BOOLEAN_TRUE;
  self->delete_optional_members = DDS_BOOLEAN_TRUE;
}

void DDS_TypeDeallocationParams_finalize(DDS_TypeDeallocationParams_t *self) {
  DDSLog_checkParameter(SUB, "DDS_TypeDeallocationParams_finalize", self == nullptr, "self", return);
}

DDS_TypeDeallocationParams_t *DDS_TypeDeallocationParams_copy(DDS_TypeDeallocationParams_t *self,
                                                              const DDS_TypeDeallocationParams_t *src) {
  static const char *const METHOD = "DDS_TypeDeallocationParams_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  // Both checks come before the first assignment, so a refused call leaves the destination as it
  // was.
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  self->delete_pointers = src->delete_pointers;
  self->delete_optional_members = src->delete_optional_members;
  return self;
}

DDS_Boolean DDS_TypeDeallocationParams_equals(const DDS_TypeDeallocationParams_t *left,
                                              const DDS_TypeDeallocationParams_t *right) {
  // Settles the null cases first, because the comparison below reads through both pointers.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return left->delete_pointers == right->delete_pointers &&
                 left->delete_optional_members == right->delete_optional_members
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}
