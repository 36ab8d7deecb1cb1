#include "presentation/pres_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
}  // namespace

const QEXLogMessage PRESLog_COPY_SEQUENCE_FAILURE_s = {QEXLog_makeId(M, 0, 0x001), "!copy sequence for %s\n"};
const QEXLogMessage PRESLog_GET_BUFFER_FAILURE_s = {QEXLog_makeId(M, 0, 0x002), "!get buffer for %s\n"};
const QEXLogMessage PRESLog_SERIALIZATION_ERROR_s = {QEXLog_makeId(M, 0, 0x003), "serialization error: %s\n"};
const QEXLogMessage PRESLog_DESERIALIZATION_ERROR_s = {QEXLog_makeId(M, 0, 0x004), "deserialization error: %s\n"};
const QEXLogMessage PRESLog_LOCATOR_COUNT_OUT_OF_RANGE_dd = {QEXLog_makeId(M, 0, 0x005),
                                                            "locator count %d outside the list's room of %d\n"};
const QEXLogMessage PRESLog_STRING_SEQUENCE_LENGTH_du = {
    QEXLog_makeId(M, 0, 0x006), "string sequence length %d passes its buffer of %u octets\n"};
const QEXLogMessage PRESLog_STRING_SEQUENCE_UNTERMINATED = {QEXLog_makeId(M, 0, 0x007),
                                                           "string sequence without a final terminator\n"};
const QEXLogMessage PRESLog_STRING_SPACE_EXCEEDED_dd = {QEXLog_makeId(M, 0, 0x008),
                                                       "string space exceeded: %d octets needed, %d left\n"};
