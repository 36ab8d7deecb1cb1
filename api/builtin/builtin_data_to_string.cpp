// The text form (data_to_string) of the built-in data types, the service request and the
// participant generic message, and of their type supports.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/builtin_text.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_log.h"
#include "korvane/dds_service_request.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;

bool serializeString(const void *sample, char *buffer, unsigned int *length) {
  return DDS_StringPlugin_serialize_to_cdr_buffer(buffer, length, static_cast<const char *>(sample)) != 0;
}
bool serializeOctets(const void *sample, char *buffer, unsigned int *length) {
  return DDS_OctetsPlugin_serialize_to_cdr_buffer(buffer, length, static_cast<const DDS_Octets *>(sample)) != 0;
}
bool serializeKeyedString(const void *sample, char *buffer, unsigned int *length) {
  return DDS_KeyedStringPlugin_serialize_to_cdr_buffer(buffer, length, static_cast<const DDS_KeyedString *>(sample)) !=
         0;
}
bool serializeKeyedOctets(const void *sample, char *buffer, unsigned int *length) {
  return DDS_KeyedOctetsPlugin_serialize_to_cdr_buffer(buffer, length,
                                                       static_cast<const DDS_KeyedOctets *>(sample)) != 0;
}
bool serializeServiceRequest(const void *sample, char *buffer, unsigned int *length) {
  return DDS_ServiceRequestPlugin_serialize_to_cdr_buffer(buffer, length,
                                                          static_cast<const DDS_ServiceRequest *>(sample)) != 0;
}
bool serializeGenericMessage(const void *sample, char *buffer, unsigned int *length) {
  return DDS_ParticipantGenericMessagePlugin_serialize_to_cdr_buffer(
             buffer, length, static_cast<const DDS_ParticipantGenericMessage *>(sample)) != 0;
}

}  // namespace

DDS_ReturnCode_t DDS_StringPlugin_data_to_string(const char *sample, char *str, DDS_UnsignedLong *str_size,
                                                 const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_StringPlugin_data_to_string";
  DDSLog_precondition(SUB, METHOD_NAME, sample == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, str_size == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, property == ((void *)0), return DDS_RETCODE_ERROR);
  return DDS_BuiltinTypeText_to_string(DDS_String_get_typecode(), sample, serializeString, str, str_size, property);
}

DDS_ReturnCode_t DDS_OctetsPlugin_data_to_string(const DDS_Octets *sample, char *str, DDS_UnsignedLong *str_size,
                                                 const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_OctetsPlugin_data_to_string";
  DDSLog_precondition(SUB, METHOD_NAME, sample == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, str_size == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, property == ((void *)0), return DDS_RETCODE_ERROR);
  return DDS_BuiltinTypeText_to_string(DDS_Octets_get_typecode(), sample, serializeOctets, str, str_size, property);
}

DDS_ReturnCode_t DDS_KeyedStringPlugin_data_to_string(const DDS_KeyedString *sample, char *str,
                                                      DDS_UnsignedLong *str_size,
                                                      const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_KeyedStringPlugin_data_to_string";
  DDSLog_precondition(SUB, METHOD_NAME, sample == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, str_size == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, property == ((void *)0), return DDS_RETCODE_ERROR);
  return DDS_BuiltinTypeText_to_string(DDS_KeyedString_get_typecode(), sample, serializeKeyedString, str, str_size,
                                       property);
}

DDS_ReturnCode_t DDS_KeyedOctetsPlugin_data_to_string(const DDS_KeyedOctets *sample, char *str,
                                                      DDS_UnsignedLong *str_size,
                                                      const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_KeyedOctetsPlugin_data_to_string";
  DDSLog_precondition(SUB, METHOD_NAME, sample == (0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, str_size == (0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, property == (0), return DDS_RETCODE_ERROR);
  return DDS_BuiltinTypeText_to_string(DDS_KeyedOctets_get_typecode(), sample, serializeKeyedOctets, str, str_size,
                                       property);
}

DDS_ReturnCode_t DDS_ServiceRequestPlugin_data_to_string(const DDS_ServiceRequest *sample, char *str,
                                                         DDS_UnsignedLong *str_size,
                                                         const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_ServiceRequestPlugin_data_to_string";
  DDSLog_checkParameter(SUB, METHOD_NAME, sample == nullptr, "sample", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, str_size == nullptr, "str_size", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_BuiltinTypeText_to_string(DDS_ServiceRequest_get_typecode(), sample, serializeServiceRequest, str,
                                       str_size, property);
}

DDS_ReturnCode_t DDS_ParticipantGenericMessagePlugin_data_to_string(const DDS_ParticipantGenericMessage *sample,
                                                                    char *str, DDS_UnsignedLong *str_size,
                                                                    const DDS_PrintFormatProperty *property) {
  const char *const METHOD_NAME = "DDS_ParticipantGenericMessagePlugin_data_to_string";
  DDSLog_checkParameter(SUB, METHOD_NAME, sample == nullptr, "sample", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, str_size == nullptr, "str_size", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_BuiltinTypeText_to_string(DDS_ParticipantGenericMessage_get_typecode(), sample, serializeGenericMessage,
                                       str, str_size, property);
}
