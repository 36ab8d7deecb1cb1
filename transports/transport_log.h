// Log templates and submodule bits of the transport module (message ids 0x0208xxxx).
#pragma once

#include "platform/log.h"

// Submodule bits of the transport module's mask pair.
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_ADDRESS = 0x1;
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_SOCKETUTIL = 0x2;
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_UDPV4 = 0x10;  // also the IP interfaces
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_INTRA = 0x20;
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_SHMEM = 0x40;
constexpr uint32_t ZOVA_TransportLog_SUBMODULE_UDPV6 = 0x100;

extern const QEXLogMessage ZOVA_TransportLog_FAMILY_NOT_SUPPORTED;          // "family not supported\n"
extern const QEXLogMessage ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX;          // "setsockopt(%s) error %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_GETSOCKOPT_FAILURE_sX;          // "getsockopt(%s) error %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_MULTICAST_ALREADY_ADDED;        // "Multicast address may have ..."
extern const QEXLogMessage ZOVA_TransportLog_NO_MULTICAST_INTERFACE;         // "No interface found enabled ..."
extern const QEXLogMessage ZOVA_TransportLog_INVALID_PORT_d;                 // "invalid port %d\n"
extern const QEXLogMessage ZOVA_TransportLog_PORT_IN_USE_X;                  // "%#X in use\n"
extern const QEXLogMessage ZOVA_TransportLog_PORT_IN_USE_d;                  // "%d port in use\n"
extern const QEXLogMessage ZOVA_TransportLog_BOUND_TO_X;                     // "bound to %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_SEND_BUFFER_NOT_SET_dd;         // "The specified send_socket_buffer_size ..."
extern const QEXLogMessage ZOVA_TransportLog_RECV_BUFFER_NOT_SET_dd;         // "The specified recv_socket_buffer_size ..."
extern const QEXLogMessage ZOVA_TransportLog_UNRESOLVED_IPV6_HOST_s;         // "Warning: Could not resolve hostname ..."
extern const QEXLogMessage ZOVA_TransportLog_PROPERTY_DEPRECATED_s;          // "property '%s' has been deprecated\n"
extern const QEXLogMessage ZOVA_TransportLog_NO_INTERFACE_TRACKING;          // "no interface tracking enabled\n"
extern const QEXLogMessage ZOVA_TransportLog_INTERFACE_EVENT_sss;            // "detected event on interface %s (%s): %s\n"
extern const QEXLogMessage ZOVA_TransportLog_INTERFACE_EVENT_ss;             // "detected event on interface %s: %s\n"
extern const QEXLogMessage ZOVA_TransportLog_MULTICAST_SET_OPTION_FAILED_sxx;// "%s: multicast set option x%x failed ..."
extern const QEXLogMessage ZOVA_TransportLog_SKIPPED_INTERFACE_ss;           // "skipped interface %s, address: %s\n"
extern const QEXLogMessage ZOVA_TransportLog_INTERFACES_UP_AND_RUNNING;      // "interfaces are assumed to be UP and RUNNING\n"
extern const QEXLogMessage ZOVA_TransportLog_INTERFACE_ssX;                  // "interface: %s, address: %s, flag: %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_NO_MATCHING_INTERFACES_s;       // "WARNING: No interfaces for transport ..."
extern const QEXLogMessage ZOVA_TransportLog_INTERFACE_ENABLED_sdd;          // "interface %s, enabled=%d, multicast=%d\n"
extern const QEXLogMessage ZOVA_TransportLog_INTERFACE_ENABLED_ssdd;         // "interface %s (%s), enabled=%d, multicast=%d\n"
extern const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_MULTICAST_CREATED_sd;  // "Created receive resource for multicast %s:%d\n"
extern const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_CREATED_d;             // "Created receive resource for port %d\n"
extern const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_MULTICAST_DELETED_sd;  // "Deleted receive resource for multicast %s:%d\n"
extern const QEXLogMessage ZOVA_TransportLog_RECVRESOURCE_DELETED_d;             // "Deleted receive resource for port %d\n"
extern const QEXLogMessage ZOVA_TransportLog_BLOCKING_ON_sX;                 // "%s blocking on %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_WOKE_UP_s;                      // "%s woke up\n"
extern const QEXLogMessage ZOVA_TransportLog_UNKNOWN_MESSAGE_ssusu;          // "%s: %s on socket %u from host %s port %u\n"
extern const QEXLogMessage ZOVA_TransportLog_RECEIVED_V4_sdXd;               // "%s received %d bytes from %#X|%d\n"
extern const QEXLogMessage ZOVA_TransportLog_RECEIVED_V6_sdXXXXd;            // "%s received %d bytes to %#X:%#X:%#X:%#X|%d\n"
extern const QEXLogMessage ZOVA_TransportLog_SIGNALLING_sX;                  // "%s signalling %#X\n"
extern const QEXLogMessage ZOVA_TransportLog_DATAGRAM_TOO_LONG_dd;           // "dropped a datagram of %d bytes ..."
extern const QEXLogMessage ZOVA_TransportLog_SENDRESOURCE_CREATED_Xd;        // "Created send resource for %#X:%d\n"
extern const QEXLogMessage ZOVA_TransportLog_SENDRESOURCE_DELETED;           // "Deleted send resource\n"
extern const QEXLogMessage ZOVA_TransportLog_SENT_V4_sdXd;                   // "%s sent %d bytes to %#X|%d\n"
extern const QEXLogMessage ZOVA_TransportLog_SENT_V6_sdXXXXd;                // "%s sent %d bytes to %#X:%#X:%#X:%#X|%d\n"
extern const QEXLogMessage ZOVA_TransportLog_REDUCING_MESSAGE_SIZE_sddd;     // "%s: Reducing message_size_max ..."
extern const QEXLogMessage ZOVA_TransportLog_PUBLIC_ADDRESS_UNRESOLVED_s;    // "error resolving public IP address '%s'\n"
extern const QEXLogMessage ZOVA_TransportLog_PROPERTY_INVALID_sd;            // "invalid property %s: %d\n"

// Logs the text at the error level under the submodule, as "!%s".
#define ZOVA_TransportLog_failure(SUB, METHOD, TEXT)                                        \
  QEXLog_emit(ZOVA_TransportLog_g_module, (SUB), QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_ANY_FAILURE_s, (TEXT))
// The same at a level of the caller's choice, as "%s".
#define ZOVA_TransportLog_text(SUB, LEVEL, METHOD, TEXT)                                    \
  QEXLog_emit(ZOVA_TransportLog_g_module, (SUB), (LEVEL), (METHOD), &QEX_LOG_ANY_s, (TEXT))

// Logs an OS failure of a socket call: "OS %s() failure, error %#X: %s" with the call's name and the
// text of the error.
void ZOVA_TransportLog_osFailure(uint32_t submodule, uint32_t level, const char *method, const char *osCall,
                                 int error);
