// Log templates and submodule bits of the discovery module (message ids 0x020Cxxxx).
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "platform/log_rate.h"
#include "presentation/participant/dropped_input.h"

// Submodule bits of the discovery module's mask pair.
constexpr uint32_t DISCLog_SUBMODULE_BUILTIN = 0x1;  // field codecs and the discovery data types
constexpr uint32_t DISCLog_SUBMODULE_SPDP = 0x4;     // simple participant discovery
constexpr uint32_t DISCLog_SUBMODULE_SEDP = 0x8;     // simple endpoint discovery

extern const QEXLogMessage DISCLog_OUT_OF_BUFFERS;                 // "out of buffers"
extern const QEXLogMessage DISCLog_UNMATCHED_MAX_LENGTH_d;         // "unmatched max length in sequence: %d"
extern const QEXLogMessage DISCLog_LOCATOR_FILTER_LOCATORS_dsd;    // "Found %d %s locators. ..."
extern const QEXLogMessage DISCLog_REMOTE_PARTICIPANT_LOCATORS_xxxsd;  // "Remote participant (host=0x%08X, ..."
extern const QEXLogMessage DISCLog_TRANSPORT_INFO_INCOMPLETE;      // "Will not receive the entire transport_info list..."
extern const QEXLogMessage DISCLog_TRANSPORT_INFO_DISABLED;        // "Did not receive the transport_info list ..."
extern const QEXLogMessage DISCLog_CONTENT_FILTER_UNREADABLE;      // "content filter could not be deserialized..."
extern const QEXLogMessage DISCLog_TYPE_OBJECT_NOT_SENT_s;         // "Not sending the type object information ..."
extern const QEXLogMessage DISCLog_TYPE_OBJECT_SEND_PROBLEM_s;     // "Problems sending the type object information ..."
extern const QEXLogMessage DISCLog_TYPE_CODE_NOT_SENT_s;           // "Not sending the type code information ..."
extern const QEXLogMessage DISCLog_TYPE_CODE_SEND_PROBLEM_s;       // "Problems sending the type code information ..."
extern const QEXLogMessage DISCLog_TYPE_OBJECT_RECEIVE_PROBLEM;    // "Problems receiving type object information..."
extern const QEXLogMessage DISCLog_TYPE_CODE_RECEIVE_PROBLEM;      // "Problems receiving type code information..."
extern const QEXLogMessage DISCLog_PROPERTY_NOT_PROPAGATED_s;      // "property %s is not propagated: ..."

// The messages both simple discovery plug-ins log about their own entities (0x020C2007 upward).
extern const QEXLogMessage DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT;    // 0x020C2007 "!create local endpoint"
extern const QEXLogMessage DISCLog_PLUGIN_ENABLE_ENDPOINT;          // 0x020C2008 "!enable endpoint"
extern const QEXLogMessage DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT;   // 0x020C2009 "!destroy local endpoint"
extern const QEXLogMessage DISCLog_PLUGIN_INVALID_INSTANCE_HANDLE;  // 0x020C200D "invalid instance handle"
extern const QEXLogMessage DISCLog_PLUGIN_REGISTER_INSTANCE;        // 0x020C200E "!register instance"
extern const QEXLogMessage DISCLog_PLUGIN_WRITE;                    // 0x020C200F "!write"
extern const QEXLogMessage DISCLog_PLUGIN_DISPOSE;                  // 0x020C2010 "!dispose"
extern const QEXLogMessage DISCLog_PLUGIN_CREATE_GROUP;             // 0x020C201D "!create group"
extern const QEXLogMessage DISCLog_PLUGIN_DESTROY_GROUP;            // 0x020C201F "!destroy group"
extern const QEXLogMessage DISCLog_PLUGIN_REGISTER_TYPE;            // 0x020C2020 "!register type"
extern const QEXLogMessage DISCLog_PLUGIN_CREATE_TYPE;              // 0x020C2021 "!create type"
extern const QEXLogMessage DISCLog_PLUGIN_CREATE_TOPIC;             // 0x020C2022 "!create topic"
extern const QEXLogMessage DISCLog_PLUGIN_REGISTER_PLUGIN;          // 0x020C2029 "!register plugin"
extern const QEXLogMessage DISCLog_PLUGIN_DESTROY_TOPIC;            // 0x020C202E "!destroy topic"
extern const QEXLogMessage DISCLog_PLUGIN_ASSERT_REMOTE_ENDPOINT;       // "!assert remote endpoint"
extern const QEXLogMessage DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT;       // "!remove remote endpoint"
extern const QEXLogMessage DISCLog_PLUGIN_TAKE;                         // "!take"
extern const QEXLogMessage DISCLog_PLUGIN_GET_KEY;                      // "!get key"
extern const QEXLogMessage DISCLog_PLUGIN_ENABLE_GROUP;                 // "!enable group"
extern const QEXLogMessage DISCLog_PLUGIN_ENABLE_TOPIC;                 // "!enable topic"

// An error, warning or local-status line of the module under SUBMODULE.
#define DISC_logError(SUBMODULE, METHOD, ...) \
  QEXLog_emit(DISCLog_g_module, (SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define DISC_logWarning(SUBMODULE, METHOD, ...) \
  QEXLog_emit(DISCLog_g_module, (SUBMODULE), QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)
#define DISC_logLocal(SUBMODULE, METHOD, ...) \
  QEXLog_emit(DISCLog_g_module, (SUBMODULE), QEXLog_LEVEL_STATUS_LOCAL, (METHOD), __VA_ARGS__)
// A fault of a peer's discovery data that a codec refuses: the detail as a warning, and FAULT (a
// literal that names it) noted for the one site that drops the data and logs the drop,
// rate-limited (platform/log_rate.h).
#define DISC_logInputFault(SUBMODULE, METHOD, FAULT, ...) \
  do {                                                    \
    QEXLog_noteInputFault(FAULT);                         \
    DISC_logWarning((SUBMODULE), (METHOD), __VA_ARGS__);  \
  } while (0)

// A drop of peer input that can come with every received datagram or sample: the first line at
// once, later ones of the same MESSAGE counted into one line at most every 10 s, the rates the
// participant's (presentation/participant/dropped_input.h), which also writes a count that no
// later occurrence writes. MESSAGE's format ends with "%s", which
// receives the count; NOW is the reception time.
#define DISC_logDroppedInput(PARTICIPANT, NOW, SUBMODULE, LEVEL, METHOD, MESSAGE, ...)                       \
  do {                                                                                                     \
    QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate((PARTICIPANT), (MESSAGE)), (NOW), DISCLog_g_module, \
                           (SUBMODULE), (LEVEL), (METHOD), (MESSAGE), __VA_ARGS__);                        \
    PRESParticipant_armDroppedInputFlush(PARTICIPANT);                                                     \
  } while (0)

// The argument check of the module: "!precondition: %s" with the expression text as the module's
// messages name it, the hook, then ACTION.
#define DISC_precondition(SUBMODULE, METHOD, COND, TEXT, ACTION)                                       \
  do {                                                                                                 \
    if (COND) {                                                                                        \
      QEXLog_emit(DISCLog_g_module, (SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_PRECONDITION_s, \
                  (TEXT));                                                                             \
      QEXLog_onPreconditionFailed();                                                                   \
      ACTION;                                                                                          \
    }                                                                                                  \
  } while (0)
