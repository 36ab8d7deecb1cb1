// The short failure templates of the participant's internal functions.
#pragma once

#include "platform/log.h"

extern const QEXLogMessage DDS_LOG_CREATE_s;       // "!create %s"
extern const QEXLogMessage DDS_LOG_ANY_FAILURE_s;  // "!%s"
