// The sample of the built-in topic "DCPSParticipant": what the local participant knows of one
// remote participant from its announcement. Built locally from discovery data, never serialized.
//
// The sample owns what its sequences own and its two name strings; a copy (construction,
// assignment, a sequence's get) is a deep copy.
#pragma once

#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_builtin_topic_support.h"
#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "korvane/dds_transport_info.h"
#include "korvane/dds_types.h"

inline constexpr const char *DDS_PARTICIPANT_BUILTIN_TOPIC_NAME = "DCPSParticipant";
inline constexpr const char *DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME = "DDS_ParticipantBuiltinTopicData";

struct DDS_ParticipantBuiltinTopicData {
  DDS_BuiltinTopicKey_t key;
  DDS_UserDataQosPolicy user_data;
  DDS_PropertyQosPolicy property;
  DDS_ProtocolVersion_t rtps_protocol_version;
  DDS_VendorId_t rtps_vendor_id;
  DDS_UnsignedLong dds_builtin_endpoints;
  DDS_LocatorSeq metatraffic_unicast_locators;
  DDS_LocatorSeq metatraffic_multicast_locators;
  DDS_LocatorSeq default_unicast_locators;
  DDS_Duration_t lease_duration;
  DDS_ProductVersion_t product_version;
  DDS_Long plugin_promiscuity_kind;
  DDS_EntityNameQosPolicy participant_name;
  DDS_Long domain_id;
  DDS_TransportInfoSeq transport_info;
  DDS_Duration_t reachability_lease_duration;
  DDS_UnsignedLong vendor_builtin_endpoints;
  DDS_ServiceQosPolicy service;

  // The defaults of DDS_ParticipantBuiltinTopicData_initialize; allocates nothing.
  DDS_ParticipantBuiltinTopicData();
  // An independent copy (initialize, then DDS_ParticipantBuiltinTopicData_copy).
  DDS_ParticipantBuiltinTopicData(const DDS_ParticipantBuiltinTopicData &src);
  // DDS_ParticipantBuiltinTopicData_copy; its result is dropped.
  DDS_ParticipantBuiltinTopicData &operator=(const DDS_ParticipantBuiltinTopicData &src);
  // DDS_ParticipantBuiltinTopicData_finalize.
  ~DDS_ParticipantBuiltinTopicData();
};

// Key zero, empty sequences, versions 0, domain -1, promiscuity 1, both lease durations infinite,
// null names, no service. False, logged ("self"), for a null sample.
DDS_Boolean DDS_ParticipantBuiltinTopicData_initialize(DDS_ParticipantBuiltinTopicData *self);
// Releases what the members own; may be called again.
void DDS_ParticipantBuiltinTopicData_finalize(DDS_ParticipantBuiltinTopicData *self);
// A deep copy; null after "ERROR: Failed to copy %s" naming the first member that failed (the
// members before it copied, the destination still finalizable).
DDS_ParticipantBuiltinTopicData *DDS_ParticipantBuiltinTopicData_copy(DDS_ParticipantBuiltinTopicData *self,
                                                                      const DDS_ParticipantBuiltinTopicData *src);
// Both null: true; one null: false; else the first differing member is logged
// ("ERROR: Field %s unequal") and gives false.
DDS_Boolean DDS_ParticipantBuiltinTopicData_equals(const DDS_ParticipantBuiltinTopicData *left,
                                                   const DDS_ParticipantBuiltinTopicData *right);
DDS_BUILTIN_TOPIC_VALUE_FORMS_DECLARE(DDS_ParticipantBuiltinTopicData);
DDS_BUILTIN_TOPIC_TYPE_SUPPORT_DECLARE(DDS_ParticipantBuiltinTopicData);
DDS_BUILTIN_TOPIC_PLUGIN_SUPPORT_DECLARE(DDS_ParticipantBuiltinTopicData);
