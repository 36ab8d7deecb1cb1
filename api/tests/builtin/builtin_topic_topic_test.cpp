// The topic built-in topic data: defaults, the name copies that reallocate to the source (never
// writing past a string of unknown room), the fill from a presentation topic property with its
// first-failure rule, the transform that refuses, and the plug-in's topic data pool.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/builtin/topic_builtin_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/builtin_topic_support_fixture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using Sample = DDS_TopicBuiltinTopicData;

// A sample as create_data makes it: initialized, with its two preallocated names.
struct Initialized {
  // The pair ties the sample to a scope: an ASSERT that fails returns from the test body, and the
  // destructor still destroys the sample. Keep it a plain local, because a copied Initialized
  // would hold the same pointer and destroy the sample twice.
  Sample *sample = DDS_TopicBuiltinTopicDataPluginSupport_create_data();
  ~Initialized() { DDS_TopicBuiltinTopicDataPluginSupport_destroy_data(sample); }
};

// Compares the two ways to get a sample. create_data gives both names a buffer holding an empty
// string, while plain construction leaves the name null; the policy defaults, such as the infinite
// deadline, come with either.
TEST(BuiltinTopicTopicSample, Defaults) {
  Initialized s;
  ASSERT_NE(nullptr, s.sample);
  ASSERT_NE(nullptr, s.sample->name);
  ASSERT_NE(nullptr, s.sample->type_name);
  EXPECT_STREQ("", s.sample->name);
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, s.sample->deadline.period.sec);
  EXPECT_EQ(DDS_DURATION_INFINITE_NSEC, s.sample->lifespan.duration.nanosec);
  EXPECT_EQ(0, s.sample->latency_budget.duration.sec);
  EXPECT_EQ(0, s.sample->transport_priority.value);
  EXPECT_EQ(0, s.sample->topic_data.value.length());
  Sample constructed;  // allocates nothing
  EXPECT_EQ(nullptr, constructed.name);
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, constructed.deadline.period.sec);
  EXPECT_STREQ("DDS_TopicBuiltinTopicData", DDS_TopicBuiltinTopicDataTypeSupport_get_type_name());
  EXPECT_EQ(nullptr, DDS_TopicBuiltinTopicDataTypeSupport_get_typecode());
}

// One target goes through a chain of copies, so each step relies on what the step before left in
// it: "ab" and "T", then a 255-character name, then two refused copies, then a null name.
TEST(BuiltinTopicTopicSample, NameCopiesTakeTheSourceLengthAndRefuseLongNames) {
  // Into a sample without names: exact-size copies; then a longer name must still fit.
  Sample target;
  Sample source;
  source.name = DDS_String_dup("ab");
  source.type_name = DDS_String_dup("T");
  ASSERT_EQ(&target, DDS_TopicBuiltinTopicData_copy(&target, &source));
  EXPECT_STREQ("ab", target.name);
  // Different pointers with equal text show that the target got its own string; a shared one would
  // end up freed by two owners.
  EXPECT_NE(source.name, target.name);
  // 255 characters is the longest name the copy takes here, and the 256 further down is the first
  // length refused. The target's name was sized for "ab", so this copy has to reallocate it.
  const std::string longer(255, 'x');
  DDS_String_replace(&source.name, longer.c_str());
  ASSERT_EQ(&target, DDS_TopicBuiltinTopicData_copy(&target, &source));
  EXPECT_EQ(longer, target.name);

  ApiLogCapture log;
  const std::string tooLong(300, 'y');
  // The source name still has its accepted 255 characters, so the refusal can only come from
  // type_name.
  DDS_String_replace(&source.type_name, tooLong.c_str());
  EXPECT_EQ(nullptr, DDS_TopicBuiltinTopicData_copy(&target, &source));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: type_name"));
  // The refused copy left the old type name in place instead of freeing or truncating it.
  EXPECT_STREQ("T", target.type_name);
  // Now both names are too long. The text looked for below is not part of the earlier type_name
  // message, so it has to come from a check of the name itself.
  DDS_String_replace(&source.name, std::string(256, 'z').c_str());
  EXPECT_EQ(nullptr, DDS_TopicBuiltinTopicData_copy(&target, &source));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: name"));

  // A null source name frees the target's.
  DDS_String_free(source.name);
  // The pointer is cleared right after the free, since the next copy reads it and would otherwise
  // follow released memory.
  source.name = nullptr;
  // Brings type_name back within the limit, without which the copy that tests the null name would
  // be refused.
  DDS_String_replace(&source.type_name, "T2");
  ASSERT_EQ(&target, DDS_TopicBuiltinTopicData_copy(&target, &source));
  EXPECT_EQ(nullptr, target.name);
  EXPECT_STREQ("T2", target.type_name);

  // Copy construction and assignment are deep.
  source.topic_data.value.ensure_length(3, 3);
  // The constructed copy starts from a source with a null name, so copying must cope with one name
  // missing and the other present.
  Sample copy(source);
  EXPECT_STREQ("T2", copy.type_name);
  EXPECT_NE(copy.type_name, source.type_name);
  EXPECT_EQ(3, copy.topic_data.value.length());
  Sample assigned;
  assigned = copy;
  EXPECT_STREQ("T2", assigned.type_name);
}

