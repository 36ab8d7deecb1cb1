// Log templates and submodule bits of the RTPS message module (message ids 0x020Axxxx).
#pragma once

#include "platform/log.h"

// Submodule bits of the RTPS message module's mask pair.
constexpr uint32_t MIGLog_SUBMODULE_RTPS = 0x1;         // GUIDs, sequence numbers, bitmaps, writer infos, app acks
constexpr uint32_t MIGLog_SUBMODULE_INTERPRETER = 0x2;
constexpr uint32_t MIGLog_SUBMODULE_GENERATOR = 0x4;

// The level bit that switches on per-worker timing records.
constexpr uint32_t MIGLog_LEVEL_TIMING = 0x100;

extern const QEXLogMessage MIGLog_SPACE_ASSERT_FAILURE;        // "!space assert"
extern const QEXLogMessage MIGLog_SERIALIZE_BUFFER_TOO_SMALL;  // "serialize buffer too small"
extern const QEXLogMessage MIGLog_GET_TIME_FAILURE;            // "!getTime"
extern const QEXLogMessage MIGLog_ENCODED_SIZE_TOO_LARGE_dd;   // "encoded submessage size %d exceeds room %d"
extern const QEXLogMessage MIGLog_ENCODED_MESSAGE_TOO_LARGE_dd;  // "Secure DDS does not support fragmenting ..."
extern const QEXLogMessage MIGLog_FAULT_INJECTION_DISABLED_s;    // "%s ignored: fault injection is disabled"

// The module's precondition rule: "!precondition" without the expression text, under the given
// submodule, then the hook, then ACTION.
#define MIG_precondition(SUBMODULE, METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(MIGLog_g_module, (SUBMODULE), (METHOD), (COND), ACTION)
