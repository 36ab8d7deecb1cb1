// The messages of the subscriber's operations (its creation, its readers' creation and deletion).
#pragma once

#include <cstdint>

#include "platform/log.h"

inline constexpr uint32_t DDS_SUBSCRIBER_LOG_GROUP = 0xA8;

extern const QEXLogMessage DDS_SUBSCRIBER_LOG_DELETE_s;              // "!delete %s"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_GET_s;                 // "!get %s"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_NOT_ENABLED_s;         // "ERROR: %s is not enabled"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION;     // "INTERNAL ERROR: illegal operation"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_ENABLED;               // "enabled"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_INCONSISTENT_QOS;      // "ERROR: Inconsistent QoS"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_UNSUPPORTED;           // "unsupported"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_AUTO_ENABLE_FAILED;    // "ERROR: Failed to auto-enable entity"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_ASSOCIATE_FAILED;      // "ERROR: Failed to associate reader and ..."
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_NOT_FOUND_s;           // "ERROR: %s not found"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_PROFILE_NOT_FOUND_ss;  // "ERROR: Profile '%s::%s' not found"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_CREATED_READER_s;      // "created reader: topic=%s"
extern const QEXLogMessage DDS_SUBSCRIBER_LOG_DELETED_READER_s;      // "deleted reader: topic=%s"
