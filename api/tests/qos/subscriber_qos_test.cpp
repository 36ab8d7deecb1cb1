// The subscriber QoS over a participant record: defaults and their saved XML, copies that own
// their storage, member-by-member equality with its printed line, the checks against the
// participant's limits, the reader-group conversions both ways and the subscriber's entity-name
// helpers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "api/qos/subscriber_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/group_qos_test_support.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// With a null base the full document comes back; with a base, only the policies that differ from
// it. The lambda runs twice through savedText, a counting pass and then a writing pass, so the
// save has to yield the same length both times.
std::string saved(const DDS_SubscriberQos &qos, const DDS_SubscriberQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_SubscriberQos_save(&qos, base, c); });
}

using SubscriberQos = SelfInitializedQos<DDS_SubscriberQos, &DDS_SubscriberQos_initialize, &DDS_SubscriberQos_finalize>;

// ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this helper
// but not the calling test.
void addPartition(DDS_SubscriberQos &q, const char *name) {
  const DDS_Long n = q.partition.name.length();
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.partition.name, n + 1, n + 1));
  // The length was read before the list grew, so n is the index of the new last element: a list of
  // 2 grows to 3 and the name goes to index 2.
  DDS_String_replace(&q.partition.name[n], name);
}

TEST(ReaderQosSubscriberMembers, ConstructionBuildsTheOwningMembersOnly) {
  // Plain C++ copying is ruled out at compile time, so a duplicate has to go through
  // DDS_SubscriberQos_copy, which can report a failed allocation through its return code.
  static_assert(!std::is_copy_constructible_v<DDS_SubscriberQos> && !std::is_copy_assignable_v<DDS_SubscriberQos>);
  DDS_SubscriberQos qos;
  EXPECT_EQ(qos.partition.name.maximum(), 0);
  EXPECT_EQ(qos.group_data.value.maximum(), 0);
  EXPECT_EQ(qos.subscriber_name.name, nullptr);
  // The plain members are zero.
  EXPECT_FALSE(qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(qos.exclusive_area.level, 0);
  // Initialize over a constructed object leaks nothing.
  EXPECT_EQ(DDS_SubscriberQos_initialize(&qos), DDS_RETCODE_OK);
  // A constructed object is not yet a default QoS: initialize turns the autoenable flag from false
  // to true and moves the exclusive area level from 0 to -1.
  EXPECT_TRUE(qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(qos.exclusive_area.level, -1);
  EXPECT_EQ(qos.presentation.access_scope, DDS_INSTANCE_PRESENTATION_QOS);
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityName(&qos, "sub"), DDS_RETCODE_OK);
}

TEST(ReaderQosSubscriberDefaults, InitializeAndGetDefaultAgreeAndSaveTheCommittedDocument) {
  SubscriberQos initialized;
  DDS_SubscriberQos defaulted;
  DDS_SubscriberQos_get_defaultI(&defaulted);
  EXPECT_TRUE(DDS_SubscriberQos_equals(&initialized, &defaulted));
  const std::string xml = saved(initialized, nullptr);
  // The comparison is exact, so a change in element order, indentation or a default value also
  // needs a change to the stored document.
  EXPECT_EQ(xml, readFile(std::string(KORVANE_TEST_DATA_DIR) + "/subscriber_qos_default.xml"));
  EXPECT_TRUE(wellFormedInRoot(xml));
  const std::vector<std::string> members = openingLines(xml);
  EXPECT_EQ(members, (std::vector<std::string>{"presentation", "partition", "group_data", "entity_factory",
                                                "exclusive_area"}));
  // Against an equal base nothing; a name and the protocol flag are never written.
  EXPECT_EQ(saved(initialized, &defaulted), "");
  // Two members now differ from the base, yet the difference is empty and the full document is
  // unchanged, because neither the name nor the protocol flag reaches the output.
  SubscriberQos named;
  named.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityName(&named, "sub"), DDS_RETCODE_OK);
  EXPECT_EQ(saved(named, &initialized), "");
  EXPECT_EQ(saved(named, nullptr), xml);
  // A third change, this time to a policy that is saved, brings out that policy alone; the other
  // elements of the full document stay out.
  named.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(saved(named, &initialized),
            "<entity_factory>\n    <autoenable_created_entities>false</autoenable_created_entities>\n"
            "</entity_factory>\n");

  // The default over an emptied structure, as its callers pass it: each cycle releases what the
  // previous one filled (LeakSanitizer sees any loss).
  DDS_SubscriberQos cycled;
  for (int i = 0; i < 3; ++i) {
    // The first pass fills a freshly constructed object, the second and third one that finalize
    // has just emptied.
    DDS_SubscriberQos_get_defaultI(&cycled);
    addPartition(cycled, "p");
    ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityName(&cycled, "sub"), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_SubscriberQos_finalize(&cycled), DDS_RETCODE_OK);
  }
  DDS_SubscriberQos_get_defaultI(&cycled);
  // Equality here shows that neither the partition "p" nor the name "sub" of the last cycle
  // survived finalize.
  EXPECT_TRUE(DDS_SubscriberQos_equals(&cycled, &initialized));
  DDS_SubscriberQos_finalize(&cycled);

  // The capture starts only now, so the count of 2 below comes from the two null calls, one line
  // from each.
  ApiLogCapture log;
  EXPECT_EQ(DDS_SubscriberQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_SubscriberQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
}

