// The publisher QoS over a participant record: defaults and their saved XML, copies that own
// their storage, member-by-member equality with its printed line, the checks against the
// participant's limits, the writer-group conversions both ways and the publisher's entity-name
// helpers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "api/qos/publisher_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/group_qos_test_support.h"
#include "api/tests/qos/qos_record_support.h"
#include "api/tests/qos/saved_text.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

std::string saved(const DDS_PublisherQos &qos, const DDS_PublisherQos *base) {
  return savedText([&](QEXXMLSaveContext *c) { DDS_PublisherQos_save(&qos, base, c); });
}

using PublisherQos = SelfInitializedQos<DDS_PublisherQos, &DDS_PublisherQos_initialize, &DDS_PublisherQos_finalize>;

void addPartition(DDS_PublisherQos &q, const char *name) {
  const DDS_Long n = q.partition.name.length();
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&q.partition.name, n + 1, n + 1));
  DDS_String_replace(&q.partition.name[n], name);
}

TEST(WriterQosPublisherMembers, ConstructionBuildsTheOwningMembersOnly) {
  static_assert(!std::is_copy_constructible_v<DDS_PublisherQos> && !std::is_copy_assignable_v<DDS_PublisherQos>);
  DDS_PublisherQos qos;
  EXPECT_EQ(qos.partition.name.maximum(), 0);
  EXPECT_EQ(qos.group_data.value.maximum(), 0);
  EXPECT_EQ(qos.publisher_name.name, nullptr);
  // The asynchronous publisher is built with its defaults; the plain members are zero.
  EXPECT_FALSE(qos.asynchronous_publisher.disable_asynchronous_write);
  EXPECT_FALSE(qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(qos.exclusive_area.level, 0);
  // Initialize over a constructed object leaks nothing.
  EXPECT_EQ(DDS_PublisherQos_initialize(&qos), DDS_RETCODE_OK);
  EXPECT_TRUE(qos.entity_factory.autoenable_created_entities);
  EXPECT_EQ(qos.exclusive_area.level, -1);
  EXPECT_EQ(qos.presentation.access_scope, DDS_INSTANCE_PRESENTATION_QOS);
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityName(&qos, "pub"), DDS_RETCODE_OK);
}

TEST(WriterQosPublisherDefaults, InitializeAndGetDefaultAgreeAndSaveTheCommittedDocument) {
  PublisherQos initialized;
  DDS_PublisherQos defaulted;
  DDS_PublisherQos_get_defaultI(&defaulted);
  EXPECT_TRUE(DDS_PublisherQos_equals(&initialized, &defaulted));
  const std::string xml = saved(initialized, nullptr);
  EXPECT_EQ(xml, readFile(std::string(KORVANE_TEST_DATA_DIR) + "/publisher_qos_default.xml"));
  EXPECT_TRUE(wellFormedInRoot(xml));
  const std::vector<std::string> members = openingLines(xml);
  EXPECT_EQ(members, (std::vector<std::string>{"presentation", "partition", "group_data", "entity_factory",
                                                "asynchronous_publisher", "exclusive_area"}));
  // Against an equal base nothing; a name and the protocol flag are never written.
  EXPECT_EQ(saved(initialized, &defaulted), "");
  PublisherQos named;
  named.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityName(&named, "pub"), DDS_RETCODE_OK);
  EXPECT_EQ(saved(named, &initialized), "");
  EXPECT_EQ(saved(named, nullptr), xml);
  named.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(saved(named, &initialized),
            "<entity_factory>\n    <autoenable_created_entities>false</autoenable_created_entities>\n"
            "</entity_factory>\n");

  ApiLogCapture log;
  EXPECT_EQ(DDS_PublisherQos_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_PublisherQos_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
}

