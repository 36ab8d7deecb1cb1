/*
 * Defines the discovery module's log templates, each a numeric id paired with a printf-style text
 * that the DISC_log macros pass on for output. The ids fall into two groups, told apart by the
 * middle argument of makeId: 0 for data and resource-limit messages, 2 for what the simple
 * discovery plug-ins report about their entities. The header must be included here, because a
 * const at namespace scope is local to its source file unless an extern declaration comes first. A
 * letter suffix on a name gives the types of the arguments in order, and callers must pass exactly
 * those.
 */
#include "discovery/disc_log.h"

namespace {
// The module part shared by the ids below. With it, makeId(M, 2, 0x01D) gives 0x020C201D: the 2 is
// the fourth hex digit from the right and the message number fills the last three.
constexpr uint32_t M = QEXLog_MODULE_DISC;
}  // namespace

const QEXLogMessage DISCLog_OUT_OF_BUFFERS = {QEXLog_makeId(M, 0, 0x001), "out of buffers\n"};
const QEXLogMessage DISCLog_UNMATCHED_MAX_LENGTH_d = {QEXLog_makeId(M, 0, 0x002),
                                                      "unmatched max length in sequence: %d\n"};
// Takes the number found, a word for the kind of list, and the limit, in that order. The text is
// joined from adjacent literals, so each piece keeps its trailing space; without it two words
// would run together.
const QEXLogMessage DISCLog_LOCATOR_FILTER_LOCATORS_dsd = {
    QEXLog_makeId(M, 0, 0x003),
    "Found %d %s locators. This number exceeds the maximum number of locators per list allowed in this version "
    "of the library (%d). This is usually caused because the remote participant has sent too many locators. In "
    "some cases, this may prevent communication with the remote participant. Please consider reviewing the "
    "network interfaces configured in the remote participant. Also, you can prevent this warning by changing the "
    "value of 'dds.domain_participant.max_announced_locator_list_size' property in the remote participant.\n"};
// The three host, app and instance words are padded to eight hex digits, so 0x1A prints as
// 0x0000001A. Unlike the message above, it names the sender but not how many locators came.
const QEXLogMessage DISCLog_REMOTE_PARTICIPANT_LOCATORS_xxxsd = {
    QEXLog_makeId(M, 0, 0x004),
    "Remote participant (host=0x%08X, app=0x%08X, instance=0x%08X) sent a number of %s locators that exceeds the "
    "maximum number of locators per list allowed in this version of the library (%d). This is usually caused "
    "because the remote participant has sent too many locators. In some cases, this may prevent communication "
    "with the remote participant. Please consider reviewing the network interfaces configured in the remote "
    "participant. Also, you can prevent this warning by changing the value of "
    "'dds.domain_participant.max_announced_locator_list_size' property in the remote participant.\n"};
// For a list that is cut short by a limit above zero; the next message covers a limit of 0, where
// nothing of the list is received.
const QEXLogMessage DISCLog_TRANSPORT_INFO_INCOMPLETE = {
    QEXLog_makeId(M, 0, 0x005),
    "Will not receive the entire transport_info list. Check that the domain participant's resource limit, "
    "transport_info_list_max_length, is large enough\n"};
const QEXLogMessage DISCLog_TRANSPORT_INFO_DISABLED = {
    QEXLog_makeId(M, 0, 0x006),
    "Did not receive the transport_info list because domain participant's resource limit: "
    "transport_info_list_max_length = 0\n"};
const QEXLogMessage DISCLog_CONTENT_FILTER_UNREADABLE = {
    QEXLog_makeId(M, 0, 0x007),
    "content filter could not be deserialized. Discovery will proceed but writer-side filtering will be "
    "disabled\n"};
// Names a limit of 0 as the cause, so it fits only that case. The message after it is for a limit
// that is set but where sending still had trouble.
const QEXLogMessage DISCLog_TYPE_OBJECT_NOT_SENT_s = {
    QEXLog_makeId(M, 0, 0x008),
    "Not sending the type object information associated with the topic %s, since "
    "type_object_max_serialized_length parameter in <domainQos>.resource_limits is set to 0\n"};
const QEXLogMessage DISCLog_TYPE_OBJECT_SEND_PROBLEM_s = {
    QEXLog_makeId(M, 0, 0x009),
    "Problems sending the type object information associated with the topic %s. Check "
    "type_object_max_serialized_length parameter in <domainQos>.resource_limits\n"};
const QEXLogMessage DISCLog_TYPE_CODE_NOT_SENT_s = {
    QEXLog_makeId(M, 0, 0x00A),
    "Not sending the type code information associated with the topic %s, since type_code_max_serialized_length "
    "parameter in <domainQos>.resource_limits is set to 0\n"};
