#include "api/seq/sequence_template.h"

namespace dds_sequence_detail {

bool checkInvariants(const QEXCdrSequenceHeader *h, const char *method) {
  const char *broken = nullptr;
  if (h->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    broken = "invariant: uninitialized";
  } else if (h->_contiguous_buffer != nullptr && h->_discontiguous_buffer != nullptr) {
    broken = "invariant: both buffers are non-NULL";
  } else if (h->_length > h->_maximum) {
    broken = "invariant: length > maximum";
  } else if (h->_owned && h->_discontiguous_buffer != nullptr) {
    broken = "invariant: sequence owns memory but has discontiguous buffer";
  } else if (h->_maximum > 0 && h->_contiguous_buffer == nullptr && h->_discontiguous_buffer == nullptr) {
    broken = "invariant: maximum > 0 but buffer is NULL";
  } else if (h->_maximum > absoluteMaximum(h)) {
    broken = "invariant: maximum > absolute_maximum";
  }
  if (broken == nullptr) return true;
  DDS_SEQ_ASSERT(method, broken);
  return false;
}

}  // namespace dds_sequence_detail