TEST(ReaderQosSubscriberCopy, CopiesOwnTheirStorageAndFailuresNameTheMember) {
  SubscriberQos src;
  addPartition(src, "A");
  addPartition(src, "B*");
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&src.group_data.value, 3, 3));
  src.group_data.value[2] = 9;
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityRoleName(&src, "role"), DDS_RETCODE_OK);
  src.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS;
  src.exclusive_area.level = 4;
  src.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  {
    SubscriberQos dst;
    ASSERT_EQ(DDS_SubscriberQos_copy(&dst, &src), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_SubscriberQos_equals(&dst, &src));
    // Equal content was established just above, so these compare addresses: the text must match
    // while the storage differs.
    EXPECT_NE(dst.partition.name[0], src.partition.name[0]);
    EXPECT_NE(dst.subscriber_name.role_name, src.subscriber_name.role_name);
    EXPECT_EQ(dst.exclusive_area.level, 4);
  }  // the copy releases its own lists; the source's stay (ASan finds a double release)
  // Read after the copy is gone; a shared string would already have been released here.
  EXPECT_STREQ(src.partition.name[1], "B*");

  // A member copy that cannot allocate stops the copy and names the member.
  const char *members[] = {"partition", "group_data", "subscriber_name"};
  int failures[3] = {};
  // Each pass lets the copy get further before an allocation fails. Once the countdown outlasts
  // the allocations the copy makes, it succeeds and the result must equal the source.
  for (int countdown = 0; countdown < 12; ++countdown) {
    SubscriberQos dst;
    ApiLogCapture log;
    // The destination and the log capture are built before the failure is armed, so their own
    // allocations cannot use up the countdown.
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_SubscriberQos_copy(&dst, &src);
    // Disarmed at once, so that the comparison, the message strings and the destructors run with a
    // working heap.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_SubscriberQos_equals(&dst, &src));
      continue;
    }
    EXPECT_EQ(rc, DDS_RETCODE_ERROR);
    for (int m = 0; m < 3; ++m) {
      failures[m] += log.count(std::string("ERROR: Failed to copy ") + members[m]);
    }
  }
  // Each of the three members must have failed at least once. If the copy comes to allocate more
  // often, the bound of 12 may no longer reach subscriber_name, the last one, and has to grow.
  for (int m = 0; m < 3; ++m) {
    EXPECT_GT(failures[m], 0) << members[m];
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_SubscriberQos_copy(nullptr, &src), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_SubscriberQos_copy(&src, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: out"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: in"), 1);
}

