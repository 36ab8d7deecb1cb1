// The participant's RTPS wire settings: its participant index, how the parts of its GUID prefix
// are chosen, the numbers from which its well-known ports are computed (a base, a gain per domain
// and per participant index, and the offsets of the four kinds of port), which ports are reserved
// with the index, and whether messages carry and receivers check a CRC.
#pragma once

#include "korvane/dds_reliable_protocol.h"  // DDS_RTPS_AUTO_ID: an id of 0 lets the system choose
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_RtpsWellKnownPorts_t {
  DDS_Long port_base;
  DDS_Long domain_id_gain;
  DDS_Long participant_id_gain;
  DDS_Long builtin_multicast_port_offset;
  DDS_Long builtin_unicast_port_offset;
  DDS_Long user_multicast_port_offset;
  DDS_Long user_unicast_port_offset;
};

// 7400, 250, 2 and the offsets 0, 10, 1, 11: for domain 0 and index 0 the discovery ports 7400
// (multicast) and 7410 (unicast) and the user ports 7401 and 7411.
inline constexpr DDS_RtpsWellKnownPorts_t DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT = {7400, 250, 2, 0, 10, 1, 11};

// "rtps_well_known_ports" with one child per number.
void DDS_RtpsWellKnownPorts_save(const DDS_RtpsWellKnownPorts_t *rwkp, QEXXMLSaveContext *dst);

// The GUID-prefix parts a participant derives itself when they are left automatic.
enum DDS_RtpsAutoIdKind : DDS_Long {
  DDS_RTPS_AUTO_ID_FROM_IP = 0,
  DDS_RTPS_AUTO_ID_FROM_MAC = 1,
  DDS_RTPS_AUTO_ID_FROM_UUID = 2,
};

typedef DDS_UnsignedLong DDS_RtpsReservedPortKindMask;

inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST = 0x1u;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST = 0x2u;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_USER_UNICAST = 0x4u;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_USER_MULTICAST = 0x8u;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_MASK_NONE = 0x0u;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_MASK_DEFAULT =
    DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST | DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST |
    DDS_RTPS_RESERVED_PORT_USER_UNICAST;
inline constexpr DDS_RtpsReservedPortKindMask DDS_RTPS_RESERVED_PORT_MASK_ALL = 0xFFFFFFFFu;

// A plain value (no storage of its own): copying is assignment.
struct DDS_WireProtocolQosPolicy {
  DDS_Long participant_id;  // -1: the participant picks a free index
  DDS_UnsignedLong rtps_host_id;
  DDS_UnsignedLong rtps_app_id;
  DDS_UnsignedLong rtps_instance_id;
  DDS_RtpsWellKnownPorts_t rtps_well_known_ports;
  DDS_RtpsReservedPortKindMask rtps_reserved_port_mask;
  DDS_RtpsAutoIdKind rtps_auto_id_kind;
  DDS_Boolean compute_crc;
  DDS_Boolean check_crc;
};

// Index -1, automatic ids derived from the IP address, the default ports, reserved mask 7, no CRC.
void DDS_WireProtocolQosPolicy_get_default(DDS_WireProtocolQosPolicy *self);
// The index, then (silently) the ports, ids, auto-id kind and CRC flags; the reserved mask takes
// no part.
DDS_Boolean DDS_WireProtocolQosPolicy_equals(const DDS_WireProtocolQosPolicy *left,
                                             const DDS_WireProtocolQosPolicy *right);
// "wire_protocol" with the fields that differ from base (all of them without one).
void DDS_WireProtocolQosPolicy_save(const DDS_WireProtocolQosPolicy *self, const DDS_WireProtocolQosPolicy *base,
                                    QEXXMLSaveContext *dst);
