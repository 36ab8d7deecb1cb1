// The XML form of the participant resource limits: every field that has an element, the
// replacement kind only where it differs from the base.
#include "api/qos/qos_policy.h"
#include "korvane/dds_participant_resource_limits.h"

namespace {

constexpr const char *kPrecondition = "(self == ((void *)0) || dst == ((void *)0))";

const char *const kReplacementNames[] = {
    "NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT",
    "NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT",
};

}  // namespace

void DDS_DomainParticipantResourceLimitsQosPolicy_save(const DDS_DomainParticipantResourceLimitsQosPolicy *self,
                                                       const DDS_DomainParticipantResourceLimitsQosPolicy *base,
                                                       QEXXMLSaveContext *dst) {
  const char *const METHOD = "DDS_DomainParticipantResourceLimitsQosPolicy_save";
  const char *const TAG = "resource_limits";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kPrecondition, TAG, dst)) return;
  const DDS_DomainParticipantResourceLimitsQosPolicy &p = *self;
  DDS_AllocationSettings_save("local_writer_allocation", &p.local_writer_allocation, dst);
  DDS_AllocationSettings_save("local_reader_allocation", &p.local_reader_allocation, dst);
  DDS_AllocationSettings_save("local_publisher_allocation", &p.local_publisher_allocation, dst);
  DDS_AllocationSettings_save("local_subscriber_allocation", &p.local_subscriber_allocation, dst);
  DDS_AllocationSettings_save("local_topic_allocation", &p.local_topic_allocation, dst);
  DDS_AllocationSettings_save("remote_writer_allocation", &p.remote_writer_allocation, dst);
  DDS_AllocationSettings_save("remote_reader_allocation", &p.remote_reader_allocation, dst);
  DDS_AllocationSettings_save("remote_participant_allocation", &p.remote_participant_allocation, dst);
  DDS_AllocationSettings_save("matching_writer_reader_pair_allocation", &p.matching_writer_reader_pair_allocation, dst);
  DDS_AllocationSettings_save("matching_reader_writer_pair_allocation", &p.matching_reader_writer_pair_allocation, dst);
  DDS_AllocationSettings_save("ignored_entity_allocation", &p.ignored_entity_allocation, dst);
  DDS_AllocationSettings_save("content_filtered_topic_allocation", &p.content_filtered_topic_allocation, dst);
  DDS_AllocationSettings_save("content_filter_allocation", &p.content_filter_allocation, dst);
  DDS_AllocationSettings_save("read_condition_allocation", &p.read_condition_allocation, dst);
  DDS_AllocationSettings_save("query_condition_allocation", &p.query_condition_allocation, dst);
  DDS_AllocationSettings_save("outstanding_asynchronous_sample_allocation",
                              &p.outstanding_asynchronous_sample_allocation, dst);
  DDS_AllocationSettings_save("flow_controller_allocation", &p.flow_controller_allocation, dst);
  DDS_XMLHelper_save_long("local_writer_hash_buckets", p.local_writer_hash_buckets, dst);
  DDS_XMLHelper_save_long("local_reader_hash_buckets", p.local_reader_hash_buckets, dst);
  DDS_XMLHelper_save_long("local_publisher_hash_buckets", p.local_publisher_hash_buckets, dst);
  DDS_XMLHelper_save_long("local_subscriber_hash_buckets", p.local_subscriber_hash_buckets, dst);
  DDS_XMLHelper_save_long("local_topic_hash_buckets", p.local_topic_hash_buckets, dst);
  DDS_XMLHelper_save_long("remote_writer_hash_buckets", p.remote_writer_hash_buckets, dst);
  DDS_XMLHelper_save_long("remote_reader_hash_buckets", p.remote_reader_hash_buckets, dst);
  DDS_XMLHelper_save_long("remote_participant_hash_buckets", p.remote_participant_hash_buckets, dst);
  DDS_XMLHelper_save_long("matching_writer_reader_pair_hash_buckets", p.matching_writer_reader_pair_hash_buckets, dst);
  DDS_XMLHelper_save_long("matching_reader_writer_pair_hash_buckets", p.matching_reader_writer_pair_hash_buckets, dst);
  DDS_XMLHelper_save_long("ignored_entity_hash_buckets", p.ignored_entity_hash_buckets, dst);
  DDS_XMLHelper_save_long("content_filtered_topic_hash_buckets", p.content_filtered_topic_hash_buckets, dst);
  DDS_XMLHelper_save_long("content_filter_hash_buckets", p.content_filter_hash_buckets, dst);
  DDS_XMLHelper_save_long("flow_controller_hash_buckets", p.flow_controller_hash_buckets, dst);
  DDS_XMLHelper_save_long("max_gather_destinations", p.max_gather_destinations, dst);
  DDS_XMLHelper_save_long("participant_user_data_max_length", p.participant_user_data_max_length, dst);
  DDS_XMLHelper_save_long("topic_data_max_length", p.topic_data_max_length, dst);
  DDS_XMLHelper_save_long("publisher_group_data_max_length", p.publisher_group_data_max_length, dst);
  DDS_XMLHelper_save_long("subscriber_group_data_max_length", p.subscriber_group_data_max_length, dst);
  DDS_XMLHelper_save_long("writer_user_data_max_length", p.writer_user_data_max_length, dst);
  DDS_XMLHelper_save_long("reader_user_data_max_length", p.reader_user_data_max_length, dst);
  DDS_XMLHelper_save_long("max_partitions", p.max_partitions, dst);
  DDS_XMLHelper_save_long("max_partition_cumulative_characters", p.max_partition_cumulative_characters, dst);
  DDS_XMLHelper_save_long("type_code_max_serialized_length", p.type_code_max_serialized_length, dst);
  DDS_XMLHelper_save_long("type_object_max_serialized_length", p.type_object_max_serialized_length, dst);
  DDS_XMLHelper_save_long("serialized_type_object_dynamic_allocation_threshold",
                          p.serialized_type_object_dynamic_allocation_threshold, dst);
  DDS_XMLHelper_save_length("type_object_max_deserialized_length", p.type_object_max_deserialized_length, dst);
  DDS_XMLHelper_save_long("deserialized_type_object_dynamic_allocation_threshold",
                          p.deserialized_type_object_dynamic_allocation_threshold, dst);
  DDS_XMLHelper_save_long("contentfilter_property_max_length", p.contentfilter_property_max_length, dst);
  DDS_XMLHelper_save_long("channel_seq_max_length", p.channel_seq_max_length, dst);
  DDS_XMLHelper_save_long("channel_filter_expression_max_length", p.channel_filter_expression_max_length, dst);
  DDS_XMLHelper_save_long("participant_property_list_max_length", p.participant_property_list_max_length, dst);
  DDS_XMLHelper_save_long("participant_property_string_max_length", p.participant_property_string_max_length, dst);
  DDS_XMLHelper_save_long("writer_property_list_max_length", p.writer_property_list_max_length, dst);
  DDS_XMLHelper_save_long("writer_property_string_max_length", p.writer_property_string_max_length, dst);
  DDS_XMLHelper_save_long("reader_property_list_max_length", p.reader_property_list_max_length, dst);
  DDS_XMLHelper_save_long("reader_property_string_max_length", p.reader_property_string_max_length, dst);
  DDS_XMLHelper_save_long("max_endpoint_groups", p.max_endpoint_groups, dst);
  DDS_XMLHelper_save_long("max_endpoint_group_cumulative_characters", p.max_endpoint_group_cumulative_characters, dst);
  DDS_XMLHelper_save_long("transport_info_list_max_length", p.transport_info_list_max_length, dst);
  if (base == nullptr || base->ignored_entity_replacement_kind != p.ignored_entity_replacement_kind) {
    if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "ignored_entity_replacement_kind", p.ignored_entity_replacement_kind,
                                  kReplacementNames, dst)) {
      return;
    }
  }
  DDS_AllocationSettings_save("remote_topic_query_allocation", &p.remote_topic_query_allocation, dst);
  DDS_XMLHelper_save_long("remote_topic_query_hash_buckets", p.remote_topic_query_hash_buckets, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}
