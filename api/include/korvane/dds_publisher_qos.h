// The QoS of a publisher: the structure an application fills to create a publisher or change its
// QoS. partition, group_data, asynchronous_publisher and publisher_name own storage; initialize
// before use and finalize after.
#pragma once

#include "korvane/dds_data_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_PublisherQos {
  DDS_PresentationQosPolicy presentation{};
  DDS_PartitionQosPolicy partition;
  DDS_GroupDataQosPolicy group_data;
  DDS_EntityFactoryQosPolicy entity_factory{};
  DDS_AsynchronousPublisherQosPolicy asynchronous_publisher;
  DDS_ExclusiveAreaQosPolicy exclusive_area{};
  DDS_PublisherProtocolQosPolicy protocol{};
  DDS_EntityNameQosPolicy publisher_name;

  // Builds partition, group_data, asynchronous_publisher and publisher_name with their defaults
  // and zeroes the other members; they hold no defaults until DDS_PublisherQos_initialize or a
  // get-QoS fills them. Allocates nothing.
  DDS_PublisherQos() = default;
  DDS_PublisherQos(const DDS_PublisherQos &) = delete;
  DDS_PublisherQos &operator=(const DDS_PublisherQos &) = delete;
};

// Every default (access scope instance, autoenable, exclusive area not shared at level -1); what
// the members held is not released. BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_PublisherQos_initialize(DDS_PublisherQos *self);
// Releases what the members hold; BAD_PARAMETER for a null self.
DDS_ReturnCode_t DDS_PublisherQos_finalize(DDS_PublisherQos *self);
// The value members, then the asynchronous publisher, partition, group data and publisher name
// deeply; BAD_PARAMETER ("out" or "in"), ERROR naming the first member that cannot be copied.
DDS_ReturnCode_t DDS_PublisherQos_copy(DDS_PublisherQos *out, const DDS_PublisherQos *in);
// Member by member; the first difference is printed ("DDS_PublisherQos_equals: <policy> unequal").
DDS_Boolean DDS_PublisherQos_equals(const DDS_PublisherQos *left, const DDS_PublisherQos *right);
// The members that differ from base's (every one for a null base), without an enclosing element;
// protocol and publisher_name are never written.
void DDS_PublisherQos_save(const DDS_PublisherQos *self, const DDS_PublisherQos *base, QEXXMLSaveContext *dst);

// The publisher's name and role name as stored (not copies), or null ("!precondition" for a null
// QoS).
const char *DDS_EntityNameHelper_getPublisherEntityName(const DDS_PublisherQos *publisherQos);
const char *DDS_EntityNameHelper_getPublisherEntityRoleName(const DDS_PublisherQos *publisherQos);
// Store a copy; OK, ERROR when memory runs out, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setPublisherEntityName(DDS_PublisherQos *publisherQos, const char *entityName);
DDS_ReturnCode_t DDS_EntityNameHelper_setPublisherEntityRoleName(DDS_PublisherQos *publisherQos,
                                                                const char *entityRoleName);
