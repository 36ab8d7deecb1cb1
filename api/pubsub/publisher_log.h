// The messages of the publisher's operations (its creation, its writers' creation and deletion,
// the walk over its writers and the look-ups).
#pragma once

#include <cstdint>

#include "platform/log.h"

inline constexpr uint32_t DDS_PUBLISHER_LOG_GROUP = 0xA6;

extern const QEXLogMessage DDS_PUBLISHER_LOG_DELETE_s;               // "!delete %s"
extern const QEXLogMessage DDS_PUBLISHER_LOG_GET_s;                  // "!get %s"
extern const QEXLogMessage DDS_PUBLISHER_LOG_NOT_ENABLED_s;          // "ERROR: %s is not enabled"
extern const QEXLogMessage DDS_PUBLISHER_LOG_ILLEGAL_OPERATION;      // "INTERNAL ERROR: illegal operation"
extern const QEXLogMessage DDS_PUBLISHER_LOG_ENABLED;                // "enabled"
extern const QEXLogMessage DDS_PUBLISHER_LOG_INCONSISTENT_QOS;       // "ERROR: Inconsistent QoS"
extern const QEXLogMessage DDS_PUBLISHER_LOG_UNSUPPORTED;            // "unsupported"
extern const QEXLogMessage DDS_PUBLISHER_LOG_AUTO_ENABLE_FAILED;     // "ERROR: Failed to auto-enable entity"
extern const QEXLogMessage DDS_PUBLISHER_LOG_NOT_FOUND_s;            // "ERROR: %s not found"
extern const QEXLogMessage DDS_PUBLISHER_LOG_PROFILE_NOT_FOUND_ss;   // "ERROR: Profile '%s::%s' not found"
extern const QEXLogMessage DDS_PUBLISHER_LOG_LOCK_ENTITY_FAILED;     // "ERROR: failed to lock entity"
extern const QEXLogMessage DDS_PUBLISHER_LOG_UNLOCK_ENTITY_FAILED;   // "ERROR: failed to unlock entity"
extern const QEXLogMessage DDS_PUBLISHER_LOG_CREATED_WRITER_s;       // "created writer: topic=%s"
extern const QEXLogMessage DDS_PUBLISHER_LOG_DELETED_WRITER_s;       // "deleted writer: topic=%s"
