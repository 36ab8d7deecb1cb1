// The user-object policy turned into allocation sizes and alignments for the presentation
// participant and the service, through each entity kind's calculators over its own record, and
// the comparison of a requested policy with the one read back from a running service.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "api/base/index_condition.h"
#include "api/domain/domain_participant.h"
#include "api/domain/flow_controller.h"
#include "api/domain/participant_user_object.h"
#include "api/domain/topic.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/read_condition.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/user_object.h"

namespace {

// Checks the size and alignment that entity kinds calculate for a record with a user object behind
// it, against a formula worked out here. One table of calculators and record layouts drives the
// numeric checks, and a template then builds real records in areas of exactly the calculated size.
// The later tests send a whole policy through the presentation and service properties and back.
// What comes back is the calculated totals, not the settings, so the service comparison has to
// treat a request and its read-back as equal. The tests share only constant data and helpers, so
// their order does not matter.
typedef DDS_Long (*Calculator)(const DDS_UserObjectSettings_t *);

// One row of the table: a kind's two calculators beside the layout of the record they must account
// for. The layout comes from sizeof and alignof, so the expectations follow a record when its
// fields change.
struct Kind {
  const char *name;
  Calculator size;
  Calculator alignment;
  size_t recordSize;
  size_t recordAlignment;
  size_t floor;  // the kind's own minimum
};

// The query and index conditions have calculators of their own but are measured against
// DDS_ReadCondition, the record they share with the read condition. A new kind needs the floor its
// own calculator applies, because the expected minimum is derived from it.
const Kind kKinds[] = {
    {"participant", DDS_DomainParticipant_calculate_user_object_sizeI,
     DDS_DomainParticipant_calculate_user_object_alignmentI, sizeof(DDS_DomainParticipant),
     alignof(DDS_DomainParticipant), 8},
    {"topic", DDS_Topic_calculate_user_object_sizeI, DDS_Topic_calculate_user_object_alignmentI, sizeof(DDS_Topic),
     alignof(DDS_Topic), 4},
    {"flow controller", DDS_FlowController_compute_user_object_sizeI,
     DDS_FlowController_compute_user_object_alignmentI, sizeof(DDS_FlowController), alignof(DDS_FlowController), 4},
    {"content-filtered topic", DDS_ContentFilteredTopic_calculate_user_object_sizeI,
     DDS_ContentFilteredTopic_calculate_user_object_alignmentI, sizeof(DDS_ContentFilteredTopic),
     alignof(DDS_ContentFilteredTopic), 4},
    {"publisher", DDS_Publisher_calculate_user_object_sizeI, DDS_Publisher_calculate_user_object_alignmentI,
     sizeof(DDS_Publisher), alignof(DDS_Publisher), 4},
    {"data writer", DDS_DataWriter_calculate_user_object_sizeI, DDS_DataWriter_calculate_user_object_alignmentI,
     sizeof(DDS_DataWriter), alignof(DDS_DataWriter), 4},
    {"subscriber", DDS_Subscriber_calculate_user_object_sizeI, DDS_Subscriber_calculate_user_object_alignmentI,
     sizeof(DDS_Subscriber), alignof(DDS_Subscriber), 4},
    {"data reader", DDS_DataReader_calculate_user_object_sizeI, DDS_DataReader_calculate_user_object_alignmentI,
     sizeof(DDS_DataReader), alignof(DDS_DataReader), 8},
    {"read condition", DDS_ReadCondition_calculate_user_object_sizeI,
     DDS_ReadCondition_calculate_user_object_alignmentI, sizeof(DDS_ReadCondition), alignof(DDS_ReadCondition), 4},
    {"query condition", DDS_QueryCondition_calculate_user_object_sizeI,
     DDS_QueryCondition_calculate_user_object_alignmentI, sizeof(DDS_ReadCondition), alignof(DDS_ReadCondition), 4},
    {"index condition", DDS_IndexCondition_calculate_user_object_sizeI,
     DDS_IndexCondition_calculate_user_object_alignmentI, sizeof(DDS_ReadCondition), alignof(DDS_ReadCondition), 4},
};

// Adds alignment - 1 and lets the integer division drop the remainder: 40 at 16 gives 55 / 16 = 3,
// so 48, while 48 at 16 stays 48. The alignment must not be zero, so callers replace or exclude
// such values first.
size_t roundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

TEST(UserObjectCalculators, SizeAndAlignmentOfEveryKind) {
  // The flag states by hand whether the settings ask for an object at all, so the expectation does
  // not repeat the calculators' own test of the size.
  struct Row {
    DDS_UserObjectSettings_t settings;
    bool withObject;
  };
  // Sizes of 0 and -4 mean no user object, whatever the alignment says. The other rows take an
  // alignment below the record's own (1 and 2), equal to or above it (8, 16, 1024), and not
  // positive (0 and -8), each with a real object.
  const Row rows[] = {
      {{0, 8}, false},   {{0, 16}, false}, {{-4, 64}, false}, {{8, 1}, true},   {{8, 2}, true},
      {{8, 8}, true},    {{16, 16}, true}, {{40, 16}, true},  {{40, 2}, true},  {{1, 1024}, true},
      {{16, 0}, true},   {{16, -8}, true},
  };
  for (const Kind &k : kKinds) {
    // Records holding pointers are never placed below their own alignment.
    const size_t minimum = k.floor > k.recordAlignment ? k.floor : k.recordAlignment;
    // Guards the expectation itself: a minimum below pointer alignment would let the checks below
    // accept an area in which the record's pointers are misaligned.
    EXPECT_GE(minimum, alignof(void *)) << k.name;
    for (const Row &r : rows) {
      const DDS_UserObjectSettings_t &s = r.settings;
      // An alignment of 0 or -8 counts as 1, which leaves the record size unrounded and keeps
      // roundUp from dividing by zero.
      const size_t alignment = s.alignment > 0 ? static_cast<size_t>(s.alignment) : 1;
      // The object starts at the first multiple of its alignment after the record. For a record of
      // 100 bytes and settings {40, 16} that is 112 + 40 = 152. Without an object there is no
      // rounding either, so {-4, 64} gives the plain 100.
      const size_t size = r.withObject ? roundUp(k.recordSize, alignment) + static_cast<size_t>(s.size) : k.recordSize;
      // The requested alignment counts only when there is an object and it exceeds the minimum:
      // with a minimum of 8, {16, 16} gives 16, while {40, 2} and {0, 16} stay at 8. The sign is
      // tested before the cast, since -8 as a size_t would be a huge number and win the
      // comparison.
      const size_t align = r.withObject && s.alignment > 0 && static_cast<size_t>(s.alignment) > minimum
                               ? static_cast<size_t>(s.alignment)
                               : minimum;
      EXPECT_EQ(k.size(&s), static_cast<DDS_Long>(size)) << k.name << " " << s.size << "/" << s.alignment;
      EXPECT_EQ(k.alignment(&s), static_cast<DDS_Long>(align)) << k.name << " " << s.size << "/" << s.alignment;
      // The record lies at the start of the area, so the area's alignment has to be a multiple of
      // the record's and not merely a larger number.
      EXPECT_EQ(k.alignment(&s) % static_cast<DDS_Long>(k.recordAlignment), 0) << k.name;
    }
    // A size near the 32-bit limit gives the largest value, never a wrapped one.
    const DDS_UserObjectSettings_t huge{std::numeric_limits<DDS_Long>::max(), 16};
    // The user size alone already fills a DDS_Long, so adding any record to it passes the limit. A
    // wrapped sum would be negative or small and would lead to an area that is too short.
    EXPECT_EQ(k.size(&huge), std::numeric_limits<DDS_Long>::max()) << k.name;
  }
}

// Each kind's record made in an area of exactly the calculated size and alignment (and no more:
// the area lies at an odd multiple of it): the record and the user object fit, the user object
// lies at its alignment, and the record's pointers are aligned (undefined behaviour otherwise).
template <typename Record>
void placeRecord(const char *name, Calculator size, Calculator alignment) {
  // Four cases: no object, an object aligned below the record, one at 16, and one at 64, where
  // there may be a gap between record and object.
  for (const DDS_UserObjectSettings_t s : {DDS_UserObjectSettings_t{0, 8}, DDS_UserObjectSettings_t{8, 2},
                                           DDS_UserObjectSettings_t{16, 16}, DDS_UserObjectSettings_t{24, 64}}) {
    const size_t bytes = static_cast<size_t>(size(&s));
    const size_t align = static_cast<size_t>(alignment(&s));
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding to 2048.
    // The extra align bytes make room for moving the area away from the start of the block.
    char *block = static_cast<char *>(std::aligned_alloc(2048, roundUp(bytes + align, 2048)));
    ASSERT_NE(block, nullptr);
    // The block lies at a multiple of 2048, so adding align once gives an address that is a
    // multiple of align but not of twice that. With 64 the area is at 64 past the block, which is
    // not a multiple of 128, so an alignment calculated too small cannot pass by luck.
    char *area = block + align;
    // Checked before the construction, because building a record at a misaligned address is
    // already undefined behaviour. A failed ASSERT leaves only this helper, and the calling test
    // goes on with the next kind.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(area) % alignof(Record), 0u) << name << " area alignment " << align;
    Record *record = new (area) Record();
    if (s.size > 0) {
      // Finds the object by the same rule the size calculation uses, so its end should fall within
      // the calculated bytes. The division in roundUp is fine here because the settings in this
      // list have positive alignments.
      char *object = area + roundUp(sizeof(Record), static_cast<size_t>(s.alignment));
      // Holds only if both parts are right: the area must lie at a multiple of the object's
      // alignment, and so must the offset within it.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % static_cast<uintptr_t>(s.alignment), 0u) << name;
      EXPECT_LE(object + s.size, area + bytes) << name;
    }
    // The record was built by placement new in memory from aligned_alloc, so it is destroyed by an
    // explicit call and the block is freed afterwards. A delete would not match the allocation.
    record->~Record();
    std::free(block);
  }
}

// The DDS_ReadCondition record is placed twice, the second time with the index condition's
// calculators, since those must also leave room for the shared record.
TEST(UserObjectCalculators, RecordsFitTheirAreas) {
  placeRecord<DDS_Topic>("topic", DDS_Topic_calculate_user_object_sizeI, DDS_Topic_calculate_user_object_alignmentI);
  placeRecord<DDS_FlowController>("flow controller", DDS_FlowController_compute_user_object_sizeI,
                                  DDS_FlowController_compute_user_object_alignmentI);
  placeRecord<DDS_ContentFilteredTopic>("content-filtered topic", DDS_ContentFilteredTopic_calculate_user_object_sizeI,
                                        DDS_ContentFilteredTopic_calculate_user_object_alignmentI);
  placeRecord<DDS_Publisher>("publisher", DDS_Publisher_calculate_user_object_sizeI,
                             DDS_Publisher_calculate_user_object_alignmentI);
  placeRecord<DDS_DataWriter>("data writer", DDS_DataWriter_calculate_user_object_sizeI,
                              DDS_DataWriter_calculate_user_object_alignmentI);
  placeRecord<DDS_Subscriber>("subscriber", DDS_Subscriber_calculate_user_object_sizeI,
                              DDS_Subscriber_calculate_user_object_alignmentI);
  placeRecord<DDS_DataReader>("data reader", DDS_DataReader_calculate_user_object_sizeI,
                              DDS_DataReader_calculate_user_object_alignmentI);
  placeRecord<DDS_ReadCondition>("read condition", DDS_ReadCondition_calculate_user_object_sizeI,
                                 DDS_ReadCondition_calculate_user_object_alignmentI);
  placeRecord<DDS_ReadCondition>("index condition", DDS_IndexCondition_calculate_user_object_sizeI,
                                 DDS_IndexCondition_calculate_user_object_alignmentI);
}

// Gives the entries different settings, so that a number stored under the wrong kind shows up.
// Participant and publisher share {40, 16} but go to different properties. Some entries are edge
// cases: the topic's alignment of 2 is below its record's, and the query condition has an
// alignment but no object.
DDS_UserObjectQosPolicy policyWithDistinctEntries() {
  DDS_UserObjectQosPolicy p;
  // The defaults come first because p starts uninitialized; the assignments after it then replace
  // the entries the tests look at.
  DDS_UserObjectQosPolicy_get_default(&p);
  p.participant_user_object = {40, 16};
  p.topic_user_object = {8, 2};
  p.content_filtered_topic_user_object = {24, 32};
  p.flow_controller_user_object = {16, 64};
  p.publisher_user_object = {40, 16};
  p.data_writer_user_object = {8, 32};
  p.subscriber_user_object = {12, 4};
  p.data_reader_user_object = {100, 128};
  p.read_condition_user_object = {1, 1};
  p.query_condition_user_object = {0, 16};
  p.index_condition_user_object = {32, 256};
  return p;
}

TEST(UserObjectConversions, PresentationAndServiceGetTheCalculatedNumbers) {
  const DDS_UserObjectQosPolicy p = policyWithDistinctEntries();
  PRESParticipantProperty presentation{};
  DDS_UserObjectQosPolicy_to_presentation_qos_policy(&p, &presentation);
  // The participant and topic sizes are compared with their calculators, which the first test has
  // checked against the formula; the entries further down are worked out directly.
  EXPECT_EQ(presentation.participantUserObjectSize,
            DDS_DomainParticipant_calculate_user_object_sizeI(&p.participant_user_object));
  EXPECT_EQ(presentation.participantUserObjectAlignment, 16);
  EXPECT_EQ(presentation.topicUserObjectSize, DDS_Topic_calculate_user_object_sizeI(&p.topic_user_object));
  // The topic asked for an alignment of 2, which is too small for its record, so the record's own
  // alignment is stored instead.
  EXPECT_EQ(presentation.topicUserObjectAlignment, static_cast<DDS_Long>(alignof(DDS_Topic)));
  // Settings {24, 32}: the record is rounded up to 32 and 24 bytes follow it.
  EXPECT_EQ(presentation.contentFilteredTopicUserObjectSize,
            static_cast<DDS_Long>(roundUp(sizeof(DDS_ContentFilteredTopic), 32) + 24));
  EXPECT_EQ(presentation.contentFilteredTopicUserObjectAlignment, 32);
  EXPECT_EQ(presentation.flowControllerUserObjectSize,
            static_cast<DDS_Long>(roundUp(sizeof(DDS_FlowController), 64) + 16));
  EXPECT_EQ(presentation.flowControllerUserObjectAlignment, 64);

  PRESPsServiceProperty service{};
  DDS_UserObjectQosPolicy_to_service_property(&p, &service);
  // Each row names the slot in userObjects that it checks, so the order of the rows need not match
  // the service's numbering. The first row must stay the publisher's, because the read-back check
  // uses expected[0].
  const struct {
    int32_t kind;
    DDS_Long size;
    DDS_Long alignment;
  } expected[] = {
      {PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP, static_cast<DDS_Long>(roundUp(sizeof(DDS_Publisher), 16) + 40), 16},
      {PRES_PS_SERVICE_USER_OBJECT_WRITER, static_cast<DDS_Long>(roundUp(sizeof(DDS_DataWriter), 32) + 8), 32},
      {PRES_PS_SERVICE_USER_OBJECT_READER_GROUP, static_cast<DDS_Long>(sizeof(DDS_Subscriber) + 12),
       static_cast<DDS_Long>(alignof(DDS_Subscriber))},
      {PRES_PS_SERVICE_USER_OBJECT_READER, static_cast<DDS_Long>(roundUp(sizeof(DDS_DataReader), 128) + 100), 128},
      {PRES_PS_SERVICE_USER_OBJECT_READ_CONDITION, static_cast<DDS_Long>(sizeof(DDS_ReadCondition) + 1),
       static_cast<DDS_Long>(alignof(DDS_ReadCondition))},
      {PRES_PS_SERVICE_USER_OBJECT_QUERY_CONDITION, static_cast<DDS_Long>(sizeof(DDS_ReadCondition)),
       static_cast<DDS_Long>(alignof(DDS_ReadCondition))},
      {PRES_PS_SERVICE_USER_OBJECT_INDEX_CONDITION, static_cast<DDS_Long>(roundUp(sizeof(DDS_ReadCondition), 256) + 32),
       256},
  };
  for (const auto &e : expected) {
    // The subscriber's {12, 4} and the read condition's {1, 1} need no rounding, since a record's
    // size is already a multiple of its own alignment. The query condition's {0, 16} leaves the
    // bare record size and the record's alignment.
    EXPECT_EQ(service.userObjects[e.kind].size, e.size) << e.kind;
    EXPECT_EQ(service.userObjects[e.kind].alignment, e.alignment) << e.kind;
  }

  // Read back: the stored numbers, not the settings.
  DDS_UserObjectQosPolicy back;
  // Two conversions fill this one policy, each its own entries, so it needs valid contents before
  // the first of them runs.
  DDS_UserObjectQosPolicy_get_default(&back);
  DDS_UserObjectQosPolicy_from_service_property(&back, &service);
  DDS_UserObjectQosPolicy_from_presentation_qos_policy(&back, &presentation);
  // The publisher asked for 40 bytes, but the record rounded to 16 plus 40 comes back. Passing
  // such a policy on as new settings would count the record twice.
  EXPECT_EQ(back.publisher_user_object.size, expected[0].size);
  EXPECT_EQ(back.data_reader_user_object.alignment, 128);
  EXPECT_EQ(back.flow_controller_user_object.alignment, 64);
}

TEST(UserObjectConversions, ServiceComparisonAcceptsWhatTheServiceReadsBack) {
  const DDS_UserObjectQosPolicy requested = policyWithDistinctEntries();
  PRESPsServiceProperty service{};
  DDS_UserObjectQosPolicy_to_service_property(&requested, &service);
  // Starting from the request keeps the entries outside the service as requested; the conversion
  // then replaces the service's entries with calculated numbers.
  DDS_UserObjectQosPolicy current = requested;
  DDS_UserObjectQosPolicy_from_service_property(&current, &service);

  // The two differ as plain numbers, for example 40 against record plus 40 for the publisher, and
  // still have to compare equal. Otherwise setting an unchanged policy on a running service would
  // look like a change.
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&requested, &current));
  // A policy that was read back may be handed in again unchanged, so equal calculated numbers must
  // be accepted as they are.
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&current, &current));
  // The read-back compared with itself as a request, both ways.
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&current, &requested));

  // The entries outside the service take no part.
  DDS_UserObjectQosPolicy outside = requested;
  // These four entries belong to the presentation participant, so even large changes to them must
  // not matter to the service.
  outside.participant_user_object = {1000, 512};
  outside.topic_user_object = {1, 1};
  outside.content_filtered_topic_user_object = {7, 8};
  outside.flow_controller_user_object = {9, 16};
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&outside, &current));

  // Any service entry that differs in size or alignment is a change.
  using Field = DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*;
  // Member pointers let one loop change a single entry at a time, and the name tells in a failure
  // which entry it was.
  const struct {
    const char *name;
    Field field;
  } entries[] = {
      {"publisher", &DDS_UserObjectQosPolicy::publisher_user_object},
      {"data writer", &DDS_UserObjectQosPolicy::data_writer_user_object},
      {"subscriber", &DDS_UserObjectQosPolicy::subscriber_user_object},
      {"data reader", &DDS_UserObjectQosPolicy::data_reader_user_object},
      {"read condition", &DDS_UserObjectQosPolicy::read_condition_user_object},
      {"query condition", &DDS_UserObjectQosPolicy::query_condition_user_object},
      {"index condition", &DDS_UserObjectQosPolicy::index_condition_user_object},
  };
  for (const auto &e : entries) {
    // A fresh copy in each round keeps the earlier changes out, so the one changed entry alone has
    // to cause the refusal.
    DDS_UserObjectQosPolicy bigger = requested;
    (bigger.*e.field).size += 64;
    // For the query condition the step from 0 to 64 also turns a record without an object into one
    // with an object.
    EXPECT_FALSE(DDS_UserObjectQosPolicy_is_service_qos_equal(&bigger, &current)) << e.name << " size";
    // 512 is above every alignment in the policy, the largest being 256, so it always changes the
    // calculated value. An entry without an object would have its alignment ignored, so the query
    // condition's size of 0 becomes 8 here.
    DDS_UserObjectQosPolicy aligned = requested;
    (aligned.*e.field) = {(aligned.*e.field).size > 0 ? (aligned.*e.field).size : 8, 512};
    EXPECT_FALSE(DDS_UserObjectQosPolicy_is_service_qos_equal(&aligned, &current)) << e.name << " alignment";
  }
}

