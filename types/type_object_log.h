// Log templates and precondition helpers of the TypeObject operations (the TypeObject submodule of
// the CDR module). Not part of the interface.
#pragma once

#include "cdr/cdr_log.h"
#include "platform/log.h"
#include "types/type_object_sequence.h"

extern const QEXLogMessage QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s;          // "types are not assignable: %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_NOT_ASSIGNABLE_ss;         // "types are not assignable: %s: %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss;        // "types are not assignable: %s: %s, %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_NOT_EQUAL_s;               // "types are not equal: %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_NOT_EQUAL_ss;              // "types are not equal: %s, %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd; // "members are not assignable: %s: %s (ID=%d)"
extern const QEXLogMessage QEXCdrTypeObjectLog_MEMBERS_NOT_EQUAL_ssd;     // "members are not equal: %s: %s (ID=%d)"
extern const QEXLogMessage QEXCdrTypeObjectLog_LABEL_DIFFERENT_IDS_dss;   // "members selected by the same label (%d) ..."
extern const QEXLogMessage QEXCdrTypeObjectLog_BOUNDS_NOT_ASSIGNABLE_dd;  // "collection bounds are not assignable: %d, %d"
extern const QEXLogMessage QEXCdrTypeObjectLog_SERIALIZATION_ERROR_s;     // "serialization error: %s"
extern const QEXLogMessage QEXCdrTypeObjectLog_SIZE_NEGATIVE_sd;          // "%s:TypeObject deserialized size (%d) < 0"
extern const QEXLogMessage QEXCdrTypeObjectLog_SIZE_EXCEEDS_sdd;          // "%s:TypeObject deserialized size ... exceeds"
extern const QEXLogMessage QEXCdrTypeObjectLog_CANNOT_SERIALIZE_sd;       // "%s: TypeObject cannot be serialized. ..."
extern const QEXLogMessage QEXCdrTypeObjectLog_CANNOT_DESERIALIZE_sd;     // "%s: TypeObject cannot be deserialized. ..."

#define QEX_TO_SUB QEXCdrLog_SUBMODULE_TYPE_OBJECT
#define QEX_TO_ERROR(METHOD, ...) QEXLog_emit(QEXCdrLog_g_module, QEX_TO_SUB, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define QEX_TO_WARN(METHOD, ...) QEXLog_emit(QEXCdrLog_g_module, QEX_TO_SUB, QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)
// "!precondition: <expression>" at error level under the TypeObject submodule, then ACTION.
#define QEX_TO_PRECONDITION(METHOD, COND, ACTION) QEXCdr_preconditionIn(QEX_TO_SUB, METHOD, COND, ACTION)

namespace qex_cdr_type_object {
// A heap copy of a name (an empty one for null), freed as the TypeObject and TypeCode records free
// their names; null after logging the heap message under method.
char *copyName(const char *name, const char *method);
}  // namespace qex_cdr_type_object
