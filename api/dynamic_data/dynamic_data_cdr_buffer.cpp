// A DynamicData sample to and from a byte buffer of plain or parameter-list CDR behind its
// encapsulation header, through the DynamicData type plug-in without endpoint data.
#include <new>

#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"

namespace {
// Wraps caller memory in a CDR stream and hands it with the sample to the type plug-in, which does
// the actual reading and writing. Both directions need a sample that has a type, and both keep
// lengths within 31 bits because the stream takes its length as a signed 32-bit integer. To write,
// a caller can first pass a null buffer to learn the size and then call again with memory of that
// size.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
}  // namespace

// Returns true when the call must be refused. A null sample is not refused here, so the caller's
// own parameter check has to catch it.
DDS_Boolean DDS_DynamicData_refuse_serialized_formI(const DDS_DynamicData *self, const char *method) {
  if (self == nullptr || !self->_buffer._locked) return DDS_BOOLEAN_FALSE;
  DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "sample holds a serialized form");
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_DynamicData_from_cdr_buffer(DDS_DynamicData *self, const char *buffer, DDS_UnsignedLong length) {
  static const char *const METHOD = "DDS_DynamicData_from_cdr_buffer";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, buffer == nullptr, "buffer", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_is_bound) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A longer length would turn negative in the cast to int32_t below.
  if (length > 0x7FFFFFFFu) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "buffer");
    return DDS_RETCODE_ERROR;
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));
  QEXCdrStream_resetPosition(&stream);
  void *target = self;
  if (!DDS_DynamicDataTypePlugin_deserialize(nullptr, &target, nullptr, &stream, 1, 1, nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "buffer");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_to_cdr_buffer(DDS_DynamicData *self, char *buffer, DDS_UnsignedLong *length) {
  static const char *const METHOD = "DDS_DynamicData_to_cdr_buffer";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, length == nullptr, "length", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // With a null buffer nothing is serialized: length receives the size for the same little-endian
  // encapsulation that the serialize call below uses. A size of 0 is reported as an error.
  if (buffer == nullptr) {
    const uint32_t size = DDS_DynamicDataTypePlugin_get_serialized_sample_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0,
                                                                              self);
    *length = size;
    return size == 0 ? DDS_RETCODE_ERROR : DDS_RETCODE_OK;
  }
  // On entry length is the capacity, so a value above the stream's range is cut rather than
  // refused: 0xFFFFFFFF becomes 0x7FFFFFFF. After success it holds the number of bytes written.
  if (*length > 0x7FFFFFFFu) *length = 0x7FFFFFFFu;
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length));
  QEXCdrStream_resetPosition(&stream);
  // Padding is written as zeros, so old contents of the buffer do not show up between the values.
  QEXCdrStream_setZeroOnAlign(&stream, 1);
  if (!DDS_DynamicDataTypePlugin_serialize(nullptr, self, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "buffer");
    return DDS_RETCODE_ERROR;
  }
  *length = static_cast<DDS_UnsignedLong>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return DDS_RETCODE_OK;
}
