// The participant resource limits into the presentation participant, service, discovery
// plug-in manager, simple discovery and liveliness channel properties, and back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api/qos/resource_limit_conversions.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::ApiLogCapture;

// Checks, with exact numbers, how participant resource limits turn into the properties of the
// layers below and which of them read back. A test starts from default limits, changes a few,
// converts into a struct filled with a sentinel byte, and then compares fields, so a value that
// was computed and a field that was left alone can both be asserted. The reverse conversions start
// from a second policy and are judged by whole-policy equality or by single fields. Order matters
// inside the long tests: the limits and the target are reused from step to step, so a later
// expectation depends on the assignments before it.
DDS_DomainParticipantResourceLimitsQosPolicy defaults() {
  DDS_DomainParticipantResourceLimitsQosPolicy p;
  // The junk fill comes before the call so that a field the default getter left out would hold
  // 0x5A bytes rather than a believable zero.
  std::memset(&p, 0x5A, sizeof p);
  DDS_DomainParticipantResourceLimitsQosPolicy_get_default(&p);
  return p;
}

// A target filled with a sentinel, so untouched fields show.
template <typename T>
T sentinel() {
  // T has to be a plain struct that may be filled bytewise. The cast to void pointer states that
  // the raw fill is intended, which keeps compilers from warning about it.
  T t;
  std::memset(static_cast<void *>(&t), 0x77, sizeof t);
  return t;
}
// Four 0x77 bytes, so it matches an untouched field only when that field is 32 bits wide. Change
// it together with the fill byte in sentinel().
constexpr int32_t kSentinel = 0x77777777;

// Compares the three numbers of a pool at once. Only a bool comes back, so a failing EXPECT_TRUE
// does not print which of the three differed.
bool sameGrowth(const REDAFastBufferPoolGrowthProperty &g, int32_t i, int32_t m, int32_t inc) {
  return g.initial == i && g.maximal == m && g.increment == inc;
}

// These two helpers carry the rule that -1 means unlimited through the arithmetic, and the sample
// counts in the later tests follow the same rule.
TEST(ParticipantQosLimitConversion, HelpersTwiceAndDivide) {
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(10), 20);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(-1), -1);
  // Zero is treated like unlimited, not as an empty limit. The last doubling case stops at the
  // largest 32-bit value instead of wrapping to a negative number.
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(0), -1);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_twiceOrUnlimitedI(0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(20, 10), 2);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(21, 10), 3);
  // An unlimited or zero dividend gives -1. An unlimited divisor gives the dividend back, so 7
  // over -1 is 7.
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(-1, 10), -1);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(0, 10), -1);
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(7, -1), 7);
  // The usual (n + d - 1) / d would overflow here, as 0x7FFFFFFF + 1 does not fit. The exact
  // quotient 1073741823.5 rounds up to 0x40000000.
  EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_divideRoundingUpI(0x7FFFFFFF, 2), 0x40000000);
}

