// The messages of the data writer's creation, enabling, destruction and QoS operations.
#pragma once

#include <cstdint>

#include "platform/log.h"

inline constexpr uint32_t DDS_DATAWRITER_LOG_GROUP = 0xA0;

extern const QEXLogMessage DDS_DATAWRITER_LOG_DELETE_s;             // "!delete %s"
extern const QEXLogMessage DDS_DATAWRITER_LOG_GET_s;                // "!get %s"
extern const QEXLogMessage DDS_DATAWRITER_LOG_NOT_ENABLED_s;        // "ERROR: %s is not enabled"
extern const QEXLogMessage DDS_DATAWRITER_LOG_ILLEGAL_OPERATION;    // "INTERNAL ERROR: illegal operation"
extern const QEXLogMessage DDS_DATAWRITER_LOG_ENABLED;              // "enabled"
extern const QEXLogMessage DDS_DATAWRITER_LOG_INCONSISTENT_QOS;     // "ERROR: Inconsistent QoS"
extern const QEXLogMessage DDS_DATAWRITER_LOG_UNSUPPORTED;          // "unsupported"
extern const QEXLogMessage DDS_DATAWRITER_LOG_NOT_FOUND_s;          // "ERROR: %s not found"
extern const QEXLogMessage DDS_DATAWRITER_LOG_PROFILE_NOT_FOUND_ss; // "ERROR: Profile '%s::%s' not found"