const QEXLogMessage DISCLog_TYPE_CODE_SEND_PROBLEM_s = {
    QEXLog_makeId(M, 0, 0x00B),
    "Problems sending the type code information associated with the topic %s. Check "
    "type_code_max_serialized_length parameter in <domainQos>.resource_limits\n"};
// Points to the deserialized limit, whereas the two sending messages above name the serialized
// one. Type code differs: its sending and receiving messages name the same limit.
const QEXLogMessage DISCLog_TYPE_OBJECT_RECEIVE_PROBLEM = {
    QEXLog_makeId(M, 0, 0x00C),
    "Problems receiving type object information. Check type_object_max_deserialized_length parameter in "
    "<domainQos>.resource_limits\n"};
const QEXLogMessage DISCLog_TYPE_CODE_RECEIVE_PROBLEM = {
    QEXLog_makeId(M, 0, 0x00D),
    "Problems receiving type code information. Check type_code_max_serialized_length parameter in "
    "<domainQos>.resource_limits\n"};
// The argument is the property's name. Its value must not be passed, since that would put the
// password in the log.
const QEXLogMessage DISCLog_PROPERTY_NOT_PROPAGATED_s = {
    QEXLog_makeId(M, 0, 0x00E), "property %s is not propagated: its value is a password\n"};

// The messages both simple discovery plug-ins log about their own entities.
const QEXLogMessage DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT = {QEXLog_makeId(M, 2, 0x007), "!create local endpoint\n"};
const QEXLogMessage DISCLog_PLUGIN_ENABLE_ENDPOINT = {QEXLog_makeId(M, 2, 0x008), "!enable endpoint\n"};
const QEXLogMessage DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT = {QEXLog_makeId(M, 2, 0x009), "!destroy local endpoint\n"};
// Has no exclamation mark because it describes a bad value and not a step that failed.
const QEXLogMessage DISCLog_PLUGIN_INVALID_INSTANCE_HANDLE = {QEXLog_makeId(M, 2, 0x00D), "invalid instance handle\n"};
const QEXLogMessage DISCLog_PLUGIN_REGISTER_INSTANCE = {QEXLog_makeId(M, 2, 0x00E), "!register instance\n"};
const QEXLogMessage DISCLog_PLUGIN_WRITE = {QEXLog_makeId(M, 2, 0x00F), "!write\n"};
const QEXLogMessage DISCLog_PLUGIN_DISPOSE = {QEXLog_makeId(M, 2, 0x010), "!dispose\n"};
const QEXLogMessage DISCLog_PLUGIN_CREATE_GROUP = {QEXLog_makeId(M, 2, 0x01D), "!create group\n"};
const QEXLogMessage DISCLog_PLUGIN_DESTROY_GROUP = {QEXLog_makeId(M, 2, 0x01F), "!destroy group\n"};
const QEXLogMessage DISCLog_PLUGIN_REGISTER_TYPE = {QEXLog_makeId(M, 2, 0x020), "!register type\n"};
const QEXLogMessage DISCLog_PLUGIN_CREATE_TYPE = {QEXLog_makeId(M, 2, 0x021), "!create type\n"};
const QEXLogMessage DISCLog_PLUGIN_CREATE_TOPIC = {QEXLog_makeId(M, 2, 0x022), "!create topic\n"};
const QEXLogMessage DISCLog_PLUGIN_REGISTER_PLUGIN = {QEXLog_makeId(M, 2, 0x029), "!register plugin\n"};
const QEXLogMessage DISCLog_PLUGIN_DESTROY_TOPIC = {QEXLog_makeId(M, 2, 0x02E), "!destroy topic\n"};
// From here on the numbers fill gaps left above: 0x0A and 0x0B lie between 0x009 and 0x00D. A new
// message needs a number unused in the whole group, so checking the last line is not enough.
const QEXLogMessage DISCLog_PLUGIN_ASSERT_REMOTE_ENDPOINT = {QEXLog_makeId(M, 2, 0x0A), "!assert remote endpoint\n"};
const QEXLogMessage DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT = {QEXLog_makeId(M, 2, 0x0B), "!remove remote endpoint\n"};
const QEXLogMessage DISCLog_PLUGIN_TAKE = {QEXLog_makeId(M, 2, 0x1B), "!take\n"};
const QEXLogMessage DISCLog_PLUGIN_GET_KEY = {QEXLog_makeId(M, 2, 0x1C), "!get key\n"};
const QEXLogMessage DISCLog_PLUGIN_ENABLE_GROUP = {QEXLog_makeId(M, 2, 0x1E), "!enable group\n"};
const QEXLogMessage DISCLog_PLUGIN_ENABLE_TOPIC = {QEXLog_makeId(M, 2, 0x24), "!enable topic\n"};
