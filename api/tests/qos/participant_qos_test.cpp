// The participant QoS as a whole: what initialize and the default give (the facts of the running
// process among the properties), copies and assignment that own their storage, equality naming
// the first differing policy, the cross-policy checks, XML output against a base and the
// participant's entity-name helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "api/qos/participant_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_octet_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

using ParticipantQos = SelfInitializedQos<DDS_DomainParticipantQos, &DDS_DomainParticipantQos_initialize,
                                          &DDS_DomainParticipantQos_finalize>;

// Runs the save inside a context supplied by savedText and returns the text it wrote. A null base
// asks for every member, a base for those that differ from it.
std::string saved(const DDS_DomainParticipantQos &qos, const DDS_DomainParticipantQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_DomainParticipantQos_save(&qos, base, c); });
}

// The loops below index eleven settings from this address, so they rely on the settings of the
// policy lying one after another, beginning with the participant's.
const DDS_UserObjectSettings_t *settings(const DDS_UserObjectQosPolicy &p) { return &p.participant_user_object; }

// Length and maximum are set to the same number. It returns void because the ASSERT macros need
// that, so after a failure here the calling test carries on.
void setUserData(DDS_DomainParticipantQos &q, DDS_Long length) {
  ASSERT_TRUE(q.user_data.value.ensure_length(length, length));
}

// The same record is checked after initialize and again after get_defaultI. Between the two, the
// user object alignments go from 0 to 8 and the peer list is no longer empty.
TEST(ParticipantQosRecord, InitializeAndDefaultDifferOnlyWhereTheyShould) {
  // A new record cannot be built from another one. It has to be initialized first and then be the
  // target of an assignment or a copy call, both of which other tests here use.
  static_assert(!std::is_copy_constructible_v<DDS_DomainParticipantQos>);
  static_assert(std::is_copy_assignable_v<DDS_DomainParticipantQos>);
  ParticipantQos qos;
  EXPECT_TRUE(qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(qos.transport_builtin.mask, 3u);
  EXPECT_EQ(qos.wire_protocol.participant_id, -1);
  EXPECT_EQ(qos.exclusive_area.level, -1);
  EXPECT_FALSE(qos.exclusive_area.use_shared_exclusive_area);
  EXPECT_EQ(qos.type_support.cdr_padding_kind, 2);
  EXPECT_EQ(qos.property.value.length(), 0);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(settings(qos.user_object)[i].size, 0) << i;
    EXPECT_EQ(settings(qos.user_object)[i].alignment, 0) << i;
  }
  EXPECT_FALSE(qos.protocol.vendor_specific_entity);

  // Initialize leaves this flag false, so it is set to true before the default is asked for; a
  // reset by the default would otherwise go unseen.
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
  EXPECT_TRUE(qos.protocol.vendor_specific_entity) << "the default leaves the protocol member";
  EXPECT_EQ(qos.transport_builtin.mask, 3u);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(settings(qos.user_object)[i].alignment, 8) << i;
  }
  EXPECT_GT(qos.discovery.initial_peers.length(), 0);

  ApiLogCapture log;
  // Both functions report a null record under the same argument name, which is why the line is
  // counted twice.
  EXPECT_EQ(DDS_DomainParticipantQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
}

// The order matters as well as the set: the checks at the end pick the process id, the target and
// the creation time by their position.
TEST(ParticipantQosRecord, DefaultAddsTheSevenSysInfoPropertiesInOrder) {
  ParticipantQos qos;
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
  const std::vector<std::string> names = {
      "dds.sys_info.hostname",         "dds.sys_info.process_id",         "dds.sys_info.username",
      "dds.sys_info.executable_filepath", "dds.sys_info.target",         "dds.sys_info.creation_timestamp",
      "dds.sys_info.execution_timestamp"};
  // The loop indexes the expected names by the length of the property list, so a longer list has
  // to stop the test here.
  ASSERT_EQ(qos.property.value.length(), static_cast<DDS_Long>(names.size()));
  for (DDS_Long i = 0; i < qos.property.value.length(); ++i) {
    EXPECT_EQ(qos.property.value[i].name, names[i]);
    EXPECT_NE(qos.property.value[i].propagate, 0) << names[i];
  }
  // Position 1 is the process id. The test runs in the process that the property describes, so
  // getpid gives the expected number.
  EXPECT_EQ(std::string(qos.property.value[1].value), std::to_string(getpid()));
  // The expected target is a fixed text, which ties this check to builds for that platform.
  EXPECT_STREQ(qos.property.value[4].value, "x86_64-linux-gnu");
  // "YYYY-MM-D hh:mm:ssZ": the day is not padded, the time fields are.
  const std::string stamp = qos.property.value[5].value;
  // The length of the stamp depends on the day, which has one or two digits, so the check looks at
  // the last character and not at a fixed position.
  EXPECT_EQ(stamp.back(), 'Z') << stamp;
}

