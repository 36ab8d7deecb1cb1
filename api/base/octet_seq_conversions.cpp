/*
 * Passes octets between a DDS octet sequence and the presentation layer's octet record. Towards
 * the presentation layer nothing is copied: the record points into the sequence's own buffer. On
 * the way back the octets are copied one by one, unless the record still describes that same
 * buffer. The copy back does not grow the sequence, so a caller raises the maximum first with
 * DDS_OctetSeq_ensure_maximumI.
 */
#include "api/base/octet_seq_conversions.h"

#include <cstdint>

#include "api/base/api_log.h"
#include "api/seq/sequence_extras.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

DDS_Boolean DDS_OctetSeq_equals(const DDS_OctetSeq *left, const DDS_OctetSeq *right) {
  return DDSSequence_equals(left, right, [](DDS_Octet a, DDS_Octet b) { return a == b; });
}

void DDS_OctetSeq_to_presentation_sequenceI(DDS_OctetSeq *self, PRESSequenceOctet *dst) {
  DDSLog_precondition(SUB, "DDS_OctetSeq_to_presentation_sequenceI", self == (0) || dst == (0), return);
  dst->_buffer = DDS_OctetSeq_get_contiguous_bufferI(self);
  if (dst->_buffer == nullptr) {
    dst->_maximum = 0;
    dst->_length = 0;
    return;
  }
  // The record holds the values of this moment; a later change to the sequence's length or buffer
  // does not reach it.
  dst->_maximum = static_cast<uint32_t>(DDS_OctetSeq_get_maximum(self));
  dst->_length = static_cast<uint32_t>(DDS_OctetSeq_get_length(self));
}

int DDS_OctetSeq_from_presentation_sequenceI(DDS_OctetSeq *self, const PRESSequenceOctet *src) {
  static const char *const METHOD = "DDS_OctetSeq_from_presentation_sequenceI";
  DDSLog_precondition(SUB, METHOD, self == (0) || src == (0), return 1);
  // Octets the presentation record says it has must be there to read.
  DDSLog_precondition(SUB, METHOD, src->_length > 0 && src->_buffer == (0), return 1);
  // A record lent from this sequence and unchanged since then matches in all three values, so its
  // octets are already in place and copying them would be a copy onto themselves.
  if (DDS_OctetSeq_get_contiguous_bufferI(self) == src->_buffer &&
      static_cast<uint32_t>(DDS_OctetSeq_get_maximum(self)) == src->_maximum &&
      static_cast<uint32_t>(DDS_OctetSeq_get_length(self)) == src->_length) {
    return 0;
  }
  // An empty source may come with a null buffer, so it is settled before the capacity check and
  // the copy.
  if (src->_length == 0) {
    if (!DDS_OctetSeq_set_length(self, 0)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length to 0");
      return 1;
    }
    return 0;
  }
  // With a maximum of 4, a source of 6 octets ends here, before the sequence is altered.
  if (static_cast<uint32_t>(DDS_OctetSeq_get_maximum(self)) < src->_length) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "buffer not large enough");
    return 1;
  }
  if (!DDS_OctetSeq_set_length(self, static_cast<DDS_Long>(src->_length))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    return 1;
  }
  int result = 0;
  for (uint32_t i = 0; i < src->_length; ++i) {
    DDS_Octet *octet = DDS_OctetSeq_get_reference(self, static_cast<DDS_Long>(i));
    if (octet == nullptr) {
      // The loop goes on after a missing element: later octets are still copied and the new length
      // stays, but the caller gets 1.
      result = 1;
      continue;
    }
    *octet = src->_buffer[i];
  }
  return result;
}

int DDS_OctetSeq_ensure_maximumI(DDS_OctetSeq *self, DDS_Long n) {
  return DDSSequence_ensureMaximum(self, n) == DDS_RETCODE_OK ? 0 : 1;
}

int DDS_OctetSeq_release_bufferI(DDS_OctetSeq *self) { return DDS_OctetSeq_set_length(self, 0) ? 0 : 1; }

void DDS_OctetSeq_print_hexI(const DDS_OctetSeq *self) {
  // A null sequence counts as empty and prints just the line break; the octets 1 and 255 print as
  // "01:ff:".
  const uint32_t n = self != nullptr ? DDSSequence_lengthOf(self) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Octet *octet = DDSSequence_elementOf(self, i);
    QEXLog_printf("%02x:", octet != nullptr ? *octet : 0u);
  }
  QEXLog_printf("\n");
}
