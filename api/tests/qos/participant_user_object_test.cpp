// The user-object settings and policy (defaults, comparison, consistency, the read-backs from the
// presentation participant and the service) and the participant protocol policy.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_writer.h"
#include "api/qos/user_object.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::ApiLogCapture;

// Builds the exact text expected when one entry's settings fail, trailing newline included. The
// tests compare it for equality with the captured log, so a change of a single character in the
// logged message fails them.
std::string settingsLine(const char *field) {
  return std::string("DDS_UserObjectSettings_is_consistentI:inconsistent QoS policy: ") + field + "\n";
}
// The second line logged when a whole policy fails: it names the entry, while the settings line
// logged before it gives the reason.
std::string policyLine(const char *field) {
  return std::string("DDS_UserObjectQosPolicy_is_consistentI:inconsistent QoS policy: ") + field + "\n";
}

using Field = DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*;
// Pairs a pointer to member with the entry's name, so one loop can read or alter each entry in
// turn. The name must match the logged spelling, because policyLine() puts it into the expected
// text.
struct Named {
  Field field;
  const char *name;
};
// In the policy check's order.
const Named kCheckOrder[] = {
    {&DDS_UserObjectQosPolicy::participant_user_object, "participant_user_object"},
    {&DDS_UserObjectQosPolicy::topic_user_object, "topic_user_object"},
    {&DDS_UserObjectQosPolicy::publisher_user_object, "publisher_user_object"},
    {&DDS_UserObjectQosPolicy::data_writer_user_object, "data_writer_user_object"},
    {&DDS_UserObjectQosPolicy::subscriber_user_object, "subscriber_user_object"},
    {&DDS_UserObjectQosPolicy::data_reader_user_object, "data_reader_user_object"},
    {&DDS_UserObjectQosPolicy::content_filtered_topic_user_object, "content_filtered_topic_user_object"},
    {&DDS_UserObjectQosPolicy::read_condition_user_object, "read_condition_user_object"},
    {&DDS_UserObjectQosPolicy::query_condition_user_object, "query_condition_user_object"},
    {&DDS_UserObjectQosPolicy::index_condition_user_object, "index_condition_user_object"},
    {&DDS_UserObjectQosPolicy::flow_controller_user_object, "flow_controller_user_object"},
};

DDS_UserObjectQosPolicy defaults() {
  DDS_UserObjectQosPolicy p;
  // Fill the record with a non-zero pattern first. An entry that get_default left unwritten would
  // then hold neither 0 nor 8 and fail the default checks, where zeroed memory could hide a missed
  // size.
  std::memset(&p, 0x5A, sizeof p);
  DDS_UserObjectQosPolicy_get_default(&p);
  return p;
}

TEST(ParticipantQosUserObject, SettingsDefaultsEqualityAndRules) {
  // Start from values that differ from both defaults, so the checks below pass only if initialize
  // writes both fields.
  DDS_UserObjectSettings_t s{-3, 77};
  DDS_UserObjectSettings_initialize(&s);
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(s.alignment, 8);

  // The next two records each differ from this one in a single field, so each unequal result below
  // proves that this field takes part in the comparison.
  const DDS_UserObjectSettings_t a{40, 16};
  const DDS_UserObjectSettings_t size{41, 16};
  const DDS_UserObjectSettings_t align{40, 8};
  EXPECT_TRUE(DDS_UserObjectSettings_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_UserObjectSettings_equals(&a, nullptr));
  EXPECT_FALSE(DDS_UserObjectSettings_equals(nullptr, &a));
  EXPECT_TRUE(DDS_UserObjectSettings_equals(&a, &a));
  EXPECT_FALSE(DDS_UserObjectSettings_equals(&a, &size));
  EXPECT_FALSE(DDS_UserObjectSettings_equals(&a, &align));

  struct Row {
    DDS_UserObjectSettings_t s;
    const char *failure;  // null: consistent
  };
  // Valid rows cover size 0 and alignments from 1 to 1024. Zero and negative alignments fail the
  // range test; 3, 1023 and 2048 share the other alignment message. The last row, -1 with 3,
  // breaks both fields and expects the size message alone, which fixes that size is checked first
  // and that checking ends there.
  const Row rows[] = {
      {{0, 8}, nullptr},
      {{100, 1}, nullptr},
      {{100, 1024}, nullptr},
      {{0, 512}, nullptr},
      {{-1, 8}, "size"},
      {{0, 0}, "alignment range"},
      {{0, -8}, "alignment range"},
      {{0, 3}, "alignment!= 2^x"},
      {{0, 2048}, "alignment!= 2^x"},
      {{0, 1023}, "alignment!= 2^x"},
      {{-1, 3}, "size"},
  };
  for (const Row &row : rows) {
    // A new capture for each row, so the comparison below sees only the lines this row produced. A
    // consistent row must log nothing at all.
    ApiLogCapture log;
    const bool ok = DDS_UserObjectSettings_is_consistentI(&row.s) != 0;
    EXPECT_EQ(ok, row.failure == nullptr) << row.s.size << "/" << row.s.alignment;
    EXPECT_EQ(log.all(), row.failure == nullptr ? std::vector<std::string>{}
                                                : std::vector<std::string>{settingsLine(row.failure)})
        << row.s.size << "/" << row.s.alignment;
  }
}

