// The failure templates of the type-code factory and the member-adding operations (type-code
// submodule of the function interface's log).
#pragma once

#include "platform/log.h"

extern const QEXLogMessage DDS_LOG_TYPECODE_GET_s;      // "!get %s"
extern const QEXLogMessage DDS_LOG_TYPECODE_ADD_s;      // "!add %s"
extern const QEXLogMessage DDS_LOG_TYPECODE_INVALID_s;  // "invalid %s"
extern const QEXLogMessage DDS_LOG_TYPECODE_FAILED_s;   // "!%s"
