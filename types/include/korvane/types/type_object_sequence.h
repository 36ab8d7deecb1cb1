// The declaration of a TypeObject sequence family: a record that is the CDR layer's sequence
// header and nothing more, and its 27 operations (defined in one source file of the type layer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/cdr/sequence_header.h"

// Declares family FAMILY (a record that is the sequence header) with elements of type ELEMENT.
#define QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE(FAMILY, ELEMENT)                                           \
  struct FAMILY : QEXCdrSequenceHeader {};                                                              \
  static_assert(sizeof(FAMILY) == sizeof(QEXCdrSequenceHeader) && offsetof(FAMILY, _owned) == 0);       \
  bool FAMILY##_check_invariantsI(const FAMILY *self, const char *methodName);                          \
  FAMILY *FAMILY##_copy(FAMILY *self, const FAMILY *src);                                               \
  bool FAMILY##_copy_no_alloc(FAMILY *self, const FAMILY *src);                                         \
  bool FAMILY##_copy_no_allocI(FAMILY *self, const FAMILY *src);                                        \
  bool FAMILY##_ensure_length(FAMILY *self, int32_t length, int32_t maximum);                           \
  bool FAMILY##_finalize(FAMILY *self);                                                                 \
  bool FAMILY##_from_array(FAMILY *self, const ELEMENT *array, int32_t length);                         \
  ELEMENT FAMILY##_get(FAMILY *self, int32_t index);                                                    \
  ELEMENT *FAMILY##_get_contiguous_buffer(FAMILY *self);                                                \
  ELEMENT *FAMILY##_get_contiguous_bufferI(FAMILY *self);                                               \
  ELEMENT **FAMILY##_get_discontiguous_buffer(FAMILY *self);                                            \
  ELEMENT **FAMILY##_get_discontiguous_bufferI(FAMILY *self);                                           \
  bool FAMILY##_get_element_pointers_allocation(const FAMILY *self);                                    \
  int32_t FAMILY##_get_length(FAMILY *self);                                                            \
  int32_t FAMILY##_get_maximum(FAMILY *self);                                                           \
  void FAMILY##_get_read_tokenI(FAMILY *self, void **token1, void **token2);                            \
  ELEMENT *FAMILY##_get_reference(FAMILY *self, int32_t index);                                         \
  bool FAMILY##_has_ownership(FAMILY *self);                                                            \
  bool FAMILY##_initialize(FAMILY *self);                                                               \
  bool FAMILY##_loan_contiguous(FAMILY *self, ELEMENT *buffer, int32_t newLength, int32_t newMaximum);  \
  bool FAMILY##_loan_discontiguous(FAMILY *self, ELEMENT **buffer, int32_t newLength, int32_t newMaximum); \
  bool FAMILY##_set_element_pointers_allocation(FAMILY *self, bool allocatePointers);                   \
  bool FAMILY##_set_length(FAMILY *self, int32_t newLength);                                            \
  bool FAMILY##_set_maximum(FAMILY *self, int32_t newMaximum);                                          \
  void FAMILY##_set_read_tokenI(FAMILY *self, void *token1, void *token2);                              \
  bool FAMILY##_to_array(FAMILY *self, ELEMENT *array, int32_t length);                                 \
  bool FAMILY##_unloan(FAMILY *self)