// The protocol flag and the subscriber name count for equality although saving leaves them out. A
// member added to the QoS needs its own row here.
TEST(ReaderQosSubscriberEquality, EachMemberIsComparedAndNamed) {
  struct Row {
    // Touches one member only, so the policy named in the printed line can come from no other
    // difference.
    std::function<void(DDS_SubscriberQos &)> change;
    const char *policy;
  };
  const Row rows[] = {
      {[](DDS_SubscriberQos &q) { q.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE; },
       "DDS_EntityFactoryQosPolicy"},
      {[](DDS_SubscriberQos &q) { q.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE; },
       "DDS_ExclusiveAreaQosPolicy"},
      {[](DDS_SubscriberQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 1, 1); }, "DDS_GroupDataQosPolicy"},
      {[](DDS_SubscriberQos &q) { addPartition(q, "p"); }, "DDS_PartitionQosPolicy"},
      {[](DDS_SubscriberQos &q) { q.presentation.ordered_access = DDS_BOOLEAN_TRUE; }, "DDS_PresentationQosPolicy"},
      {[](DDS_SubscriberQos &q) { q.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE; },
       "DDS_SubscriberProtocolQosPolicy"},
      {[](DDS_SubscriberQos &q) { DDS_EntityNameHelper_setSubscriberEntityName(&q, "n"); },
       "DDS_EntityNameQosPolicy_equals"},
  };
  expectRowsUnequalWithTheirPolicy<SubscriberQos>(rows, DDS_SubscriberQos_equals, "DDS_SubscriberQos_equals: ");
}

class ReaderQosSubscriberParticipant : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    // The participant has to exist before the limits are written into it. If this assertion fails,
    // SetUp returns early and GoogleTest does not run the test body.
    ASSERT_NE(make(), nullptr);
    // Limits this small let the rows cross them with a handful of elements: 4 octets of group data
    // pass and 5 fail.
    participant_->_subscriberGroupDataMaxLength = 4;
    participant_->_maxPartitions = 2;
    participant_->_maxPartitionCumulativeCharacters = 8;
  }
};

TEST_F(ReaderQosSubscriberParticipant, ChecksStopAtTheFirstFailureWithItsLine) {
  struct Row {
    const char *name;
    std::function<void(DDS_SubscriberQos &)> change;
    // The expected log text; null means the QoS must be accepted.
    const char *line;
  };
  const Row rows[] = {
      {"defaults", [](DDS_SubscriberQos &) {}, nullptr},
      {"group data at the limit", [](DDS_SubscriberQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 4, 4); },
       nullptr},
      {"group data above it", [](DDS_SubscriberQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 5, 5); },
       "inconsistent QoS policies: group_data.value.length and "
       "DDS_DomainParticipantQos.resource_limits.subscriber_group_data_max_length"},
      {"three partitions",
       [](DDS_SubscriberQos &q) {
         // Three one-letter names need at most 6 characters even with a terminator each, below the
         // cumulative limit of 8, so it is the limit of 2 partitions that fails.
         addPartition(q, "a");
         addPartition(q, "b");
         addPartition(q, "c");
       },
       "inconsistent QoS policy: partition"},
      // The access scope is the subscriber's own choice: not checked here.
      {"highest offered",
       [](DDS_SubscriberQos &q) { q.presentation.access_scope = DDS_HIGHEST_OFFERED_PRESENTATION_QOS; }, nullptr},
      {"255-character name",
       [](DDS_SubscriberQos &q) { DDS_EntityNameHelper_setSubscriberEntityName(&q, std::string(255, 'n').c_str()); },
       nullptr},
      {"256-character role",
       [](DDS_SubscriberQos &q) {
         // One character more than the 255 accepted in the row above. The temporary string lives
         // until the end of the call, so its pointer is valid throughout.
         DDS_EntityNameHelper_setSubscriberEntityRoleName(&q, std::string(256, 'r').c_str());
       },
       "inconsistent QoS policy: subscriber_name"},
  };
  // The lambda supplies the participant, since the shared helper passes only the QoS.
  expectRowsStopWithTheirLine<SubscriberQos>(
      rows, [this](const DDS_SubscriberQos &q) { return DDS_SubscriberQos_is_consistentI(&q, participant_); },
      "DDS_SubscriberQos_is_consistentI", "DDS_SubscriberQos_is_consistentI:");
}

