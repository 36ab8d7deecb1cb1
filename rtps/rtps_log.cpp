#include "rtps/rtps_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_MIG;
}  // namespace

const QEXLogMessage MIGLog_SPACE_ASSERT_FAILURE = {QEXLog_makeId(M, 4, 0x001), "!space assert\n"};
const QEXLogMessage MIGLog_SERIALIZE_BUFFER_TOO_SMALL = {QEXLog_makeId(M, 4, 0x002), "serialize buffer too small\n"};
const QEXLogMessage MIGLog_GET_TIME_FAILURE = {QEXLog_makeId(M, 4, 0x003), "!getTime\n"};
const QEXLogMessage MIGLog_ENCODED_SIZE_TOO_LARGE_dd = {QEXLog_makeId(M, 4, 0x004),
                                                        "encoded submessage size %d exceeds room %d\n"};
