// Network interfaces: the host's interfaces of one address family, one description per interface.
//
// A list is four caller-owned values that travel together: the raw buffer in which the names and
// addresses of the descriptions live, its size in bytes, the description array and the number of
// descriptions. The descriptions are valid only while the raw buffer is. On input the number of
// descriptions is also the capacity of the array, and the raw buffer is reused when it is large
// enough; a larger list replaces them. QEXOsapiSocket_freeInterfaces frees a list.
//
// The interfaces are read with getifaddrs: the link-layer entry of an interface gives its index and
// hardware type, and the interface's first address of the family is the address of its description.
#pragma once

#include <ifaddrs.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/log.h"
#include "platform/socket.h"

// Interface flags of a description.
enum : uint32_t {
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP = 0x01,
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_BROADCAST = 0x02,
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_LOOPBACK = 0x04,
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_POINTOPOINT = 0x08,
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_MULTICAST = 0x10,
  QEX_OSAPI_SOCKET_INTERFACE_FLAG_RUNNING = 0x20,
};

// One interface.
struct QEXOsapiSocket_InterfaceDescription {
  char *name;               // the interface's name, in the raw buffer
  int32_t index;            // the interface index; 0 in IPv4 lists
  struct sockaddr *address; // the interface's address (family first), in the raw buffer
  uint32_t flags;           // QEX_OSAPI_SOCKET_INTERFACE_FLAG_*
};

// Interface-list messages (OS layer, socket group).
extern const QEXLogMessage QEXOsapiInterfaces_LOG_IPV4_INTERFACE_XX;   // "interface %#X, flag %#X\n"
extern const QEXLogMessage QEXOsapiInterfaces_LOG_IPV6_INTERFACE_ssX;  // "interface %s: addr=%s, flag %#X\n"

// Fills a list of the interfaces of family 1 (IPv4) or 2 (IPv6); returns 1 or 0. IPv4 lists hold
// every interface with an IPv4 address, those that are not up only when requiredFlags lacks
// QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP; IPv6 lists hold the interfaces with an IPv6 address (tunnels
// left out) whose flags hold every bit of requiredFlags. logSkipped logs the interfaces left out.
// On failure the caller's raw buffer is freed and its pointer and size cleared.
int QEXOsapiInterfaces_getInterfaces(void **interfaceBuffer, int *interfaceBufferSize,
                                     QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                     int family, uint32_t requiredFlags, int logSkipped, int socket);
// The two queries behind QEXOsapiInterfaces_getInterfaces. The socket of the IPv4 query is not
// needed here. The IPv6 query lists the interfaces' addresses of addressFamily (AF_INET6 or AF_INET)
// with the IPv6 list's rules.
int QEXOsapiInterfaces_getIPv4Interfaces(void **interfaceBuffer, int *interfaceBufferSize,
                                         QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                         uint32_t requiredFlags, int logSkipped, int socket);
int QEXOsapiInterfaces_getIPv6Interfaces(int addressFamily, void **interfaceBuffer, int *interfaceBufferSize,
                                         QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                         uint32_t requiredFlags, int logSkipped);

// Frees a raw buffer and a description array (either may be null); the size and count are not used.
void QEXOsapiSocket_freeInterfaces(int bufferSize, void *buffer, int interfaceCount,
                                   QEXOsapiSocket_InterfaceDescription *interfaces);

// Where the interface lists are read from: getifaddrs and freeifaddrs by default. Tests install a
// source of their own; null arguments restore the default. The source may be changed while other
// threads query.
typedef int (*QEXOsapiInterfacesGetFunction)(struct ifaddrs **list);
typedef void (*QEXOsapiInterfacesFreeFunction)(struct ifaddrs *list);
void QEXOsapiInterfaces_setSource(QEXOsapiInterfacesGetFunction get, QEXOsapiInterfacesFreeFunction release);
// The source installed now, read as one pair: a list that get made is freed with the release read
// with it. Every reader of the host's interfaces (the lists here, the host identity) goes through it.
void QEXOsapiInterfaces_getSource(QEXOsapiInterfacesGetFunction *get, QEXOsapiInterfacesFreeFunction *release);
