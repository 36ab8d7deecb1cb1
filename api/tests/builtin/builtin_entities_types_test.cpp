// Registration of the built-in topic types with a participant: the four discovery types and the
// service-request type only when asked, the participant generic message type always.
#include <gtest/gtest.h>

#include <string>

#include "api/builtin/builtin_entities.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_topics.h"
#include "api/domain/participant_types.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "api/tests/domain/participant_enable_fixture.h"

namespace korvane::test {
namespace {

// Follows a participant's built-in entities through three stages: registration of their types, the
// reader QoS derived for each built-in topic name, and the shutdown that deletes the topics. The
// test suites are aliases of one participant fixture, which hands out participants through make()
// and holds the QoS in qos_, so a test that needs special limits writes them there before it calls
// make(). The topics depend on the types, so the shutdown test registers the types before it
// creates a topic. The shutdown itself is judged by the topic pointers held in the participant's
// own _builtin member.
const char *const kTopicTypes[] = {"DDS_ParticipantBuiltinTopicData", "DDS_PublicationBuiltinTopicData",
                                   "DDS_SubscriptionBuiltinTopicData", "DDS_TopicBuiltinTopicData",
                                   "DDS_ServiceRequest"};

using BuiltinTypeRegistrationTest = ParticipantEnableTest;

TEST_F(BuiltinTypeRegistrationTest, TopicTypesOnlyWhenAskedGenericMessageAlways) {
  DDS_DomainParticipant *without = make();
  DDS_DomainParticipant *with = make();
  ASSERT_NE(without, nullptr);
  ASSERT_NE(with, nullptr);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(without, DDS_BOOLEAN_FALSE));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(with, DDS_BOOLEAN_TRUE));
  for (const char *name : kTopicTypes) {
    // The generic message type is left out of the table because both participants have it, so this
    // negative check would fail for it.
    EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(without, name)) << name;
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(with, name)) << name;
    // The registered type is the one the name table gives the topics of that type.
    EXPECT_NE(nullptr, DDS_DomainParticipant_get_type_pluginI(with, name)) << name;
  }
  for (DDS_DomainParticipant *p : {without, with}) {
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(p, "ParticipantGenericMessage"));
  }
  // Every built-in topic name's type is registered on the participant that asked for them.
  for (const char *topic : {"DCPSParticipant", "DCPSPublication", "DCPSSubscription", "DCPSTopic",
                            "DDSServiceRequest", "PRESServiceRequest", "DCPSParticipantStatelessMessage"}) {
    // Topic names and type names differ, so each topic is first mapped to its type name; a mapping
    // to a type that registration does not cover fails here.
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(with, DDS_Builtin_get_type_nameI(topic))) << topic;
  }
  // Registering again with the same plug-ins is accepted.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(with, DDS_BOOLEAN_TRUE));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Turns a lookup into text so that one string comparison can check a value or its absence. A
// missing property gives "<absent>" and one without a value gives "<null>". The result is a copy,
// so it stays valid when the QoS is filled again.
std::string propertyOf(DDS_DataReaderQos &qos, const char *name) {
  const DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, name);
  return p == nullptr ? "<absent>" : (p->value != nullptr ? p->value : "<null>");
}

using BuiltinReaderQosTest = ParticipantEnableTest;

