// The QoS of a domain participant: the structure an application fills to create a participant or
// change its QoS. user_data, default_unicast, discovery, event, receiver_pool, database,
// discovery_config, property, participant_name and multicast_mapping own storage; initialize
// before use and finalize after.
#pragma once

#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_participant_resource_limits.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_user_object.h"

struct QEXXMLSaveContext;

struct DDS_DomainParticipantQos {
  DDS_UserDataQosPolicy user_data;
  DDS_EntityFactoryQosPolicy entity_factory{};
  DDS_WireProtocolQosPolicy wire_protocol{};
  DDS_TransportBuiltinQosPolicy transport_builtin{};
  DDS_TransportUnicastQosPolicy default_unicast;
  DDS_DiscoveryQosPolicy discovery;
  DDS_DomainParticipantResourceLimitsQosPolicy resource_limits{};
  DDS_EventQosPolicy event;
  DDS_ReceiverPoolQosPolicy receiver_pool;
  DDS_DatabaseQosPolicy database;
  DDS_DiscoveryConfigQosPolicy discovery_config;
  DDS_ExclusiveAreaQosPolicy exclusive_area{};
  DDS_PropertyQosPolicy property;
  DDS_EntityNameQosPolicy participant_name;
  DDS_TransportMulticastMappingQosPolicy multicast_mapping;
  DDS_ServiceQosPolicy service{};
  DDS_UserObjectQosPolicy user_object{};
  DDS_DomainParticipantProtocolQosPolicy protocol{};
  DDS_TypeSupportQosPolicy type_support{};

  // Builds the ten members that own storage with their defaults and zeroes the others; they hold
  // no defaults until DDS_DomainParticipantQos_initialize or a get-QoS fills them. Allocates
  // nothing.
  DDS_DomainParticipantQos() = default;
  // Member by member in member order: the ten owning members through their deep copies (the
  // target keeps copies of its own), every other member as it is.
  DDS_DomainParticipantQos &operator=(const DDS_DomainParticipantQos &src) = default;
  DDS_DomainParticipantQos(const DDS_DomainParticipantQos &) = delete;
};

// The static defaults, then each owning member's initialize; what the members held is not
// released. BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DomainParticipantQos_initialize(DDS_DomainParticipantQos *self);
// Releases what the members hold; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DomainParticipantQos_finalize(DDS_DomainParticipantQos *self);
// A deep copy, user data included; BAD_PARAMETER ("out" or "in"), ERROR naming the first member
// that cannot be copied (the members before it stay copied).
DDS_ReturnCode_t DDS_DomainParticipantQos_copy(DDS_DomainParticipantQos *out, const DDS_DomainParticipantQos *in);
// Member by member; the first difference is printed ("DDS_DomainParticipantQos_equals: <policy>
// unequal").
DDS_Boolean DDS_DomainParticipantQos_equals(const DDS_DomainParticipantQos *left,
                                            const DDS_DomainParticipantQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// discovery also, whatever the base, when dst carries extra initial peers. exclusive_area,
// multicast_mapping, service, user_object, protocol and type_support are never written.
void DDS_DomainParticipantQos_save(const DDS_DomainParticipantQos *self, const DDS_DomainParticipantQos *base,
                                   QEXXMLSaveContext *dst);

// The participant's name and role name as stored (not copies), or null ("!precondition" for a null
// QoS).
const char *DDS_EntityNameHelper_getParticipantEntityName(const DDS_DomainParticipantQos *participantQos);
const char *DDS_EntityNameHelper_getParticipantEntityRoleName(const DDS_DomainParticipantQos *participantQos);
// Store a copy; OK, ERROR when memory runs out, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setParticipantEntityName(DDS_DomainParticipantQos *participantQos,
                                                               const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setParticipantEntityRoleName(DDS_DomainParticipantQos *participantQos,
                                                                   const char *entityRoleName);