// Starts from a zeroed property and lets the presentation layer fill in its defaults, so a test
// changes only the fields it is about and the remaining ones still convert.
PRESTopicProperty defaultProperty() {
  PRESTopicProperty property{};
  PRESTopicProperty_getDefault(&property);
  return property;
}

TEST(BuiltinTopicTopicFromPresentation, FillsThePoliciesAndTopicData) {
  PRESTopicProperty property = defaultProperty();
  // The presentation layer's kind 2 has to arrive as the DDS reliable kind; the enum is converted,
  // as the failing value 99 in the next test also shows.
  property.immutable_part.reliability.kind = 2;
  property.immutable_part.history.depth = 5;
  property.mutable_part.transportPriority = 9;
  property.mutable_part.deadline = QEXNtpTime{3, 0};
  uint8_t octets[4] = {1, 2, 3, 4};
  // The property only points at the local array, with length and maximum both 4, so the array has
  // to live until the fill has run.
  property.mutable_part.topicData._maximum = property.mutable_part.topicData._length = 4;
  property.mutable_part.topicData._buffer = octets;
  Initialized s;
  // The key is not taken from the property. Setting it to 5 first shows that the fill leaves it as
  // the caller set it.
  s.sample->key.value[0] = 5;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI(s.sample, &property));
  EXPECT_EQ(5u, s.sample->key.value[0]);
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, s.sample->reliability.kind);
  EXPECT_EQ(5, s.sample->history.depth);
  EXPECT_EQ(9, s.sample->transport_priority.value);
  EXPECT_EQ(3, s.sample->deadline.period.sec);
  ASSERT_EQ(4, s.sample->topic_data.value.length());
  EXPECT_EQ(4, s.sample->topic_data.value[3]);
}

// The bad reliability is combined with two markers for policies converted after it: a depth of 5
// in the property and a destination order preset in the sample. If the fill went on after the
// failure, one or both would change.
TEST(BuiltinTopicTopicFromPresentation, TheFirstFailingConversionStopsTheFill) {
  PRESTopicProperty property = defaultProperty();
  property.immutable_part.reliability.kind = 99;
  property.immutable_part.history.depth = 5;
  Initialized s;
  s.sample->destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  ApiLogCapture log;
  const DDS_ReturnCode_t rc = DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI(s.sample, &property);
  EXPECT_NE(DDS_RETCODE_OK, rc);
  EXPECT_TRUE(log.contains("ERROR: Failed to get reliability"));
  EXPECT_EQ(DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS, s.sample->destination_order.kind);
  // History comes after reliability in the fill, so the property's depth of 5 must not have
  // reached the sample.
  EXPECT_NE(5, s.sample->history.depth);
}

