/*
 * Defines the message templates of the CDR module and the two functions that report a failed
 * precondition. Each template pairs a message id with a printf format, and the letters ending a
 * name give the argument types in order, so a caller must pass matching arguments.
 */
#include "cdr/cdr_log.h"

const QEXLogMessage QEXCdrLog_SEQUENCE_LENGTH_EXCEEDS_MAXIMUM_dd = {
    QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x004), "sequence length (%d) exceeds maximum (%d)\n"};
const QEXLogMessage QEXCdrLog_INVALID_ENUMERATOR_VALUE_ds = {
    QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x006), "received invalid enumerator value %d for enumeration %s\n"};
const QEXLogMessage QEXCdrLog_UNASSIGNABLE_SAMPLE_s = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x007),
                                                       "unassignable sample of type %s\n"};
const QEXLogMessage QEXCdrLog_INCONSISTENT_VALUE_s = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x010),
                                                      "inconsistent value: %s\n"};
const QEXLogMessage QEXCdrLog_INCONSISTENT_VALUES_ss = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x011),
                                                        "inconsistent values: %s and %s\n"};
const QEXLogMessage QEXCdrLog_INVALID_PROPERTY_s = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x012),
                                                    "invalid property %s\n"};
const QEXLogMessage QEXCdrLog_UNEXPECTED_PROPERTY_VALUE_s = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x013),
                                                             "unexpected property value for %s property\n"};
const QEXLogMessage QEXCdrLog_SEQUENCE_INDEX_OUT_OF_BOUNDS = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x014),
                                                              "index out of bounds\n"};
// The maximum comes first here and the length second, the reverse of the sequence length message
// above.
const QEXLogMessage QEXCdrLog_SEQUENCE_SET_LENGTH_dd = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x015),
                                                       "maximum %d < length %d\n"};
const QEXLogMessage QEXCdrLog_WIRE_DATA_DROPPED_s = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x016),
                                                     "dropped malformed data: %s\n"};

// Reports under the stream submodule; code of another submodule uses the variant below, which
// takes the submodule bit.
void QEXCdrLog_preconditionFailed(const char *method, const char *expression) {
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_STREAM, QEXLog_LEVEL_ERROR, method,
              &QEX_LOG_PRECONDITION_s, expression);
  QEXLog_onPreconditionFailed();
}

// Logs first, then calls the common failure hook. If the hook returns, the QEXCdr_preconditionIn
// macro goes on to run its caller's action, such as a return.
void QEXCdrLog_preconditionFailedIn(uint32_t submodule, const char *method, const char *expression) {
  QEXLog_emit(QEXCdrLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, expression);
  QEXLog_onPreconditionFailed();
}