// Covers three starting points for the default: an initialized record, one that already holds the
// default, and a finalized one. The wrapper then finalizes the record once more at the end of each
// turn.
TEST(ParticipantQosRecord, DefaultAndFinalizeCyclesReleaseEverything) {
  for (int i = 0; i < 3; ++i) {
    ParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipantQos_finalize(&qos), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
  }
  for (int i = 0; i < 3; ++i) {
    // This record is used without the wrapper, so it is constructed and destroyed with no call to
    // initialize. A maximum of 0 means that its sequence has no storage yet.
    DDS_DomainParticipantQos constructed;
    EXPECT_EQ(constructed.user_data.value.maximum(), 0);
  }
}

// Out of memory anywhere in the default is reported (the discovery default's code, or the failed
// property's), never a default that silently lacks a peer, an address or a fact of the process;
// the property list then holds none of the facts.
TEST(ParticipantQosRecord, EveryFailedAllocationOfTheDefaultIsReported) {
  int64_t count = 0;
  {
    ParticipantQos whole;
    // The allocations are counted on a fresh record, the same starting point that each turn of the
    // loop uses, so that allocation n is the same one in both runs.
    count = countAllocations([&] { ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&whole), DDS_RETCODE_OK); });
    ASSERT_EQ(whole.property.value.length(), 7);
  }
  // At least the peer list and its three peers, the multicast address list and its address, the
  // property list and the seven names and values.
  ASSERT_GE(count, 4 + 2 + 1 + 14);
  // Each turn lets one allocation fail, from the first to the last that was counted, and starts
  // with a new record so that no storage from an earlier turn saves an allocation.
  for (int64_t n = 0; n < count; ++n) {
    ParticipantQos qos;
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ASSERT_TRUE(failAllocation(n, [&] { rc = DDS_DomainParticipantQos_get_defaultI(&qos); })) << n;
    EXPECT_TRUE(rc == DDS_RETCODE_OUT_OF_RESOURCES || rc == DDS_RETCODE_ERROR) << "allocation " << n << ": " << rc;
    // Properties that were added before the failure have to be taken out again: if the value of
    // the seventh fails, the six complete ones must be gone too.
    EXPECT_EQ(qos.property.value.length(), 0) << "allocation " << n;
  }
}

TEST(ParticipantQosRecord, CopyAndAssignmentOwnTheirStorage) {
  // The source lives on the heap so that it can be destroyed in the middle of the test, before the
  // assigned record is read.
  auto source = std::make_unique<ParticipantQos>();
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(source.get()), DDS_RETCODE_OK);
  setUserData(*source, 3);
  // One octet gets a known value. It is read back from the assigned record after the source is
  // gone.
  source->user_data.value[0] = 0x41;
  source->resource_limits.max_partitions = 9;
  ASSERT_EQ(DDS_EntityNameHelper_setParticipantEntityName(source.get(), "p"), DDS_RETCODE_OK);

  ParticipantQos copied;
  ASSERT_EQ(DDS_DomainParticipantQos_copy(&copied, source.get()), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&copied, source.get()));

  ParticipantQos withoutUserData;
  // With false as the last argument the user data is left out, while the other policies are still
  // copied; max_partitions 9 stands for those here.
  ASSERT_EQ(DDS_DomainParticipantQos_copyI(&withoutUserData, source.get(), DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_EQ(withoutUserData.user_data.value.length(), 0);
  EXPECT_EQ(withoutUserData.resource_limits.max_partitions, 9);

  ParticipantQos assigned;
  assigned = *source;
  // The lengths are kept aside because the source no longer exists when they are compared.
  const DDS_Long peers = source->discovery.initial_peers.length();
  const DDS_Long properties = source->property.value.length();
  source.reset();  // the target's lists are its own
  EXPECT_EQ(assigned.property.value.length(), properties);
  EXPECT_EQ(assigned.discovery.initial_peers.length(), peers);
  ASSERT_EQ(assigned.user_data.value.length(), 3);
  EXPECT_EQ(assigned.user_data.value[0], 0x41);
  EXPECT_STREQ(DDS_EntityNameHelper_getParticipantEntityName(&assigned), "p");
  EXPECT_STREQ(assigned.property.value[0].name, "dds.sys_info.hostname");
  // The assigned record is compared with the earlier copy, since the source cannot be used any
  // more. Both ways of copying must therefore give equal records.
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&assigned, &copied));

  ApiLogCapture log;
  // The log tells which side was null: "out" for the target and "in" for the source.
  EXPECT_EQ(DDS_DomainParticipantQos_copy(nullptr, &copied), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantQos_copy(&copied, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: out"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: in"), 1);
}