// The property list and string limits have floors of 14 and 814, raised independently of each
// other. The rest of the test covers the round trip and the refusal of a bad partition limit.
TEST(ParticipantQosLimitConversion, ServicePropertyReservesPropertyRoomAndReadsBack) {
  struct Row {
    DDS_Long list;
    DDS_Long string;
    int32_t expectedList;
    int32_t expectedString;
  };
  // The third and fourth rows put one value exactly at its floor and the other just above, so an
  // off-by-one in either comparison shows. In the last row the list limit is compared with its
  // sign, so -1 is below 14 and is raised.
  const Row rows[] = {
      {32, 1024, 32, 1024},  // the defaults
      {3, 100, 14, 814},
      {15, 814, 15, 814},
      {14, 815, 14, 815},
      {-1, -1, 14, -1},  // a string limit compared without sign: -1 is the largest
  };
  for (const Row &row : rows) {
    DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
    l.writer_property_list_max_length = row.list;
    l.writer_property_string_max_length = row.string;
    l.reader_property_list_max_length = row.list;
    l.reader_property_string_max_length = row.string;
    auto s = sentinel<PRESPsServiceProperty>();
    EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(&l, &s), DDS_RETCODE_OK);
    EXPECT_EQ(s.writerPropertyListMaxLength, row.expectedList) << row.list;
    EXPECT_EQ(s.readerPropertyListMaxLength, row.expectedList) << row.list;
    EXPECT_EQ(s.writerPropertyStringMaxLength, row.expectedString) << row.string;
    EXPECT_EQ(s.readerPropertyStringMaxLength, row.expectedString) << row.string;
  }

  // Distinct values everywhere: each comes back where it went.
  DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
  // Initial and maximum counts run from 1 to 22 and the bucket counts from 31 to 39 without a
  // repeat, so two swapped fields cannot cancel out in the round trip.
  l.local_writer_allocation = {1, 2, 1};
  l.local_reader_allocation = {3, 4, 1};
  l.remote_writer_allocation = {5, 6, 1};
  l.remote_reader_allocation = {7, 8, 1};
  l.matching_writer_reader_pair_allocation = {9, 10, 1};
  l.matching_reader_writer_pair_allocation = {11, 12, 1};
  l.local_publisher_allocation = {13, 14, 1};
  l.local_subscriber_allocation = {15, 16, 1};
  l.read_condition_allocation = {17, 18, 1};
  l.query_condition_allocation = {19, 20, 1};
  l.remote_topic_query_allocation = {21, 22, 1};
  l.local_writer_hash_buckets = 31;
  l.local_reader_hash_buckets = 32;
  l.remote_writer_hash_buckets = 33;
  l.remote_reader_hash_buckets = 34;
  l.matching_writer_reader_pair_hash_buckets = 35;
  l.matching_reader_writer_pair_hash_buckets = 36;
  l.local_publisher_hash_buckets = 37;
  l.local_subscriber_hash_buckets = 38;
  l.remote_topic_query_hash_buckets = 39;
  l.service_option_1 = DDS_BOOLEAN_TRUE;
  l.max_partition_cumulative_characters = 200;
  l.max_endpoint_groups = 41;
  l.max_endpoint_group_cumulative_characters = 42;
  auto s = sentinel<PRESPsServiceProperty>();
  ASSERT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(&l, &s), DDS_RETCODE_OK);
  EXPECT_TRUE(sameGrowth(s.writerMatchAllocation, 9, 10, 1));
  EXPECT_TRUE(sameGrowth(s.readerMatchAllocation, 11, 12, 1));
  EXPECT_TRUE(sameGrowth(s.writerGroupAllocation, 13, 14, 1));
  EXPECT_TRUE(sameGrowth(s.readerGroupAllocation, 15, 16, 1));
  EXPECT_EQ(s.defaultPartitionMatchesAll, 1);
  EXPECT_EQ(s.patternsExcludeDefaultPartition, 0);
  // The user objects belong to the user-object policy.
  EXPECT_EQ(s.userObjects[0].size, kSentinel);
  // Starting from defaults means that fields the reverse conversion does not write still equal
  // those in l. The property limits stay at 32 and 1024 in l, above the floors; a raised value
  // could not compare equal after being read back.
  DDS_DomainParticipantResourceLimitsQosPolicy back = defaults();
  DDS_DomainParticipantResourceLimitsQosPolicy_from_service_property(&back, &s);
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&back, &l));

  // A partition limit out of range: 1, logged, nothing from there on written.
  for (DDS_Long bad : {-1, 257}) {
    // One value below the accepted range and one above it; 200 was accepted earlier. The target
    // and the log capture are created anew in each pass, so neither shows traces of the previous
    // one.
    l.max_partition_cumulative_characters = bad;
    auto t = sentinel<PRESPsServiceProperty>();
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(&l, &t), DDS_RETCODE_ERROR) << bad;
    EXPECT_EQ(log.all(), std::vector<std::string>{"DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property:"
                                                  "ERROR: Bad parameter: max_partition_cumulative_characters\n"});
    // The target is partly written on failure: the topic data length is set before the check, the
    // partition length and what follows it are not. A caller must not take an error to mean that
    // the target is unchanged.
    EXPECT_EQ(t.topicDataMaxLength, l.topic_data_max_length);
    EXPECT_EQ(t.partitionMaxCumulativeLength, kSentinel);
    EXPECT_EQ(t.remoteTopicQueryHashBuckets, kSentinel);
  }
}

