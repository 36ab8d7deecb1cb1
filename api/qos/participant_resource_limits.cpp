// The participant resource limits: defaults, copy, the consistency rules and the three
// comparisons (plain equality, what discovery depends on, what a running service can take).
#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/qos/qos_policy_checks.h"
#include "korvane/dds_participant_resource_limits.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

DDS_AllocationSettings_t unlimitedFrom(DDS_Long initial) {
  DDS_AllocationSettings_t settings;
  settings.initial_count = initial;
  settings.max_count = DDS_LENGTH_UNLIMITED;
  settings.incremental_count = DDS_LENGTH_UNLIMITED;
  return settings;
}

void writeDefaults(DDS_DomainParticipantResourceLimitsQosPolicy &p) {
  p.local_writer_allocation = unlimitedFrom(16);
  p.local_reader_allocation = unlimitedFrom(16);
  p.local_publisher_allocation = unlimitedFrom(4);
  p.local_subscriber_allocation = unlimitedFrom(4);
  p.local_topic_allocation = unlimitedFrom(16);
  p.remote_writer_allocation = unlimitedFrom(64);
  p.remote_reader_allocation = unlimitedFrom(64);
  p.remote_participant_allocation = unlimitedFrom(16);
  p.matching_writer_reader_pair_allocation = unlimitedFrom(32);
  p.matching_reader_writer_pair_allocation = unlimitedFrom(32);
  p.ignored_entity_allocation = unlimitedFrom(8);
  p.content_filtered_topic_allocation = unlimitedFrom(4);
  p.content_filter_allocation = unlimitedFrom(4);
  p.read_condition_allocation = unlimitedFrom(4);
  p.query_condition_allocation = unlimitedFrom(4);
  p.outstanding_asynchronous_sample_allocation = unlimitedFrom(64);
  p.flow_controller_allocation = unlimitedFrom(4);
  p.local_writer_hash_buckets = 4;
  p.local_reader_hash_buckets = 4;
  p.local_publisher_hash_buckets = 1;
  p.local_subscriber_hash_buckets = 1;
  p.local_topic_hash_buckets = 4;
  p.remote_writer_hash_buckets = 16;
  p.remote_reader_hash_buckets = 16;
  p.remote_participant_hash_buckets = 4;
  p.matching_writer_reader_pair_hash_buckets = 32;
  p.matching_reader_writer_pair_hash_buckets = 32;
  p.ignored_entity_hash_buckets = 1;
  p.content_filtered_topic_hash_buckets = 1;
  p.content_filter_hash_buckets = 1;
  p.flow_controller_hash_buckets = 1;
  p.max_gather_destinations = 16;
  p.participant_user_data_max_length = 256;
  p.inter_participant_data_max_length = 256;
  p.topic_data_max_length = 256;
  p.publisher_group_data_max_length = 256;
  p.subscriber_group_data_max_length = 256;
  p.writer_user_data_max_length = 256;
  p.reader_user_data_max_length = 256;
  p.max_partitions = 64;
  p.max_partition_cumulative_characters = 256;
  p.service_option_1 = DDS_BOOLEAN_FALSE;
  p.service_option_2 = DDS_BOOLEAN_FALSE;
  p.type_code_max_serialized_length = 2048;
  p.type_object_max_serialized_length = 3072;
  p.serialized_type_object_dynamic_allocation_threshold = 3072;
  p.type_object_max_deserialized_length = DDS_LENGTH_UNLIMITED;
  p.deserialized_type_object_dynamic_allocation_threshold = 4096;
  p.contentfilter_property_max_length = 256;
  p.channel_seq_max_length = 32;
  p.channel_filter_expression_max_length = 256;
  p.participant_property_list_max_length = 32;
  p.participant_property_string_max_length = 4096;
  p.writer_property_list_max_length = 32;
  p.writer_property_string_max_length = 1024;
  p.reader_property_list_max_length = 32;
  p.reader_property_string_max_length = 1024;
  p.discovery_plugin_manager_limit = 256;
  p.max_endpoint_groups = 32;
  p.max_endpoint_group_cumulative_characters = 1024;
  p.transport_info_list_max_length = 12;
  p.ignored_entity_replacement_kind = DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT;
  p.remote_topic_query_allocation = unlimitedFrom(1);
  p.remote_topic_query_hash_buckets = 1;
}

