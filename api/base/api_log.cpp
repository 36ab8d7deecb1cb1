/*
 * Holds the log masks and the message templates that the log macros of the function interface work
 * with. The macros pass the module to the core log, which drops a message when the masks leave out
 * its submodule or level. The three functions at the end let callers read or change those masks
 * while the program runs. Templates are constants: an id built from the module and a message
 * number, plus a printf-style format.
 */
#include "api/base/api_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
}  // namespace

// Every submodule, errors only.
QEXLogModule DDSLog_g_module = {{0xFFFFFFu}, {QEXLog_LEVEL_ERROR}};

// The end of a template's name lists its conversions in order, here one string. Arguments must
// match them in number and type, since the format is filled in at run time.
const QEXLogMessage DDS_LOG_BAD_PARAMETER_s = {QEXLog_makeId(M, 0, 0x00), "ERROR: Bad parameter: %s\n"};
const QEXLogMessage DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss = {
    QEXLog_makeId(M, 0, 0x01), "ERROR: Bad parameter: %s. Incompatible instance handle. Expected '%s' instance handle\n"};
const QEXLogMessage DDS_LOG_IMMUTABLE_POLICY_s = {QEXLog_makeId(M, 0, 0x02), "ERROR: Trying to change immutable policy %s\n"};
const QEXLogMessage DDS_LOG_OUT_OF_RESOURCES_s = {QEXLog_makeId(M, 0, 0x03), "ERROR: Out of resources for %s\n"};
const QEXLogMessage DDS_LOG_GET_FAILURE_s = {QEXLog_makeId(M, 0, 0x04), "ERROR: Failed to get %s\n"};
const QEXLogMessage DDS_LOG_SET_FAILURE_s = {QEXLog_makeId(M, 0, 0x05), "ERROR: Failed to set %s\n"};
const QEXLogMessage DDS_LOG_CREATE_FAILURE_s = {QEXLog_makeId(M, 0, 0x06), "ERROR: Failed to create %s\n"};
const QEXLogMessage DDS_LOG_DELETE_FAILURE_s = {QEXLog_makeId(M, 0, 0x07), "ERROR: Failed to delete %s\n"};
const QEXLogMessage DDS_LOG_INITIALIZE_FAILURE_s = {QEXLog_makeId(M, 0, 0x08), "ERROR: Failed to initialize %s\n"};
const QEXLogMessage DDS_LOG_FIELD_UNEQUAL_s = {QEXLog_makeId(M, 0, 0x09), "ERROR: Field %s unequal\n"};
// Takes two integers, so a wider value such as a size_t has to be converted to int before it is
// passed.
const QEXLogMessage DDS_LOG_MEMORY_ALLOCATION_dd = {QEXLog_makeId(M, 0, 0x0A), "memory allocation: original %d, new %d\n"};
// The numbers are not consecutive from here on, so the position of a template says nothing about
// its id.
const QEXLogMessage DDS_LOG_COPY_FAILURE_s = {QEXLog_makeId(M, 0, 0x21), "ERROR: Failed to copy %s\n"};
// Lets a ready-made text travel as an argument instead of as the format, so a percent sign in it
// is printed as it stands.
const QEXLogMessage DDS_LOG_ANY_s = {QEXLog_makeId(M, 0, 0x36), "%s\n"};
// The sequences' ownership refusal shares the id of the bad-parameter template.
const QEXLogMessage DDS_LOG_SEQUENCE_NOT_OWNER = {QEXLog_makeId(M, 0, 0x00), "ERROR: Sequence does not own element buffer\n"};
// The string comes first and the length second; swapping them would make the formatter read an
// integer as a pointer.
const QEXLogMessage DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd = {QEXLog_makeId(M, 0, 0x37),
                                                              "ERROR: error setting %s sequence length to %d\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_POLICY_s = {QEXLog_makeId(M, 0, 0x2B), "inconsistent QoS policy: %s\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_ss = {QEXLog_makeId(M, 0, 0x2C),
                                                        "inconsistent QoS policies: %s and %s\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_POLICIES_sss = {QEXLog_makeId(M, 0, 0x2D),
                                                         "inconsistent QoS policies: %s and %s. %s\n"};
const QEXLogMessage DDS_LOG_INCONSISTENT_ENTITY_ss = {QEXLog_makeId(M, 0, 0x810),
                                                      "found inconsistent entity %s, field %s\n"};
const QEXLogMessage DDS_LOG_SERIALIZATION_ERROR_s = {QEXLog_makeId(M, 0, 0x40), "serialization error: %s\n"};
const QEXLogMessage DDS_LOG_DESERIALIZATION_ERROR_s = {QEXLog_makeId(M, 0, 0x41), "deserialization error: %s\n"};

void DDS_Log_get_bitmaps(uint32_t *submoduleMask, uint32_t *instrumentationMask) {
  QEXLog_getModuleBitmaps(&DDSLog_g_module, submoduleMask, instrumentationMask);
}

// Takes both masks as they are, unlike DDS_Log_set_verbosity, which takes a level and leaves it to
// the core log to work out the mask.
void DDS_Log_set_bitmaps(uint32_t submoduleMask, uint32_t instrumentationMask) {
  QEXLog_setModuleBitmaps(&DDSLog_g_module, submoduleMask, instrumentationMask);
}

void DDS_Log_set_verbosity(uint32_t submoduleMask, int level) {
  QEXLog_setModuleVerbosity(&DDSLog_g_module, submoduleMask, level);
}