// Follows one policy and one target through default, limited, very large, unlimited and invalid
// settings. Each conversion writes into the same p, so the order of the blocks is part of the
// test.
TEST(ParticipantQosLimitConversion, PresentationPropertyTablesAndReadBack) {
  DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
  auto p = sentinel<PRESParticipantProperty>();
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  // The string table: the larger remote initial count, unbounded, the larger bucket count.
  EXPECT_TRUE(sameGrowth(p.stringTable.growth, 64, -1, -1));
  EXPECT_EQ(p.stringTable.hashBucketCount, 16);
  EXPECT_TRUE(sameGrowth(p.topicTypeTable.growth, 64, -1, -1));
  EXPECT_TRUE(sameGrowth(p.remoteParticipantTable.growth, l.remote_participant_allocation.initial_count,
                         l.remote_participant_allocation.max_count, l.remote_participant_allocation.incremental_count));
  EXPECT_EQ(p.ignoredEntityTable.hashBucketCount, l.ignored_entity_hash_buckets);
  EXPECT_EQ(p.ignoredLocatorTable.hashBucketCount, l.ignored_entity_hash_buckets);
  EXPECT_EQ(p.ignoredEntityReplacementKind, 0);
  EXPECT_EQ(p.transportInfoListMaxLength, l.transport_info_list_max_length);
  // The pools of asynchronous publication: the matched-pair table sums both directions.
  const PRESParticipantAsynchronousPublicationProperty &a = p.asynchronousPublication;
  // Each direction contributes 32 initial pairs and 32 buckets by default, which gives 64 and 64.
  // A sum with an unlimited side stays -1.
  EXPECT_TRUE(sameGrowth(a.matchingPairTable.growth, 64, -1, -1));
  EXPECT_EQ(a.matchingPairTable.hashBucketCount, 64);
  // Twice the initial 64 outstanding samples. The maximum and the increment are unlimited and so
  // are not doubled.
  EXPECT_TRUE(sameGrowth(a.outstandingSampleAllocation, 128, -1, -1));
  // The pairs are unlimited: the initial count unscaled.
  EXPECT_TRUE(sameGrowth(a.matchedOutstandingSampleAllocation, 64, -1, -1));
  // Five times the 32 initial writer-to-reader pairs; the reader-to-writer pairs do not enter this
  // pool.
  EXPECT_TRUE(sameGrowth(a.matchingPairAllocation, 160, -1, -1));
  EXPECT_TRUE(sameGrowth(a.localWriterAllocation, 64, -1, -1));
  EXPECT_TRUE(sameGrowth(a.localPublisherAllocation, 4, -1, -1));
  EXPECT_TRUE(sameGrowth(a.flowControllerAllocation, 4, -1, -1));
  // The sender's three pools per remote participant: only their initial counts.
  const QEXNetioSenderProperty &sender = p.facadeProperty.senderProperty;
  EXPECT_TRUE(sameGrowth(sender.destinationGrowth, 32, kSentinel, kSentinel));
  EXPECT_TRUE(sameGrowth(sender.sendResourceGrowth, 64, kSentinel, kSentinel));
  EXPECT_TRUE(sameGrowth(sender.groupNodeGrowth, 256, kSentinel, kSentinel));
  // The participant's defaults are what the default limits give.
  PRESParticipantProperty d;
  PRESParticipantProperty_getDefault(&d);
  // A bytewise comparison of the whole struct. A member that the conversion did not write would
  // keep its 0x77 bytes in p, so this also catches a field added to the struct but forgotten in
  // the conversion.
  EXPECT_EQ(std::memcmp(&d.asynchronousPublication, &a, sizeof a), 0);
  // Only the initial counts can be compared with the defaults, because the maximum and increment
  // in p still hold the sentinel.
  EXPECT_EQ(d.facadeProperty.senderProperty.destinationGrowth.initial, sender.destinationGrowth.initial);
  EXPECT_EQ(d.facadeProperty.senderProperty.sendResourceGrowth.initial, sender.sendResourceGrowth.initial);
  EXPECT_EQ(d.facadeProperty.senderProperty.groupNodeGrowth.initial, sender.groupNodeGrowth.initial);
  // Not the limits' fields.
  EXPECT_EQ(p.participantUserObjectSize, kSentinel);
  EXPECT_EQ(p.typeObjectTable.hashBucketCount, kSentinel);
  EXPECT_EQ(p.facadeProperty.receiveBufferSize, kSentinel);

  DDS_DomainParticipantResourceLimitsQosPolicy back = defaults();
  // These fields are moved away from their defaults first. Otherwise back would equal l before the
  // call, and a reverse conversion that wrote nothing would pass.
  back.participant_user_data_max_length = 1;
  back.remote_participant_hash_buckets = 1;
  back.matching_reader_writer_pair_hash_buckets = 1;
  back.matching_writer_reader_pair_allocation.incremental_count = 3;
  back.outstanding_asynchronous_sample_allocation = {1, 2, 3};
  DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &p);
  EXPECT_TRUE(DDS_DomainParticipantResourceLimitsQosPolicy_equals(&back, &l));

  // Limited pairs and counts that grow: each pool by its factor, the table by the sums, and back
  // the halves; the second sample pool takes 5 x the pairs' maximum as its factor.
  l.matching_writer_reader_pair_allocation = {2, 10, 4};
  l.matching_reader_writer_pair_allocation = {3, 20, 6};
  l.matching_writer_reader_pair_hash_buckets = 5;
  l.matching_reader_writer_pair_hash_buckets = 8;
  l.outstanding_asynchronous_sample_allocation = {7, 100, 10};
  l.flow_controller_allocation = {2, 9, 1};
  l.remote_participant_allocation = {3, 10, -1};
  // The references a and sender point into p, so from here on they show the results of the latest
  // conversion without being fetched again.
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  // The sums of both directions: 2 + 3, 10 + 20 and 4 + 6 for the growth, and 5 + 8 for the
  // buckets.
  EXPECT_TRUE(sameGrowth(a.matchingPairTable.growth, 5, 30, 10));
  EXPECT_EQ(a.matchingPairTable.hashBucketCount, 13);
  EXPECT_TRUE(sameGrowth(a.outstandingSampleAllocation, 14, 200, 20));
  // The factor is 5 x 10 = 50, taken from the writer-to-reader maximum; the other direction's 20
  // plays no part. Initial, maximum and increment are all multiplied by it.
  EXPECT_TRUE(sameGrowth(a.matchedOutstandingSampleAllocation, 7 * 50, 100 * 50, 10 * 50));
  EXPECT_TRUE(sameGrowth(a.matchingPairAllocation, 10, 50, 20));
  EXPECT_TRUE(sameGrowth(a.flowControllerAllocation, 2, 9, 1));
  // The factors per initial remote participant are 2, 4 and 16, so 3 participants give 6, 12 and
  // 48. The 32, 64 and 256 seen earlier are the same factors applied to 16.
  EXPECT_EQ(sender.destinationGrowth.initial, 6);
  EXPECT_EQ(sender.sendResourceGrowth.initial, 12);
  EXPECT_EQ(sender.groupNodeGrowth.initial, 48);
  back = defaults();
  DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &p);
  // Reading back loses information. The increments 4 and 6 were stored only as their sum 10, so
  // both directions return 5.
  EXPECT_EQ(back.matching_writer_reader_pair_allocation.incremental_count, 5);
  EXPECT_EQ(back.matching_reader_writer_pair_allocation.incremental_count, 5);
  // The 13 buckets are halved with integer division, so 5 and 8 come back as 6 and 6 and one
  // bucket is lost.
  EXPECT_EQ(back.matching_writer_reader_pair_hash_buckets, 6);
  EXPECT_EQ(back.matching_reader_writer_pair_hash_buckets, 6);
  // The sample limits are read from the doubled pool, 14, 200 and 20, and halving that is exact.
  EXPECT_EQ(back.outstanding_asynchronous_sample_allocation.initial_count, 7);
  EXPECT_EQ(back.outstanding_asynchronous_sample_allocation.max_count, 100);
  EXPECT_EQ(back.outstanding_asynchronous_sample_allocation.incremental_count, 10);
  // Large counts saturate, in the factor and in the products, and never wrap.
  l.outstanding_asynchronous_sample_allocation = {1000000, 1000000, 1000000};
  l.matching_writer_reader_pair_allocation = {2, 1000000, 4};
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  EXPECT_TRUE(sameGrowth(a.matchedOutstandingSampleAllocation, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_TRUE(sameGrowth(a.outstandingSampleAllocation, 2000000, 2000000, 2000000));
  // This covers the sums. Adding two values of 0x7FFFFFFF in 32 bits would wrap to -2, a negative
  // count, so the growth and the buckets have to be capped too.
  l.matching_writer_reader_pair_allocation = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  l.matching_reader_writer_pair_allocation = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  l.matching_writer_reader_pair_hash_buckets = l.matching_reader_writer_pair_hash_buckets = 0x7FFFFFFF;
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  EXPECT_TRUE(sameGrowth(a.matchingPairTable.growth, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_EQ(a.matchingPairTable.hashBucketCount, 0x7FFFFFFF);
  // Small counts again, so that the next results can be told from saturated ones.
  l.outstanding_asynchronous_sample_allocation = {7, 100, 10};
  l.matching_writer_reader_pair_allocation = {2, 10, 4};
  l.matching_reader_writer_pair_allocation = {3, 20, 6};
  // Either side unlimited: the table and the second sample pool are unlimited (its initial count
  // unscaled).
  l.matching_reader_writer_pair_allocation = {3, -1, -1};
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  EXPECT_TRUE(sameGrowth(a.matchingPairTable.growth, 5, -1, -1));
  // The maximum that supplies the factor is now unlimited, so there is nothing to multiply by: the
  // initial 7 stays as it is and the other two become -1.
  l.matching_writer_reader_pair_allocation = {2, -1, 4};
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  EXPECT_TRUE(sameGrowth(a.matchedOutstandingSampleAllocation, 7, -1, -1));
  back = defaults();
  DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &p);
  // Unlimited needs its own case when halving, since -1 / 2 is 0 in C++ and would turn an
  // unlimited increment into none.
  EXPECT_EQ(back.matching_writer_reader_pair_allocation.incremental_count, -1);
  l = defaults();

  // An unknown replacement kind is logged both ways and leaves the target.
  l.ignored_entity_replacement_kind = static_cast<DDS_IgnoredEntityReplacementKind_t>(7);
  p.ignoredEntityReplacementKind = 1;
  ApiLogCapture log;
  DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&l, &p);
  EXPECT_EQ(p.ignoredEntityReplacementKind, 1);
  // The same check in the other direction, with an unknown number in the property and a valid kind
  // preset in the policy. Each direction must leave its own message exactly once, and the preset
  // must survive.
  p.ignoredEntityReplacementKind = 9;
  back.ignored_entity_replacement_kind = DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT;
  DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(&back, &p);
  EXPECT_EQ(back.ignored_entity_replacement_kind, DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT);
  EXPECT_EQ(log.count("ERROR: Failed to set DomainParticipantResourceLimits (unknown ignored_entity_replacement_kind)"),
            1);
  EXPECT_EQ(log.count("ERROR: Failed to get DomainParticipantResourceLimits (unknown ignored_entity_replacement_kind)"),
            1);
}

// Remote participants are limited here and remote writers are not, so one call shows both kinds of
// allocation passing through unchanged.
TEST(ParticipantQosLimitConversion, PluginManagerTables) {
  DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
  l.remote_participant_allocation = {3, 10, 2};
  l.remote_writer_allocation = {4, -1, -1};
  auto m = sentinel<DISCPluginManagerProperty>();
  DDS_DomainParticipantResourceLimitsQosPolicy_to_plugin_manager_property(&l, &m);
  EXPECT_EQ(m.pluginManagerLimit, 256);
  EXPECT_TRUE(sameGrowth(m.remoteParticipantAllocation, 3, 10, 2));
  EXPECT_EQ(m.remoteParticipantHashBuckets, l.remote_participant_hash_buckets);
  EXPECT_TRUE(sameGrowth(m.remoteWriterAllocation, 4, -1, -1));
  EXPECT_EQ(m.remoteReaderHashBuckets, l.remote_reader_hash_buckets);
  EXPECT_EQ(m.endpointPluginRedundancyLevel, kSentinel);
}

// An unlimited remote-participant allocation keeps the manager's ceiling, with the initial count
// not above it; a finite maximum holds as given. The other allocations stay unlimited.
TEST(ParticipantQosLimitConversion, PluginManagerRemoteParticipantCeiling) {
  struct Row {
    DDS_AllocationSettings_t p;
    int32_t initial, maximal;
  };
  // The second row lowers the initial 600 to the ceiling, since an initial count above the maximum
  // would be inconsistent. In the last two rows the finite maximum of 1000 replaces the ceiling,
  // even though it is higher, and 600 then stands. Increments are copied in every row.
  const Row rows[] = {{{16, -1, -1}, 16, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT},
                      {{600, -1, 8}, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT,
                       DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT},
                      {{16, 1000, -1}, 16, 1000},
                      {{600, 1000, 8}, 600, 1000}};
  for (const Row &row : rows) {
    // Both counts go into the failure message, because sameGrowth reports only true or false and
    // two rows share each initial count.
    SCOPED_TRACE(row.p.initial_count);
    SCOPED_TRACE(row.p.max_count);
    DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
    l.remote_participant_allocation = row.p;
    // Unlimited remote writers in each row show that the ceiling is applied to participants alone.
    l.remote_writer_allocation = {4, -1, -1};
    auto m = sentinel<DISCPluginManagerProperty>();
    DDS_DomainParticipantResourceLimitsQosPolicy_to_plugin_manager_property(&l, &m);
    EXPECT_TRUE(sameGrowth(m.remoteParticipantAllocation, row.initial, row.maximal, row.p.incremental_count));
    EXPECT_TRUE(sameGrowth(m.remoteWriterAllocation, 4, -1, -1));
  }
}

// Sizes the liveliness channel from the remote participant allocation: an instance for each remote
// participant, with the reader's samples at twice that number.
TEST(ParticipantQosLimitConversion, LivelinessReaderAndWriterSizes) {
  struct Row {
    DDS_AllocationSettings_t p;
    int32_t maxSamples;
    int32_t perRemoteWriter;
  };
  // An unlimited remote participant count gives unlimited, never -2.
  const Row rows[] = {{{3, 10, -1}, 20, 2}, {{3, -1, -1}, -1, -1}};
  for (const Row &row : rows) {
    DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
    l.remote_participant_allocation = row.p;
    l.inter_participant_data_max_length = 300;
    auto c = sentinel<PRESInterParticipantProperty>();
    EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_liveliness_property(&l, &c), DDS_RETCODE_OK);
    const PRESResourceLimitsQosPolicy &rl = c.readerProperty.resourceLimits;
    EXPECT_EQ(rl.initialSamples, 1);
    EXPECT_EQ(rl.maxSamples, row.maxSamples) << row.p.max_count;
    EXPECT_EQ(rl.initialInstances, 3);
    EXPECT_EQ(rl.maxInstances, row.p.max_count);
    EXPECT_EQ(rl.maxSamplesPerInstance, 1);
    // The increment is not derived from the limits and must be left as the caller had it; the same
    // goes for the outstanding reads below.
    EXPECT_EQ(rl.sampleIncrement, kSentinel);
    const PRESReaderResourceLimitsQosPolicy &r = c.readerProperty.readerResourceLimits;
    EXPECT_EQ(r.maxSamplesPerRemoteWriter, row.perRemoteWriter) << row.p.max_count;
    EXPECT_EQ(r.maxInfos, row.maxSamples);
    EXPECT_EQ(r.initialRemoteWriters, 3);
    EXPECT_EQ(r.maxRemoteWritersPerInstance, 1);
    EXPECT_EQ(r.maxOutstandingReads, kSentinel);
    const PRESResourceLimitsQosPolicy &w = c.writerProperty.resourceLimits;
    // The writer side is not doubled: its samples and instances both follow the participant count.
    EXPECT_EQ(w.initialSamples, 3);
    EXPECT_EQ(w.maxSamples, row.p.max_count);
    EXPECT_EQ(w.maxInstances, row.p.max_count);
    // The channel property also holds limits outside its reader and writer properties. The reader
    // copy carries the same per-writer value, and the general one follows the writer's count, 10,
    // not the reader's 20.
    EXPECT_EQ(c.readerResourceLimits.maxSamplesPerRemoteWriter, row.perRemoteWriter);
    EXPECT_EQ(c.resourceLimits.maxSamples, row.p.max_count);
    EXPECT_EQ(c.maxInterParticipantDataLength, 300);
  }
}

