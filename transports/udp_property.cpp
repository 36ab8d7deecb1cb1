#include "transports/udp_property.h"

#include "platform/heap.h"
#include "transports/plugin.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_UDPV4;

constexpr ZOVA_Transport_UDP_Property makeDefault(int32_t classid, int32_t bits, int32_t overhead,
                                                  int32_t useChecksum) {
  ZOVA_Transport_UDP_Property p{};
  p.parent.classid = classid;
  p.parent.address_bit_count = bits;
  p.parent.properties_bitmap = 0;
  p.parent.gather_send_buffer_count_max = 16;
  p.parent.message_size_max = 65535 - overhead;
  p.send_socket_buffer_size = 131072;
  // Room for a reliable writer's whole send window of large samples: on loopback a datagram of a
  // few KiB takes 16 KiB of the receive buffer, so 128 KiB overflows after fifteen of them and
  // every datagram lost is a stall until its repair.
  p.recv_socket_buffer_size = 2 * 1024 * 1024;
  p.unicast_enabled = 1;
  p.multicast_enabled = 1;
  p.multicast_ttl = 1;
  p.multicast_loopback_disabled = 0;
  p.ignore_loopback_interface = -1;
  p.ignore_nonup_interfaces = 1;
  p.ignore_nonrunning_interfaces = 0;
  p.no_zero_copy = 0;
  p.send_blocking = ZOVA_TRANSPORT_UDP_SEND_BLOCKING_ALWAYS;
  p.enable_v4mapped = 0;
  p.use_checksum = useChecksum;
  p.transport_priority_mask = 0;
  p.transport_priority_mapping_low = 0;
  p.transport_priority_mapping_high = 255;
  p.send_ping = 1;
  p.interface_poll_period = 500;
  p.reuse_multicast_receive_resource = 1;
  p.protocol_overhead_max = overhead;
  p.disable_interface_tracking = 0;
  p.public_address = nullptr;
  return p;
}

bool isBoolean(int32_t v) { return v == 0 || v == 1; }

}  // namespace

const ZOVA_Transport_UDP_Property ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT =
    makeDefault(ZOVA_TRANSPORT_CLASSID_UDPv4, 32, 28, 1);
const ZOVA_Transport_UDP_Property ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT =
    makeDefault(ZOVA_TRANSPORT_CLASSID_UDPv6, 128, 48, 0);

int ZOVA_Transport_UDP_Property_copy(ZOVA_Transport_UDP_Property *dst, const ZOVA_Transport_UDP_Property *src) {
  static const char *const METHOD = "ZOVA_Transport_UDP_Property_copy";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, dst == nullptr || src == nullptr, return 0);
  *dst = *src;
  // dst owns its own public address: the source's is its owner's, and may be freed while the
  // transport still uses the copy.
  dst->public_address = nullptr;
  if (!ZOVA_Transport_Property_copy(&dst->parent, &src->parent)) {
    return 0;
  }
  if (src->public_address != nullptr) {
    dst->public_address = ZOVA_Transport_duplicateString(src->public_address);
    if (dst->public_address == nullptr) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                  "copy public_address failed");
      return 0;
    }
  }
  return 1;
}

void ZOVA_Transport_UDP_Property_finalize(ZOVA_Transport_UDP_Property *property) {
  if (property != nullptr) {
    if (property->public_address != nullptr) {
      QEXOsapiHeap_freeString(property->public_address);
      property->public_address = nullptr;
    }
    ZOVA_Transport_Property_finalize(&property->parent);
  }
}

int ZOVA_Transport_UDP_Property_verify(const ZOVA_Transport_UDP_Property *property) {
  static const char *const METHOD = "ZOVA_Transport_UDP_Property_verify";
  if (property == nullptr) {
    return 0;
  }
  int ok = ZOVA_Transport_Property_verify(&property->parent);
  const ZOVA_Transport_Property &c = property->parent;
  auto rule = [&](bool holds, const char *message) {
    if (!holds) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s, message);
      ok = 0;
    }
  };
  rule(c.classid == ZOVA_TRANSPORT_CLASSID_UDPv4 || c.classid == ZOVA_TRANSPORT_CLASSID_UDPv6 ||
           c.classid == ZOVA_TRANSPORT_CLASSID_UDPv6_510,
       "classid is incorrect");
  rule(c.address_bit_count == (c.classid == ZOVA_TRANSPORT_CLASSID_UDPv4 ? 32 : 128),
       "address_bit_count is incorrect");
  rule(property->send_socket_buffer_size >= c.message_size_max, "send_socket_buffer_size too small");
  rule(property->recv_socket_buffer_size >= c.message_size_max, "recv_socket_buffer_size too small");
  rule(isBoolean(property->unicast_enabled), "unicast_enabled should be a boolean");
  rule(property->unicast_enabled != 0 || property->multicast_enabled != 0,
       "Neither unicast or multicast enabled for plugin");
  rule(isBoolean(property->multicast_enabled), "multicast_enabled should be a boolean");
  // TTL and hop limit are 8-bit values; the hop limit of IPv6 also takes -1 (the system default).
  int32_t ttlMin = c.classid == ZOVA_TRANSPORT_CLASSID_UDPv4 ? 0 : -1;
  if (property->multicast_ttl < ttlMin || property->multicast_ttl > 255) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_PROPERTY_INVALID_sd,
                "multicast_ttl", property->multicast_ttl);
    ok = 0;
  }
  rule(isBoolean(property->multicast_loopback_disabled), "multicast_loopback_disabled should be a boolean");
  rule(property->ignore_loopback_interface >= -1 && property->ignore_loopback_interface <= 1,
       "ignore_loopback_interface allowed values are -1, 0 or 1 ");
  rule(isBoolean(property->ignore_nonup_interfaces), "ignore_nonup_interfaces should be a boolean");
  rule(isBoolean(property->ignore_nonrunning_interfaces), "ignore_nonrunning_interfaces should be a boolean");
  rule(isBoolean(property->no_zero_copy), "no_zero_copy should be a boolean");
  rule(property->send_blocking >= 0 && property->send_blocking <= 2, "send_blocking invalid");
  rule(c.classid != ZOVA_TRANSPORT_CLASSID_UDPv4 || property->enable_v4mapped == 0,
       "enable_v4mapped property applies only to UDPv6");
  rule(property->transport_priority_mapping_low <= property->transport_priority_mapping_high,
       "invalid transport_priority_mapping_low > transport_priority_mapping_high");
  rule(isBoolean(property->send_ping), "send_ping should be a boolean");
  rule(static_cast<uint32_t>(property->interface_poll_period) != 0,
       "interface_poll_period (milliseconds) should be a positive value");
  rule(isBoolean(property->reuse_multicast_receive_resource),
       "reuse_multicast_receive_resource should be a boolean");
  rule(property->protocol_overhead_max >= 0 && property->protocol_overhead_max <= 65535,
       "protocol_overhead_max too large or negative");
  rule(isBoolean(property->disable_interface_tracking), "disable_interface_tracking should be a boolean");
  return ok;
}
