// Sockets: a thin wrapper over the system's socket calls. UDP and TCP sockets for IPv4 and IPv6,
// binding, options named by a portable option code, IPv6 multicast membership, blocking mode, name
// lookup, one-buffer and gather sends, and receive.
//
// The operations are plain functions over the system's socket descriptor (an int; -1 is the
// invalid socket). Unless stated otherwise they return what the system returns (0 for success and
// -1 for failure, or a byte count). The error of a failed call stays available through
// QEXOsapiSocket_getLastError; logging never overwrites it. No operation closes a socket: the caller
// owns every descriptor it creates and closes it with close().
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "platform/log.h"

// Submodule bit of the socket functions (and of the interface lists) in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_SOCKET = 0x4;

constexpr int QEX_OSAPI_INVALID_SOCKET = -1;

// Socket kinds of QEXOsapiSocket_create. The overlapped kinds are the same sockets as the plain
// ones: every socket here may be used from poll-driven and blocking code alike.
enum : int {
  QEX_OSAPI_SOCKET_KIND_UDPv4 = 0,
  QEX_OSAPI_SOCKET_KIND_TCPv4 = 1,
  QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED = 2,
  QEX_OSAPI_SOCKET_KIND_TCPv4_OVERLAPPED = 3,
  QEX_OSAPI_SOCKET_KIND_UDPv6 = 16,
  QEX_OSAPI_SOCKET_KIND_TCPv6 = 17,
};

// Address-family selectors: the locator kinds of the network layer.
enum : int {
  QEX_OSAPI_SOCKET_FAMILY_IPv4 = 1,
  QEX_OSAPI_SOCKET_FAMILY_IPv6 = 2,
};

// Option codes, one bit each.
enum : int {
  QEX_OSAPI_SOCKET_OPTION_REUSEPORT = 0x0001,          // int, 1 = on (the address may be shared)
  QEX_OSAPI_SOCKET_OPTION_SENDBUF = 0x0002,            // int, bytes
  QEX_OSAPI_SOCKET_OPTION_RECVBUF = 0x0004,            // int, bytes
  QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP = 0x0008,    // IPv4: 8-byte request; IPv6: 20-byte request
  QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP = 0x0010,     // as above
  QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL = 0x0020,      // int (IPv6: hops)
  QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF = 0x0040,       // IPv4: 4-byte address, network order; IPv6: int index
  QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK = 0x0080, // int, 1 = on
  QEX_OSAPI_SOCKET_OPTION_BLOCK = 0x0100,              // int, 1 = blocking, 0 = non-blocking (set only)
  QEX_OSAPI_SOCKET_OPTION_NODELAY = 0x0200,            // int
  QEX_OSAPI_SOCKET_OPTION_BROADCAST = 0x0400,          // int
  QEX_OSAPI_SOCKET_OPTION_LINGER = 0x0800,             // struct linger
  QEX_OSAPI_SOCKET_OPTION_TOS = 0x1000,                // int (refused by the system on IPv6 sockets)
  QEX_OSAPI_SOCKET_OPTION_V6ONLY = 0x2000,             // int, IPv6 sockets only
  QEX_OSAPI_SOCKET_OPTION_UDP_NOCHECKSUM = 0x4000,     // int, 1 = no checksum
  QEX_OSAPI_SOCKET_OPTION_EXCLUSIVEADDRUSE = 0x8000,   // int, 1 = on
};

// The errors that callers test, as QEXOsapiSocket_getLastError reports them.
enum : int {
  QEX_OSAPI_SOCKET_ERROR_NONE = 0,
  QEX_OSAPI_SOCKET_ERROR_WOULD_BLOCK = EWOULDBLOCK,
  QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE = EADDRINUSE,
  QEX_OSAPI_SOCKET_ERROR_ADDRESS_NOT_AVAILABLE = EADDRNOTAVAIL,
  QEX_OSAPI_SOCKET_ERROR_INVALID_ARGUMENT = EINVAL,
  QEX_OSAPI_SOCKET_ERROR_MESSAGE_TOO_LONG = EMSGSIZE,
  // A multicast join of a group that the socket has already joined on that interface.
  QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED = EALREADY,
};

// The IPv4 membership request of the membership options: group, then interface address (network
// order).
struct QEXOsapiSocketMembershipRequest {
  uint32_t group;
  uint32_t interfaceAddress;
};
static_assert(sizeof(QEXOsapiSocketMembershipRequest) == 8);

// The IPv6 membership request: the 16 group bytes, then the interface index.
struct QEXOsapiSocket6MembershipRequest {
  uint8_t group[16];
  uint32_t interfaceIndex;
};
static_assert(sizeof(QEXOsapiSocket6MembershipRequest) == 20);

