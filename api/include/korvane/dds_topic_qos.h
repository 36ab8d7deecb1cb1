// The QoS of a topic: the structure an application fills to create a topic or change its QoS.
// Only topic_data owns storage; initialize before use and finalize after.
#pragma once

#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_TopicQos {
  DDS_TopicDataQosPolicy topic_data;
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
  DDS_OwnershipQosPolicy ownership{};
  DDS_TopicProtocolQosPolicy protocol{};

  // Builds topic_data (empty, owned) and zeroes the other members; they hold no defaults until
  // DDS_TopicQos_initialize or a get-QoS fills them. Allocates nothing.
  DDS_TopicQos() = default;
  DDS_TopicQos(const DDS_TopicQos &) = delete;
  DDS_TopicQos &operator=(const DDS_TopicQos &) = delete;
};

// Every default, topic_data an empty owned sequence; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_TopicQos_initialize(DDS_TopicQos *self);
// Releases topic_data; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_TopicQos_finalize(DDS_TopicQos *self);
// Every member by value, then topic_data deeply; BAD_PARAMETER ("out" or "in"), ERROR when the
// topic data cannot be copied.
DDS_ReturnCode_t DDS_TopicQos_copy(DDS_TopicQos *out, const DDS_TopicQos *in);
// Member by member; the first difference is printed ("DDS_TopicQos_equals: <policy> unequal").
DDS_Boolean DDS_TopicQos_equals(const DDS_TopicQos *left, const DDS_TopicQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// the protocol member is never written.
void DDS_TopicQos_save(const DDS_TopicQos *self, const DDS_TopicQos *base, QEXXMLSaveContext *dst);
