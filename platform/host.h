// Host identity: the host name, a hardware (MAC) address, the 32-bit host id taken from an
// interface address, the 16-byte unique host id hashed from the hardware address and the
// process-unique bytes of a GUID prefix; beside them a random duration below a bound and the
// run-time binding of a function in a library.
//
// Interfaces are read with getifaddrs, through the source of the interface lists
// (QEXOsapiInterfaces_setSource, which tests replace): the link-layer entry of an interface gives its
// hardware address and type, its first IPv4 or IPv6 entry its first address. Adapters are taken in
// interface-index order.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"

// Submodule bit of the host functions in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_HOST = 0x20;

// Address sources of QEXOsapiHost_getId.
enum : int {
  QEXOsapiHost_ID_SOURCE_IPV4 = 0x1,
  QEXOsapiHost_ID_SOURCE_IPV6 = 0x2,
};

// The host id when no interface gives one: 127.0.0.1.
constexpr uint32_t QEXOsapiHost_DEFAULT_HOST_ID = 0x7F000001u;

// Host messages (OS layer, host group).
extern const QEXLogMessage QEXOsapiHost_LOG_SKIPPED_INTERFACE_ss;   // "skipped interface %s, (%s)"
extern const QEXLogMessage QEXOsapiHost_LOG_NO_HW_ADDRESS;          // "no hardware address was found, ..."
extern const QEXLogMessage QEXOsapiHost_LOG_NO_VALID_INTERFACE_X;   // "no valid interface was found, ... (%#X)"

// Writes this host's name into buffer (size characters with the terminator). 0, or -1 on failure.
int QEXOsapiHost_getHostName(char *buffer, int size);

// The 8-byte hardware address of the first adapter whose first address is IPv4 or IPv6, not
// loopback, and that has a hardware address; all zero when there is none.
void QEXOsapiHost_getHWAddress(uint8_t hwAddress[8]);
// With useAddressedAdapter non-zero as QEXOsapiHost_getHWAddress; with 0 the hardware address of
// the first Ethernet or wireless adapter (the bytes are left as they were when the interfaces
// cannot be read).
void QEXOsapiHost_getHWAddressEx(uint8_t hwAddress[8], int useAddressedAdapter);
// The MD5 digest of the Ethernet or wireless hardware address.
void QEXOsapiHost_getIdFromMacAddress(uint8_t id[16]);
// The unique host id: the MAC-based id, or 127, 0, 0, 1 and twelve zeros without hardware address.
void QEXOsapiHost_getUniqueId(uint8_t id[16]);
// The host id from the first address that is not loopback: IPv4 (sources 0x1) in host order,
// else IPv6 (0x2) its last four bytes as they lie in memory; QEXOsapiHost_DEFAULT_HOST_ID when
// there is none.
uint32_t QEXOsapiHost_getId(int sources);
uint32_t QEXOsapiHost_getHostId();
// 1 when the address is one of those treated as loopback (127/8 and 192.168.55.101; ::1 and fe80::1).
int QEXOsapiHost_isLoopbackInterface(const struct sockaddr *address);
// 12 bytes that differ between calls, processes and hosts.
void QEXOsapiHost_generateGuidPrefix(uint8_t prefix[12]);

// A random duration from 0 to maximum, both included, every value in between equally likely
// (seconds and fraction drawn as one 64-bit count of 2^-32 s). A negative maximum gives 0.
void QEXOsapiUtility_getRandomDuration(QEXNtpTime *duration, const QEXNtpTime *maximum);

// The address of functionName in the library libraryName (a file name for the dynamic loader),
// or null (logged). The library stays loaded.
void *QEXOsapi_getFunctionPtr(const char *libraryName, const char *functionName);
