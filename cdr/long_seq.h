// The sequence of 32-bit signed integers of the CDR layer, in the reduced form of the system's
// sequence template: owned or loaned buffers, contiguous or discontiguous, with checked invariants.
#pragma once

#include <cstdint>

constexpr uint16_t QEX_CDR_SEQUENCE_MAGIC_NUMBER = 0x7344;

// Sizes are stored as uint32_t while the resizing and loaning calls take int32_t, so a count above
// 2147483647 turns negative on its way in.
struct QEXCdrLongSeq {
  uint8_t _owned;
  int32_t *_contiguous_buffer;
  // An array of pointers, so reaching a value takes two dereferences and neighbouring elements
  // need not be adjacent in memory.
  int32_t **_discontiguous_buffer;
  uint32_t _maximum;
  uint32_t _length;
  uint16_t _sequence_init;
  void *_read_token1;
  void *_read_token2;
  uint8_t _elementPointersAllocation;
  uint8_t _elementAllocParams[2];
  uint8_t _elementDeallocParams[2];
  uint32_t _absolute_maximum;
};

int QEXCdrLongSeq_initialize(QEXCdrLongSeq *self);
int QEXCdrLongSeq_finalize(QEXCdrLongSeq *self);
uint32_t QEXCdrLongSeq_get_maximum(QEXCdrLongSeq *self);
uint32_t QEXCdrLongSeq_get_length(QEXCdrLongSeq *self);
int QEXCdrLongSeq_set_length(QEXCdrLongSeq *self, int32_t newLength);
int QEXCdrLongSeq_set_maximum(QEXCdrLongSeq *self, int32_t newMax);
int QEXCdrLongSeq_ensure_length(QEXCdrLongSeq *self, int32_t length, int32_t maximum);
// The source is const while the getters take a mutable self, so a copy has to read the source's
// fields directly or cast the const away.
int QEXCdrLongSeq_copy(QEXCdrLongSeq *self, const QEXCdrLongSeq *source);
int QEXCdrLongSeq_copy_no_alloc(QEXCdrLongSeq *self, const QEXCdrLongSeq *source);
// Returns the element by value, so the result alone cannot tell a failure from a stored number.
// The reference form returns a pointer, which leaves null free.
int32_t QEXCdrLongSeq_get(QEXCdrLongSeq *self, int32_t index);
int32_t *QEXCdrLongSeq_get_reference(QEXCdrLongSeq *self, int32_t index);
int32_t *QEXCdrLongSeq_get_contiguous_buffer(QEXCdrLongSeq *self);
int32_t *QEXCdrLongSeq_get_contiguous_bufferI(QEXCdrLongSeq *self);
int32_t **QEXCdrLongSeq_get_discontiguous_buffer(QEXCdrLongSeq *self);
int32_t **QEXCdrLongSeq_get_discontiguous_bufferI(QEXCdrLongSeq *self);
int QEXCdrLongSeq_loan_contiguous(QEXCdrLongSeq *self, int32_t *buffer, int32_t length, int32_t maximum);
int QEXCdrLongSeq_loan_discontiguous(QEXCdrLongSeq *self, int32_t **buffer, int32_t length, int32_t maximum);
int QEXCdrLongSeq_unloan(QEXCdrLongSeq *self);
int QEXCdrLongSeq_has_ownership(QEXCdrLongSeq *self);
int QEXCdrLongSeq_from_array(QEXCdrLongSeq *self, const int32_t *array, int32_t length);
// The length is passed by value, so a caller cannot learn from it how many elements were written.
int QEXCdrLongSeq_to_array(QEXCdrLongSeq *self, int32_t *array, int32_t length);
// The two tokens travel as a pair: this call takes an out-pointer for each, and the setter
// replaces both at once.
int QEXCdrLongSeq_get_read_tokenI(QEXCdrLongSeq *self, void **token1, void **token2);
int QEXCdrLongSeq_set_read_tokenI(QEXCdrLongSeq *self, void *token1, void *token2);
int QEXCdrLongSeq_set_element_pointers_allocation(QEXCdrLongSeq *self, int allocatePointers);
int QEXCdrLongSeq_get_element_pointers_allocation(QEXCdrLongSeq *self);
