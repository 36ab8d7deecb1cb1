/*
 * Defines the four log message records that match the extern declarations, giving them consecutive
 * numbers under one module and one shared id group.
 */
#include "api/typecode/typecode_factory_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
}  // namespace

const QEXLogMessage DDS_LOG_TYPECODE_GET_s = {QEXLog_makeId(M, 0x21, 0x00), "!get %s\n"};
const QEXLogMessage DDS_LOG_TYPECODE_ADD_s = {QEXLog_makeId(M, 0x21, 0x01), "!add %s\n"};
const QEXLogMessage DDS_LOG_TYPECODE_INVALID_s = {QEXLog_makeId(M, 0x21, 0x02), "invalid %s\n"};
const QEXLogMessage DDS_LOG_TYPECODE_FAILED_s = {QEXLog_makeId(M, 0x21, 0x03), "!%s\n"};
