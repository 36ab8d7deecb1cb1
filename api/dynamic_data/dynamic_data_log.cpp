#include "api/dynamic_data/dynamic_data_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;
}  // namespace

const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s = {QEXLog_makeId(M, G, 0x00),
                                                           "stream error trying to access %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss = {QEXLog_makeId(M, G, 0x01),
                                                                    "stream error trying to access %s of type %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss = {
    QEXLog_makeId(M, G, 0x02), "stream error trying to access member %s in type %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_UNKNOWN_DISCRIMINATOR_d = {QEXLog_makeId(M, G, 0x03),
                                                                    "WARNING: unknown union discriminator %d\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s = {QEXLog_makeId(M, G, 0x04),
                                                             "internal error trying to %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_PROPERTY_INVALID_s = {QEXLog_makeId(M, G, 0x05), "property invalid: %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_PROPERTIES_INCONSISTENT_ss = {QEXLog_makeId(M, G, 0x06),
                                                                       "properties inconsistent: %s, %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d = {QEXLog_makeId(M, G, 0x07),
                                                             "invalid operation, bound to member id %d\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s = {QEXLog_makeId(M, G, 0x08),
                                                           "invalid operation, %s already bound\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s = {QEXLog_makeId(M, G, 0x103), "type not supported (%s)\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_KEY_NOT_SUPPORTED_s = {QEXLog_makeId(M, G, 0x09),
                                                               "key field not supported (%s)\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s = {QEXLog_makeId(M, G, 0x109), "!create %s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_FAILURE_s = {QEXLog_makeId(M, G, 0x0A), "!%s\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW = {QEXLog_makeId(M, G, 0x0B), "unable to grow buffer\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED = {QEXLog_makeId(M, G, 0x0C), "type not initialized\n"};
const QEXLogMessage DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd = {QEXLog_makeId(M, G, 0x0D), "field %s (id=%d) not found\n"};

bool DDS_DynamicDataLog_typecodeFailedI(const char *method, DDS_ExceptionCode_t ex, const char *query) {
  if (ex == DDS_EXCEPTION_NONE) {
    return false;
  }
  DDSLog_error(DDS_SUBMODULE_MASK_DYNAMIC_DATA, method, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(ex), query);
  return true;
}
