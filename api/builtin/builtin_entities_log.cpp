/*
 * Defines the failure templates of the built-in entities. Each pairs an id, which QEXLog_makeId
 * builds from the shared M and G plus a number of its own, with a text whose single %s names what
 * failed.
 */
#include "api/builtin/builtin_entities_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x93;
}  // namespace

const QEXLogMessage DDS_BUILTIN_LOG_ENABLE_s = {QEXLog_makeId(M, G, 0x00), "!enable %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_GET_s = {QEXLog_makeId(M, G, 0x02), "!get %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_DELETE_s = {QEXLog_makeId(M, G, 0x03), "!delete %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_PRECONDITION_s = {QEXLog_makeId(M, G, 0x04), "!precondition: %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_ADD_s = {QEXLog_makeId(M, G, 0x05), "!add %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_REMOVE_s = {QEXLog_makeId(M, G, 0x06), "!remove %s\n"};
const QEXLogMessage DDS_BUILTIN_LOG_ASSERT_s = {QEXLog_makeId(M, G, 0x07), "!assert %s\n"};