TEST_F(BuiltinReaderQosTest, DiscoveryReadersTakeTheParticipantsLimits) {
  // The limits differ from one another so that a value taken from the wrong field shows up: 300 to
  // 303 each belong to one length limit, and 7 and 70 to the remote participant counts.
  qos_.resource_limits.remote_participant_allocation.initial_count = 7;
  qos_.resource_limits.remote_participant_allocation.max_count = 70;
  qos_.resource_limits.participant_user_data_max_length = 300;
  qos_.resource_limits.writer_user_data_max_length = 301;
  qos_.resource_limits.reader_user_data_max_length = 302;
  qos_.resource_limits.topic_data_max_length = 303;
  qos_.resource_limits.channel_seq_max_length = 0;
  qos_.resource_limits.contentfilter_property_max_length = 9;
  qos_.discovery_config.publication_reader_resource_limits.max_infos = 123;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // An untouched reader QoS serves as the baseline, so the later checks for "unchanged" compare
  // with the library's defaults and not with fixed constants.
  DDS_DataReaderQos defaults;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&defaults));

  DDS_DataReaderQos q;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&q));
  // The same q is passed to every call below without being initialized again, so each call has to
  // replace what the previous one left, the property list included.
  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, p, "DCPSParticipant"));
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, q.reliability.kind);
  EXPECT_EQ(DDS_TRANSIENT_LOCAL_DURABILITY_QOS, q.durability.kind);
  EXPECT_EQ(1, q.history.depth);
  // The initial count of 7 becomes 8 for this reader only; the publication reader below gets the
  // plain 7. The maximum of 70 is taken over without the extra one.
  EXPECT_EQ(8, q.reader_resource_limits.initial_remote_writers) << "one more than the remote participants";
  EXPECT_EQ(70, q.reader_resource_limits.max_remote_writers);
  // With a maximum delay of zero the reader answers a heartbeat at once and does not wait to
  // gather several into one reply.
  EXPECT_EQ(0, q.protocol.rtps_reliable_reader.max_heartbeat_response_delay.sec);
  EXPECT_EQ(0u, q.protocol.rtps_reliable_reader.max_heartbeat_response_delay.nanosec);
  EXPECT_EQ("300", propertyOf(q, "DiscBuiltinUserDataMaxLength"));
  EXPECT_EQ("<absent>", propertyOf(q, "DiscBuiltinTopicDataMaxLength"));
  // Only presence is checked, because the test sets no limit of its own from which a value could
  // be worked out.
  EXPECT_NE("<absent>", propertyOf(q, "DiscTransportInfoListMaxLength"));

  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, p, "DCPSPublication"));
  EXPECT_EQ(7, q.reader_resource_limits.initial_remote_writers) << "the remote participants unchanged";
  EXPECT_EQ(123, q.reader_resource_limits.max_infos);
  EXPECT_EQ("301", propertyOf(q, "DiscBuiltinUserDataMaxLength"));
  EXPECT_EQ("303", propertyOf(q, "DiscBuiltinTopicDataMaxLength"));
  // A limit of zero leaves the property out altogether; it is not written with the value "0".
  EXPECT_EQ("<absent>", propertyOf(q, "DiscBuiltinLocatorFilterSeqMaxLength")) << "channel_seq_max_length 0";
  // The participant reader's call put this property into the same q, so its absence proves that
  // the list was rebuilt and not appended to.
  EXPECT_EQ("<absent>", propertyOf(q, "DiscTransportInfoListMaxLength"));
  EXPECT_EQ("<absent>", propertyOf(q, "DiscBuiltinUserDataMaxLength_")) << "no stray names";

  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, p, "DCPSSubscription"));
  EXPECT_EQ("302", propertyOf(q, "DiscBuiltinUserDataMaxLength"));
  EXPECT_EQ("9", propertyOf(q, "DiscBuiltinCFTPropertyMaxLength"));

  // The topic reader keeps the reader default's durability and reliability; one property only.
  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, p, "DCPSTopic"));
  EXPECT_EQ(defaults.durability.kind, q.durability.kind);
  EXPECT_EQ(defaults.reliability.kind, q.reliability.kind);
  // A count of exactly one also shows that the two subscription properties checked above are gone.
  EXPECT_EQ(1, DDS_PropertyQosPolicyHelper_get_number_of_properties(&q.property));
  EXPECT_EQ("303", propertyOf(q, "DiscBuiltinTopicDataMaxLength"));

  // A name outside the discovery and cache readers: the plain reader default.
  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, p, "DCPSParticipantVolatileMessageSecure"));
  EXPECT_EQ(defaults.reliability.kind, q.reliability.kind);
  EXPECT_EQ(0, DDS_PropertyQosPolicyHelper_get_number_of_properties(&q.property));

  // A missing QoS or participant is reported through the return value, with the other arguments
  // valid so that each null is tested alone.
  EXPECT_FALSE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, nullptr, p, "DCPSTopic"));
  EXPECT_FALSE(DDS_Builtin_get_default_datareader_qosI(&p->_builtin, &q, nullptr, "DCPSTopic"));
  DDS_DataReaderQos_finalize(&q);
  DDS_DataReaderQos_finalize(&defaults);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

using BuiltinShutdownTest = ParticipantEnableTest;

TEST_F(BuiltinShutdownTest, BuiltinTopicsDeletedThroughTheParticipantAndCleared) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(p, DDS_BOOLEAN_TRUE));
  const char *names[] = {"DCPSParticipant", "DCPSTopic", "DDSServiceRequest", "PRESServiceRequest"};
  for (const char *name : names) {
    // The returned topic is only checked for null, because the participant also records it in
    // _builtin, where the checks below find it.
    ASSERT_NE(nullptr, DDS_DomainParticipant_create_builtin_topic_disabledI(p, nullptr, name)) << name;
  }
  // This points into the participant itself, so the fields can still be read after the shutdown,
  // which clears them but leaves the participant alive.
  DDS_Builtin *b = &p->_builtin;
  ASSERT_NE(nullptr, b->_builtinParticipantTopic);
  ASSERT_NE(nullptr, b->_builtinTopicTopic);
  ASSERT_NE(nullptr, b->_builtinServiceRequestTopic);
  ASSERT_NE(nullptr, b->_builtinServiceRequestInternalTopic);
  // No built-in subscriber was made: that step is skipped, the topics still go.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_shutdownI(b, p));
  // The pointers must be null after the deletion; a stale one would make the second shutdown below
  // work on a topic that no longer exists.
  EXPECT_EQ(nullptr, b->_builtinParticipantTopic);
  EXPECT_EQ(nullptr, b->_builtinTopicTopic);
  EXPECT_EQ(nullptr, b->_builtinServiceRequestTopic);
  EXPECT_EQ(nullptr, b->_builtinServiceRequestInternalTopic);
  // Each was deleted: a topic of each name can be made again.
  for (const char *name : names) {
    EXPECT_NE(nullptr, DDS_DomainParticipant_create_builtin_topic_disabledI(p, nullptr, name)) << name;
  }
  // The topics made again by the loop are removed by a second shutdown, so the call can be
  // repeated on the same participant.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_shutdownI(b, p));
}

}  // namespace
}  // namespace korvane::test
