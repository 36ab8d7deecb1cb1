/*
 * Defines the log templates that the protocol module's code hands by address to its logging
 * macros, each one a message id paired with a printf-style text. An id is made of the module
 * number, a second number and a counter that starts again at 1 under each second number, so 0x001
 * occurs under 0, 1 and 2 and still gives distinct ids. The header must be included before the
 * definitions: its extern declarations give these const objects external linkage, which a
 * namespace-scope const otherwise lacks.
 */
#include "protocol/commend_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
}  // namespace

const QEXLogMessage COMMENDLog_NO_HEAP_STRUCTURE_d = {QEXLog_makeId(M, 0, 0x001),
                                                      "no space on heap for structure of size %d bytes\n"};
const QEXLogMessage COMMENDLog_NO_HEAP_STRUCTURE_ALIGNED_dd = {
    QEXLog_makeId(M, 0, 0x002), "no space on heap for structure of size %d bytes aligned at %d bytes\n"};
const QEXLogMessage COMMENDLog_NO_HEAP_ARRAY_dd = {QEXLog_makeId(M, 0, 0x003),
                                                   "no space on heap for array with %d elements of size %d bytes\n"};
const QEXLogMessage COMMENDLog_CREATE_TABLE_FAILURE_s = {QEXLog_makeId(M, 0, 0x004), "!create table %s\n"};
const QEXLogMessage COMMENDLog_CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(M, 0, 0x005),
                                                               "!create worker-specific object\n"};
const QEXLogMessage COMMENDLog_START_FAILURE_s = {QEXLog_makeId(M, 0, 0x006), "!start %s\n"};
const QEXLogMessage COMMENDLog_LOCK_FAILURE_s = {QEXLog_makeId(M, 0, 0x007), "!lock %s\n"};
const QEXLogMessage COMMENDLog_GOTO_KEY_FAILURE_s = {QEXLog_makeId(M, 0, 0x008), "!goto key %s\n"};
const QEXLogMessage COMMENDLog_GOTO_WR_FAILURE_s = {QEXLog_makeId(M, 0, 0x009), "!goto WR %s\n"};
const QEXLogMessage COMMENDLog_MODIFY_FAILURE_s = {QEXLog_makeId(M, 0, 0x00A), "!modify %s\n"};
const QEXLogMessage COMMENDLog_REMOVE_RECORD_FAILURE_s = {QEXLog_makeId(M, 0, 0x00B), "!remove record %s\n"};
const QEXLogMessage COMMENDLog_REMOVE_TABLE_FAILURE_s = {QEXLog_makeId(M, 0, 0x00C), "!remove table %s\n"};
const QEXLogMessage COMMENDLog_WORKER_EA_FAILURE_s = {QEXLog_makeId(M, 0, 0x00D), "worker %s !EA\n"};
// The suffix of a name gives the arguments in order, here one string and two integers. The macros
// pass their variable arguments on, so a change to a conversion in the text has to go together
// with the name and every call.
const QEXLogMessage COMMENDLog_RECEIVE_THREAD_STARTING_sdd = {
    QEXLog_makeId(M, 1, 0x001), "receive thread starting up: name=%s, priority=%d, stack=%dB\n"};
const QEXLogMessage COMMENDLog_PARSING_MESSAGE_s = {QEXLog_makeId(M, 1, 0x002), "%s parsing message\n"};
const QEXLogMessage COMMENDLog_DISOWNING_RESOURCE_s = {QEXLog_makeId(M, 1, 0x003), "%s disowning receive resource\n"};
const QEXLogMessage COMMENDLog_GET_CONTEXT_FAILURE_s = {QEXLog_makeId(M, 1, 0x004), "!%s get interpreter context\n"};
const QEXLogMessage COMMENDLog_INVALID_FRAGMENT_NUMBER_dd = {
    QEXLog_makeId(M, 2, 0x001), "!asserted invalid fragment number input, lastFragmentNum = %d >maxfrags = %d\n"};
