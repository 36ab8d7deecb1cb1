// The sizes of everything a domain participant allocates up front or grows on demand: its tables
// and pools of local and remote entities and matched pairs, their hash-bucket counts, the longest
// variable-size discovery data it accepts, and how the table of ignored entities replaces its
// entries. A plain value: a copy is an assignment, there is nothing to release.
#pragma once

#include <cstdint>

#include "korvane/dds_allocation_settings.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// What the table of ignored entities does when it is full.
typedef enum DDS_IgnoredEntityReplacementKind : int32_t {
  DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT = 0,
  DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT = 1,
} DDS_IgnoredEntityReplacementKind_t;

struct DDS_DomainParticipantResourceLimitsQosPolicy {
  DDS_AllocationSettings_t local_writer_allocation;
  DDS_AllocationSettings_t local_reader_allocation;
  DDS_AllocationSettings_t local_publisher_allocation;
  DDS_AllocationSettings_t local_subscriber_allocation;
  DDS_AllocationSettings_t local_topic_allocation;
  DDS_AllocationSettings_t remote_writer_allocation;
  DDS_AllocationSettings_t remote_reader_allocation;
  DDS_AllocationSettings_t remote_participant_allocation;
  DDS_AllocationSettings_t matching_writer_reader_pair_allocation;
  DDS_AllocationSettings_t matching_reader_writer_pair_allocation;
  DDS_AllocationSettings_t ignored_entity_allocation;
  DDS_AllocationSettings_t content_filtered_topic_allocation;
  DDS_AllocationSettings_t content_filter_allocation;
  DDS_AllocationSettings_t read_condition_allocation;
  DDS_AllocationSettings_t query_condition_allocation;
  DDS_AllocationSettings_t outstanding_asynchronous_sample_allocation;
  DDS_AllocationSettings_t flow_controller_allocation;
  DDS_Long local_writer_hash_buckets;
  DDS_Long local_reader_hash_buckets;
  DDS_Long local_publisher_hash_buckets;
  DDS_Long local_subscriber_hash_buckets;
  DDS_Long local_topic_hash_buckets;
  DDS_Long remote_writer_hash_buckets;
  DDS_Long remote_reader_hash_buckets;
  DDS_Long remote_participant_hash_buckets;
  DDS_Long matching_writer_reader_pair_hash_buckets;
  DDS_Long matching_reader_writer_pair_hash_buckets;
  DDS_Long ignored_entity_hash_buckets;
  DDS_Long content_filtered_topic_hash_buckets;
  DDS_Long content_filter_hash_buckets;
  DDS_Long flow_controller_hash_buckets;
  DDS_Long max_gather_destinations;
  DDS_Long participant_user_data_max_length;
  DDS_Long inter_participant_data_max_length;  // handed to the liveliness channel; no XML form, not checked
  DDS_Long topic_data_max_length;
  DDS_Long publisher_group_data_max_length;
  DDS_Long subscriber_group_data_max_length;
  DDS_Long writer_user_data_max_length;
  DDS_Long reader_user_data_max_length;
  DDS_Long max_partitions;
  DDS_Long max_partition_cumulative_characters;
  DDS_Boolean service_option_1;  // handed to the publish/subscribe service; no XML form, not checked
  DDS_Boolean service_option_2;
  DDS_Long type_code_max_serialized_length;
  DDS_Long type_object_max_serialized_length;
  DDS_Long serialized_type_object_dynamic_allocation_threshold;
  DDS_Long type_object_max_deserialized_length;  // -1: unlimited
  DDS_Long deserialized_type_object_dynamic_allocation_threshold;
  DDS_Long contentfilter_property_max_length;
  DDS_Long channel_seq_max_length;
  DDS_Long channel_filter_expression_max_length;
  DDS_Long participant_property_list_max_length;
  DDS_Long participant_property_string_max_length;
  DDS_Long writer_property_list_max_length;
  DDS_Long writer_property_string_max_length;
  DDS_Long reader_property_list_max_length;
  DDS_Long reader_property_string_max_length;
  DDS_Long discovery_plugin_manager_limit;  // handed to the discovery plug-in manager; no XML form, not checked
  DDS_Long max_endpoint_groups;
  DDS_Long max_endpoint_group_cumulative_characters;
  DDS_Long transport_info_list_max_length;
  DDS_IgnoredEntityReplacementKind_t ignored_entity_replacement_kind;
  DDS_AllocationSettings_t remote_topic_query_allocation;
  DDS_Long remote_topic_query_hash_buckets;
};

// Both write the defaults; initialize logs a null self, get_default does not check it.
void DDS_DomainParticipantResourceLimitsQosPolicy_initialize(DDS_DomainParticipantResourceLimitsQosPolicy *self);
void DDS_DomainParticipantResourceLimitsQosPolicy_get_default(DDS_DomainParticipantResourceLimitsQosPolicy *self);
// Nothing to release; logs a null self.
void DDS_DomainParticipantResourceLimitsQosPolicy_finalize(DDS_DomainParticipantResourceLimitsQosPolicy *self);
// The whole value; the destination, or null (logged) when either side is null.
DDS_DomainParticipantResourceLimitsQosPolicy *DDS_DomainParticipantResourceLimitsQosPolicy_copy(
    DDS_DomainParticipantResourceLimitsQosPolicy *dst, const DDS_DomainParticipantResourceLimitsQosPolicy *src);
// Both null equal, one null unequal; else every field.
DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_equals(const DDS_DomainParticipantResourceLimitsQosPolicy *left,
                                                                const DDS_DomainParticipantResourceLimitsQosPolicy *right);
DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self);
// The values that shape what the participant announces and accepts in discovery; the first
// difference is logged as a warning.
DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(
    const DDS_DomainParticipantResourceLimitsQosPolicy *left, const DDS_DomainParticipantResourceLimitsQosPolicy *right);
// Whether a running publish/subscribe service configured with `current` can take `requested`;
// without `strict`, lower writer and reader property string limits are accepted.
DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(
    const DDS_DomainParticipantResourceLimitsQosPolicy *requested,
    const DDS_DomainParticipantResourceLimitsQosPolicy *current, DDS_Boolean strict);
DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_equal(
    const DDS_DomainParticipantResourceLimitsQosPolicy *requested,
    const DDS_DomainParticipantResourceLimitsQosPolicy *current);
// The "resource_limits" element; base may be null.
void DDS_DomainParticipantResourceLimitsQosPolicy_save(const DDS_DomainParticipantResourceLimitsQosPolicy *self,
                                                       const DDS_DomainParticipantResourceLimitsQosPolicy *base,
                                                       QEXXMLSaveContext *dst);