// Each row changes one policy of an initialized record and expects the comparison to fail with a
// single line that names this policy.
TEST(ParticipantQosRecord, EqualsNamesTheFirstDifferingPolicy) {
  struct Row {
    std::function<void(DDS_DomainParticipantQos &)> change;
    const char *policy;
  };
  // A change must move away from the initialized value or the row would compare equal: the mask
  // goes from 3 to 1, for example, and the padding kind from 2 to 0. For the entity name policy
  // the role name alone is enough.
  const Row rows[] = {
      {[](DDS_DomainParticipantQos &q) { q.database.thread.priority = 3; }, "DDS_DatabaseQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.discovery.accept_unknown_peers = !q.discovery.accept_unknown_peers; },
       "DDS_DiscoveryQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.discovery_config.publication_writer.high_watermark = 77; },
       "DDS_DiscoveryConfigQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE; },
       "DDS_EntityFactoryQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.event.max_count = 5; }, "DDS_EventQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.exclusive_area.level = 4; }, "DDS_ExclusiveAreaQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.service.kind = static_cast<DDS_ServiceQosPolicyKind>(1); }, "DDS_ServiceQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { DDS_EntityNameHelper_setParticipantEntityRoleName(&q, "r"); },
       "DDS_EntityNameQosPolicy"},
      {[](DDS_DomainParticipantQos &q) {
         DDS_PropertyQosPolicyHelper_add_property(&q.property, "a", "b", DDS_BOOLEAN_FALSE);
       },
       "DDS_PropertyQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE; },
       "DDS_DomainParticipantProtocolQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.receiver_pool.buffer_size = 1; }, "DDS_ReceiverPoolQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.resource_limits.max_partitions = 2; },
       "DDS_DomainParticipantResourceLimitsQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.transport_builtin.mask = 1; }, "DDS_TransportBuiltinQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.type_support.cdr_padding_kind = static_cast<DDS_CdrPaddingKind>(0); }, "DDS_TypeSupportQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { setUserData(q, 1); }, "DDS_UserDataQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.user_object.topic_user_object.size = 16; }, "DDS_UserObjectQosPolicy"},
      {[](DDS_DomainParticipantQos &q) { q.wire_protocol.rtps_app_id = 9; }, "DDS_WireProtocolQosPolicy"},
  };
  // One unchanged record serves all rows. It is initialized and not set to the default, so its
  // property list is empty.
  ParticipantQos base;
  for (const Row &row : rows) {
    ParticipantQos changed;
    row.change(changed);
    // The capture opens after the change was made, so that lines from the set-up cannot enter the
    // comparison below.
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DomainParticipantQos_equals(&base, &changed)) << row.policy;
    // The whole log is compared with a list of one line, including its line end. A second policy
    // reported after the first would fail here.
    EXPECT_EQ(log.all(), std::vector<std::string>{std::string("DDS_DomainParticipantQos_equals: ") + row.policy +
                                                  " unequal\n"});
  }
  ParticipantQos same;
  // Two records initialized separately must be equal; otherwise the inequalities above would prove
  // nothing about the changed policies.
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&base, &same));
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DomainParticipantQos_equals(&base, nullptr));
}