TEST(ParticipantQosUserObject, PolicyDefaultsEqualityAndCheckOrder) {
  const DDS_UserObjectQosPolicy p = defaults();
  for (const Named &n : kCheckOrder) {
    EXPECT_EQ((p.*n.field).size, 0) << n.name;
    EXPECT_EQ((p.*n.field).alignment, 8) << n.name;
  }
  EXPECT_TRUE(DDS_UserObjectQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_UserObjectQosPolicy_equals(&p, nullptr));
  EXPECT_FALSE(DDS_UserObjectQosPolicy_equals(nullptr, &p));
  EXPECT_TRUE(DDS_UserObjectQosPolicy_equals(&p, &p));
  {
    ApiLogCapture log;
    EXPECT_TRUE(DDS_UserObjectQosPolicy_is_consistentI(&p));
    EXPECT_TRUE(log.all().empty());
  }

  for (const Named &n : kCheckOrder) {
    // Take fresh defaults on each pass so that exactly one entry differs from p. Alignment 16 is
    // itself valid, and equality is tried in both argument orders.
    DDS_UserObjectQosPolicy changed = defaults();
    (changed.*n.field).alignment = 16;
    EXPECT_FALSE(DDS_UserObjectQosPolicy_equals(&p, &changed)) << n.name;
    EXPECT_FALSE(DDS_UserObjectQosPolicy_equals(&changed, &p)) << n.name;

    // Only the size is broken and the alignment stays 8, so the expected pair is the size message
    // followed by the line naming this entry.
    DDS_UserObjectQosPolicy broken = defaults();
    (broken.*n.field).size = -1;
    ApiLogCapture log;
    EXPECT_FALSE(DDS_UserObjectQosPolicy_is_consistentI(&broken)) << n.name;
    EXPECT_EQ(log.all(), (std::vector<std::string>{settingsLine("size"), policyLine(n.name)})) << n.name;
  }

  // Two broken entries: the check stops at the first in its order (the content-filtered topic,
  // third in the record, is checked after the reader).
  DDS_UserObjectQosPolicy two = defaults();
  // The two faults have different messages. In kCheckOrder the reader is sixth and the
  // content-filtered topic seventh, so the reader's alignment 0 must give "alignment range"; a
  // "2^x" message would mean that the topic was reached first.
  two.content_filtered_topic_user_object.alignment = 3;
  two.data_reader_user_object.alignment = 0;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_UserObjectQosPolicy_is_consistentI(&two));
  EXPECT_EQ(log.all(),
            (std::vector<std::string>{settingsLine("alignment range"), policyLine("data_reader_user_object")}));
}

