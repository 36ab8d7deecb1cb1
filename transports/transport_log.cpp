#include "transports/transport_log.h"

#include "platform/os_error.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_TRANSPORT;
}

const QEXLogMessage ZOVA_TransportLog_FAMILY_NOT_SUPPORTED = {QEXLog_makeId(M, 0, 0x001), "family not supported\n"};
const QEXLogMessage ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX = {QEXLog_makeId(M, 2, 0x001),
                                                               "setsockopt(%s) error %#X\n"};
const QEXLogMessage ZOVA_TransportLog_GETSOCKOPT_FAILURE_sX = {QEXLog_makeId(M, 2, 0x002),
                                                               "getsockopt(%s) error %#X\n"};
const QEXLogMessage ZOVA_TransportLog_MULTICAST_ALREADY_ADDED = {
    QEXLog_makeId(M, 2, 0x003), "Multicast address may have already been added to interface.\n"};
const QEXLogMessage ZOVA_TransportLog_NO_MULTICAST_INTERFACE = {QEXLog_makeId(M, 2, 0x004),
                                                                "No interface found enabled for multicast.\n"};
const QEXLogMessage ZOVA_TransportLog_INVALID_PORT_d = {QEXLog_makeId(M, 2, 0x005), "invalid port %d\n"};
const QEXLogMessage ZOVA_TransportLog_PORT_IN_USE_X = {QEXLog_makeId(M, 2, 0x006), "%#X in use\n"};
const QEXLogMessage ZOVA_TransportLog_PORT_IN_USE_d = {QEXLog_makeId(M, 2, 0x007), "%d port in use\n"};
const QEXLogMessage ZOVA_TransportLog_BOUND_TO_X = {QEXLog_makeId(M, 2, 0x008), "bound to %#X\n"};
const QEXLogMessage ZOVA_TransportLog_SEND_BUFFER_NOT_SET_dd = {
    QEXLog_makeId(M, 2, 0x009),
    "The specified send_socket_buffer_size, %d, was not set. The actual send socket buffer size is %d\n"};
const QEXLogMessage ZOVA_TransportLog_RECV_BUFFER_NOT_SET_dd = {
    QEXLog_makeId(M, 2, 0x00A),
    "The specified recv_socket_buffer_size, %d, was not set. The actual receive socket buffer size is %d\n"};
const QEXLogMessage ZOVA_TransportLog_UNRESOLVED_IPV6_HOST_s = {
    QEXLog_makeId(M, 2, 0x00B), "Warning: Could not resolve hostname \"%s\" to IPv6 address\n"};
const QEXLogMessage ZOVA_TransportLog_PROPERTY_DEPRECATED_s = {QEXLog_makeId(M, 1, 0x001),
                                                               "property '%s' has been deprecated\n"};
const QEXLogMessage ZOVA_TransportLog_NO_INTERFACE_TRACKING = {QEXLog_makeId(M, 1, 0x002),
                                                               "no interface tracking enabled\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACE_EVENT_sss = {QEXLog_makeId(M, 1, 0x003),
                                                             "detected event on interface %s (%s): %s\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACE_EVENT_ss = {QEXLog_makeId(M, 1, 0x004),
                                                            "detected event on interface %s: %s\n"};
const QEXLogMessage ZOVA_TransportLog_MULTICAST_SET_OPTION_FAILED_sxx = {
    QEXLog_makeId(M, 1, 0x005), "%s: multicast set option x%x failed with code x%x \n"};
const QEXLogMessage ZOVA_TransportLog_SKIPPED_INTERFACE_ss = {QEXLog_makeId(M, 3, 0x001),
                                                              "skipped interface %s, address: %s\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACES_UP_AND_RUNNING = {
    QEXLog_makeId(M, 3, 0x002), "interfaces are assumed to be UP and RUNNING\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACE_ssX = {QEXLog_makeId(M, 3, 0x003),
                                                       "interface: %s, address: %s, flag: %#X\n"};
const QEXLogMessage ZOVA_TransportLog_NO_MATCHING_INTERFACES_s = {
    QEXLog_makeId(M, 3, 0x004), "WARNING: No interfaces for transport %s match allowed patterns\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACE_ENABLED_sdd = {QEXLog_makeId(M, 3, 0x005),
                                                               "interface %s, enabled=%d, multicast=%d\n"};
