// The sample of the built-in topic "DCPSSubscription": what the local participant knows of one
// data reader from that reader's subscription announcement, with its value operations, its plug-in
// support and plug-in operations and the pool record of the subscription reader.
//
// A sample owns its two name strings (255 characters of room each), its sequences, its content
// filter strings, its subscription name, its type code and its TypeObject; a sample filled by the
// pooled transform instead borrows buffers of its reader's pool record until it is returned.
#pragma once

#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_builtin_topic_support.h"
#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_SubscriptionBuiltinTopicData {
  DDS_BuiltinTopicKey_t key;
  DDS_BuiltinTopicKey_t participant_key;
  char *topic_name;
  char *type_name;
  DDS_DurabilityQosPolicy durability;
  DDS_DeadlineQosPolicy deadline;
  DDS_LatencyBudgetQosPolicy latency_budget;
  DDS_LivelinessQosPolicy liveliness;
  DDS_ReliabilityQosPolicy reliability;
  DDS_OwnershipQosPolicy ownership;
  DDS_DestinationOrderQosPolicy destination_order;
  DDS_UserDataQosPolicy user_data;
  DDS_TimeBasedFilterQosPolicy time_based_filter;
  DDS_PresentationQosPolicy presentation;
  DDS_PartitionQosPolicy partition;
  DDS_TopicDataQosPolicy topic_data;
  DDS_GroupDataQosPolicy group_data;
  DDS_TypeConsistencyEnforcementQosPolicy type_consistency;
  DDS_TypeObject *type;
  DDS_TypeCode *type_code;
  DDS_BuiltinTopicKey_t subscriber_key;
  DDS_PropertyQosPolicy property;
  DDS_LocatorSeq unicast_locators;
  DDS_LocatorSeq multicast_locators;
  DDS_ContentFilterProperty_t content_filter_property;
  DDS_GUID_t virtual_guid;
  DDS_ServiceQosPolicy service;
  DDS_ProtocolVersion_t rtps_protocol_version;
  DDS_VendorId_t rtps_vendor_id;
  DDS_ProductVersion_t product_version;
  DDS_Boolean disable_positive_acks;
  DDS_Boolean expects_inline_qos;
  DDS_Long receive_queue_size;
  DDS_Boolean is_incompatible;
  DDS_EntityNameQosPolicy subscription_name;

  // The initial sample (DDS_SubscriptionBuiltinTopicData_initialize), with its two name strings.
  DDS_SubscriptionBuiltinTopicData();
  // An independent deep copy (initialize, then DDS_SubscriptionBuiltinTopicData_copy).
  DDS_SubscriptionBuiltinTopicData(const DDS_SubscriptionBuiltinTopicData &src);
  // A deep copy (DDS_SubscriptionBuiltinTopicData_copy; its result is dropped).
  DDS_SubscriptionBuiltinTopicData &operator=(const DDS_SubscriptionBuiltinTopicData &src);
  // Releases what the sample owns (DDS_SubscriptionBuiltinTopicData_finalize).
  ~DDS_SubscriptionBuiltinTopicData();
};

// The longest topic or type name a sample holds, without its terminator.
inline constexpr DDS_Long DDS_SUBSCRIPTION_BUILTIN_TOPIC_NAME_MAX_LENGTH = 255;

// Every member to its initial value, then the two name strings of 255 characters (a failed one is
// logged and stays null; the result is then false). For memory that holds no sample: nothing is
// released.
DDS_Boolean DDS_SubscriptionBuiltinTopicData_initialize(DDS_SubscriptionBuiltinTopicData *self);
// Releases what the sample owns; may be called again.
void DDS_SubscriptionBuiltinTopicData_finalize(DDS_SubscriptionBuiltinTopicData *self);
// Deep copy; self, or null at the first failing member (logged), self then holding what was
// copied so far and still finalizable.
DDS_SubscriptionBuiltinTopicData *DDS_SubscriptionBuiltinTopicData_copy(DDS_SubscriptionBuiltinTopicData *self,
                                                                        const DDS_SubscriptionBuiltinTopicData *src);
// Both null: true; one null: false; else member by member, the first difference logged.
DDS_Boolean DDS_SubscriptionBuiltinTopicData_equals(const DDS_SubscriptionBuiltinTopicData *left,
                                                    const DDS_SubscriptionBuiltinTopicData *right);

DDS_BUILTIN_TOPIC_VALUE_FORMS_DECLARE(DDS_SubscriptionBuiltinTopicData);
DDS_BUILTIN_TOPIC_PLUGIN_SUPPORT_DECLARE(DDS_SubscriptionBuiltinTopicData);
DDS_BUILTIN_TOPIC_TYPE_SUPPORT_DECLARE(DDS_SubscriptionBuiltinTopicData);
