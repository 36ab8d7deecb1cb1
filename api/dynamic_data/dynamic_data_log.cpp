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
