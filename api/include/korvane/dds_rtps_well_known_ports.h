// The numbers from which a participant's well-known RTPS ports are computed: a base, a gain per
// domain and per participant index, and the offsets of the four kinds of port.
#pragma once

#include "korvane/dds_types.h"

struct DDS_RtpsWellKnownPorts_t {
  DDS_Long port_base;
  DDS_Long domain_id_gain;
  DDS_Long participant_id_gain;
  DDS_Long builtin_multicast_port_offset;
  DDS_Long builtin_unicast_port_offset;
  DDS_Long user_multicast_port_offset;
  DDS_Long user_unicast_port_offset;
};