TEST(WriterQosPublisherCopy, CopiesOwnTheirStorageAndFailuresNameTheMember) {
  PublisherQos src;
  addPartition(src, "A");
  addPartition(src, "B*");
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&src.group_data.value, 3, 3));
  src.group_data.value[2] = 9;
  ASSERT_TRUE(DDS_LongSeq_ensure_length(&src.asynchronous_publisher.thread.cpu_list, 2, 2));
  src.asynchronous_publisher.thread.cpu_list[1] = 3;
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityRoleName(&src, "role"), DDS_RETCODE_OK);
  src.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS;
  src.exclusive_area.level = 4;
  src.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  {
    PublisherQos dst;
    ASSERT_EQ(DDS_PublisherQos_copy(&dst, &src), DDS_RETCODE_OK);
    EXPECT_TRUE(DDS_PublisherQos_equals(&dst, &src));
    EXPECT_NE(dst.partition.name[0], src.partition.name[0]);
    EXPECT_NE(dst.publisher_name.role_name, src.publisher_name.role_name);
    EXPECT_NE(dst.asynchronous_publisher.thread.cpu_list.get_contiguous_buffer(),
              src.asynchronous_publisher.thread.cpu_list.get_contiguous_buffer());
    EXPECT_EQ(dst.exclusive_area.level, 4);
  }  // the copy releases its own lists; the source's stay (ASan finds a double release)
  EXPECT_STREQ(src.partition.name[1], "B*");
  EXPECT_EQ(src.asynchronous_publisher.thread.cpu_list[1], 3);

  // A member copy that cannot allocate stops the copy and names the member.
  const char *members[] = {"asynchronous_publisher", "partition", "group_data", "publisher_name"};
  int failures[4] = {};
  for (int countdown = 0; countdown < 12; ++countdown) {
    PublisherQos dst;
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_PublisherQos_copy(&dst, &src);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_PublisherQos_equals(&dst, &src));
      continue;
    }
    EXPECT_EQ(rc, DDS_RETCODE_ERROR);
    for (int m = 0; m < 4; ++m) {
      failures[m] += log.count(std::string("ERROR: Failed to copy ") + members[m]);
    }
  }
  for (int m = 0; m < 4; ++m) {
    EXPECT_GT(failures[m], 0) << members[m];
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_PublisherQos_copy(nullptr, &src), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_PublisherQos_copy(&src, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: out"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: in"), 1);
}

TEST(WriterQosPublisherEquality, EachMemberIsComparedAndNamed) {
  struct Row {
    std::function<void(DDS_PublisherQos &)> change;
    const char *policy;
  };
  const Row rows[] = {
      {[](DDS_PublisherQos &q) { q.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_TRUE; },
       "AsynchronousPublisherQosPolicy"},
      {[](DDS_PublisherQos &q) { q.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE; },
       "EntityFactoryQosPolicy"},
      {[](DDS_PublisherQos &q) { q.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE; },
       "ExclusiveAreaQosPolicy"},
      {[](DDS_PublisherQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 1, 1); }, "DDS_GroupDataQosPolicy"},
      {[](DDS_PublisherQos &q) { addPartition(q, "p"); }, "DDS_PartitionQosPolicy"},
      {[](DDS_PublisherQos &q) { q.presentation.ordered_access = DDS_BOOLEAN_TRUE; }, "DDS_PresentationQosPolicy"},
      {[](DDS_PublisherQos &q) { q.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE; },
       "DDS_PublisherProtocolQosPolicy"},
      {[](DDS_PublisherQos &q) { DDS_EntityNameHelper_setPublisherEntityName(&q, "n"); },
       "DDS_EntitynameQosPolicy_equals"},
  };
  expectRowsUnequalWithTheirPolicy<PublisherQos>(rows, DDS_PublisherQos_equals, "DDS_PublisherQos_equals: ");
}

class WriterQosPublisherParticipant : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    ASSERT_NE(make(), nullptr);
    participant_->_publisherGroupDataMaxLength = 4;
    participant_->_maxPartitions = 2;
    participant_->_maxPartitionCumulativeCharacters = 8;
  }
};

TEST_F(WriterQosPublisherParticipant, ChecksStopAtTheFirstFailureWithItsLine) {
  struct Row {
    const char *name;
    std::function<void(DDS_PublisherQos &)> change;
    const char *line;
  };
  const Row rows[] = {
      {"defaults", [](DDS_PublisherQos &) {}, nullptr},
      {"group data at the limit", [](DDS_PublisherQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 4, 4); },
       nullptr},
      {"group data above it", [](DDS_PublisherQos &q) { DDS_OctetSeq_ensure_length(&q.group_data.value, 5, 5); },
       "inconsistent QoS policies: group_data.value.length and "
       "DDS_DomainParticipantQos.resource_limits.publisher_group_data_max_length"},
      {"three partitions",
       [](DDS_PublisherQos &q) {
         addPartition(q, "a");
         addPartition(q, "b");
         addPartition(q, "c");
       },
       "inconsistent QoS policy: partition"},
      {"group access", [](DDS_PublisherQos &q) { q.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS; }, nullptr},
      {"highest offered",
       [](DDS_PublisherQos &q) { q.presentation.access_scope = DDS_HIGHEST_OFFERED_PRESENTATION_QOS; },
       "inconsistent QoS policies: presentation.access_scope and HIGHEST_OFFERED"},
      {"255-character name",
       [](DDS_PublisherQos &q) { DDS_EntityNameHelper_setPublisherEntityName(&q, std::string(255, 'n').c_str()); },
       nullptr},
      {"256-character role",
       [](DDS_PublisherQos &q) {
         DDS_EntityNameHelper_setPublisherEntityRoleName(&q, std::string(256, 'r').c_str());
       },
       "inconsistent QoS policy: publisher_name"},
  };
  expectRowsStopWithTheirLine<PublisherQos>(
      rows, [this](const DDS_PublisherQos &q) { return DDS_PublisherQos_is_consistentI(&q, participant_); },
      "DDS_PublisherQos_is_consistentI", "DDS_PublisherQos_is_consistentI:");
}

