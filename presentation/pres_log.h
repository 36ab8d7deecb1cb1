// Log templates, submodule bits and the argument-check rule of the presentation module (message
// ids 0x020Dxxxx).
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "platform/log_rate.h"

// Submodule bits of the presentation module's mask pair.
constexpr uint32_t PRESLog_SUBMODULE_PARTICIPANT = 0x1;
constexpr uint32_t PRESLog_SUBMODULE_PS_SERVICE = 0x8;
constexpr uint32_t PRESLog_SUBMODULE_READER_QUEUE = 0x10;  // the reader stores' shared parts
constexpr uint32_t PRESLog_SUBMODULE_CONDITION = 0x20;
constexpr uint32_t PRESLog_SUBMODULE_WAITSET = 0x40;
constexpr uint32_t PRESLog_SUBMODULE_COLLATOR = 0x80;  // virtual writers and durable reader state

// The level bit that, with the publish/subscribe service's submodule bit, turns on the per-worker
// timing records of the write and receive paths.
constexpr uint32_t PRESLog_LEVEL_STATISTICS = 0x100;

// Presentation result codes (fail reasons).
constexpr int32_t PRES_RETCODE_OK = 0x020D1000;
constexpr int32_t PRES_RETCODE_ERROR = 0x020D1001;
constexpr int32_t PRES_RETCODE_OUT_OF_RESOURCES = 0x020D1003;
constexpr int32_t PRES_RETCODE_NOT_ENABLED = 0x020D1004;
constexpr int32_t PRES_RETCODE_IMMUTABLE_POLICY = 0x020D1005;
constexpr int32_t PRES_RETCODE_PRECONDITION_NOT_MET = 0x020D1007;
constexpr int32_t PRES_RETCODE_TIMEOUT = 0x020D100A;
constexpr int32_t PRES_RETCODE_BAD_PARAMETER = 0x020D100D;
constexpr int32_t PRES_RETCODE_WAIT_IN_PROGRESS = 0x020D100E;
constexpr int32_t PRES_RETCODE_CONDITION_NOT_ATTACHED = 0x020D100F;

extern const QEXLogMessage PRESLog_COPY_SEQUENCE_FAILURE_s;       // "!copy sequence for %s"
extern const QEXLogMessage PRESLog_GET_BUFFER_FAILURE_s;          // "!get buffer for %s"
extern const QEXLogMessage PRESLog_SERIALIZATION_ERROR_s;         // "serialization error: %s"
extern const QEXLogMessage PRESLog_DESERIALIZATION_ERROR_s;       // "deserialization error: %s"
extern const QEXLogMessage PRESLog_LOCATOR_COUNT_OUT_OF_RANGE_dd; // "locator count %d outside the list's room of %d"
extern const QEXLogMessage PRESLog_STRING_SEQUENCE_LENGTH_du;     // "string sequence length %d passes its buffer of %u octets"
extern const QEXLogMessage PRESLog_STRING_SEQUENCE_UNTERMINATED;  // "string sequence without a final terminator"
extern const QEXLogMessage PRESLog_STRING_SPACE_EXCEEDED_dd;      // "string space exceeded: %d octets needed, %d left"

// The argument-check rule of the module: when COND holds, "!precondition: %s" with TEXT (the
// expression as the module's messages name it) at error level under SUBMODULE, the hook, then
// ACTION.
#define PRES_precondition(SUBMODULE, METHOD, COND, TEXT, ACTION)                                    \
  do {                                                                                              \
    if (COND) {                                                                                     \
      QEXLog_emit(PRESLog_g_module, (SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_PRECONDITION_s, \
                  (TEXT));                                                                          \
      QEXLog_onPreconditionFailed();                                                                \
      ACTION;                                                                                       \
    }                                                                                               \
  } while (0)

// An error line of the module under SUBMODULE.
#define PRES_logError(SUBMODULE, METHOD, ...) \
  QEXLog_emit(PRESLog_g_module, (SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define PRES_logWarning(SUBMODULE, METHOD, ...) \
  QEXLog_emit(PRESLog_g_module, (SUBMODULE), QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)

// A fault of a peer's data that a parser of the module refuses: the detail as a warning under
// SUBMODULE, and FAULT (a literal that names the fault) noted for the one site that drops the
// data and logs the drop, rate-limited (platform/log_rate.h), so that bad data at line rate
// cannot flood the log.
#define PRES_logInputFault(SUBMODULE, METHOD, FAULT, ...) \
  do {                                                    \
    QEXLog_noteInputFault(FAULT);                         \
    PRES_logWarning((SUBMODULE), (METHOD), __VA_ARGS__);  \
  } while (0)
