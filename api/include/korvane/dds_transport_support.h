// The transport support interface: installing a transport plug-in into a participant's transport
// registry under aliases and a network address, and the create functions of the built-in
// transports in the form every property-loaded transport plug-in's create function has.
#pragma once

#include <cstdint>

#include "korvane/containers/weak_reference.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"
#include "korvane/transports/address.h"
#include "korvane/transports/plugin.h"

struct DDS_DomainParticipant;

// One plug-in installed in a participant's registry.
struct ZOVA_Transport_Handle_t {
  DDS_DomainParticipant *participant;
  REDAWeakReference _plugin_record;
};

// The handle no installed plug-in has: null participant, null referent, slot -1, epoch 0.
constexpr ZOVA_Transport_Handle_t ZOVA_TRANSPORT_HANDLE_NIL = {nullptr, {nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0}};

// True when the handle names an installed plug-in (the nil handle does not).
inline bool ZOVA_Transport_Handle_is_nil(const ZOVA_Transport_Handle_t *handle) {
  return handle->participant == nullptr || handle->_plugin_record._manager == nullptr ||
         handle->_plugin_record._referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID;
}

extern "C" {

// The create function of a transport plug-in loaded from properties: it may write the network
// address (zeroed before the call) and reads its configuration from the property policy; null
// when the plug-in cannot be made.
typedef ZOVA_Transport_Plugin *(*ZOVA_Transport_create_plugin)(ZOVA_Transport_Address *network_address_out,
                                                                 const DDS_PropertyQosPolicy *property);

// Installs the plug-in in the participant's registry (only before the participant is enabled);
// the nil handle on failure.
ZOVA_Transport_Handle_t ZOVA_Transport_Support_register_transport(DDS_DomainParticipant *participant,
                                                                  ZOVA_Transport_Plugin *plugin,
                                                                  const DDS_StringSeq *aliases,
                                                                  const ZOVA_Transport_Address *network_address);

// The handle of an installed plug-in (its aliases, the registry's class name first, and its
// network address copied out when the outputs are given); the nil handle when it is not installed.
ZOVA_Transport_Handle_t ZOVA_Transport_Support_lookup_transport(DDS_DomainParticipant *participant,
                                                                DDS_StringSeq *aliases_out,
                                                                ZOVA_Transport_Address *network_address_out,
                                                                ZOVA_Transport_Plugin *plugin);
// The first installed plug-in (in the registry's order) one of whose aliases is alias; an empty
// alias names the first plug-in. Null when none.
ZOVA_Transport_Plugin *ZOVA_Transport_Support_get_transport_plugin(DDS_DomainParticipant *participant,
                                                                   const char *alias);
// Routes of an installed plug-in for the addresses whose leading bit_count bits (0 to 128) are
// those of address: messages to them (send) or receive resources on them (receive). Only before
// the participant is enabled.
DDS_ReturnCode_t ZOVA_Transport_Support_add_send_route(const ZOVA_Transport_Handle_t *transport_handle,
                                                       const ZOVA_Transport_Address *address, DDS_Long bit_count);
DDS_ReturnCode_t ZOVA_Transport_Support_add_receive_route(const ZOVA_Transport_Handle_t *transport_handle,
                                                          const ZOVA_Transport_Address *address, DDS_Long bit_count);

// The traffic counters of a built-in UDP plug-in: odd ports carry user traffic, even ports the
// built-in traffic under the standard port mapping.
struct ZOVA_Transport_UDP_Statistics {
  uint64_t odd_port_bytes_sent;
  uint64_t odd_port_bytes_received;
  uint64_t odd_port_messages_sent;
  uint64_t odd_port_messages_received;
  uint64_t even_port_bytes_sent;
  uint64_t even_port_bytes_received;
  uint64_t even_port_messages_sent;
  uint64_t even_port_messages_received;
};

// One more receive interface of the participant's UDPv4 plug-in ("fake0" at address), reported
// until removed; the plug-in's interface listener runs once per call. Nothing without a UDPv4
// plug-in. Always OK (BAD_PARAMETER for a null participant or address).
DDS_ReturnCode_t ZOVA_Transport_Support_add_udpv4_fake_interface(DDS_DomainParticipant *participant,
                                                                 const ZOVA_Transport_Address *address);
DDS_ReturnCode_t ZOVA_Transport_Support_remove_udpv4_fake_interface(DDS_DomainParticipant *participant);
// The counters of the participant's UDPv4 (UDPv6) plug-in; NO_DATA, the output untouched, without
// one (BAD_PARAMETER for a null participant or output).
DDS_ReturnCode_t ZOVA_Transport_Support_get_udpv4_statistics(DDS_DomainParticipant *participant,
                                                            ZOVA_Transport_UDP_Statistics *statistics_out);
DDS_ReturnCode_t ZOVA_Transport_Support_get_udpv6_statistics(DDS_DomainParticipant *participant,
                                                            ZOVA_Transport_UDP_Statistics *statistics_out);

// The built-in transports' create functions (the address is not written); the _with_prefix forms
// read the UDP properties under prefix (none when null).
ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_create(ZOVA_Transport_Address *network_address_out,
                                                   const DDS_PropertyQosPolicy *property);
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_create(ZOVA_Transport_Address *network_address_out,
                                                   const DDS_PropertyQosPolicy *property);
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_create(ZOVA_Transport_Address *network_address_out,
                                                   const DDS_PropertyQosPolicy *property);
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_create_with_prefix(ZOVA_Transport_Address *network_address_out,
                                                               const DDS_PropertyQosPolicy *property,
                                                               const char *prefix);
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_create_with_prefix(ZOVA_Transport_Address *network_address_out,
                                                               const DDS_PropertyQosPolicy *property,
                                                               const char *prefix);

// The property of one built-in transport kind (1 UDPv4, 2 shared memory, 4 intra-process, 8
// UDPv6): set only before the participant is enabled and its built-in transports registered (the
// record is copied; its lists stay the caller's); read into a record whose class id the caller set.
DDS_ReturnCode_t DDS_DomainParticipant_set_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    const ZOVA_Transport_Property *builtin_transport_property_in);
DDS_ReturnCode_t ZOVA_Transport_Support_set_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    const ZOVA_Transport_Property *builtin_transport_property_in);
DDS_ReturnCode_t ZOVA_Transport_Support_get_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    ZOVA_Transport_Property *builtin_transport_property_inout);

}  // extern "C"
