// The participant resource limits into the creation properties of the participant's inner layers
// and back.
#include "api/qos/resource_limit_conversions.h"

#include <algorithm>
#include <limits>

#include "api/base/api_log.h"
#include "api/qos/allocation_settings.h"
#include "presentation/participant/remote/ignore_table.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr const char *kReplacementText = "DomainParticipantResourceLimits (unknown ignored_entity_replacement_kind)";
constexpr const char *kDiscoveryMethod = "DDS_DomainParticipantResourceLimitsQosPolicy_to_discovery_property";

using Limits = DDS_DomainParticipantResourceLimitsQosPolicy;

void copyGrowth(REDAFastBufferPoolGrowthProperty *dst, const DDS_AllocationSettings_t &a) {
  dst->initial = a.initial_count;
  dst->maximal = a.max_count;
  dst->increment = a.incremental_count;
}
void copyBack(DDS_AllocationSettings_t *dst, const REDAFastBufferPoolGrowthProperty &g) {
  dst->initial_count = g.initial;
  dst->max_count = g.maximal;
  dst->incremental_count = g.increment;
}
void copyTable(PRESParticipantTableProperty *dst, const DDS_AllocationSettings_t &a, DDS_Long buckets) {
  copyGrowth(&dst->growth, a);
  dst->hashBucketCount = buckets;
}
void readTable(DDS_AllocationSettings_t *a, DDS_Long *buckets, const PRESParticipantTableProperty &t) {
  copyBack(a, t.growth);
  *buckets = t.hashBucketCount;
}

// Raised to the reserved room; the string limit compared without sign, as a length.
int32_t atLeastCount(DDS_Long value) { return std::max(value, DDS_RESOURCE_LIMITS_RESERVED_PROPERTY_COUNT); }
int32_t atLeastString(DDS_Long value) {
  return static_cast<uint32_t>(value) > static_cast<uint32_t>(DDS_RESOURCE_LIMITS_RESERVED_PROPERTY_STRING_LENGTH)
             ? value
             : DDS_RESOURCE_LIMITS_RESERVED_PROPERTY_STRING_LENGTH;
}

// A built-in reader's sizes: one sample per instance, room for twice the remote entities.
struct ReaderSizes {
  DDS_Long maxSamples;
  DDS_Long initialInstances;
  DDS_Long maxInstances;
  DDS_Long samplesPerRemoteWriter;
  DDS_Long initialRemoteWriters;
  DDS_Long maxRemoteWriters;
  DDS_Long maxInfos;
  DDS_Long initialRemoteWritersPerInstance;
  DDS_Long maxRemoteWritersPerInstance;
};
void writeReader(PRESPsReaderProperty *dst, const ReaderSizes &s, bool oneOutstandingReadAtMost) {
  PRESResourceLimitsQosPolicy &rl = dst->resourceLimits;
  rl.initialSamples = 1;
  rl.maxSamples = s.maxSamples;
  rl.initialInstances = s.initialInstances;
  rl.maxInstances = s.maxInstances;
  rl.maxSamplesPerInstance = 1;
  PRESReaderResourceLimitsQosPolicy &r = dst->readerResourceLimits;
  r.maxSamplesPerRemoteWriter = s.samplesPerRemoteWriter;
  r.initialRemoteWriters = s.initialRemoteWriters;
  r.maxRemoteWriters = s.maxRemoteWriters;
  r.initialInfos = 1;
  r.maxInfos = s.maxInfos;
  r.initialRemoteWritersPerInstance = s.initialRemoteWritersPerInstance;
  r.maxRemoteWritersPerInstance = s.maxRemoteWritersPerInstance;
  r.initialOutstandingReads = 1;
  if (oneOutstandingReadAtMost) r.maxOutstandingReads = 1;
}
// A built-in writer's sizes: samples and instances alike, one sample per instance.
void writeWriter(PRESResourceLimitsQosPolicy *rl, DDS_Long initial, DDS_Long maximum) {
  rl->initialSamples = initial;
  rl->maxSamples = maximum;
  rl->initialInstances = initial;
  rl->maxInstances = maximum;
  rl->maxSamplesPerInstance = 1;
}

