// Log templates and submodule bits of the protocol module (message ids 0x020Bxxxx): the receive
// facades, the reader and writer protocol services and the parts they share.
#pragma once

#include <cstdint>

#include "platform/log.h"

// Submodule bits of the protocol module's mask pair.
constexpr uint32_t COMMENDLog_SUBMODULE_FRAGMENT_TABLE = 0x1;
constexpr uint32_t COMMENDLog_SUBMODULE_FACADE = 0x2;
constexpr uint32_t COMMENDLog_SUBMODULE_BITMAP = 0x4;
constexpr uint32_t COMMENDLog_SUBMODULE_BE_WRITER = 0x10;
constexpr uint32_t COMMENDLog_SUBMODULE_BE_READER = 0x20;
constexpr uint32_t COMMENDLog_SUBMODULE_SR_READER = 0x80;
constexpr uint32_t COMMENDLog_SUBMODULE_ANON_READER = 0x200;

// The level bit that switches on the per-worker send and receive timings.
constexpr uint32_t COMMENDLog_LEVEL_TIMING = 0x100;

// The module's precondition rule with the expression text: "!precondition: %s".
#define COMMEND_precondition(SUBMODULE, METHOD, COND, ACTION) \
  QEXLog_precondition(COMMENDLog_g_module, (SUBMODULE), (METHOD), (COND), ACTION)
// The same without the text: "!precondition".
#define COMMEND_preconditionNoText(SUBMODULE, METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(COMMENDLog_g_module, (SUBMODULE), (METHOD), (COND), ACTION)
// A message of the module at a level.
#define COMMEND_log(SUBMODULE, LEVEL, METHOD, ...) QEXLog_emit(COMMENDLog_g_module, (SUBMODULE), (LEVEL), (METHOD), __VA_ARGS__)

// Templates of the module.
extern const QEXLogMessage COMMENDLog_NO_HEAP_STRUCTURE_d;           // "no space on heap for structure of size %d bytes"
extern const QEXLogMessage COMMENDLog_NO_HEAP_STRUCTURE_ALIGNED_dd;  // "... of size %d bytes aligned at %d bytes"
extern const QEXLogMessage COMMENDLog_NO_HEAP_ARRAY_dd;  // "no space on heap for array with %d elements of size %d bytes"
extern const QEXLogMessage COMMENDLog_CREATE_TABLE_FAILURE_s;   // "!create table %s"
extern const QEXLogMessage COMMENDLog_CREATE_WORKER_OBJECT_FAILURE;  // "!create worker-specific object"
extern const QEXLogMessage COMMENDLog_START_FAILURE_s;          // "!start %s"
extern const QEXLogMessage COMMENDLog_LOCK_FAILURE_s;           // "!lock %s"
extern const QEXLogMessage COMMENDLog_GOTO_KEY_FAILURE_s;       // "!goto key %s"
extern const QEXLogMessage COMMENDLog_GOTO_WR_FAILURE_s;        // "!goto WR %s"
extern const QEXLogMessage COMMENDLog_MODIFY_FAILURE_s;         // "!modify %s"
extern const QEXLogMessage COMMENDLog_REMOVE_RECORD_FAILURE_s;  // "!remove record %s"
extern const QEXLogMessage COMMENDLog_REMOVE_TABLE_FAILURE_s;   // "!remove table %s"
extern const QEXLogMessage COMMENDLog_WORKER_EA_FAILURE_s;      // "worker %s !EA"
extern const QEXLogMessage COMMENDLog_RECEIVE_THREAD_STARTING_sdd;  // "receive thread starting up: name=%s, priority=%d, stack=%dB"
extern const QEXLogMessage COMMENDLog_PARSING_MESSAGE_s;        // "%s parsing message"
extern const QEXLogMessage COMMENDLog_DISOWNING_RESOURCE_s;     // "%s disowning receive resource"
extern const QEXLogMessage COMMENDLog_GET_CONTEXT_FAILURE_s;    // "!%s get interpreter context"
extern const QEXLogMessage COMMENDLog_INVALID_FRAGMENT_NUMBER_dd;  // "asserted invalid fragment number input, ..."
