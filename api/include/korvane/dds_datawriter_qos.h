// The QoS of a data writer: the structure an application fills to create a writer or change its
// QoS. user_data, transport_selection, unicast, encapsulation, publish_mode, property,
// multi_channel, availability and publication_name own storage; initialize before use and
// finalize after.
#pragma once

#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_endpoint_resource_limits.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_DataWriterQos {
  DDS_DurabilityQosPolicy durability{};
  DDS_DurabilityServiceQosPolicy durability_service{};
  DDS_DeadlineQosPolicy deadline{};
  DDS_LatencyBudgetQosPolicy latency_budget{};
  DDS_LivelinessQosPolicy liveliness{};
  DDS_ReliabilityQosPolicy reliability{};
  DDS_DestinationOrderQosPolicy destination_order{};
  DDS_HistoryQosPolicy history{};
  DDS_ResourceLimitsQosPolicy resource_limits{};
  DDS_TransportPriorityQosPolicy transport_priority{};
  DDS_LifespanQosPolicy lifespan{};
  DDS_UserDataQosPolicy user_data;
  DDS_OwnershipQosPolicy ownership{};
  DDS_OwnershipStrengthQosPolicy ownership_strength{};
  DDS_WriterDataLifecycleQosPolicy writer_data_lifecycle{};
  DDS_DataWriterResourceLimitsQosPolicy writer_resource_limits{};
  DDS_DataWriterProtocolQosPolicy protocol{};
  DDS_TransportSelectionQosPolicy transport_selection;
  DDS_TransportUnicastQosPolicy unicast;
  DDS_TransportEncapsulationQosPolicy encapsulation;
  DDS_PublishModeQosPolicy publish_mode;
  DDS_PropertyQosPolicy property;
  DDS_ServiceQosPolicy service{};
  DDS_BatchQosPolicy batch{};
  DDS_MultiChannelQosPolicy multi_channel;
  DDS_AvailabilityQosPolicy availability;
  DDS_EntityNameQosPolicy publication_name;
  DDS_TopicQueryDispatchQosPolicy topic_query_dispatch{};
  DDS_TypeSupportQosPolicy type_support{};

  // Builds the nine owning members with their defaults and zeroes the others; they hold no
  // defaults until DDS_DataWriterQos_initialize or a get-QoS fills them. Allocates nothing.
  DDS_DataWriterQos() = default;
  DDS_DataWriterQos(const DDS_DataWriterQos &) = delete;
  DDS_DataWriterQos &operator=(const DDS_DataWriterQos &) = delete;
};

// Every default (reliable with 100 ms blocking, a 100 ms source time-stamp tolerance, the
// policies' own defaults elsewhere); what the members held is not released. BAD_PARAMETER for a
// null self.
DDS_ReturnCode_t DDS_DataWriterQos_initialize(DDS_DataWriterQos *self);
// Releases what the members hold; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DataWriterQos_finalize(DDS_DataWriterQos *self);
// The value members, then the owning ones deeply (type_support's plug-in data is shared);
// BAD_PARAMETER ("out" or "in"), ERROR naming the first member that cannot be copied (the members
// before it keep their new values).
DDS_ReturnCode_t DDS_DataWriterQos_copy(DDS_DataWriterQos *out, const DDS_DataWriterQos *in);
// The twelve members a topic QoS shares with a writer QoS, by value; nothing else changes.
void DDS_DataWriterQos_copy_from_topic_qos(DDS_DataWriterQos *self, const DDS_TopicQos *topic_qos);
// Member by member; the first difference is printed ("DDS_DataWriterQos_equals: <policy> unequal").
DDS_Boolean DDS_DataWriterQos_equals(const DDS_DataWriterQos *left, const DDS_DataWriterQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// encapsulation, service, publication_name and type_support are never written.
void DDS_DataWriterQos_save(const DDS_DataWriterQos *self, const DDS_DataWriterQos *base, QEXXMLSaveContext *dst);

// The writer's name and role name as stored (not copies), or null ("!precondition" for a null
// QoS).
const char *DDS_EntityNameHelper_getDataWriterEntityName(const DDS_DataWriterQos *dataWriterQos);
const char *DDS_EntityNameHelper_getDataWriterEntityRoleName(const DDS_DataWriterQos *dataWriterQos);
// Store a copy; OK, ERROR when memory runs out, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setDataWriterEntityName(DDS_DataWriterQos *dataWriterQos,
                                                             const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setDataWriterEntityRoleName(DDS_DataWriterQos *dataWriterQos,
                                                                 const char *entityRoleName);
