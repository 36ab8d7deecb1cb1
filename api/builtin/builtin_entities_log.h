// The failure templates the built-in entities log with (submodule DDS_BUILTIN_ENTITIES_SUBMODULE).
#pragma once

#include <cstdint>

#include "platform/log.h"

// The built-in entities' own log submodule.
inline constexpr uint32_t DDS_BUILTIN_ENTITIES_SUBMODULE = 0x100;

extern const QEXLogMessage DDS_BUILTIN_LOG_ENABLE_s;        // "!enable %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_GET_s;           // "!get %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_DELETE_s;        // "!delete %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_PRECONDITION_s;  // "!precondition: %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_ADD_s;           // "!add %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_REMOVE_s;        // "!remove %s"
extern const QEXLogMessage DDS_BUILTIN_LOG_ASSERT_s;        // "!assert %s"
