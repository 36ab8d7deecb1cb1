// The messages of the DynamicData operations (ids 0x020F4000 + n), logged under the DynamicData
// submodule of the function interface.
#pragma once

#include "api/base/api_log.h"
#include "api/typecode/typecode_size.h"  // "typecode error %d on %s"

extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s;            // "stream error trying to access %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss;   // "... access %s of type %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss;    // "... access member %s in type %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_UNKNOWN_DISCRIMINATOR_d;   // "WARNING: unknown union discriminator %d"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s;          // "internal error trying to %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_PROPERTY_INVALID_s;        // "property invalid: %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_PROPERTIES_INCONSISTENT_ss;  // "properties inconsistent: %s, %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d;        // "invalid operation, bound to member id %d"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s;          // "invalid operation, %s already bound"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s;     // "type not supported (%s)"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_KEY_NOT_SUPPORTED_s;      // "key field not supported (%s)"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s;         // "!create %s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_FAILURE_s;                // "!%s"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW;           // "unable to grow buffer"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED;     // "type not initialized"
extern const QEXLogMessage DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd;       // "field %s (id=%d) not found"

// True, with "typecode error %d on %s" logged under method (the DynamicData submodule), when a
// type-code query failed with ex; false when ex is no exception.
bool DDS_DynamicDataLog_typecodeFailedI(const char *method, DDS_ExceptionCode_t ex, const char *query);
