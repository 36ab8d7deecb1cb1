// The QoS of a data reader: the structure an application fills to create a reader or change its
// QoS. user_data, transport_selection, unicast, multicast, encapsulation, property, availability
// and subscription_name own storage; initialize before use and finalize after.
#pragma once

#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_endpoint_resource_limits.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_DataReaderQos {
  DDS_DurabilityQosPolicy durability{};
  DDS_DeadlineQosPolicy deadline{};
  DDS_LatencyBudgetQosPolicy latency_budget{};
  DDS_LivelinessQosPolicy liveliness{};
  DDS_ReliabilityQosPolicy reliability{};
  DDS_DestinationOrderQosPolicy destination_order{};
  DDS_HistoryQosPolicy history{};
  DDS_ResourceLimitsQosPolicy resource_limits{};
  DDS_UserDataQosPolicy user_data;
  DDS_OwnershipQosPolicy ownership{};
  DDS_TimeBasedFilterQosPolicy time_based_filter{};
  DDS_ReaderDataLifecycleQosPolicy reader_data_lifecycle{};
  DDS_TypeConsistencyEnforcementQosPolicy type_consistency{};
  DDS_DataReaderResourceLimitsQosPolicy reader_resource_limits{};
  DDS_DataReaderProtocolQosPolicy protocol{};
  DDS_TransportSelectionQosPolicy transport_selection;
  DDS_TransportUnicastQosPolicy unicast;
  DDS_TransportMulticastQosPolicy multicast;
  DDS_TransportEncapsulationQosPolicy encapsulation;
  DDS_PropertyQosPolicy property;
  DDS_ServiceQosPolicy service{};
  DDS_AvailabilityQosPolicy availability;
  DDS_EntityNameQosPolicy subscription_name;
  DDS_TransportPriorityQosPolicy transport_priority{};
  DDS_TypeSupportQosPolicy type_support{};

  // Builds the eight owning members with their defaults and zeroes the others; they hold no
  // defaults until DDS_DataReaderQos_initialize or a get-QoS fills them. Allocates nothing.
  DDS_DataReaderQos() = default;
  DDS_DataReaderQos(const DDS_DataReaderQos &) = delete;
  DDS_DataReaderQos &operator=(const DDS_DataReaderQos &) = delete;
};

// Every default (the policies' own: best effort, a 30 s source time-stamp tolerance, automatic
// multicast); what the members held is not released. BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DataReaderQos_initialize(DDS_DataReaderQos *self);
// Releases what the members hold; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_DataReaderQos_finalize(DDS_DataReaderQos *self);
// The value members, then the owning ones deeply (type_support's plug-in data is shared);
// BAD_PARAMETER ("out" or "in"), ERROR naming the first member that cannot be copied (the members
// before it keep their new values).
DDS_ReturnCode_t DDS_DataReaderQos_copy(DDS_DataReaderQos *out, const DDS_DataReaderQos *in);
// The ten members a topic QoS shares with a reader QoS, by value; nothing else changes.
void DDS_DataReaderQos_copy_from_topic_qos(DDS_DataReaderQos *self, const DDS_TopicQos *topic_qos);
// Member by member; the first difference is printed ("DDS_DataReaderQos_equals: <policy> unequal").
// transport_priority takes no part.
DDS_Boolean DDS_DataReaderQos_equals(const DDS_DataReaderQos *left, const DDS_DataReaderQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// encapsulation, service, subscription_name, type_consistency and type_support are never written.
void DDS_DataReaderQos_save(const DDS_DataReaderQos *self, const DDS_DataReaderQos *base, QEXXMLSaveContext *dst);

// The reader's name and role name as stored (not copies), or null ("!precondition" for a null
// QoS).
const char *DDS_EntityNameHelper_getDataReaderEntityName(const DDS_DataReaderQos *dataReaderQos);
const char *DDS_EntityNameHelper_getDataReaderEntityRoleName(const DDS_DataReaderQos *dataReaderQos);
// Store a copy; OK, ERROR when memory runs out, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setDataReaderEntityName(DDS_DataReaderQos *dataReaderQos,
                                                             const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setDataReaderEntityRoleName(DDS_DataReaderQos *dataReaderQos,
                                                                 const char *entityRoleName);