bool sameAllocation(const DDS_AllocationSettings_t &l, const DDS_AllocationSettings_t &r) {
  return DDS_AllocationSettings_equals(&l, &r) != 0;
}
// The counts a running table keeps: its initial size and its growth step, not its ceiling.
bool sameGrowth(const DDS_AllocationSettings_t &l, const DDS_AllocationSettings_t &r) {
  return l.initial_count == r.initial_count && l.incremental_count == r.incremental_count;
}

// The discovery comparison: stops at the first difference, logged as a warning.
class DiscoveryDiff {
 public:
  bool same(DDS_Long left, DDS_Long right, const char *text) const {
    if (left == right) return true;
    DDSLog_warning(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal", &DDS_LOG_ANY_FAILURE_s,
                   text);
    return false;
  }
};

}  // namespace

void DDS_DomainParticipantResourceLimitsQosPolicy_initialize(DDS_DomainParticipantResourceLimitsQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_initialize", self == nullptr, "self", return);
  writeDefaults(*self);
}

void DDS_DomainParticipantResourceLimitsQosPolicy_get_default(DDS_DomainParticipantResourceLimitsQosPolicy *self) {
  writeDefaults(*self);
}

void DDS_DomainParticipantResourceLimitsQosPolicy_finalize(DDS_DomainParticipantResourceLimitsQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_finalize", self == nullptr, "self", return);
}

DDS_DomainParticipantResourceLimitsQosPolicy *DDS_DomainParticipantResourceLimitsQosPolicy_copy(
    DDS_DomainParticipantResourceLimitsQosPolicy *dst, const DDS_DomainParticipantResourceLimitsQosPolicy *src) {
  const char *const METHOD = "DDS_DomainParticipantResourceLimitsQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, dst == nullptr, "dst", return nullptr);
  *dst = *src;
  return dst;
}

DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_equals(const DDS_DomainParticipantResourceLimitsQosPolicy *l,
                                                                const DDS_DomainParticipantResourceLimitsQosPolicy *r) {
  if (l == nullptr || r == nullptr) return l == r;
  // Every field takes part: a field left out would make the participant QoS save drop a change to
  // it and the participant QoS equality call two different limits equal.
  const bool allocations =
      sameAllocation(l->local_writer_allocation, r->local_writer_allocation) &&
      sameAllocation(l->local_reader_allocation, r->local_reader_allocation) &&
      sameAllocation(l->local_publisher_allocation, r->local_publisher_allocation) &&
      sameAllocation(l->local_subscriber_allocation, r->local_subscriber_allocation) &&
      sameAllocation(l->local_topic_allocation, r->local_topic_allocation) &&
      sameAllocation(l->remote_writer_allocation, r->remote_writer_allocation) &&
      sameAllocation(l->remote_reader_allocation, r->remote_reader_allocation) &&
      sameAllocation(l->remote_participant_allocation, r->remote_participant_allocation) &&
      sameAllocation(l->matching_writer_reader_pair_allocation, r->matching_writer_reader_pair_allocation) &&
      sameAllocation(l->matching_reader_writer_pair_allocation, r->matching_reader_writer_pair_allocation) &&
      sameAllocation(l->ignored_entity_allocation, r->ignored_entity_allocation) &&
      sameAllocation(l->content_filtered_topic_allocation, r->content_filtered_topic_allocation) &&
      sameAllocation(l->content_filter_allocation, r->content_filter_allocation) &&
      sameAllocation(l->read_condition_allocation, r->read_condition_allocation) &&
      sameAllocation(l->query_condition_allocation, r->query_condition_allocation) &&
      sameAllocation(l->outstanding_asynchronous_sample_allocation, r->outstanding_asynchronous_sample_allocation) &&
      sameAllocation(l->flow_controller_allocation, r->flow_controller_allocation) &&
      sameAllocation(l->remote_topic_query_allocation, r->remote_topic_query_allocation);
  const bool buckets = l->local_writer_hash_buckets == r->local_writer_hash_buckets &&
                       l->local_reader_hash_buckets == r->local_reader_hash_buckets &&
                       l->local_publisher_hash_buckets == r->local_publisher_hash_buckets &&
                       l->local_subscriber_hash_buckets == r->local_subscriber_hash_buckets &&
                       l->local_topic_hash_buckets == r->local_topic_hash_buckets &&
                       l->remote_writer_hash_buckets == r->remote_writer_hash_buckets &&
                       l->remote_reader_hash_buckets == r->remote_reader_hash_buckets &&
                       l->remote_participant_hash_buckets == r->remote_participant_hash_buckets &&
                       l->matching_writer_reader_pair_hash_buckets == r->matching_writer_reader_pair_hash_buckets &&
                       l->matching_reader_writer_pair_hash_buckets == r->matching_reader_writer_pair_hash_buckets &&
                       l->ignored_entity_hash_buckets == r->ignored_entity_hash_buckets &&
                       l->content_filtered_topic_hash_buckets == r->content_filtered_topic_hash_buckets &&
                       l->content_filter_hash_buckets == r->content_filter_hash_buckets &&
                       l->flow_controller_hash_buckets == r->flow_controller_hash_buckets &&
                       l->remote_topic_query_hash_buckets == r->remote_topic_query_hash_buckets;
  const bool lengths =
      l->max_gather_destinations == r->max_gather_destinations &&
      l->participant_user_data_max_length == r->participant_user_data_max_length &&
      l->inter_participant_data_max_length == r->inter_participant_data_max_length &&
      l->topic_data_max_length == r->topic_data_max_length &&
      l->publisher_group_data_max_length == r->publisher_group_data_max_length &&
      l->subscriber_group_data_max_length == r->subscriber_group_data_max_length &&
      l->writer_user_data_max_length == r->writer_user_data_max_length &&
      l->reader_user_data_max_length == r->reader_user_data_max_length && l->max_partitions == r->max_partitions &&
      l->max_partition_cumulative_characters == r->max_partition_cumulative_characters &&
      l->service_option_1 == r->service_option_1 &&
      l->service_option_2 == r->service_option_2 &&
      l->type_code_max_serialized_length == r->type_code_max_serialized_length &&
      l->type_object_max_serialized_length == r->type_object_max_serialized_length &&
      l->serialized_type_object_dynamic_allocation_threshold == r->serialized_type_object_dynamic_allocation_threshold &&
      l->type_object_max_deserialized_length == r->type_object_max_deserialized_length &&
      l->deserialized_type_object_dynamic_allocation_threshold ==
          r->deserialized_type_object_dynamic_allocation_threshold &&
      l->contentfilter_property_max_length == r->contentfilter_property_max_length &&
      l->channel_seq_max_length == r->channel_seq_max_length &&
      l->channel_filter_expression_max_length == r->channel_filter_expression_max_length &&
      l->participant_property_list_max_length == r->participant_property_list_max_length &&
      l->participant_property_string_max_length == r->participant_property_string_max_length &&
      l->writer_property_list_max_length == r->writer_property_list_max_length &&
      l->writer_property_string_max_length == r->writer_property_string_max_length &&
      l->reader_property_list_max_length == r->reader_property_list_max_length &&
      l->reader_property_string_max_length == r->reader_property_string_max_length &&
      l->discovery_plugin_manager_limit == r->discovery_plugin_manager_limit &&
      l->max_endpoint_groups == r->max_endpoint_groups &&
      l->max_endpoint_group_cumulative_characters == r->max_endpoint_group_cumulative_characters &&
      l->transport_info_list_max_length == r->transport_info_list_max_length &&
      l->ignored_entity_replacement_kind == r->ignored_entity_replacement_kind;
  return allocations && buckets && lengths;
}

DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(
    const DDS_DomainParticipantResourceLimitsQosPolicy *self) {
  const DDSQosCheck check(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent");
  const DDS_DomainParticipantResourceLimitsQosPolicy &p = *self;
  const auto alloc = [&check](const DDS_AllocationSettings_t &settings, const char *name) {
    return check.rule(DDS_AllocationSettings_is_consistentI(&settings) != 0, name);
  };
  const auto buckets = [&check](DDS_Long count, const char *name) {
    return check.rule(DDSQos_inRange(count, 1, 10000), name);
  };
  const auto length = [&check](DDS_Long value, DDS_Long high, const char *name) {
    return check.rule(DDSQos_inRange(value, 0, high), name);
  };
  constexpr DDS_Long LONG_MAX32 = 2147483647;
  const bool allocations =
      alloc(p.local_writer_allocation, "local_writer_allocation") &&
      alloc(p.local_reader_allocation, "local_reader_allocation") &&
      alloc(p.local_publisher_allocation, "local_publisher_allocation") &&
      alloc(p.local_subscriber_allocation, "local_subscriber_allocation") &&
      alloc(p.local_topic_allocation, "local_topic_allocation") &&
      alloc(p.remote_writer_allocation, "remote_writer_allocation") &&
      alloc(p.remote_reader_allocation, "remote_reader_allocation") &&
      alloc(p.remote_participant_allocation, "remote_participant_allocation") &&
      alloc(p.remote_topic_query_allocation, "remote_topic_query_allocation") &&
      alloc(p.matching_writer_reader_pair_allocation, "matching_writer_reader_pair_allocation") &&
      alloc(p.matching_reader_writer_pair_allocation, "matching_reader_writer_pair_allocation") &&
      alloc(p.ignored_entity_allocation, "ignored_entity_allocation") &&
      alloc(p.content_filtered_topic_allocation, "content_filtered_topic_allocation") &&
      alloc(p.content_filter_allocation, "content_filter_allocation") &&
      alloc(p.read_condition_allocation, "read_condition_allocation") &&
      alloc(p.query_condition_allocation, "query_condition_allocation") &&
      alloc(p.outstanding_asynchronous_sample_allocation, "outstanding_asynchronous_sample_allocation") &&
      alloc(p.flow_controller_allocation, "flow_controller_allocation");
  if (!allocations) return DDS_BOOLEAN_FALSE;
  const bool hashBuckets =
      buckets(p.local_writer_hash_buckets, "local_writer_hash_buckets") &&
      buckets(p.local_reader_hash_buckets, "local_reader_hash_buckets") &&
      buckets(p.local_publisher_hash_buckets, "local_publisher_hash_buckets") &&
      buckets(p.local_subscriber_hash_buckets, "local_subscriber_hash_buckets") &&
      buckets(p.local_topic_hash_buckets, "local_topic_hash_buckets") &&
      buckets(p.remote_writer_hash_buckets, "remote_writer_hash_buckets") &&
      buckets(p.remote_reader_hash_buckets, "remote_reader_hash_buckets") &&
      buckets(p.remote_participant_hash_buckets, "remote_participant_hash_buckets") &&
      buckets(p.matching_writer_reader_pair_hash_buckets, "matching_writer_reader_pair_hash_buckets") &&
      buckets(p.matching_reader_writer_pair_hash_buckets, "matching_reader_writer_pair_hash_buckets") &&
      buckets(p.ignored_entity_hash_buckets, "ignored_entity_hash_buckets") &&
      buckets(p.content_filtered_topic_hash_buckets, "content_filtered_topic_hash_buckets") &&
      buckets(p.content_filter_hash_buckets, "content_filter_hash_buckets") &&
      buckets(p.flow_controller_hash_buckets, "flow_controller_hash_buckets");
  if (!hashBuckets) return DDS_BOOLEAN_FALSE;
  const bool data =
      check.rule(DDSQos_inRange(p.max_gather_destinations, 16, 1000000), "max_gather_destinations") &&
      length(p.participant_user_data_max_length, LONG_MAX32, "participant_user_data_max_length") &&
      length(p.topic_data_max_length, LONG_MAX32, "topic_data_max_length") &&
      length(p.publisher_group_data_max_length, LONG_MAX32, "publisher_group_data_max_length") &&
      length(p.subscriber_group_data_max_length, LONG_MAX32, "subscriber_group_data_max_length") &&
      length(p.writer_user_data_max_length, LONG_MAX32, "writer_user_data_max_length") &&
      length(p.reader_user_data_max_length, LONG_MAX32, "reader_user_data_max_length") &&
      length(p.max_partitions, 64, "max_partitions") &&
      length(p.max_partition_cumulative_characters, 256, "max_partition_cumulative_characters") &&
      length(p.contentfilter_property_max_length, 65535, "contentfilter_property_max_length") &&
      length(p.channel_filter_expression_max_length, 65535, "channel_filter_expression_max_length") &&
      length(p.type_code_max_serialized_length, 65535, "type_code_max_serialized_length") &&
      length(p.type_object_max_serialized_length, LONG_MAX32, "type_object_max_serialized_length") &&
      check.rule(DDSQos_inRange(p.type_object_max_deserialized_length, -1, LONG_MAX32),
                 "type_object_max_deserialized_length") &&
      length(p.deserialized_type_object_dynamic_allocation_threshold, LONG_MAX32,
             "deserialized_type_object_dynamic_allocation_threshold") &&
      check.rule(p.type_object_max_deserialized_length == DDS_LENGTH_UNLIMITED ||
                     p.deserialized_type_object_dynamic_allocation_threshold <= p.type_object_max_deserialized_length,
                 "deserialized_type_object_dynamic_allocation_threshold", "type_object_max_deserialized_length");
  if (!data) return DDS_BOOLEAN_FALSE;
  return length(p.participant_property_list_max_length, 65535, "participant_property_list_max_length") &&
         length(p.participant_property_string_max_length, 65535, "participant_property_string_max_length") &&
         length(p.writer_property_list_max_length, 65535, "writer_property_list_max_length") &&
         length(p.writer_property_string_max_length, 65535, "writer_property_string_max_length") &&
         length(p.reader_property_list_max_length, 65535, "reader_property_list_max_length") &&
         length(p.reader_property_string_max_length, 65535, "reader_property_string_max_length") &&
         length(p.max_endpoint_groups, 65535, "max_endpoint_groups") &&
         length(p.max_endpoint_group_cumulative_characters, 65535, "max_endpoint_group_cumulative_characters") &&
         length(p.transport_info_list_max_length, 100, "transport_info_list_max_length: range [0, 100]");
}

DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(
    const DDS_DomainParticipantResourceLimitsQosPolicy *l, const DDS_DomainParticipantResourceLimitsQosPolicy *r) {
  const DiscoveryDiff d;
  return d.same(l->remote_participant_allocation.initial_count, r->remote_participant_allocation.initial_count,
                "equal remote_participant_allocation.initial_count") &&
         d.same(l->remote_participant_allocation.max_count, r->remote_participant_allocation.max_count,
                "equal remote_participant_allocation.max_count") &&
         d.same(l->remote_writer_allocation.initial_count, r->remote_writer_allocation.initial_count,
                "equal remote_writer_allocation.initial_count") &&
         d.same(l->remote_writer_allocation.max_count, r->remote_writer_allocation.max_count,
                "equal remote_writer_allocation.max_count") &&
         d.same(l->remote_reader_allocation.initial_count, r->remote_reader_allocation.initial_count,
                "equal remote_reader_allocation.initial_count") &&
         d.same(l->remote_reader_allocation.max_count, r->remote_reader_allocation.max_count,
                "equal remote_reader_allocation.max_count") &&
         d.same(l->local_writer_allocation.initial_count, r->local_writer_allocation.initial_count,
                "equal local_writer_allocation.initial_count") &&
         d.same(l->local_writer_allocation.max_count, r->local_writer_allocation.max_count,
                "equal local_writer_allocation.max_count") &&
         d.same(l->local_reader_allocation.initial_count, r->local_reader_allocation.initial_count,
                "equal local_reader_allocation.initial_count") &&
         d.same(l->local_reader_allocation.max_count, r->local_reader_allocation.max_count,
                "equal local_reader_allocation.max_count") &&
         d.same(l->participant_user_data_max_length, r->participant_user_data_max_length,
                "equal participant_user_data_max_length") &&
         d.same(l->topic_data_max_length, r->topic_data_max_length, "equal topic_data_max_length") &&
         d.same(l->writer_user_data_max_length, r->writer_user_data_max_length, "equal writer_user_data_max_length") &&
         d.same(l->publisher_group_data_max_length, r->publisher_group_data_max_length,
                "equal publisher_group_data_max_length") &&
         d.same(l->reader_user_data_max_length, r->reader_user_data_max_length, "equal reader_user_data_max_length") &&
         d.same(l->subscriber_group_data_max_length, r->subscriber_group_data_max_length,
                "equal subscriber_group_data_max_length") &&
         d.same(l->type_code_max_serialized_length, r->type_code_max_serialized_length,
                "equal type_code_max_serialized_length") &&
         d.same(l->type_object_max_serialized_length, r->type_object_max_serialized_length,
                "equal type_object_max_serialized_length") &&
         d.same(l->serialized_type_object_dynamic_allocation_threshold,
                r->serialized_type_object_dynamic_allocation_threshold,
                "equal serialized_type_object_dynamic_allocation_threshold") &&
         d.same(l->type_object_max_deserialized_length, r->type_object_max_deserialized_length,
                "equal type_object_max_deserialized_length") &&
         d.same(l->deserialized_type_object_dynamic_allocation_threshold,
                r->deserialized_type_object_dynamic_allocation_threshold,
                "equal deserialized_type_object_dynamic_allocation_threshold") &&
         d.same(l->contentfilter_property_max_length, r->contentfilter_property_max_length,
                "contentfilter_property_max_length") &&
         d.same(l->channel_seq_max_length, r->channel_seq_max_length, "channel_seq_max_length") &&
         d.same(l->channel_filter_expression_max_length, r->channel_filter_expression_max_length,
                "channel_filter_expression_max_length") &&
         d.same(l->participant_property_list_max_length, r->participant_property_list_max_length,
                "participant_property_list_max_length") &&
         d.same(l->writer_property_list_max_length, r->writer_property_list_max_length,
                "writer_property_list_max_length") &&
         d.same(l->reader_property_list_max_length, r->reader_property_list_max_length,
                "reader_property_list_max_length") &&
         d.same(l->participant_property_string_max_length, r->participant_property_string_max_length,
                "participant_property_string_max_length") &&
         d.same(l->writer_property_string_max_length, r->writer_property_string_max_length,
                "writer_property_string_max_length") &&
         d.same(l->reader_property_string_max_length, r->reader_property_string_max_length,
                "reader_property_string_max_length") &&
         d.same(l->transport_info_list_max_length, r->transport_info_list_max_length,
                "transport_info_list_max_length") &&
         d.same(l->remote_topic_query_allocation.initial_count, r->remote_topic_query_allocation.initial_count,
                "equal remote_topic_query_allocation.initial_count") &&
         d.same(l->remote_topic_query_allocation.max_count, r->remote_topic_query_allocation.max_count,
                "equal remote_topic_query_allocation.max_count");
}

DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(
    const DDS_DomainParticipantResourceLimitsQosPolicy *q, const DDS_DomainParticipantResourceLimitsQosPolicy *c,
    DDS_Boolean strict) {
  const bool local = sameGrowth(q->local_writer_allocation, c->local_writer_allocation) &&
                     q->local_writer_hash_buckets == c->local_writer_hash_buckets &&
                     q->writer_user_data_max_length == c->writer_user_data_max_length &&
                     sameGrowth(q->local_reader_allocation, c->local_reader_allocation) &&
                     q->local_reader_hash_buckets == c->local_reader_hash_buckets &&
                     q->reader_user_data_max_length == c->reader_user_data_max_length;
  const bool remote = sameGrowth(q->remote_writer_allocation, c->remote_writer_allocation) &&
                      q->remote_writer_hash_buckets == c->remote_writer_hash_buckets &&
                      sameGrowth(q->remote_reader_allocation, c->remote_reader_allocation) &&
                      q->remote_reader_hash_buckets == c->remote_reader_hash_buckets;
  const bool matching =
      q->matching_writer_reader_pair_allocation.incremental_count ==
          c->matching_writer_reader_pair_allocation.incremental_count &&
      q->matching_writer_reader_pair_hash_buckets == c->matching_writer_reader_pair_hash_buckets &&
      q->matching_reader_writer_pair_allocation.incremental_count ==
          c->matching_reader_writer_pair_allocation.incremental_count &&
      q->matching_reader_writer_pair_hash_buckets == c->matching_reader_writer_pair_hash_buckets;
  const bool groups = sameGrowth(q->local_publisher_allocation, c->local_publisher_allocation) &&
                      q->local_publisher_hash_buckets == c->local_publisher_hash_buckets &&
                      q->publisher_group_data_max_length == c->publisher_group_data_max_length &&
                      sameGrowth(q->local_subscriber_allocation, c->local_subscriber_allocation) &&
                      q->local_subscriber_hash_buckets == c->local_subscriber_hash_buckets &&
                      q->subscriber_group_data_max_length == c->subscriber_group_data_max_length;
  const bool service = q->max_gather_destinations == c->max_gather_destinations &&
                       q->topic_data_max_length == c->topic_data_max_length &&
                       q->max_partition_cumulative_characters == c->max_partition_cumulative_characters &&
                       q->service_option_1 == c->service_option_1 &&
                       q->service_option_2 == c->service_option_2 &&
                       q->contentfilter_property_max_length == c->contentfilter_property_max_length &&
                       q->channel_seq_max_length == c->channel_seq_max_length &&
                       q->channel_filter_expression_max_length == c->channel_filter_expression_max_length;
  const bool conditions = sameAllocation(q->read_condition_allocation, c->read_condition_allocation) &&
                          sameAllocation(q->query_condition_allocation, c->query_condition_allocation);
  const bool endpointGroups = q->max_endpoint_group_cumulative_characters == c->max_endpoint_group_cumulative_characters &&
                              q->max_endpoint_groups == c->max_endpoint_groups;
  bool properties = q->writer_property_list_max_length == c->writer_property_list_max_length &&
                    q->reader_property_list_max_length == c->reader_property_list_max_length;
  if (strict) {
    properties = properties && q->writer_property_string_max_length == c->writer_property_string_max_length &&
                 q->reader_property_string_max_length == c->reader_property_string_max_length;
  } else {
    properties = properties && q->writer_property_string_max_length <= c->writer_property_string_max_length &&
                 q->reader_property_string_max_length <= c->reader_property_string_max_length;
  }
  const bool topicQueries = sameAllocation(q->remote_topic_query_allocation, c->remote_topic_query_allocation) &&
                            q->remote_topic_query_hash_buckets == c->remote_topic_query_hash_buckets;
  return local && remote && matching && groups && service && conditions && endpointGroups && properties &&
         topicQueries;
}

DDS_Boolean DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_equal(
    const DDS_DomainParticipantResourceLimitsQosPolicy *requested,
    const DDS_DomainParticipantResourceLimitsQosPolicy *current) {
  return DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(requested, current, DDS_BOOLEAN_TRUE);
}