// Follows the publisher's entry through one full round and then shows that a single extra byte
// counts as a change.
TEST(UserObjectConversions, PublisherReadBackEqualsItsRequest) {
  // Requested {40, 16}; read back {record rounded to 16 plus 40, 16}.
  DDS_UserObjectQosPolicy requested;
  DDS_UserObjectQosPolicy_get_default(&requested);
  requested.publisher_user_object = {40, 16};
  DDS_UserObjectQosPolicy current;
  DDS_UserObjectQosPolicy_get_default(&current);
  current.publisher_user_object = {static_cast<DDS_Long>(roundUp(sizeof(DDS_Publisher), 16) + 40), 16};
  // The default entries of the current policy are read back as their record sizes.
  PRESPsServiceProperty service{};
  DDS_UserObjectQosPolicy_to_service_property(&requested, &service);
  // Writes the service's numbers over the entry filled in by hand, so the size check after it
  // tests the real read-back and not the assignment above.
  DDS_UserObjectQosPolicy_from_service_property(&current, &service);
  EXPECT_EQ(current.publisher_user_object.size, static_cast<DDS_Long>(roundUp(sizeof(DDS_Publisher), 16) + 40));
  EXPECT_TRUE(DDS_UserObjectQosPolicy_is_service_qos_equal(&requested, &current));
  // With 41 bytes the calculated size is one more than the stored one, even though the alignment
  // and the rounded record are the same.
  requested.publisher_user_object = {41, 16};
  EXPECT_FALSE(DDS_UserObjectQosPolicy_is_service_qos_equal(&requested, &current));
}

}  // namespace
