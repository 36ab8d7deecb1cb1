// The sample of the built-in topic "DCPSPublication": one data writer that discovery has learnt,
// local or remote. Samples are built locally from discovery data and never travel on the wire.
//
// A sample owns its two name buffers (room for 255 characters each, allocated by initialize and
// freed by finalize), every sequence it does not hold on loan, the type code, the TypeObject and
// the name strings of publication_name and locator_filter. A sample that the built-in reader fills
// holds buffers lent by that reader's pool instead; they go back to the pool when the sample does.
#pragma once

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_builtin_topic_support.h"
#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_locator_filter.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

inline constexpr const char *DDS_PUBLICATION_TOPIC_NAME = "DCPSPublication";
inline constexpr const char *DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME = "DDS_PublicationBuiltinTopicData";
// The longest topic or type name a sample holds (its buffers take one more for the terminator).
inline constexpr DDS_Long DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH = 255;

struct DDS_PublicationBuiltinTopicData {
  DDS_BuiltinTopicKey_t key;
  DDS_BuiltinTopicKey_t participant_key;
  char *topic_name;
  char *type_name;
  DDS_Long max_sample_serialized_size;
  DDS_DurabilityQosPolicy durability;
  DDS_DurabilityServiceQosPolicy durability_service;
  DDS_DeadlineQosPolicy deadline;
  DDS_LatencyBudgetQosPolicy latency_budget;
  DDS_LivelinessQosPolicy liveliness;
  DDS_ReliabilityQosPolicy reliability;
  DDS_LifespanQosPolicy lifespan;
  DDS_UserDataQosPolicy user_data;
  DDS_OwnershipQosPolicy ownership;
  DDS_OwnershipStrengthQosPolicy ownership_strength;
  DDS_DestinationOrderQosPolicy destination_order;
  DDS_PresentationQosPolicy presentation;
  DDS_PartitionQosPolicy partition;
  DDS_TopicDataQosPolicy topic_data;
  DDS_GroupDataQosPolicy group_data;
  DDS_TypeObject *type;
  DDS_TypeCode *type_code;
  DDS_BuiltinTopicKey_t publisher_key;
  DDS_PropertyQosPolicy property;
  DDS_LocatorSeq unicast_locators;
  DDS_GUID_t virtual_guid;
  DDS_ServiceQosPolicy service;
  DDS_ProtocolVersion_t rtps_protocol_version;
  DDS_VendorId_t rtps_vendor_id;
  DDS_ProductVersion_t product_version;
  DDS_LocatorFilterQosPolicy locator_filter;
  DDS_Boolean disable_positive_acks;
  DDS_Long send_queue_size;
  DDS_Boolean is_incompatible;
  DDS_EntityNameQosPolicy publication_name;

  // The values of initialize, but without name buffers; allocates nothing.
  DDS_PublicationBuiltinTopicData();
  // An independent copy (initialize, then copy; a failed copy leaves what the copy left).
  DDS_PublicationBuiltinTopicData(const DDS_PublicationBuiltinTopicData &src);
  // DDS_PublicationBuiltinTopicData_copy; its result is dropped.
  DDS_PublicationBuiltinTopicData &operator=(const DDS_PublicationBuiltinTopicData &src);
  // Releases what the sample owns (DDS_PublicationBuiltinTopicData_finalize).
  ~DDS_PublicationBuiltinTopicData();
};

// Every member takes its default: zero keys, the policies' defaults with deadline and lifespan
// infinite and latency budget zero, empty sequences, no type code or TypeObject, send queue size
// 1; then the two 255-character name buffers are allocated ("!init %s" when one cannot be: false,
// the other still made).
DDS_Boolean DDS_PublicationBuiltinTopicData_initialize(DDS_PublicationBuiltinTopicData *self);
// Frees the name buffers and every owned sequence, the type code and the TypeObject; plain members
// keep their values except max_sample_serialized_size (0). May be called again.
void DDS_PublicationBuiltinTopicData_finalize(DDS_PublicationBuiltinTopicData *self);
// A deep copy into an initialized destination, whose name buffers receive the names (a name over
// 255 characters or a missing buffer: "ERROR: Bad parameter: %s"). self, or null after a failure,
// the members before it copied.
DDS_PublicationBuiltinTopicData *DDS_PublicationBuiltinTopicData_copy(DDS_PublicationBuiltinTopicData *self,
                                                                      const DDS_PublicationBuiltinTopicData *src);
// Both null: true; one null: false; else every member equal (the first difference is logged).
DDS_Boolean DDS_PublicationBuiltinTopicData_equals(const DDS_PublicationBuiltinTopicData *left,
                                                   const DDS_PublicationBuiltinTopicData *right);

DDS_BUILTIN_TOPIC_VALUE_FORMS_DECLARE(DDS_PublicationBuiltinTopicData);
DDS_BUILTIN_TOPIC_TYPE_SUPPORT_DECLARE(DDS_PublicationBuiltinTopicData);
DDS_BUILTIN_TOPIC_PLUGIN_SUPPORT_DECLARE(DDS_PublicationBuiltinTopicData);
// True when DDS_PublicationBuiltinTopicData_copy succeeded.
DDS_Boolean DDS_PublicationBuiltinTopicDataPluginSupport_copy_data(DDS_PublicationBuiltinTopicData *dst,
                                                                   const DDS_PublicationBuiltinTopicData *src);