// Each row starts from a default QoS, which has to be consistent apart from the change; the
// expected line names the members that contradict each other.
TEST(ParticipantQosRecord, ConsistencyRulesBetweenPolicies) {
  struct Row {
    const char *what;
    std::function<void(DDS_DomainParticipantQos &)> change;
    const char *line;  // null: consistent
  };
  const Row rows[] = {
      {"user data at its maximum",
       [](DDS_DomainParticipantQos &q) { setUserData(q, q.resource_limits.participant_user_data_max_length); },
       nullptr},
      {"user data one octet over",
       [](DDS_DomainParticipantQos &q) { setUserData(q, q.resource_limits.participant_user_data_max_length + 1); },
       "inconsistent QoS policies: user_data.value.length and resource_limits.participant_user_data_max_length"},
      {"unlimited writers take any watermark",
       [](DDS_DomainParticipantQos &q) {
         // A max_count of -1 means unlimited, so the watermark of 1000 has no bound to exceed.
         q.resource_limits.local_writer_allocation.max_count = -1;
         q.discovery_config.publication_writer.high_watermark = 1000;
       },
       nullptr},
      {"watermark at the writer count",
       [](DDS_DomainParticipantQos &q) {
         // The second value is the max_count, here 10. The watermark and the heartbeats are both
         // set to 10 to show that the bound itself is allowed.
         q.resource_limits.local_writer_allocation = {1, 10, -1};
         q.discovery_config.publication_writer.high_watermark = 10;
         q.discovery_config.publication_writer.low_watermark = 0;
         q.discovery_config.publication_writer.heartbeats_per_max_samples = 10;
       },
       nullptr},
      {"watermark over the writer count",
       [](DDS_DomainParticipantQos &q) {
         // The same allocation with a watermark of 11, one over the 10 writers.
         q.resource_limits.local_writer_allocation = {1, 10, -1};
         q.discovery_config.publication_writer.high_watermark = 11;
       },
       "inconsistent QoS policies: discovery_config.publication_writer.high_watermark and "
       "resource_limits.local_writer_allocation.max_count"},
      {"a negative watermark under a writer count",
       [](DDS_DomainParticipantQos &q) {
         q.resource_limits.local_writer_allocation = {1, 10, -1};
         // -1 is numerically below the 10 writers, yet it is refused: once the writer count is
         // limited, a negative watermark does not fit under it.
         q.discovery_config.publication_writer.high_watermark = -1;
       },
       "inconsistent QoS policies: discovery_config.publication_writer.high_watermark and "
       "resource_limits.local_writer_allocation.max_count"},
      {"heartbeats over the writer count",
       [](DDS_DomainParticipantQos &q) {
         q.resource_limits.local_writer_allocation = {1, 10, -1};
         // The watermarks are set low so that their own rule is met. The 11 heartbeats against 10
         // writers are then what breaks the bound.
         q.discovery_config.publication_writer.high_watermark = 1;
         q.discovery_config.publication_writer.low_watermark = 0;
         q.discovery_config.publication_writer.heartbeats_per_max_samples = 11;
       },
       "inconsistent QoS policies: discovery_config.publication_writer.heartbeats_per_max_samples and "
       "resource_limits.local_writer_allocation.max_count"},
      {"subscription watermark over the reader count",
       [](DDS_DomainParticipantQos &q) {
         // The reader side follows the same rule as the writers: a watermark of 6 against a
         // max_count of 5.
         q.resource_limits.local_reader_allocation = {1, 5, -1};
         q.discovery_config.subscription_writer.high_watermark = 6;
       },
       "inconsistent QoS policies: discovery_config.subscription_writer.high_watermark and "
       "resorce_limits.local_reader_allocation.max_count"},
      {"a name too long",
       [](DDS_DomainParticipantQos &q) {
         // The setter accepts 256 characters; the length is judged by the consistency check.
         DDS_EntityNameHelper_setParticipantEntityName(&q, std::string(256, 'n').c_str());
       },
       "inconsistent QoS policy: participant_name"},
      {"a user object of negative size",
       [](DDS_DomainParticipantQos &q) { q.user_object.topic_user_object.size = -1; },
       "inconsistent QoS policy: user_object"},
  };
  for (const Row &r : rows) {
    ParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(&qos), DDS_RETCODE_OK);
    r.change(qos);
    ApiLogCapture log;
    // The returned flag is compared with whether the row has no message, so a consistent row needs
    // true and an inconsistent one false.
    EXPECT_EQ(DDS_DomainParticipantQos_is_consistentI(&qos, nullptr), r.line == nullptr) << r.what << log.text();
    // The expected line is counted within the log, so other lines beside it are allowed. A
    // consistent row is judged by the returned flag alone.
    if (r.line != nullptr) {
      EXPECT_EQ(log.count(r.line), 1) << r.what << ": " << log.text();
    }
  }
}

