// Log sites of the function interface: its mask pair, its message templates (ids 0x020F0000 + n)
// and the two argument-check forms.
#pragma once

#include <cstdint>

#include "korvane/dds_log.h"
#include "platform/log.h"

extern QEXLogModule DDSLog_g_module;

extern const QEXLogMessage DDS_LOG_BAD_PARAMETER_s;                    // "ERROR: Bad parameter: %s"
extern const QEXLogMessage DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss;
extern const QEXLogMessage DDS_LOG_IMMUTABLE_POLICY_s;                 // "ERROR: Trying to change immutable policy %s"
extern const QEXLogMessage DDS_LOG_OUT_OF_RESOURCES_s;                 // "ERROR: Out of resources for %s"
extern const QEXLogMessage DDS_LOG_GET_FAILURE_s;                      // "ERROR: Failed to get %s"
extern const QEXLogMessage DDS_LOG_SET_FAILURE_s;                      // "ERROR: Failed to set %s"
extern const QEXLogMessage DDS_LOG_CREATE_FAILURE_s;                   // "ERROR: Failed to create %s"
extern const QEXLogMessage DDS_LOG_DELETE_FAILURE_s;                   // "ERROR: Failed to delete %s"
extern const QEXLogMessage DDS_LOG_INITIALIZE_FAILURE_s;               // "ERROR: Failed to initialize %s"
extern const QEXLogMessage DDS_LOG_FIELD_UNEQUAL_s;                    // "ERROR: Field %s unequal"
extern const QEXLogMessage DDS_LOG_MEMORY_ALLOCATION_dd;               // "memory allocation: original %d, new %d"
extern const QEXLogMessage DDS_LOG_COPY_FAILURE_s;                     // "ERROR: Failed to copy %s"
extern const QEXLogMessage DDS_LOG_ANY_s;                              // "%s"
extern const QEXLogMessage DDS_LOG_SEQUENCE_NOT_OWNER;                 // "ERROR: Sequence does not own element buffer"
extern const QEXLogMessage DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd;     // "ERROR: error setting %s sequence length to %d"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_POLICY_s;              // "inconsistent QoS policy: %s"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_ss;           // "inconsistent QoS policies: %s and %s"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_sss;          // "inconsistent QoS policies: %s and %s. %s"
extern const QEXLogMessage DDS_LOG_INCONSISTENT_ENTITY_ss;             // "found inconsistent entity %s, field %s"
extern const QEXLogMessage DDS_LOG_SERIALIZATION_ERROR_s;              // "serialization error: %s"
extern const QEXLogMessage DDS_LOG_DESERIALIZATION_ERROR_s;            // "deserialization error: %s"

// A message of LEVEL under SUBMODULE, logged as METHOD: nothing when the masks leave either out;
// else the core log's level hook, then the message.
#define DDSLog_emit(SUBMODULE, LEVEL, METHOD, ...) QEXLog_emit(DDSLog_g_module, (SUBMODULE), (LEVEL), (METHOD), __VA_ARGS__)
#define DDSLog_error(SUBMODULE, METHOD, ...) DDSLog_emit((SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define DDSLog_warning(SUBMODULE, METHOD, ...) DDSLog_emit((SUBMODULE), QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)
#define DDSLog_local(SUBMODULE, METHOD, ...) DDSLog_emit((SUBMODULE), QEXLog_LEVEL_STATUS_LOCAL, (METHOD), __VA_ARGS__)

// The argument check that names the parameter: "ERROR: Bad parameter: %s" with NAME, then ACTION.
#define DDSLog_checkParameter(SUBMODULE, METHOD, COND, NAME, ACTION)              \
  do {                                                                            \
    if (COND) {                                                                   \
      DDSLog_error((SUBMODULE), (METHOD), &DDS_LOG_BAD_PARAMETER_s, (NAME));      \
      ACTION;                                                                     \
    }                                                                             \
  } while (0)

// The argument check that quotes the failed test: "!precondition: %s" with the expression as
// written, the core log's precondition hook, then ACTION.
#define DDSLog_precondition(SUBMODULE, METHOD, COND, ACTION) \
  QEXLog_precondition(DDSLog_g_module, (SUBMODULE), (METHOD), COND, ACTION)