const QEXLogMessage ZOVA_TransportLog_INTERFACE_ENABLED_ssdd = {QEXLog_makeId(M, 3, 0x006),
                                                                "interface %s (%s), enabled=%d, multicast=%d\n"};
const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_MULTICAST_CREATED_sd = {
    QEXLog_makeId(M, 4, 0x001), "Created receive resource for multicast %s:%d\n"};
const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_CREATED_d = {QEXLog_makeId(M, 4, 0x002),
                                                                "Created receive resource for port %d\n"};
const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_MULTICAST_DELETED_sd = {
    QEXLog_makeId(M, 4, 0x003), "Deleted receive resource for multicast %s:%d\n"};
const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_DELETED_d = {QEXLog_makeId(M, 4, 0x004),
                                                                "Deleted receive resource for port %d\n"};
const QEXLogMessage ZOVA_TransportLog_BLOCKING_ON_sX = {QEXLog_makeId(M, 4, 0x005), "%s blocking on %#X\n"};
const QEXLogMessage ZOVA_TransportLog_WOKE_UP_s = {QEXLog_makeId(M, 4, 0x006), "%s woke up\n"};
const QEXLogMessage ZOVA_TransportLog_UNKNOWN_MESSAGE_ssusu = {QEXLog_makeId(M, 4, 0x007),
                                                               "%s: %s on socket %u from host %s port %u\n"};
const QEXLogMessage ZOVA_TransportLog_RECEIVED_V4_sdXd = {QEXLog_makeId(M, 4, 0x008),
                                                          "%s received %d bytes from %#X|%d\n"};
const QEXLogMessage ZOVA_TransportLog_RECEIVED_V6_sdXXXXd = {QEXLog_makeId(M, 4, 0x009),
                                                             "%s received %d bytes to %#X:%#X:%#X:%#X|%d\n"};
const QEXLogMessage ZOVA_TransportLog_SIGNALLING_sX = {QEXLog_makeId(M, 4, 0x00A), "%s signalling %#X\n"};
const QEXLogMessage ZOVA_TransportLog_DATAGRAM_TOO_LONG_dd = {
    QEXLog_makeId(M, 4, 0x00B), "dropped a datagram of %d bytes, longer than message_size_max %d\n"};
const QEXLogMessage ZOVA_TransportLog_SENDRESOURCE_CREATED_Xd = {QEXLog_makeId(M, 5, 0x001),
                                                                 "Created send resource for %#X:%d\n"};
const QEXLogMessage ZOVA_TransportLog_SENDRESOURCE_DELETED = {QEXLog_makeId(M, 5, 0x002), "Deleted send resource\n"};
const QEXLogMessage ZOVA_TransportLog_SENT_V4_sdXd = {QEXLog_makeId(M, 5, 0x003), "%s sent %d bytes to %#X|%d\n"};
const QEXLogMessage ZOVA_TransportLog_SENT_V6_sdXXXXd = {QEXLog_makeId(M, 5, 0x004),
                                                         "%s sent %d bytes to %#X:%#X:%#X:%#X|%d\n"};
const QEXLogMessage ZOVA_TransportLog_REDUCING_MESSAGE_SIZE_sddd = {
    QEXLog_makeId(M, 6, 0x001), "%s: Reducing message_size_max from %d to %d, for protocol_overhead_max %d\n"};
const QEXLogMessage ZOVA_TransportLog_PUBLIC_ADDRESS_UNRESOLVED_s = {QEXLog_makeId(M, 6, 0x002),
                                                                     "error resolving public IP address '%s'\n"};
const QEXLogMessage ZOVA_TransportLog_PROPERTY_INVALID_sd = {QEXLog_makeId(M, 6, 0x003),
                                                             "invalid property %s: %d\n"};

void ZOVA_TransportLog_osFailure(uint32_t submodule, uint32_t level, const char *method, const char *osCall,
                                 int error) {
  if (QEXLog_gate(&ZOVA_TransportLog_g_module, submodule, level)) {
    char text[QEXOsapiUtility_ERROR_STRING_SIZE];
    QEXLog_printFunctionMessage(method, &QEX_LOG_OS_FAILURE_sXs, osCall, error,
                                QEXOsapiUtility_getErrorString(text, sizeof text, error));
  }
}
