// IP interfaces of the UDP transports: the query of the host's interfaces (from the interface
// tracker or the OS layer), their selection (up and running, allowed by the configuration, loopback
// thinned out), the allow and deny patterns, and the comparison of interfaces across a change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transports/address.h"
#include "transports/plugin.h"
#include "transports/property.h"

struct QEXOsapiInterfaceTracker;

struct ZOVA_Transport_IP_Interface_t {
  int32_t transport_classid;
  ZOVA_Transport_Address address;
  int32_t status;  // 1 when up and running
  uint32_t flags;  // QEX_OSAPI_SOCKET_INTERFACE_FLAG_*
  char name[16];
  int32_t index;
};

// The interface flags the transports test.
constexpr uint32_t ZOVA_TRANSPORT_IP_FLAG_UP = 0x01;
constexpr uint32_t ZOVA_TRANSPORT_IP_FLAG_LOOPBACK = 0x04;
constexpr uint32_t ZOVA_TRANSPORT_IP_FLAG_MULTICAST = 0x10;
constexpr uint32_t ZOVA_TRANSPORT_IP_FLAG_RUNNING = 0x20;

struct ZOVA_Transport_IP_InterfaceListener;
// Returns nonzero to keep the interface and stores 0 or 1 into *multicast_enabled_out.
typedef int (*ZOVA_Transport_IP_InterfaceListener_OnInterfaceFunction)(
    ZOVA_Transport_IP_InterfaceListener *listener, ZOVA_Transport_Plugin *plugin,
    ZOVA_Transport_IP_Interface_t *interface, int *multicast_enabled_out);
struct ZOVA_Transport_IP_InterfaceListener {
  ZOVA_Transport_IP_InterfaceListener_OnInterfaceFunction onInterface;
};

struct ZOVA_Transport_UDP_InterfaceFilter;
// Returns nonzero when the interface may be used at all and stores whether multicast may be used on it.
typedef int (*ZOVA_Transport_UDP_InterfaceFilter_IsAllowedFunction)(ZOVA_Transport_UDP_InterfaceFilter *filter,
                                                                    ZOVA_Transport_Plugin *plugin,
                                                                    int *multicast_enabled_out,
                                                                    const ZOVA_Transport_IP_Interface_t *interface,
                                                                    const char *interface_name);
struct ZOVA_Transport_UDP_InterfaceFilter {
  ZOVA_Transport_UDP_InterfaceFilter_IsAllowedFunction isAllowed;
};

extern ZOVA_Transport_UDP_InterfaceFilter ZOVA_Transport_UDPv4_defaultInterfaceFilter;
extern ZOVA_Transport_UDP_InterfaceFilter ZOVA_Transport_UDPv6_defaultInterfaceFilter;
int ZOVA_Transport_UDPv4_isInterfaceAllowed(ZOVA_Transport_UDP_InterfaceFilter *filter, ZOVA_Transport_Plugin *plugin,
                                            int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                            const char *interface_name);
int ZOVA_Transport_UDPv6_isInterfaceAllowed(ZOVA_Transport_UDP_InterfaceFilter *filter, ZOVA_Transport_Plugin *plugin,
                                            int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                            const char *interface_name);

// Fills the array (grown when needed) with the host's interfaces of the plug-in's family.
int ZOVA_Transport_IP_query_interfaces(ZOVA_Transport_Plugin *plugin, QEXOsapiInterfaceTracker *tracker,
                                       ZOVA_Transport_IP_Interface_t **array_inout, int *count_inout,
                                       int *max_size_inout, uint32_t required_mask, int report_skipped);
// Compacts the array to the interfaces to use, keeping their order.
int ZOVA_Transport_IP_selectValidInterfaces(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_IP_Interface_t *array,
                                            ZOVA_Transport_IP_Interface_t **firstLoopbackOut, int *interfaceCountPt,
                                            int ignoreLoopback,
                                            ZOVA_Transport_IP_InterfaceListener *ipInterfaceListener);
int ZOVA_Transport_IP_isAddressAllowed(int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                       const char *interface_name, const ZOVA_Transport_Property *property,
                                       int family);
int ZOVA_Transport_IP_isAddressContainedInList(const char *text, char *const *list, int32_t list_length,
                                               int family);
int ZOVA_Transport_IP_interfacesAreEqual(const ZOVA_Transport_IP_Interface_t *left,
                                         const ZOVA_Transport_IP_Interface_t *right, int family);
int ZOVA_Transport_IP_ensureInterfaceArrayLength(ZOVA_Transport_IP_Interface_t **array_inout, int *max_size_inout,
                                                 int required_length);
int ZOVA_Transport_IP_getFamily(const ZOVA_Transport_Plugin *plugin);

// The room of an expansion: eight groups of four characters, seven ':' and the terminator.
constexpr size_t ZOVA_TRANSPORT_IP_EXPANDED_ADDRESS_SIZE = 40;
// Writes the eight ':'-separated groups of four characters that the text stands for ("::" filled
// with zero groups, short groups padded: with wildcards, a group that begins or ends with '*' is
// padded with '*' on that side, every other group with '0' in front). Input whose expansion would
// not fit output_length characters (a group longer than four characters, more than eight groups)
// is refused: the output is then empty and the result false.
int ZOVA_Transport_IP_expandAddress(char *output, size_t output_length, const char *input, int wildcard);
