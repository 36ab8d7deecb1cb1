#include "api/domain/domain_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
}  // namespace

const QEXLogMessage DDS_LOG_CREATE_s = {QEXLog_makeId(M, 0x08, 0x00), "!create %s\n"};
const QEXLogMessage DDS_LOG_ANY_FAILURE_s = {QEXLog_makeId(M, 0x08, 0x01), "!%s\n"};
