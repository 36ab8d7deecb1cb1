// The property of the UDPv4 and UDPv6 transports: the common transport property followed by the
// UDP fields, the defaults of both families, copy, release and check.
#pragma once

#include <cstdint>

#include "korvane/transports/property.h"

struct ZOVA_Transport_UDP_Property {
  ZOVA_Transport_Property parent;
  int32_t send_socket_buffer_size;
  int32_t recv_socket_buffer_size;
  int32_t unicast_enabled;
  int32_t multicast_enabled;
  int32_t multicast_ttl;
  int32_t multicast_loopback_disabled;
  int32_t ignore_loopback_interface;  // -1 automatic, 0 use, 1 ignore
  int32_t ignore_nonup_interfaces;    // deprecated
  int32_t ignore_nonrunning_interfaces;  // deprecated
  int32_t no_zero_copy;
  int32_t send_blocking;  // 0 non-blocking, 1 blocking, 2 non-blocking for multicast only
  int32_t enable_v4mapped;
  int32_t use_checksum;
  int32_t transport_priority_mask;
  int32_t transport_priority_mapping_low;
  int32_t transport_priority_mapping_high;
  int32_t send_ping;
  int32_t interface_poll_period;  // milliseconds, read as unsigned
  int32_t reuse_multicast_receive_resource;
  int32_t protocol_overhead_max;
  int32_t disable_interface_tracking;
  char *public_address;  // null when unset; a copy made by ZOVA_Transport_UDP_Property_copy is owned
};

constexpr int32_t ZOVA_TRANSPORT_UDP_SEND_BLOCKING_NEVER = 0;
constexpr int32_t ZOVA_TRANSPORT_UDP_SEND_BLOCKING_ALWAYS = 1;
constexpr int32_t ZOVA_TRANSPORT_UDP_SEND_BLOCKING_UNICAST_ONLY = 2;

// The defaults that the creation functions use when given no property.
extern const ZOVA_Transport_UDP_Property ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
extern const ZOVA_Transport_UDP_Property ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT;

// Copies the record, giving dst its own copy of the common lists and of public_address; finalize
// frees them.
int ZOVA_Transport_UDP_Property_copy(ZOVA_Transport_UDP_Property *dst, const ZOVA_Transport_UDP_Property *src);
void ZOVA_Transport_UDP_Property_finalize(ZOVA_Transport_UDP_Property *property);
// Runs every rule and logs each one that fails; true when all pass.
int ZOVA_Transport_UDP_Property_verify(const ZOVA_Transport_UDP_Property *property);