// Only the function interface's warnings.
class WarningCapture : public LogCapture {
 public:
  WarningCapture() { openModule(&DDS_Log_get_bitmaps, &DDS_Log_set_bitmaps, 0x2); }
};

TEST(ParticipantQosRecord, AnInconsistentMulticastMappingIsAWarning) {
  ParticipantQos qos;
  // The mapping sequence gets one element that is left as created. Its missing addresses are what
  // makes the policy inconsistent.
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&qos.multicast_mapping.value, 1, 1));
  {
    // The first capture ends with this block before the second one opens, so the two take the
    // lines of separate calls.
    WarningCapture warnings;
    EXPECT_FALSE(DDS_DomainParticipantQos_is_consistentI(&qos, nullptr));
    // The mapping's own line is an error; the participant's verdict on it a warning.
    EXPECT_EQ(warnings.all().size(), 1u) << warnings.text();
    EXPECT_EQ(warnings.count("inconsistent QoS policy: multicast_mapping"), 1) << warnings.text();
  }
  // The second call repeats the check with the usual capture to see the line about the addresses,
  // which the warnings alone did not show.
  ApiLogCapture all;
  EXPECT_FALSE(DDS_DomainParticipantQos_is_consistentI(&qos, nullptr));
  EXPECT_EQ(all.count("addresses string cannot be null"), 1) << all.text();
}

TEST(ParticipantQosRecord, SaveWritesWhatDiffersFromTheBase) {
  ParticipantQos qos;
  ParticipantQos base;
  // With equal records nothing is written, not even an enclosing element.
  EXPECT_EQ(saved(qos, &base), "");
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_EntityNameHelper_setParticipantEntityName(&qos, "me"), DDS_RETCODE_OK);
  qos.exclusive_area.level = 3;  // never written
  // The user object policy differs from the base as well, but it is missing from the expected
  // elements below, so it is not written either.
  qos.user_object.topic_user_object.size = 8;
  const std::string text = saved(qos, &base);
  // The comparison of the whole list fixes the order of the elements and rules out further ones.
  EXPECT_EQ(openingLines(text), (std::vector<std::string>{"entity_factory", "participant_name"})) << text;
  const std::string whole = saved(qos, nullptr);
  EXPECT_TRUE(wellFormedInRoot(whole)) << whole;
  EXPECT_NE(whole.find("<discovery>"), std::string::npos);
  EXPECT_NE(whole.find("<default_unicast>"), std::string::npos);
  // The order of the elements in the full output is part of what is checked: wire_protocol comes
  // before discovery_config.
  EXPECT_LT(whole.find("<wire_protocol>"), whole.find("<discovery_config>"));
  ApiLogCapture log;
  // A null context is reported with one line.
  DDS_DomainParticipantQos_save(&qos, nullptr, nullptr);
  EXPECT_EQ(log.count("!precondition: self == (0) || dst == (0)"), 1);
}

