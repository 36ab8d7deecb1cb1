// The QoS of a subscriber: the structure an application fills to create a subscriber or change its
// QoS. partition, group_data and subscriber_name own storage; initialize before use and finalize
// after.
#pragma once

#include "korvane/dds_data_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_SubscriberQos {
  DDS_PresentationQosPolicy presentation{};
  DDS_PartitionQosPolicy partition;
  DDS_GroupDataQosPolicy group_data;
  DDS_EntityFactoryQosPolicy entity_factory{};
  DDS_ExclusiveAreaQosPolicy exclusive_area{};
  DDS_SubscriberProtocolQosPolicy protocol{};
  DDS_EntityNameQosPolicy subscriber_name;

  // Builds partition, group_data and subscriber_name with their defaults and zeroes the other
  // members; they hold no defaults until DDS_SubscriberQos_initialize or a get-QoS fills them.
  // Allocates nothing.
  DDS_SubscriberQos() = default;
  DDS_SubscriberQos(const DDS_SubscriberQos &) = delete;
  DDS_SubscriberQos &operator=(const DDS_SubscriberQos &) = delete;
};

// Every default (access scope instance, autoenable, exclusive area not shared at level -1, not a
// vendor-specific entity); what the members held is not released. BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_SubscriberQos_initialize(DDS_SubscriberQos *self);
// Releases what the members hold; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_SubscriberQos_finalize(DDS_SubscriberQos *self);
// The value members, then partition, group data and subscriber name deeply; BAD_PARAMETER ("out"
// or "in"), ERROR naming the first member that cannot be copied.
DDS_ReturnCode_t DDS_SubscriberQos_copy(DDS_SubscriberQos *out, const DDS_SubscriberQos *in);
// Member by member; the first difference is printed ("DDS_SubscriberQos_equals: <policy> unequal").
DDS_Boolean DDS_SubscriberQos_equals(const DDS_SubscriberQos *left, const DDS_SubscriberQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// protocol and subscriber_name are never written.
void DDS_SubscriberQos_save(const DDS_SubscriberQos *self, const DDS_SubscriberQos *base, QEXXMLSaveContext *dst);

// The subscriber's name and role name as stored (not copies), or null ("!precondition" for a null
// QoS).
const char *DDS_EntityNameHelper_getSubscriberEntityName(const DDS_SubscriberQos *subscriberQos);
const char *DDS_EntityNameHelper_getSubscriberEntityRoleName(const DDS_SubscriberQos *subscriberQos);
// Store a copy; OK, ERROR when memory runs out, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setSubscriberEntityName(DDS_SubscriberQos *subscriberQos,
                                                             const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setSubscriberEntityRoleName(DDS_SubscriberQos *subscriberQos,
                                                                 const char *entityRoleName);