TEST_F(WriterQosPublisherParticipant, WriterGroupPropertyBothWays) {
  PublisherQos qos;
  addPartition(qos, "A");
  addPartition(qos, "B");
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.group_data.value, 2, 2));
  qos.group_data.value[0] = 7;
  qos.presentation.access_scope = DDS_TOPIC_PRESENTATION_QOS;
  qos.presentation.coherent_access = DDS_BOOLEAN_TRUE;
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityName(&qos, "pub"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityRoleName(&qos, "operator"), DDS_RETCODE_OK);

  char partitions[64] = {};
  PRESPsWriterGroupProperty property{};
  property.partition._maximum = sizeof(partitions);
  property.partition.str = partitions;
  ASSERT_EQ(DDS_PublisherQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 0);
  EXPECT_STREQ(property.partition.str, "A,B");
  EXPECT_EQ(property.groupData._buffer, qos.group_data.value.get_contiguous_buffer()) << "the group data is lent";
  EXPECT_EQ(property.entityFactory.autoenableCreatedEntities, 0);
  EXPECT_EQ(property.publisherName.name, qos.publisher_name.name) << "without buffers the name is lent";
  // The protocol's flag or the creator's marks the group vendor-specific.
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_PublisherQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 1);
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_PublisherQos_to_presentation_qos(&qos, DDS_BOOLEAN_TRUE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(property.vendorSpecificEntity, 1);

  // The way back, as a get-QoS does it: set up, fill, convert, release.
  PublisherQos back;
  PRESPsWriterGroupProperty fetched{};
  ASSERT_EQ(DDS_PublisherQos_setup_presentation_qosI(&back, &fetched, 4), DDS_RETCODE_OK);
  fetched.presentation = property.presentation;
  fetched.entityFactory = property.entityFactory;
  fetched.asynchronousPublisher = property.asynchronousPublisher;
  fetched.partition = property.partition;
  std::memcpy(fetched.groupData._buffer, property.groupData._buffer, property.groupData._length);
  fetched.groupData._length = property.groupData._length;
  std::strcpy(fetched.publisherName.name, "pub");
  std::strcpy(fetched.publisherName.roleName, "operator");
  ASSERT_EQ(DDS_PublisherQos_from_presentation_qos(&back, &fetched), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_PublisherQos_equals(&back, &qos));
  EXPECT_EQ(DDS_PublisherQos_finalize_presentation_policiesI(&fetched), DDS_RETCODE_OK);
  EXPECT_EQ(fetched.publisherName.name, nullptr);

  // A failing member stops the conversion with its name.
  addPartition(qos, std::string(70, 'x').c_str());
  ApiLogCapture log;
  EXPECT_NE(DDS_PublisherQos_to_presentation_qos(&qos, DDS_BOOLEAN_FALSE, &property, 3), DDS_RETCODE_OK);
  EXPECT_EQ(log.count("DDS_PublisherQos_to_presentation_qos:ERROR: Failed to set partition"), 1);
}

TEST(WriterQosPublisherNames, HelpersReadAndWriteThePublisherName) {
  PublisherQos qos;
  expectEntityNameHelpers<DDS_PublisherQos>(
      qos, &DDS_PublisherQos::publisher_name, DDS_EntityNameHelper_getPublisherEntityName,
      DDS_EntityNameHelper_getPublisherEntityRoleName, DDS_EntityNameHelper_setPublisherEntityName,
      DDS_EntityNameHelper_setPublisherEntityRoleName, "!precondition: publisherQos == ((void *)0)",
      "!precondition: publisherQos == ((void *)0) || entityName == ((void *)0)",
      "!precondition: publisherQos == ((void *)0) || entityRoleName == ((void *)0)");
}

}  // namespace
}  // namespace korvane::test