// One buffer of a gather send: a length and a pointer.
struct QEXOsapiSocketBuffer {
  int32_t length;
  char *pointer;
};

// Socket messages (OS layer, socket group).
extern const QEXLogMessage QEXOsapiSocket_LOG_HOST_ERROR_sXss;        // "%s error %#X (%s) for host %s\n"
extern const QEXLogMessage QEXOsapiSocket_LOG_DATAGRAM_TOO_LONG_d;    // "dropped a datagram longer than ..."

// Library start-up. The system's sockets need no start: every call returns 1.
int QEXOsapiSocketModule_init();
// Returns 0; nothing in the system calls it.
int QEXOsapiSocketModule_finalize();

// The error of the last failed socket call of this thread.
int QEXOsapiSocket_getLastError();

// AF_INET for family 1, AF_INET6 for 2; any other kind logs "family not supported" and returns 0.
int QEXOsapiSocket_addressFamilyFromKind(int kind);

// A new close-on-exec socket of the kind, or -1. An unknown kind logs "!precondition".
int QEXOsapiSocket_create(int socketKind);

// Binds an IPv4 socket to ip (host order; 0 is any address) and port (host order; 0 lets the system
// choose) and returns the port bound (host order), or 0. address is filled with the bound address.
// A port in use returns 0 without a log (the last error is then
// QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE); a negative port or one above 65535 returns 0 without a log
// (last error QEX_OSAPI_SOCKET_ERROR_INVALID_ARGUMENT).
int QEXOsapiSocket_bindWithIP(int socket, struct sockaddr_in *address, uint32_t ip, int port);
int QEXOsapiSocket_bind(int socket, struct sockaddr_in *address, int port);
// The IPv6 twins; ip points to 16 address bytes.
int QEXOsapiSocket6_bindWithIP(int socket, struct sockaddr_in6 *address, const uint8_t *ip, int port);
int QEXOsapiSocket6_bind(int socket, struct sockaddr_in6 *address, int port);

// Sets one option; family 1 (IPv4) or 2 (IPv6). Returns 0 or -1; an unlisted code (and V6ONLY on
// IPv4) logs "!precondition" and returns -1. A repeated join of a group fails with the last error
// QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED.
int QEXOsapiSocket46_setOption(int socket, int optionCode, const void *value, int valueLength, int family);
int QEXOsapiSocket_setOption(int socket, int optionCode, const void *value, int valueLength);
int QEXOsapiSocket6_setOption(int socket, int optionCode, const void *value, int valueLength);
// Reads one option; valueLength holds the room on input and the length on output.
int QEXOsapiSocket_getOption(int socket, int optionCode, void *value, int *valueLength);
int QEXOsapiSocket6_getOption(int socket, int optionCode, void *value, int *valueLength);

// Blocking (1) or non-blocking (0) mode; any other value logs "!precondition" and returns -1.
int QEXOsapiSocket_setBlocking(int socket, int blocking);
// One control command with an int argument, written back.
int QEXOsapiSocket_ioctl(int socket, unsigned long command, int *argument);
// Unconnected UDP sockets report no port-unreachable errors here: returns 0.
int QEXOsapiSocket_ignore_port_unreachable_on_receive(int socket);

// Joins (leaves) the IPv6 group given as an IPv6 socket address on the interface of that index.
// Another family logs "bad address family" and returns -1.
int QEXOsapiSocket_multicastAdd(int socket, const struct sockaddr *group, uint32_t interfaceIndex);
int QEXOsapiSocket_multicastRemove(int socket, const struct sockaddr *group, uint32_t interfaceIndex);

// Resolves hostName (this host's own name when null) to its first IPv4 address and copies it, in
// network order, to addressOut (4 bytes). 0 on success, -1 on failure.
int QEXOsapiSocket_getHostByName(void *addressOut, const char *hostName);

// Sends one datagram; returns the bytes sent (0 when nothing was sent). A failed or partial send is
// logged as a warning.
int QEXOsapiSocket_sendTo(int socket, const char *buffer, int length, const struct sockaddr *destination,
                          socklen_t destinationLength);
// Sends one datagram gathered from bufferCount buffers through each socket of the array that is not
// -1. Returns the byte count of the last send that succeeded (0 when none did), or -1 for bad
// arguments.
int QEXOsapiSocket_sendMessageN(const int *sockets, int socketCount, int unused,
                                const QEXOsapiSocketBuffer *buffers, int bufferCount,
                                const struct sockaddr *destination, socklen_t destinationLength);
// Receives one datagram; returns its length, or -1 (nothing logged). A datagram longer than the
// buffer is logged and dropped, and the receive goes on with the next one.
int QEXOsapiSocket_recvFrom(int socket, char *buffer, int length, struct sockaddr *source,
                            socklen_t *sourceLength);
