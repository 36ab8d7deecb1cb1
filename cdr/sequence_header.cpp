/*
 * Puts a sequence header into its empty, owning state and checks a header against the rules its
 * fields must keep together. The check returns a fixed message for the first broken rule, or null
 * when none is broken.
 */
#include "cdr/sequence_header.h"

void QEXCdrSequenceHeader_reset(QEXCdrSequenceHeader *h) {
  h->_owned = true;
  h->_contiguous_buffer = nullptr;
  h->_discontiguous_buffer = nullptr;
  h->_maximum = 0;
  h->_length = 0;
  h->_sequence_init = QEX_CDR_SEQUENCE_MAGIC_NUMBER;
  h->_read_token1 = nullptr;
  h->_read_token2 = nullptr;
  h->_elementAllocParams.allocate_pointers = true;
  h->_elementDeallocParams.delete_pointers = true;
  h->_absolute_maximum = QEX_CDR_SEQUENCE_ABSOLUTE_MAXIMUM;
}

const char *QEXCdrSequenceHeader_brokenInvariant(const QEXCdrSequenceHeader *h, bool withAbsoluteMaximum) {
  // Comes first because the remaining fields mean nothing until reset has stored the magic number.
  if (h->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) return "invariant: uninitialized";
  if (h->_contiguous_buffer != nullptr && h->_discontiguous_buffer != nullptr) {
    return "invariant: both buffers are non-NULL";
  }
  if (h->_length > h->_maximum) return "invariant: length > maximum";
  if (h->_owned && h->_discontiguous_buffer != nullptr) {
    return "invariant: sequence owns memory but has discontiguous buffer";
  }
  // The reverse is allowed: a buffer may be present while maximum is 0.
  if (h->_maximum > 0 && h->_contiguous_buffer == nullptr && h->_discontiguous_buffer == nullptr) {
    return "invariant: maximum > 0 but buffer is NULL";
  }
  if (withAbsoluteMaximum && h->_maximum > static_cast<uint32_t>(h->_absolute_maximum)) {
    return "invariant: maximum > absolute_maximum";
  }
  return nullptr;
}