TEST(BuiltinTopicTopicPlugin, TransformRefusesAndReturnedSamplesAreFinalized) {
  Sample sample;
  int marker = 0;
  // Returns 0 for failure and leaves the sample alone: its name is still the null it was
  // constructed with.
  EXPECT_EQ(0, DDS_TopicBuiltinTopicDataTransform(&sample, &marker, nullptr));
  EXPECT_EQ(nullptr, sample.name);

  BuiltinParticipantData participant;
  // The maximum length travels as the text "16" in a property and has to come back as the number
  // 16 in topicDataMaxLength.
  BuiltinEndpointInfo endpoint({{"DiscBuiltinTopicDataMaxLength", "16"}}, 2, 4);
  auto *pool = static_cast<DDS_TopicBuiltinTopicDataPool *>(
      DDS_TopicBuiltinTopicDataPlugin_onEndpointAttached(participant.data, &endpoint.info, 1, nullptr));
  ASSERT_NE(nullptr, pool);
  ASSERT_NE(nullptr, pool->topicDataPool);
  EXPECT_EQ(16, pool->topicDataMaxLength);
  // getSample sets the handle, and returnSample needs the same one to put the sample back.
  void *handle = nullptr;
  auto *taken = static_cast<Sample *>(DDS_TopicBuiltinTopicDataPlugin_getSample(pool, &handle));
  ASSERT_NE(nullptr, taken);
  ASSERT_NE(nullptr, taken->name);  // made by create_data
  ASSERT_TRUE(DDS_BuiltinTopicSupport_lendI(&taken->topic_data.value, pool->topicDataPool, 16, "NULL topicDataPool",
                                            "topic data", "loan topic data", "test"));
  EXPECT_EQ(1, buffersInUse(pool->topicDataPool));
  // Returning the sample does two things: the lent buffer goes back to the topic data pool, so the
  // count falls from 1 to 0, and the names are freed and nulled. The sample is still read below,
  // so those checks have to stay ahead of the detach.
  DDS_TopicBuiltinTopicDataPlugin_returnSample(pool, taken, handle);
  EXPECT_EQ(0, buffersInUse(pool->topicDataPool));
  EXPECT_EQ(nullptr, taken->name);
  EXPECT_EQ(nullptr, taken->type_name);
  DDS_TopicBuiltinTopicDataPlugin_onEndpointDetached(pool);

  // No topic data pool without a length or without samples.
  BuiltinEndpointInfo noLength({}, 2, 4);
  pool = static_cast<DDS_TopicBuiltinTopicDataPool *>(
      DDS_TopicBuiltinTopicDataPlugin_onEndpointAttached(participant.data, &noLength.info, 1, nullptr));
  ASSERT_NE(nullptr, pool);
  EXPECT_EQ(nullptr, pool->topicDataPool);
  DDS_TopicBuiltinTopicDataPlugin_onEndpointDetached(pool);
}

TEST(BuiltinTopicTopicSample, PrintLabelsEveryMember) {
  Sample sample;
  // Only the name is set, so printing also has to cope with the null type_name.
  sample.name = DDS_String_dup("Square");
  ApiLogCapture log;
  DDS_TopicBuiltinTopicDataTypeSupport_print_data(&sample);
  const std::string text = log.text();
  for (const char *label : {"key", "name", "type_name", "durability", "durability_service", "deadline",
                            "latency_budget", "liveliness", "reliability", "transport_priority", "lifespan",
                            "destination_order", "history", "resource_limits", "ownership", "topic_data"}) {
    EXPECT_NE(std::string::npos, text.find(std::string(label) + ":")) << label;
  }
  // The name is printed inside double quotes, so the search text includes them.
  EXPECT_NE(std::string::npos, text.find("\"Square\""));
}

// The copy slot turns the copy's result into 0 or 1 and logs a message of its own on failure. The
// second half reuses the same target, which shows that a refused copy leaves it usable.
TEST(BuiltinTopicTopicPlugin, CopySlotReportsAFailedCopy) {
  Sample target, source;
  // 256 characters is one more than the copy accepts.
  source.name = DDS_String_dup(std::string(256, 'n').c_str());
  ApiLogCapture log;
  EXPECT_EQ(0, DDS_TopicBuiltinTopicDataPlugin_copy(nullptr, &target, &source));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy topic built-in topic data"));
  DDS_String_replace(&source.name, "ok");
  EXPECT_EQ(1, DDS_TopicBuiltinTopicDataPlugin_copy(nullptr, &target, &source));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_TopicBuiltinTopicDataTypeSupport_copy_data(&target, &source));
}

}  // namespace
}  // namespace korvane::test