TEST(ParticipantQosUserObject, ReadBacksCopyTheStoredNumbers) {
  PRESParticipantProperty participant;
  std::memset(&participant, 0, sizeof participant);
  // Sizes and alignments are all distinct across the four kinds, so a read-back that swapped two
  // kinds, or a size with an alignment, would show up below.
  participant.participantUserObjectSize = 101;
  participant.participantUserObjectAlignment = 8;
  participant.flowControllerUserObjectSize = 102;
  participant.flowControllerUserObjectAlignment = 4;
  participant.topicUserObjectSize = 103;
  participant.topicUserObjectAlignment = 16;
  participant.contentFilteredTopicUserObjectSize = 104;
  participant.contentFilteredTopicUserObjectAlignment = 32;

  PRESPsServiceProperty service;
  std::memset(&service, 0, sizeof service);
  // Each slot gets its own pair: slot 0 holds size 200 and alignment 1, slot 3 holds 203 and 8.
  for (int32_t k = 0; k < PRES_PS_SERVICE_USER_OBJECT_COUNT; ++k) service.userObjects[k] = {200 + k, 1 << k};

  // Beginning with defaults matters: the untouched service entries must still read 0 and 8 after
  // the first read-back, which is why they are checked before the service read-back runs.
  DDS_UserObjectQosPolicy p = defaults();
  DDS_UserObjectQosPolicy_from_presentation_qos_policy(&p, &participant);
  const struct {
    const DDS_UserObjectSettings_t *got;
    DDS_UserObjectSettings_t want;
    const char *name;
  } presentation[] = {
      {&p.participant_user_object, {101, 8}, "participant"},
      {&p.flow_controller_user_object, {102, 4}, "flow controller"},
      {&p.topic_user_object, {103, 16}, "topic"},
      {&p.content_filtered_topic_user_object, {104, 32}, "content-filtered topic"},
  };
  for (const auto &row : presentation) EXPECT_TRUE(DDS_UserObjectSettings_equals(row.got, &row.want)) << row.name;
  // The service entries are not touched by the presentation read-back.
  EXPECT_EQ(p.publisher_user_object.size, 0);
  EXPECT_EQ(p.index_condition_user_object.alignment, 8);

  DDS_UserObjectQosPolicy_from_service_property(&p, &service);
  // The position in this array is the slot number, so slot 3 must land in the data reader entry as
  // 203 and 8. The loop below indexes it up to the slot count, so it needs one pointer per slot,
  // in slot order. The content-filtered topic is absent because its numbers come from the
  // participant property.
  const DDS_UserObjectSettings_t *serviceOrder[] = {
      &p.publisher_user_object,      &p.data_writer_user_object,     &p.subscriber_user_object,
      &p.data_reader_user_object,    &p.read_condition_user_object,  &p.query_condition_user_object,
      &p.index_condition_user_object,
  };
  for (int32_t k = 0; k < PRES_PS_SERVICE_USER_OBJECT_COUNT; ++k) {
    EXPECT_EQ(serviceOrder[k]->size, 200 + k) << k;
    EXPECT_EQ(serviceOrder[k]->alignment, 1 << k) << k;
  }
  // ...and the service read-back leaves the presentation entries as they were.
  EXPECT_EQ(p.participant_user_object.size, 101);
  EXPECT_EQ(p.flow_controller_user_object.size, 102);
}

TEST(ParticipantQosUserObject, ProtocolPolicy) {
  // Starts as true so that the check for false proves get_default wrote the flag.
  DDS_DomainParticipantProtocolQosPolicy p{DDS_BOOLEAN_TRUE};
  DDS_DomainParticipantProtocolQosPolicy_get_default(&p);
  EXPECT_EQ(p.vendor_specific_entity, DDS_BOOLEAN_FALSE);
  const DDS_DomainParticipantProtocolQosPolicy on{DDS_BOOLEAN_TRUE};
  EXPECT_TRUE(DDS_DomainParticipantProtocolQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DomainParticipantProtocolQosPolicy_equals(&p, nullptr));
  EXPECT_FALSE(DDS_DomainParticipantProtocolQosPolicy_equals(nullptr, &p));
  EXPECT_TRUE(DDS_DomainParticipantProtocolQosPolicy_equals(&p, &p));
  // By now p holds the default false, so the flag is the only difference from the record that is
  // on.
  EXPECT_FALSE(DDS_DomainParticipantProtocolQosPolicy_equals(&p, &on));
}

// The conversions through the entity kinds' calculators come later; until then a test that
// reaches one fails.
TEST(ParticipantQosUserObject, DefaultPolicyGivesTheRecordSizes) {
  const DDS_UserObjectQosPolicy p = defaults();
  // Both properties start zeroed, so the sizes expected below can only come from the two
  // conversions.
  PRESParticipantProperty participant{};
  PRESPsServiceProperty service{};
  DDS_UserObjectQosPolicy_to_presentation_qos_policy(&p, &participant);
  DDS_UserObjectQosPolicy_to_service_property(&p, &service);
  // No user objects: each kind gets its record alone, at least at the record's alignment.
  EXPECT_EQ(participant.participantUserObjectSize, static_cast<DDS_Long>(sizeof(DDS_DomainParticipant)));
  EXPECT_EQ(participant.participantUserObjectAlignment, 8);
  EXPECT_EQ(participant.topicUserObjectSize, static_cast<DDS_Long>(sizeof(DDS_Topic)));
  EXPECT_EQ(participant.topicUserObjectAlignment, static_cast<DDS_Long>(alignof(DDS_Topic)));
  // Slots are addressed by their named constants here, so these two checks do not depend on the
  // numeric slot order used in the read-back test.
  EXPECT_EQ(service.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER].size, static_cast<DDS_Long>(sizeof(DDS_DataWriter)));
  EXPECT_EQ(service.userObjects[PRES_PS_SERVICE_USER_OBJECT_READER].alignment, 8);
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&p, &p));
}

}  // namespace
