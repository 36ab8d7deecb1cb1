#include "api/builtin/builtin_common.h"

const QEXLogMessage DDS_BUILTIN_LOG_INVALID_ENCAPSULATION_ID_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x42),
                                                                  "invalid encapsulation id %d\n"};
const QEXLogMessage DDS_BUILTIN_LOG_COUNT_REFUSED_uls = {QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x43),
                                                         "sequence count %u does not fit in the %lld bytes left%s\n"};
