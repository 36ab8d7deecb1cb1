// The messages the presentation module's files share.
#pragma once

#include "platform/log.h"

extern const QEXLogMessage DDS_LOG_PRESENTATION_DELETE_s;  // "!delete %s"
extern const QEXLogMessage DDS_LOG_PRESENTATION_GET_s;     // "!get %s"