// Initial peers that the save context adds bring the discovery policy out whatever the base, and
// follow the policy's own peers there.
TEST(ParticipantQosRecord, SaveWritesDiscoveryWhenTheContextAddsPeers) {
  // The added peers travel in the save context and not in the QoS, so both records stay unchanged
  // from one call to the next.
  auto savedWithPeers = [](const DDS_DomainParticipantQos &qos, const DDS_DomainParticipantQos *base,
                           const char *const *peers, int32_t count) {
    return savedText([&](QEXXMLSaveContext *c) {
      c->additionalInitialPeers = peers;
      c->additionalInitialPeerCount = count;
      DDS_DomainParticipantQos_save(&qos, base, c);
    });
  };
  ParticipantQos qos;
  ParticipantQos base;
  DDS_DomainParticipantQos *const records[] = {&qos, &base};
  // Both records get the same single peer, so their discovery policies are equal and a discovery
  // element can only come from the peers in the context.
  for (DDS_DomainParticipantQos *q : records) {
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&q->discovery.initial_peers, 1, 1));
    ASSERT_NE(DDS_String_replace(&q->discovery.initial_peers[0], "builtin.shmem://"), nullptr);
  }
  const char *const peers[] = {"udpv4://10.0.0.9", "2@udpv4://10.0.0.10"};
  const std::string text = savedWithPeers(qos, &base, peers, 2);
  EXPECT_EQ(openingLines(text), (std::vector<std::string>{"discovery"})) << text;
  EXPECT_TRUE(wellFormedInRoot(text)) << text;
  // The positions must rise from the policy's own peer through the added ones to the closing tag.
  // A missing added peer gives npos, the largest size_t, and fails the comparison in which it is
  // the left side.
  const size_t own = text.find("<element>builtin.shmem://</element>");
  const size_t first = text.find("<element>udpv4://10.0.0.9</element>");
  const size_t second = text.find("<element>2@udpv4://10.0.0.10</element>");
  ASSERT_NE(own, std::string::npos) << text;
  EXPECT_LT(own, first) << text;
  EXPECT_LT(first, second) << text;
  EXPECT_LT(second, text.find("</initial_peers>")) << text;
  // No peer to add: nothing, as without a list.
  EXPECT_EQ(savedWithPeers(qos, &base, peers, 0), "");
  // A null list with a count of 2 is treated like no list, so the count alone does not bring the
  // element out.
  EXPECT_EQ(savedWithPeers(qos, &base, nullptr, 2), "");
  // A base that differs elsewhere: discovery is written once, with the others that differ.
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  const std::string both = savedWithPeers(qos, &base, peers, 1);
  EXPECT_EQ(openingLines(both), (std::vector<std::string>{"entity_factory", "discovery"})) << both;
  EXPECT_EQ(both.find("10.0.0.10"), std::string::npos) << both;
  // Without a base every member is written, the added peers among discovery's.
  const std::string whole = savedWithPeers(qos, nullptr, peers, 1);
  EXPECT_NE(whole.find("<element>udpv4://10.0.0.9</element>"), std::string::npos);
  // The first and the last place of the opening tag coincide, so the element is written once even
  // though both the missing base and the added peer ask for it.
  EXPECT_EQ(whole.find("<discovery>"), whole.rfind("<discovery>"));
}

TEST(ParticipantQosRecord, ServiceEnabledByThePluginPropertyWhateverItsValue) {
  ParticipantQos qos;
  EXPECT_FALSE(DDS_DomainParticipantQos_is_service_enabledI(&qos));
  // The value is an empty text, the weakest case: the presence of the property is enough to enable
  // the service.
  DDS_PropertyQosPolicyHelper_add_property(&qos.property, "com.qex.serv.load_plugin", "", DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(DDS_DomainParticipantQos_is_service_enabledI(&qos));
}

TEST(ParticipantQosRecord, EntityNameHelpers) {
  ParticipantQos qos;
  EXPECT_EQ(DDS_EntityNameHelper_getParticipantEntityName(&qos), nullptr);
  ASSERT_EQ(DDS_EntityNameHelper_setParticipantEntityName(&qos, "first"), DDS_RETCODE_OK);
  // A second name replaces the first, and the role name set afterwards must not disturb it.
  ASSERT_EQ(DDS_EntityNameHelper_setParticipantEntityName(&qos, "second"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setParticipantEntityRoleName(&qos, "role"), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_EntityNameHelper_getParticipantEntityName(&qos), "second");
  EXPECT_STREQ(DDS_EntityNameHelper_getParticipantEntityRoleName(&qos), "role");
  // The getter returns the pointer held in the record and makes no copy, so the text belongs to
  // the QoS and callers must not release it.
  EXPECT_EQ(DDS_EntityNameHelper_getParticipantEntityRoleName(&qos), qos.participant_name.role_name);
  ApiLogCapture log;
  EXPECT_EQ(DDS_EntityNameHelper_getParticipantEntityName(nullptr), nullptr);
  EXPECT_EQ(DDS_EntityNameHelper_getParticipantEntityRoleName(nullptr), nullptr);
  // The setters need both arguments: a null name is refused just like a null record.
  EXPECT_EQ(DDS_EntityNameHelper_setParticipantEntityName(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_EntityNameHelper_setParticipantEntityRoleName(nullptr, "x"), DDS_RETCODE_BAD_PARAMETER);
  // The shorter text is also the beginning of what the setters report, so the two getters and the
  // two setters together give four. The longer text fits the participant name setter alone; the
  // role name setter does not match it.
  EXPECT_EQ(log.count("participantQos == ((void *)0)"), 4);
  EXPECT_EQ(log.count("participantQos == ((void *)0) || entityName == ((void *)0)"), 1);
}

}  // namespace
}  // namespace korvane::test