bool partitionCharactersInRange(const Limits &l) {
  return l.max_partition_cumulative_characters >= 0 && l.max_partition_cumulative_characters <= 256;
}

// The partition limits the discovery plug-ins take: 0 when both are in range, else 1 with the
// first bad one logged.
DDS_ReturnCode_t checkDiscoveryPartitions(const Limits &l) {
  const char *const METHOD = "DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property";
  if (l.max_partitions < 0 || l.max_partitions > 64) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "max_partitions");
    return DDS_RETCODE_ERROR;
  }
  if (!partitionCharactersInRange(l)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "max_partition_cumulative_characters");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The data-length limits both simple discovery plug-ins take, in their order: the six lengths, the
// two partition limits (checked: past a bad one nothing more is written), the type-code and
// type-object limits and the filter limits. Endpoint discovery has no participant user data.
template <typename Property>
DDS_ReturnCode_t writeSharedDiscoveryLimits(const Limits &l, Property *dst) {
  if constexpr (requires { dst->participantUserDataMaxLength; }) {
    dst->participantUserDataMaxLength = l.participant_user_data_max_length;
  }
  dst->topicDataMaxLength = l.topic_data_max_length;
  dst->announcerGroupDataMaxLength = l.publisher_group_data_max_length;
  dst->announcerUserDataMaxLength = l.writer_user_data_max_length;
  dst->detectorGroupDataMaxLength = l.subscriber_group_data_max_length;
  dst->detectorUserDataMaxLength = l.reader_user_data_max_length;
  const DDS_ReturnCode_t code = checkDiscoveryPartitions(l);
  if (code != DDS_RETCODE_OK) return code;
  dst->maxPartitions = l.max_partitions;
  dst->partitionMaxLength = l.max_partition_cumulative_characters;
  dst->typeCodeMaxLength = l.type_code_max_serialized_length;
  dst->typeObjectMaxSerializedLength = l.type_object_max_serialized_length;
  dst->serializedTypeObjectThreshold = l.serialized_type_object_dynamic_allocation_threshold;
  dst->typeObjectMaxDeserializedLength = l.type_object_max_deserialized_length;
  dst->deserializedTypeObjectThreshold = l.deserialized_type_object_dynamic_allocation_threshold;
  dst->contentFilterPropertyMaxLength = l.contentfilter_property_max_length;
  dst->locatorFilterSeqMaxLength = l.channel_seq_max_length;
  dst->locatorFilterExpMaxLength = l.channel_filter_expression_max_length;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t sharedFailed(DDS_ReturnCode_t code) {
  DDSLog_error(SUB, kDiscoveryMethod, &DDS_LOG_INCONSISTENT_POLICY_s, "partition qos policy");
  return code;
}

}  // namespace

DDS_Long DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(DDS_Long count) {
  return count > 0 ? DDS_AllocationSettings_saturating_productI(2, count) : DDS_LENGTH_UNLIMITED;
}

DDS_Long DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(DDS_Long dividend, DDS_Long divisor) {
  if (dividend <= 0) return -1;
  if (divisor <= 0) return dividend;
  return static_cast<DDS_Long>((static_cast<int64_t>(dividend) + divisor - 1) / divisor);
}

bool DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_ignored_entity_replacement_policy(
    const Limits *self, int32_t *dst) {
  switch (self->ignored_entity_replacement_kind) {
    case DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT:
      *dst = PRES_IGNORED_ENTITY_REPLACEMENT_NO_REPLACEMENT;
      return true;
    case DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT:
      *dst = PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
      return true;
  }
  DDSLog_error(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_ignored_entity_replacement_policy",
               &DDS_LOG_SET_FAILURE_s, kReplacementText);
  return false;
}

bool DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_ignored_entity_replacement_policy(Limits *self,
                                                                                                     int32_t src) {
  switch (src) {
    case PRES_IGNORED_ENTITY_REPLACEMENT_NO_REPLACEMENT:
      self->ignored_entity_replacement_kind = DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT;
      return true;
    case PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST:
      self->ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
      return true;
    default:
      break;
  }
  DDSLog_error(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_ignored_entity_replacement_policy",
               &DDS_LOG_GET_FAILURE_s, kReplacementText);
  return false;
}

void DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(const Limits *self,
                                                                             PRESParticipantProperty *dst) {
  const Limits &l = *self;
  PRESParticipantAsynchronousPublicationProperty &a = dst->asynchronousPublication;
  const DDS_AllocationSettings_t &wr = l.matching_writer_reader_pair_allocation;
  const DDS_AllocationSettings_t &rw = l.matching_reader_writer_pair_allocation;
  DDS_AllocationSettings_to_reda_growth_property(&l.outstanding_asynchronous_sample_allocation,
                                                 &a.outstandingSampleAllocation, 2);
  DDS_AllocationSettings_to_reda_growth_property(
      &l.outstanding_asynchronous_sample_allocation, &a.matchedOutstandingSampleAllocation,
      wr.max_count < 0 ? -1 : DDS_AllocationSettings_saturating_productI(5, wr.max_count));
  DDS_AllocationSettings_to_reda_growth_property(&wr, &a.matchingPairAllocation, 5);
  DDS_AllocationSettings_to_reda_growth_property(&l.local_writer_allocation, &a.localWriterAllocation, 4);
  DDS_AllocationSettings_to_reda_growth_property(&l.local_publisher_allocation, &a.localPublisherAllocation, 1);
  DDS_AllocationSettings_to_reda_growth_property(&l.flow_controller_allocation, &a.flowControllerAllocation, 1);
  // Both directions of matching share the table: the sums (saturated), unlimited when either is.
  auto add = [](DDS_Long x, DDS_Long y) { return DDS_AllocationSettings_saturating_productI(1, int64_t{x} + y); };
  auto sum = [&](DDS_Long x, DDS_Long y) { return x < 0 || y < 0 ? DDS_LENGTH_UNLIMITED : add(x, y); };
  a.matchingPairTable.growth = {add(wr.initial_count, rw.initial_count), sum(wr.max_count, rw.max_count),
                                sum(wr.incremental_count, rw.incremental_count)};
  a.matchingPairTable.hashBucketCount =
      add(l.matching_writer_reader_pair_hash_buckets, l.matching_reader_writer_pair_hash_buckets);
  // The sender's pools follow the remote participants; only their initial counts are the limits'.
  QEXNetioSenderProperty &sender = dst->facadeProperty.senderProperty;
  const DDS_Long pi = l.remote_participant_allocation.initial_count;
  sender.destinationGrowth.initial = DDS_AllocationSettings_saturating_productI(2, pi);
  sender.sendResourceGrowth.initial = DDS_AllocationSettings_saturating_productI(4, pi);
  sender.groupNodeGrowth.initial = DDS_AllocationSettings_saturating_productI(16, pi);

  dst->stringTable.growth = {std::max(l.remote_writer_allocation.initial_count, l.remote_reader_allocation.initial_count),
                             -1, -1};
  dst->stringTable.hashBucketCount = std::max(l.remote_writer_hash_buckets, l.remote_reader_hash_buckets);
  copyTable(&dst->flowControllerTable, l.flow_controller_allocation, l.flow_controller_hash_buckets);
  copyTable(&dst->localTypeTable, l.local_topic_allocation, l.local_topic_hash_buckets);
  copyTable(&dst->localTopicTable, l.local_topic_allocation, l.local_topic_hash_buckets);
  dst->topicTypeTable = dst->stringTable;
  copyTable(&dst->contentFilteredTopicTable, l.content_filtered_topic_allocation, l.content_filtered_topic_hash_buckets);
  copyTable(&dst->contentFilterTypeTable, l.content_filter_allocation, l.content_filter_hash_buckets);
  copyTable(&dst->remoteParticipantTable, l.remote_participant_allocation, l.remote_participant_hash_buckets);
  copyTable(&dst->ignoredEntityTable, l.ignored_entity_allocation, l.ignored_entity_hash_buckets);
  copyTable(&dst->ignoredLocatorTable, l.ignored_entity_allocation, l.ignored_entity_hash_buckets);
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_ignored_entity_replacement_policy(
      self, &dst->ignoredEntityReplacementKind);
  dst->participantUserDataMaxLength = l.participant_user_data_max_length;
  dst->topicDataMaxLength = l.topic_data_max_length;
  dst->typeCodeMaxSerializedLength = l.type_code_max_serialized_length;
  dst->typeObjectMaxSerializedLength = l.type_object_max_serialized_length;
  dst->serializedTypeObjectDynamicAllocationThreshold = l.serialized_type_object_dynamic_allocation_threshold;
  dst->typeObjectMaxDeserializedLength = l.type_object_max_deserialized_length;
  dst->deserializedTypeObjectDynamicAllocationThreshold = l.deserialized_type_object_dynamic_allocation_threshold;
  dst->contentFilterPropertyMaxLength = l.contentfilter_property_max_length;
  dst->participantPropertyListMaxLength = l.participant_property_list_max_length;
  dst->participantPropertyStringMaxLength = l.participant_property_string_max_length;
  dst->channelSeqMaxLength = l.channel_seq_max_length;
  dst->channelFilterExpressionMaxLength = l.channel_filter_expression_max_length;
  dst->transportInfoListMaxLength = l.transport_info_list_max_length;
}

void DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(Limits *self,
                                                                               const PRESParticipantProperty *src) {
  Limits &l = *self;
  const PRESParticipantAsynchronousPublicationProperty &a = src->asynchronousPublication;
  const DDS_Long increment = a.matchingPairTable.growth.increment < 0 ? -1 : a.matchingPairTable.growth.increment / 2;
  l.matching_writer_reader_pair_allocation.incremental_count = increment;
  l.matching_reader_writer_pair_allocation.incremental_count = increment;
  l.matching_writer_reader_pair_hash_buckets = a.matchingPairTable.hashBucketCount / 2;
  l.matching_reader_writer_pair_hash_buckets = a.matchingPairTable.hashBucketCount / 2;
  DDS_AllocationSettings_from_reda_growth_property(&l.outstanding_asynchronous_sample_allocation,
                                                   &a.outstandingSampleAllocation, 2);
  DDS_AllocationSettings_from_reda_growth_property(&l.flow_controller_allocation, &a.flowControllerAllocation, 1);
  readTable(&l.flow_controller_allocation, &l.flow_controller_hash_buckets, src->flowControllerTable);
  l.remote_writer_allocation.incremental_count = src->stringTable.growth.increment;
  l.remote_reader_allocation.incremental_count = src->stringTable.growth.increment;
  l.remote_writer_hash_buckets = src->stringTable.hashBucketCount;
  l.remote_reader_hash_buckets = src->stringTable.hashBucketCount;
  readTable(&l.local_topic_allocation, &l.local_topic_hash_buckets, src->localTopicTable);
  readTable(&l.remote_participant_allocation, &l.remote_participant_hash_buckets, src->remoteParticipantTable);
  readTable(&l.ignored_entity_allocation, &l.ignored_entity_hash_buckets, src->ignoredLocatorTable);
  readTable(&l.content_filtered_topic_allocation, &l.content_filtered_topic_hash_buckets,
            src->contentFilteredTopicTable);
  readTable(&l.content_filter_allocation, &l.content_filter_hash_buckets, src->contentFilterTypeTable);
  l.participant_user_data_max_length = src->participantUserDataMaxLength;
  l.topic_data_max_length = src->topicDataMaxLength;
  l.type_code_max_serialized_length = src->typeCodeMaxSerializedLength;
  l.type_object_max_serialized_length = src->typeObjectMaxSerializedLength;
  l.serialized_type_object_dynamic_allocation_threshold = src->serializedTypeObjectDynamicAllocationThreshold;
  l.type_object_max_deserialized_length = src->typeObjectMaxDeserializedLength;
  l.deserialized_type_object_dynamic_allocation_threshold = src->deserializedTypeObjectDynamicAllocationThreshold;
  l.contentfilter_property_max_length = src->contentFilterPropertyMaxLength;
  l.channel_seq_max_length = src->channelSeqMaxLength;
  l.channel_filter_expression_max_length = src->channelFilterExpressionMaxLength;
  l.participant_property_list_max_length = src->participantPropertyListMaxLength;
  l.participant_property_string_max_length = src->participantPropertyStringMaxLength;
  l.transport_info_list_max_length = src->transportInfoListMaxLength;
  DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_ignored_entity_replacement_policy(
      self, src->ignoredEntityReplacementKind);
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(const Limits *self,
                                                                                  PRESPsServiceProperty *dst) {
  const Limits &l = *self;
  copyGrowth(&dst->writerAllocation, l.local_writer_allocation);
  dst->writerHashBuckets = l.local_writer_hash_buckets;
  dst->writerUserDataMaxLength = l.writer_user_data_max_length;
  dst->writerPropertyListMaxLength = atLeastCount(l.writer_property_list_max_length);
  dst->writerPropertyStringMaxLength = atLeastString(l.writer_property_string_max_length);
  copyGrowth(&dst->readerAllocation, l.local_reader_allocation);
  dst->readerHashBuckets = l.local_reader_hash_buckets;
  dst->readerUserDataMaxLength = l.reader_user_data_max_length;
  dst->readerPropertyListMaxLength = atLeastCount(l.reader_property_list_max_length);
  dst->readerPropertyStringMaxLength = atLeastString(l.reader_property_string_max_length);
  copyGrowth(&dst->remoteWriterAllocation, l.remote_writer_allocation);
  dst->remoteWriterHashBuckets = l.remote_writer_hash_buckets;
  copyGrowth(&dst->remoteReaderAllocation, l.remote_reader_allocation);
  dst->remoteReaderHashBuckets = l.remote_reader_hash_buckets;
  copyGrowth(&dst->writerMatchAllocation, l.matching_writer_reader_pair_allocation);
  dst->writerMatchHashBuckets = l.matching_writer_reader_pair_hash_buckets;
  copyGrowth(&dst->readerMatchAllocation, l.matching_reader_writer_pair_allocation);
  dst->readerMatchHashBuckets = l.matching_reader_writer_pair_hash_buckets;
  copyGrowth(&dst->writerGroupAllocation, l.local_publisher_allocation);
  dst->writerGroupHashBuckets = l.local_publisher_hash_buckets;
  dst->writerGroupDataMaxLength = l.publisher_group_data_max_length;
  copyGrowth(&dst->readerGroupAllocation, l.local_subscriber_allocation);
  dst->readerGroupHashBuckets = l.local_subscriber_hash_buckets;
  dst->readerGroupDataMaxLength = l.subscriber_group_data_max_length;
  dst->maxGatherDestinations = l.max_gather_destinations;
  dst->topicDataMaxLength = l.topic_data_max_length;
  if (!partitionCharactersInRange(l)) {
    DDSLog_error(SUB, "DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property", &DDS_LOG_BAD_PARAMETER_s,
                 "max_partition_cumulative_characters");
    return DDS_RETCODE_ERROR;
  }
  dst->partitionMaxCumulativeLength = l.max_partition_cumulative_characters;
  dst->defaultPartitionMatchesAll = l.service_option_1 ? 1 : 0;
  dst->patternsExcludeDefaultPartition = l.service_option_2 ? 1 : 0;
  dst->contentFilterPropertyMaxLength = l.contentfilter_property_max_length;
  dst->channelSeqMaxLength = l.channel_seq_max_length;
  dst->channelFilterExpressionMaxLength = l.channel_filter_expression_max_length;
  copyGrowth(&dst->readConditionAllocation, l.read_condition_allocation);
  copyGrowth(&dst->queryConditionAllocation, l.query_condition_allocation);
  dst->endpointGroupMaxCumulativeLength = l.max_endpoint_group_cumulative_characters;
  dst->endpointGroupMaxCount = l.max_endpoint_groups;
  copyGrowth(&dst->remoteTopicQueryAllocation, l.remote_topic_query_allocation);
  dst->remoteTopicQueryHashBuckets = l.remote_topic_query_hash_buckets;
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantResourceLimitsQosPolicy_from_service_property(Limits *self, const PRESPsServiceProperty *src) {
  Limits &l = *self;
  copyBack(&l.local_writer_allocation, src->writerAllocation);
  l.local_writer_hash_buckets = src->writerHashBuckets;
  l.writer_user_data_max_length = src->writerUserDataMaxLength;
  l.writer_property_list_max_length = src->writerPropertyListMaxLength;
  l.writer_property_string_max_length = src->writerPropertyStringMaxLength;
  copyBack(&l.local_reader_allocation, src->readerAllocation);
  l.local_reader_hash_buckets = src->readerHashBuckets;
  l.reader_user_data_max_length = src->readerUserDataMaxLength;
  l.reader_property_list_max_length = src->readerPropertyListMaxLength;
  l.reader_property_string_max_length = src->readerPropertyStringMaxLength;
  copyBack(&l.remote_writer_allocation, src->remoteWriterAllocation);
  l.remote_writer_hash_buckets = src->remoteWriterHashBuckets;
  copyBack(&l.remote_reader_allocation, src->remoteReaderAllocation);
  l.remote_reader_hash_buckets = src->remoteReaderHashBuckets;
  copyBack(&l.matching_writer_reader_pair_allocation, src->writerMatchAllocation);
  l.matching_writer_reader_pair_hash_buckets = src->writerMatchHashBuckets;
  copyBack(&l.matching_reader_writer_pair_allocation, src->readerMatchAllocation);
  l.matching_reader_writer_pair_hash_buckets = src->readerMatchHashBuckets;
  copyBack(&l.local_publisher_allocation, src->writerGroupAllocation);
  l.local_publisher_hash_buckets = src->writerGroupHashBuckets;
  l.publisher_group_data_max_length = src->writerGroupDataMaxLength;
  copyBack(&l.local_subscriber_allocation, src->readerGroupAllocation);
  l.local_subscriber_hash_buckets = src->readerGroupHashBuckets;
  l.subscriber_group_data_max_length = src->readerGroupDataMaxLength;
  l.max_gather_destinations = src->maxGatherDestinations;
  l.topic_data_max_length = src->topicDataMaxLength;
  l.max_partition_cumulative_characters = src->partitionMaxCumulativeLength;
  l.service_option_1 = src->defaultPartitionMatchesAll != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  l.service_option_2 = src->patternsExcludeDefaultPartition != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  l.contentfilter_property_max_length = src->contentFilterPropertyMaxLength;
  l.channel_seq_max_length = src->channelSeqMaxLength;
  l.channel_filter_expression_max_length = src->channelFilterExpressionMaxLength;
  copyBack(&l.read_condition_allocation, src->readConditionAllocation);
  copyBack(&l.query_condition_allocation, src->queryConditionAllocation);
  l.max_endpoint_group_cumulative_characters = src->endpointGroupMaxCumulativeLength;
  l.max_endpoint_groups = src->endpointGroupMaxCount;
  copyBack(&l.remote_topic_query_allocation, src->remoteTopicQueryAllocation);
  l.remote_topic_query_hash_buckets = src->remoteTopicQueryHashBuckets;
}

void DDS_DomainParticipantResourceLimitsQosPolicy_to_plugin_manager_property(const Limits *self,
                                                                             DISCPluginManagerProperty *dst) {
  const Limits &l = *self;
  dst->pluginManagerLimit = l.discovery_plugin_manager_limit;
  DDS_AllocationSettings_to_reda_growth_property(&l.remote_participant_allocation, &dst->remoteParticipantAllocation, 1);
  // An unlimited remote-participant allocation (the QoS default) keeps the manager's own ceiling:
  // peers that make up participants must not grow its tables without bound. A finite maximum is
  // the application's and holds.
  REDAFastBufferPoolGrowthProperty &remote = dst->remoteParticipantAllocation;
  if (remote.maximal < 0) {
    remote.maximal = DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT;
    remote.initial = std::min(remote.initial, remote.maximal);
  }
  dst->remoteParticipantHashBuckets = l.remote_participant_hash_buckets;
  DDS_AllocationSettings_to_reda_growth_property(&l.remote_writer_allocation, &dst->remoteWriterAllocation, 1);
  dst->remoteWriterHashBuckets = l.remote_writer_hash_buckets;
  DDS_AllocationSettings_to_reda_growth_property(&l.remote_reader_allocation, &dst->remoteReaderAllocation, 1);
  dst->remoteReaderHashBuckets = l.remote_reader_hash_buckets;
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(
    const Limits *self, DISCSimpleEndpointDiscoveryPluginProperty *dst) {
  return writeSharedDiscoveryLimits(*self, dst);
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(
    const Limits *self, DISCSimpleParticipantDiscoveryPluginProperty *dst) {
  return writeSharedDiscoveryLimits(*self, dst);
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_participant_discovery_property(
    const Limits *self, DISCSimpleParticipantDiscoveryPluginProperty *dst) {
  const Limits &l = *self;
  const DDS_AllocationSettings_t &p = l.remote_participant_allocation;
  const DDS_Long twiceP = DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(p.max_count);
  writeReader(&dst->proxyReaderProperty,
              {twiceP, p.initial_count, p.max_count, twiceP, p.initial_count, p.max_count, twiceP, p.initial_count,
               p.max_count},
              false);
  writeWriter(&dst->stateWriterProperty.resourceLimits, p.initial_count, p.max_count);
  dst->remoteParticipantCapacity = {p.initial_count, p.max_count < 0 ? -1 : p.max_count, -1};
  dst->participantPropertyListMaxLength = l.participant_property_list_max_length;
  dst->participantPropertyStringMaxLength = l.participant_property_string_max_length;
  dst->transportInfoListMaxLength = l.transport_info_list_max_length;
  const DDS_ReturnCode_t code = DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(self, dst);
  return code == DDS_RETCODE_OK ? code : sharedFailed(code);
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_endpoint_discovery_property(
    const Limits *self, DISCSimpleEndpointDiscoveryPluginProperty *dst) {
  const Limits &l = *self;
  const DDS_AllocationSettings_t &p = l.remote_participant_allocation;
  const DDS_AllocationSettings_t &w = l.remote_writer_allocation;
  const DDS_AllocationSettings_t &r = l.remote_reader_allocation;
  const DDS_Long twiceW = DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(w.max_count);
  const DDS_Long twiceR = DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(r.max_count);
  writeReader(&dst->publicationReader,
              {twiceW, w.initial_count, w.max_count,
               DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(twiceW, p.max_count), p.initial_count,
               p.max_count, twiceW, 1, p.max_count},
              false);
  writeReader(&dst->subscriptionReader,
              {twiceR, r.initial_count, r.max_count,
               DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(twiceR, p.max_count), p.initial_count,
               p.max_count, twiceR, 1, p.max_count},
              true);
  writeWriter(&dst->publicationWriter.resourceLimits, l.local_writer_allocation.initial_count,
              l.local_writer_allocation.max_count);
  writeWriter(&dst->subscriptionWriter.resourceLimits, l.local_reader_allocation.initial_count,
              l.local_reader_allocation.max_count);
  const DDS_ReturnCode_t code = DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(self, dst);
  if (code != DDS_RETCODE_OK) return sharedFailed(code);
  dst->announcerPropertyListMaxLength = atLeastCount(l.writer_property_list_max_length);
  dst->announcerPropertyStringMaxLength = atLeastString(l.writer_property_string_max_length);
  dst->detectorPropertyListMaxLength = atLeastCount(l.reader_property_list_max_length);
  dst->detectorPropertyStringMaxLength = atLeastString(l.reader_property_string_max_length);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantResourceLimitsQosPolicy_to_liveliness_property(const Limits *self,
                                                                                     PRESInterParticipantProperty *dst) {
  const DDS_AllocationSettings_t &p = self->remote_participant_allocation;
  const DDS_Long twiceP = DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(p.max_count);
  writeReader(&dst->readerProperty,
              {twiceP, p.initial_count, p.max_count,
               DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(twiceP, p.max_count), p.initial_count,
               p.max_count, twiceP, 1, 1},
              false);
  writeWriter(&dst->writerProperty.resourceLimits, p.initial_count, p.max_count);
  // The channel hands its endpoints these copies.
  dst->resourceLimits = dst->writerProperty.resourceLimits;
  dst->readerResourceLimits = dst->readerProperty.readerResourceLimits;
  dst->maxInterParticipantDataLength = self->inter_participant_data_max_length;
  return DDS_RETCODE_OK;
}
