/*
 * Builds the constant log messages that other code refers to by symbol. Each pairs an id, packed
 * from the module value, the number 4 and its own serial, with a printf-style text ending in a
 * newline.
 */
#include "rtps/rtps_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_MIG;
}  // namespace

const QEXLogMessage MIGLog_SPACE_ASSERT_FAILURE = {QEXLog_makeId(M, 4, 0x001), "!space assert\n"};
const QEXLogMessage MIGLog_SERIALIZE_BUFFER_TOO_SMALL = {QEXLog_makeId(M, 4, 0x002), "serialize buffer too small\n"};
const QEXLogMessage MIGLog_GET_TIME_FAILURE = {QEXLog_makeId(M, 4, 0x003), "!getTime\n"};
const QEXLogMessage MIGLog_ENCODED_SIZE_TOO_LARGE_dd = {QEXLog_makeId(M, 4, 0x004),
                                                        "encoded submessage size %d exceeds room %d\n"};
// Takes two ints in this order: the amount to change the transport limit by, then the value it
// must not exceed.
const QEXLogMessage MIGLog_ENCODED_MESSAGE_TOO_LARGE_dd = {
    QEXLog_makeId(M, 4, 0x005),
    "Secure DDS does not support fragmenting encoded messages that would be unfragmented if unencoded. Please "
    "either increase or decrease your transport message_size_max by %d, but do not increase it to more than %d. "
    "If you are using batching, please reduce your max_data_bytes.\n"};
const QEXLogMessage MIGLog_FAULT_INJECTION_DISABLED_s = {QEXLog_makeId(M, 4, 0x006),
                                                         "%s ignored: fault injection is disabled\n"};