TEST_F(ReaderQosSubscriberParticipant, ReaderGroupPropertyBothWays) {
  SubscriberQos qos;
  addPartition(qos, "A");
  addPartition(qos, "B");
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.group_data.value, 2, 2));
  qos.group_data.value[0] = 7;
  qos.presentation.access_scope = DDS_TOPIC_PRESENTATION_QOS;
  qos.presentation.coherent_access = DDS_BOOLEAN_TRUE;
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityName(&qos, "sub"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityRoleName(&qos, "operator"), DDS_RETCODE_OK);

  // The property only points at this array, so it must outlive the property and, further down, the
  // fetched one too.
  char partitions[64] = {};
  PRESPsReaderGroupProperty property{};
  property.partition._maximum = sizeof(partitions);
  property.partition.str = partitions;
  ASSERT_EQ(DDS_SubscriberQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 0);
  EXPECT_STREQ(property.partition.str, "A,B");
  // Since the buffer is lent, the property is usable only while qos lives and its group data is
  // not reallocated.
  EXPECT_EQ(property.groupData._buffer, qos.group_data.value.get_contiguous_buffer()) << "the group data is lent";
  EXPECT_EQ(property.entityFactory.autoenableCreatedEntities, 0);
  EXPECT_EQ(property.subscriberName.name, qos.subscriber_name.name) << "without buffers the name is lent";
  // The protocol's flag or the creator's marks the group vendor-specific.
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_SubscriberQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 1);
  // Cleared so that only the creator's argument can set the mark in the next call. The equality
  // check after the way back also relies on it being false again.
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_SubscriberQos_to_presentation_qos(&qos, DDS_BOOLEAN_TRUE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 1);

  // The way back, as a get-QoS does it: set up, fill, convert, release.
  SubscriberQos back;
  PRESPsReaderGroupProperty fetched{};
  // Has to come before the fill: the group data and both names are written below into buffers that
  // this call provides.
  ASSERT_EQ(DDS_SubscriberQos_setup_presentation_qosI(&back, &fetched, 4), DDS_RETCODE_OK);
  fetched.presentation = property.presentation;
  fetched.entityFactory = property.entityFactory;
  // Copies the pointer, not the text: both properties now refer to the local partitions array.
  fetched.partition = property.partition;
  // The octets are copied into the fetched property's own buffer; assigning the whole member would
  // replace that buffer with the one lent by qos. The length is then set separately.
  std::memcpy(fetched.groupData._buffer, property.groupData._buffer, property.groupData._length);
  fetched.groupData._length = property.groupData._length;
  std::strcpy(fetched.subscriberName.name, "sub");
  std::strcpy(fetched.subscriberName.roleName, "operator");
  ASSERT_EQ(DDS_SubscriberQos_from_presentation_qos(&back, &fetched), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_SubscriberQos_equals(&back, &qos));
  EXPECT_EQ(DDS_SubscriberQos_finalize_presentation_policiesI(&fetched), DDS_RETCODE_OK);
  EXPECT_EQ(fetched.subscriberName.name, nullptr);

  // A failing member stops the conversion with its name.
  addPartition(qos, std::string(70, 'x').c_str());
  ApiLogCapture log;
  // "A,B," plus 70 characters makes 74, too many for the 64-byte array. The participant's limits
  // play no part, as the conversion is not given a participant.
  EXPECT_NE(DDS_SubscriberQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(log.count("DDS_SubscriberQos_to_presentation_qos:ERROR: Failed to set partition"), 1);
}

TEST(ReaderQosSubscriberNames, HelpersReadAndWriteTheSubscriberName) {
  SubscriberQos qos;
  // The getters can only be handed a null QoS, while each setter also checks its string argument,
  // hence three different precondition texts.
  expectEntityNameHelpers<DDS_SubscriberQos>(
      qos, &DDS_SubscriberQos::subscriber_name, DDS_EntityNameHelper_getSubscriberEntityName,
      DDS_EntityNameHelper_getSubscriberEntityRoleName, DDS_EntityNameHelper_setSubscriberEntityName,
      DDS_EntityNameHelper_setSubscriberEntityRoleName, "!precondition: subscriberQos == ((void *)0)",
      "!precondition: subscriberQos == ((void *)0) || entityName == ((void *)0)",
      "!precondition: subscriberQos == ((void *)0) || entityRoleName == ((void *)0)");
}

}  // namespace
}  // namespace korvane::test