// Endpoint discovery and participant discovery are converted from the same limits, then compared
// on the fields they share, and finally both are refused for too many partitions.
TEST(ParticipantQosLimitConversion, DiscoveryProperties) {
  DDS_DomainParticipantResourceLimitsQosPolicy l = defaults();
  // Three different maximums, 10, unlimited and 7, so each expectation below points to the
  // allocation it came from.
  l.remote_participant_allocation = {3, 10, -1};
  l.remote_writer_allocation = {4, -1, -1};
  l.remote_reader_allocation = {5, 7, -1};
  auto e = sentinel<DISCSimpleEndpointDiscoveryPluginProperty>();
  ASSERT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_endpoint_discovery_property(&l, &e), DDS_RETCODE_OK);
  // Unlimited remote writers: unlimited samples and infos (not -2).
  EXPECT_EQ(e.publicationReader.resourceLimits.maxSamples, -1);
  EXPECT_EQ(e.publicationReader.readerResourceLimits.maxInfos, -1);
  EXPECT_EQ(e.publicationReader.readerResourceLimits.maxSamplesPerRemoteWriter, -1);
  EXPECT_EQ(e.publicationReader.resourceLimits.initialInstances, 4);
  EXPECT_EQ(e.publicationReader.readerResourceLimits.maxOutstandingReads, kSentinel);
  // Twice the 7 remote readers. The samples are then spread over the 10 remote participants, which
  // is also where the maximum of 10 remote writers comes from.
  EXPECT_EQ(e.subscriptionReader.resourceLimits.maxSamples, 14);
  EXPECT_EQ(e.subscriptionReader.readerResourceLimits.maxSamplesPerRemoteWriter, 2);  // 14 / 10 rounded up
  EXPECT_EQ(e.subscriptionReader.readerResourceLimits.maxOutstandingReads, 1);
  EXPECT_EQ(e.subscriptionReader.readerResourceLimits.maxRemoteWriters, 10);
  // The publication writer is sized by the local writers and the subscription writer by the local
  // readers.
  EXPECT_EQ(e.publicationWriter.resourceLimits.maxSamples, l.local_writer_allocation.max_count);
  EXPECT_EQ(e.subscriptionWriter.resourceLimits.initialInstances, l.local_reader_allocation.initial_count);
  EXPECT_EQ(e.announcerPropertyListMaxLength, 32);
  EXPECT_EQ(e.announcerPropertyStringMaxLength, 1024);
  EXPECT_EQ(e.detectorPropertyListMaxLength, 32);
  EXPECT_EQ(e.detectorPropertyStringMaxLength, 1024);
  EXPECT_EQ(e.maxPartitions, l.max_partitions);
  EXPECT_EQ(e.locatorFilterSeqMaxLength, l.channel_seq_max_length);

  auto s = sentinel<DISCSimpleParticipantDiscoveryPluginProperty>();
  ASSERT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_participant_discovery_property(&l, &s),
            DDS_RETCODE_OK);
  // Again 2 x 10 samples, but here a single remote writer may use all 20 and an instance may have
  // 10 remote writers, unlike the liveliness reader with 2 and 1.
  EXPECT_EQ(s.proxyReaderProperty.resourceLimits.maxSamples, 20);
  EXPECT_EQ(s.proxyReaderProperty.readerResourceLimits.maxSamplesPerRemoteWriter, 20);
  EXPECT_EQ(s.proxyReaderProperty.readerResourceLimits.maxRemoteWritersPerInstance, 10);
  EXPECT_EQ(s.stateWriterProperty.resourceLimits.initialSamples, 3);
  EXPECT_EQ(s.participantUserDataMaxLength, l.participant_user_data_max_length);
  EXPECT_EQ(s.transportInfoListMaxLength, l.transport_info_list_max_length);
  EXPECT_TRUE(sameGrowth(s.remoteParticipantCapacity, 3, 10, -1));
  // The shared limits, as endpoint discovery has them.
  EXPECT_EQ(s.topicDataMaxLength, e.topicDataMaxLength);
  // The announcer side takes the publisher and writer limits, the detector side the subscriber and
  // reader limits.
  EXPECT_EQ(s.announcerGroupDataMaxLength, l.publisher_group_data_max_length);
  EXPECT_EQ(s.announcerUserDataMaxLength, l.writer_user_data_max_length);
  EXPECT_EQ(s.detectorGroupDataMaxLength, l.subscriber_group_data_max_length);
  EXPECT_EQ(s.detectorUserDataMaxLength, l.reader_user_data_max_length);
  EXPECT_EQ(s.maxPartitions, l.max_partitions);
  EXPECT_EQ(s.partitionMaxLength, l.max_partition_cumulative_characters);
  EXPECT_EQ(s.typeCodeMaxLength, l.type_code_max_serialized_length);
  EXPECT_EQ(s.typeObjectMaxSerializedLength, l.type_object_max_serialized_length);
  EXPECT_EQ(s.serializedTypeObjectThreshold, l.serialized_type_object_dynamic_allocation_threshold);
  EXPECT_EQ(s.typeObjectMaxDeserializedLength, l.type_object_max_deserialized_length);
  EXPECT_EQ(s.deserializedTypeObjectThreshold, l.deserialized_type_object_dynamic_allocation_threshold);
  EXPECT_EQ(s.contentFilterPropertyMaxLength, l.contentfilter_property_max_length);
  EXPECT_EQ(s.locatorFilterSeqMaxLength, l.channel_seq_max_length);
  EXPECT_EQ(s.locatorFilterExpMaxLength, l.channel_filter_expression_max_length);
  // The plug-in's defaults are those the default limits give.
  {
    DISCSimpleParticipantDiscoveryPluginProperty d;
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&d);
    DDS_DomainParticipantResourceLimitsQosPolicy dl = defaults();
    // Copied from the initialized defaults, not sentinel filled, so a difference can come only
    // from what the conversion writes.
    auto t = d;
    ASSERT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property(&dl, &t), DDS_RETCODE_OK);
    // The compared bytes run from the user data length up to, but not including, the participant
    // capacity. The range relies on the declaration order, so a length field moved outside it
    // would no longer be checked.
    EXPECT_EQ(std::memcmp(&t.participantUserDataMaxLength, &d.participantUserDataMaxLength,
                          offsetof(DISCSimpleParticipantDiscoveryPluginProperty, remoteParticipantCapacity) -
                              offsetof(DISCSimpleParticipantDiscoveryPluginProperty, participantUserDataMaxLength)),
              0);
  }

  // 65 partitions into either: 1, with the two lines; endpoint discovery keeps only the lengths.
  l.max_partitions = 65;
  // Both conversions must log the same two lines in this order: first the shared step that rejects
  // the value, then the step that reports the inconsistent policy.
  const std::vector<std::string> lines = {
      "DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_discovery_property:ERROR: Bad parameter: max_partitions\n",
      "DDS_DomainParticipantResourceLimitsQosPolicy_to_discovery_property:inconsistent QoS policy: partition qos "
      "policy\n"};
  {
    auto t = sentinel<DISCSimpleEndpointDiscoveryPluginProperty>();
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_endpoint_discovery_property(&l, &t),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(log.all(), lines);
    EXPECT_EQ(t.detectorUserDataMaxLength, l.reader_user_data_max_length);
    // The partition limit and the property limits, which a successful call sets to 32 and 1024,
    // are not reached after the refusal.
    EXPECT_EQ(t.maxPartitions, kSentinel);
    EXPECT_EQ(t.announcerPropertyListMaxLength, kSentinel);
  }
  {
    auto t = sentinel<DISCSimpleParticipantDiscoveryPluginProperty>();
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_participant_discovery_property(&l, &t),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(log.all(), lines);
    // Here the reader limits and the participant capacity are already in place when the partition
    // check fails, so this target too is left half filled. The type code length, like the
    // partitions, is not written.
    EXPECT_EQ(t.proxyReaderProperty.resourceLimits.maxSamples, 20);
    EXPECT_TRUE(sameGrowth(t.remoteParticipantCapacity, 3, 10, -1));
    EXPECT_EQ(t.detectorUserDataMaxLength, l.reader_user_data_max_length);
    EXPECT_EQ(t.maxPartitions, kSentinel);
    EXPECT_EQ(t.typeCodeMaxLength, kSentinel);
  }
}

}  // namespace
