// Log templates and submodule bits of the CDR module (message ids 0x0207xxxx).
#pragma once

#include "korvane/cdr/cdr_precondition.h"
#include "platform/log.h"

// Submodule bits of the CDR module's mask pair.
constexpr uint32_t QEXCdrLog_SUBMODULE_STREAM = 0x1;
constexpr uint32_t QEXCdrLog_SUBMODULE_TYPECODE = 0x2;
constexpr uint32_t QEXCdrLog_SUBMODULE_TYPE_PLUGIN = 0x4;
constexpr uint32_t QEXCdrLog_SUBMODULE_TYPE = 0x8;

extern const QEXLogMessage QEXCdrLog_SEQUENCE_LENGTH_EXCEEDS_MAXIMUM_dd;  // 0x02070004
extern const QEXLogMessage QEXCdrLog_INVALID_ENUMERATOR_VALUE_ds;         // 0x02070006
extern const QEXLogMessage QEXCdrLog_UNASSIGNABLE_SAMPLE_s;               // 0x02070007
extern const QEXLogMessage QEXCdrLog_INCONSISTENT_VALUE_s;                // "inconsistent value: %s\n"
extern const QEXLogMessage QEXCdrLog_INCONSISTENT_VALUES_ss;              // "inconsistent values: %s and %s\n"
extern const QEXLogMessage QEXCdrLog_INVALID_PROPERTY_s;                  // "invalid property %s\n"
extern const QEXLogMessage QEXCdrLog_UNEXPECTED_PROPERTY_VALUE_s;         // "unexpected property value for %s property\n"
extern const QEXLogMessage QEXCdrLog_SEQUENCE_INDEX_OUT_OF_BOUNDS;        // "index out of bounds\n"
extern const QEXLogMessage QEXCdrLog_SEQUENCE_SET_LENGTH_dd;              // "maximum %d < length %d\n"
extern const QEXLogMessage QEXCdrLog_WIRE_DATA_DROPPED_s;                 // "dropped malformed data: %s\n"

// The precondition rule of korvane/cdr/cdr_precondition.h under another submodule of the CDR module.
void QEXCdrLog_preconditionFailedIn(uint32_t submodule, const char *method, const char *expression);

#define QEXCdr_preconditionIn(SUBMODULE, METHOD, COND, ACTION)            \
  do {                                                                    \
    if (__builtin_expect(!!(COND), 0)) {                                  \
      QEXCdrLog_preconditionFailedIn((SUBMODULE), (METHOD), #COND);       \
      ACTION;                                                             \
    }                                                                     \
  } while (0)
