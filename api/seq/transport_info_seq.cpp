/*
 * Implements the transport information sequence's element operations and moves entries between it
 * and the presentation layer's list. On the way out nothing is copied: the list is made to
 * describe the sequence's own buffer, after growing it when the caller goes through the setup
 * function. On the way back the same buffer is recognised if its description is unchanged, and
 * otherwise the entries are copied one by one. The list borrows the buffer, so the sequence must
 * keep it for as long as the list is in use.
 */
#include "api/seq/transport_info_seq.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/seq/sequence_extras.h"
#include "transports/plugin.h"

DDS_SEQUENCE_DEFINE(DDS_TransportInfoSeq);

// The sequence lends its own buffer to the presentation list: the two name one element type.
static_assert(std::is_same_v<DDS_TransportInfoSeq::Element, std::remove_pointer_t<decltype(PRESTransportInfoSeq::_buffer)>>);

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

// A null self is ignored without a message, unlike in the copy below, which logs it and returns
// null.
void DDS_TransportInfo_t_initialize(DDS_TransportInfo_t *self) {
  if (self == nullptr) return;
  self->classid = ZOVA_TRANSPORT_CLASSID_INVALID;
  self->messageSizeMax = 0;
}

DDS_TransportInfo_t *DDS_TransportInfo_t_copy(DDS_TransportInfo_t *self, const DDS_TransportInfo_t *from) {
  static const char *const METHOD = "DDS_TransportInfo_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  self->classid = from->classid;
  self->messageSizeMax = from->messageSizeMax;
  return self;
}

// Both fields are plain values, so an element owns nothing that needs releasing.
void DDS_TransportInfo_t_finalize(DDS_TransportInfo_t *) {}

DDS_ReturnCode_t DDS_TransportInfoSeq_ensure_maximumI(DDS_TransportInfoSeq *self, DDS_Long n) {
  return DDSSequence_ensureMaximum(self, n);
}

// Elements count as equal when both fields match. A field added to the element must also be
// handled here, in initialize, in copy and in the loop of the conversion from the presentation
// list, because each of them names the fields itself.
DDS_Boolean DDS_TransportInfoSeq_equals(const DDS_TransportInfoSeq *left, const DDS_TransportInfoSeq *right) {
  return DDSSequence_equals(left, right, [](const DDS_TransportInfo_t &a, const DDS_TransportInfo_t &b) {
    return a.classid == b.classid && a.messageSizeMax == b.messageSizeMax;
  });
}

DDS_ReturnCode_t DDS_TransportInfoSeq_to_presentation_sequence(DDS_TransportInfoSeq *self,
                                                               PRESTransportInfoSeq *dst) {
  DDSLog_precondition(SUB, "DDS_TransportInfoSeq_to_presentation_sequence", self == (0) || dst == (0),
                      return DDS_RETCODE_BAD_PARAMETER);
  dst->_length = static_cast<uint32_t>(DDS_TransportInfoSeq_get_length(self));
  dst->_maximum = static_cast<uint32_t>(DDS_TransportInfoSeq_get_maximum(self));
  dst->_buffer = DDS_TransportInfoSeq_get_contiguous_bufferI(self);
  // A discontiguous loan has no buffer to lend: the list is described as empty, so that nothing
  // reads or writes through the null buffer.
  if (dst->_buffer == nullptr) {
    dst->_length = 0;
    dst->_maximum = 0;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TransportInfoSeq_setup_sequenceI(DDS_TransportInfoSeq *self, PRESTransportInfoSeq *dst,
                                                      DDS_Long maximum) {
  static const char *const METHOD = "DDS_TransportInfoSeq_setup_sequenceI";
  DDSLog_precondition(SUB, METHOD, self == (0) || dst == (0), return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_TransportInfoSeq_ensure_maximumI(self, maximum) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
    return DDS_RETCODE_ERROR;
  }
  // Described only after the growth, so that dst receives the buffer and maximum the sequence ends
  // up with, not those it had before.
  return DDS_TransportInfoSeq_to_presentation_sequence(self, dst);
}

DDS_ReturnCode_t DDS_TransportInfoSeq_from_presentation_sequence(DDS_TransportInfoSeq *self,
                                                                 const PRESTransportInfoSeq *src) {
  static const char *const METHOD = "DDS_TransportInfoSeq_from_presentation_sequence";
  DDSLog_precondition(SUB, METHOD, self == (0) || src == (0), return DDS_RETCODE_BAD_PARAMETER);
  // A null buffer is accepted only with length 0, since the loop below reads src->_buffer for
  // every entry.
  DDSLog_precondition(SUB, METHOD, src->_length > 0 && src->_buffer == (0), return DDS_RETCODE_BAD_PARAMETER);
  // Lent to the presentation layer, which wrote into the sequence's own buffer.
  if (DDS_TransportInfoSeq_get_contiguous_bufferI(self) == src->_buffer &&
      static_cast<uint32_t>(DDS_TransportInfoSeq_get_maximum(self)) == src->_maximum &&
      static_cast<uint32_t>(DDS_TransportInfoSeq_get_length(self)) == src->_length) {
    return DDS_RETCODE_OK;
  }
  // The list counts in unsigned 32 bits and the sequence in signed ones, so a length of 3000000000
  // is cut to 2147483647 instead of turning negative. A lent buffer whose length was changed also
  // arrives here: lent at length 0 and returned with 3, it fails the test above, and the
  // sequence's length is then set to 3.
  DDS_Long n = static_cast<DDS_Long>(std::min<uint32_t>(src->_length, INT32_MAX));
  if (n == 0) {
    if (!DDS_TransportInfoSeq_set_length(self, 0)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length to 0");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  if (DDS_TransportInfoSeq_has_ownership(self)) {
    if (!DDS_TransportInfoSeq_ensure_length(self, n, n)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store sequence");
      return DDS_RETCODE_ERROR;
    }
  } else {
    // A loaned buffer cannot be grown here, so its maximum limits the copy. With room for 4 and 10
    // entries in src, the first 4 are taken, a warning is logged and the result is still OK.
    const DDS_Long room = DDS_TransportInfoSeq_get_maximum(self);
    if (room < n) {
      n = room;
      DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                     "not enough room for all transport info, only copying some values");
    }
    if (!DDS_TransportInfoSeq_set_length(self, n)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    }
  }
  // The length is already n, so each index is in range. Going through get_reference instead of the
  // contiguous buffer lets a discontiguous loan be filled too.
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_TransportInfo_t *to = DDS_TransportInfoSeq_get_reference(self, i);
    if (to == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "ddsTransportInfo reference");
      return DDS_RETCODE_ERROR;
    }
    to->classid = src->_buffer[i].classid;
    to->messageSizeMax = src->_buffer[i].messageSizeMax;
  }
  return DDS_RETCODE_OK;
}
