// The QoS the participant gives the entities it makes for itself: its built-in groups, the
// service-request and participant-message endpoints, and the length-limit properties of the
// discovery readers, computed over a real participant whose QoS differs from every default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/builtin/builtin_entities.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_enable_fixture.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"

namespace korvane::test {
namespace {

// Returns a marker text in place of a null pointer, so a comparison can tell a property that is
// not there from one that has no value, and a failure prints readable text.
template <typename Q>
std::string propertyOf(Q &qos, const char *name) {
  const DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, name);
  return p == nullptr ? "<absent>" : (p->value != nullptr ? p->value : "<null>");
}

// Keeps the order in which the policy stores its properties, since the limit tests below compare
// order as well as content.
std::vector<std::string> names(DDS_PropertyQosPolicy &policy) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < policy.value.length(); ++i) {
    out.emplace_back(policy.value[i].name);
  }
  return out;
}

// Null elements become a marker, because constructing a std::string from a null pointer is
// undefined.
std::vector<std::string> strings(const DDS_StringSeq &seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < seq.length(); ++i) {
    out.emplace_back(seq[i] != nullptr ? seq[i] : "<null>");
  }
  return out;
}

const char *const kIsolated = "dds.data_reader.is_isolated";
const char *const kSampleHash = "dds.data_reader.compute_sample_hash";
const char *const kReaderPool = "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size";
const char *const kWriterPool = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";

// A participant whose discovery transports, priority and service-request settings are not the
// defaults, so that every value taken from it shows.
class BuiltinEndpointQosTest : public ParticipantEnableTest {
 protected:
  // The changes to qos_ sit between the base SetUp and make(): make() takes no arguments, so a
  // value set after it would not reach the participant the tests read from.
  void SetUp() override {
    ParticipantEnableTest::SetUp();
    ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&qos_.discovery.enabled_transports,
                                                                   "builtin.udpv4", ','));
    qos_.discovery.metatraffic_transport_priority = 7;
    // The seconds and nanoseconds differ within each duration and between the settings, so a
    // builder that swaps the two halves or reads the wrong setting produces a wrong number.
    qos_.discovery_config.service_request_reader.nack_period = {3, 5};
    qos_.discovery_config.service_request_writer.heartbeat_period = {2, 9};
    qos_.discovery_config.service_request_writer_data_lifecycle.autodispose_unregistered_instances =
        DDS_BOOLEAN_FALSE;
    qos_.discovery_config.service_request_writer_data_lifecycle.autopurge_disposed_instances_delay = {4, 0};
    p_ = make();
    ASSERT_NE(p_, nullptr);
    // Points into the participant and owns nothing, so it is valid only as long as p_ is.
    self_ = &p_->_builtin;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&r_));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriterQos_initialize(&w_));
  }
  // Undoes SetUp in reverse: the two QoS objects were initialized last and are finalized before
  // the base class does its own teardown.
  void TearDown() override {
    DDS_DataReaderQos_finalize(&r_);
    DDS_DataWriterQos_finalize(&w_);
    ParticipantEnableTest::TearDown();
  }
  // A template because reader and writer QoS are unrelated types that share these two policies.
  // The expected transport and the priority of 7 are the ones SetUp put in the participant's
  // discovery settings.
  template <typename Q>
  void expectMetatrafficTransports(const Q &q) {
    EXPECT_EQ(strings(q.transport_selection.enabled_transports), std::vector<std::string>{"builtin.udpv4"});
    EXPECT_EQ(7, q.transport_priority.value);
  }

  DDS_DomainParticipant *p_ = nullptr;
  DDS_Builtin *self_ = nullptr;
  // One reader QoS and one writer QoS serve several builder calls within a test. Each builder must
  // therefore start from a fresh state, and the checks for absent properties fail if something
  // from the previous call survives.
  DDS_DataReaderQos r_;
  DDS_DataWriterQos w_;
};

TEST_F(BuiltinEndpointQosTest, GroupsShareOneAreaAndEnableWhatTheyCreate) {
  DDS_PublisherQos pub;
  DDS_SubscriberQos sub;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PublisherQos_initialize(&pub));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriberQos_initialize(&sub));
  // These three members are set to the opposite of what is expected, so the checks below show that
  // the functions write them and do not merely leave the initial values alone.
  pub.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  sub.presentation.coherent_access = DDS_BOOLEAN_TRUE;
  sub.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_FALSE;
  // The functions fill the caller's object and return that same pointer, not a shared or newly
  // allocated one.
  EXPECT_EQ(&pub, DDS_Builtin_get_default_publisher_qosI(&pub));
  EXPECT_EQ(&sub, DDS_Builtin_get_default_subscriber_qosI(&sub));
  EXPECT_EQ(DDS_TOPIC_PRESENTATION_QOS, pub.presentation.access_scope);
  EXPECT_EQ(DDS_TOPIC_PRESENTATION_QOS, sub.presentation.access_scope);
  EXPECT_FALSE(sub.presentation.coherent_access);
  EXPECT_FALSE(pub.presentation.ordered_access);
  EXPECT_TRUE(pub.entity_factory.autoenable_created_entities);
  EXPECT_TRUE(sub.entity_factory.autoenable_created_entities);
  EXPECT_TRUE(pub.exclusive_area.use_shared_exclusive_area);
  EXPECT_TRUE(sub.exclusive_area.use_shared_exclusive_area);
  DDS_PublisherQos_finalize(&pub);
  DDS_SubscriberQos_finalize(&sub);
}

TEST_F(BuiltinEndpointQosTest, DefaultWriterQosByTopicName) {
  struct Row {
    const char *name;
    DDS_Boolean secure;
    DDS_UnsignedLong objectId;
    DDS_Boolean serviceEndpoint;
    DDS_ReliabilityQosPolicyKind reliability;
    DDS_DurabilityQosPolicyKind durability;
    DDS_Long maxSamples;  // -1: the default's
  };
  // For the service request the secure flag changes the object id from 0x200 to 0xFF0200 and no
  // other column. The stateless message keeps 0x201 even with the flag set.
  const Row rows[] = {
      {"DDSServiceRequest", DDS_BOOLEAN_FALSE, 0x200, DDS_BOOLEAN_TRUE, DDS_RELIABLE_RELIABILITY_QOS,
       DDS_TRANSIENT_LOCAL_DURABILITY_QOS, -1},
      {"DDSServiceRequest", DDS_BOOLEAN_TRUE, 0xFF0200, DDS_BOOLEAN_TRUE, DDS_RELIABLE_RELIABILITY_QOS,
       DDS_TRANSIENT_LOCAL_DURABILITY_QOS, -1},
      {"DCPSParticipantStatelessMessage", DDS_BOOLEAN_TRUE, 0x201, DDS_BOOLEAN_FALSE,
       DDS_BEST_EFFORT_RELIABILITY_QOS, DDS_VOLATILE_DURABILITY_QOS, 1},
  };
  // An untouched QoS supplies the value for rows marked -1: the service-request rows compare
  // max_samples with this default, while the stateless row demands exactly 1.
  DDS_DataWriterQos defaults;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriterQos_initialize(&defaults));
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.secure ? " secure" : ""));
    // The same w_ goes through all three rows, so the second and third calls receive an object
    // full of the previous row's values.
    ASSERT_TRUE(DDS_Builtin_get_default_datawriter_qosI(self_, &w_, p_, row.name, row.secure));
    EXPECT_EQ(row.objectId, w_.protocol.rtps_object_id);
    EXPECT_EQ(row.serviceEndpoint, w_.protocol.vendor_specific_entity);
    EXPECT_TRUE(w_.protocol.meta_entity);
    EXPECT_EQ(row.reliability, w_.reliability.kind);
    EXPECT_EQ(row.durability, w_.durability.kind);
    EXPECT_EQ(row.maxSamples == -1 ? defaults.resource_limits.max_samples : row.maxSamples,
              w_.resource_limits.max_samples);
    EXPECT_EQ("512", propertyOf(w_, kWriterPool));
    EXPECT_EQ(1, DDS_PropertyQosPolicyHelper_get_number_of_properties(&w_.property)) << "reset before each";
  }
  // A name of the table without a writer of its own here.
  ApiLogCapture log;
  // An unsupported topic is refused with a log message. The capture was created just above, so the
  // message must come from this call and not from the rows before it.
  EXPECT_FALSE(DDS_Builtin_get_default_datawriter_qosI(self_, &w_, p_, "DCPSParticipantVolatileMessageSecure",
                                                       DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("unexpected builtin topic name"));
  DDS_DataWriterQos_finalize(&defaults);
}

TEST_F(BuiltinEndpointQosTest, ServiceRequestReadersAndWriter) {
  for (DDS_Boolean secure : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    SCOPED_TRACE(secure ? "secure" : "plain");
    ASSERT_TRUE(DDS_Builtin_get_service_request_datareader_qosI(self_, &r_, p_, secure));
    // The reader and the writer of the channel use the same object id for a given security
    // setting, as the matching writer check further down shows.
    EXPECT_EQ(secure ? 0xFF0200u : 0x200u, r_.protocol.rtps_object_id);
    EXPECT_TRUE(r_.protocol.vendor_specific_entity);
    EXPECT_TRUE(r_.protocol.meta_entity);
    EXPECT_EQ(DDS_KEEP_LAST_HISTORY_QOS, r_.history.kind);
    EXPECT_EQ(1, r_.history.depth);
    EXPECT_EQ(DDS_TRANSIENT_LOCAL_DURABILITY_QOS, r_.durability.kind);
    // The 3 and 5 come from service_request_reader in the participant's QoS, which shows that the
    // builder copies these settings from the participant and does not use fixed ones.
    EXPECT_EQ(3, r_.protocol.rtps_reliable_reader.nack_period.sec);
    EXPECT_EQ(5u, r_.protocol.rtps_reliable_reader.nack_period.nanosec);
    EXPECT_EQ("512", propertyOf(r_, kReaderPool));
    EXPECT_EQ("<absent>", propertyOf(r_, kIsolated)) << "the channel's readers match remote writers";
    expectMetatrafficTransports(r_);

    ASSERT_TRUE(DDS_Builtin_get_service_request_datawriter_qosI(nullptr, &w_, p_, secure)) << "self not used";
    EXPECT_EQ(secure ? 0xFF0200u : 0x200u, w_.protocol.rtps_object_id);
    EXPECT_TRUE(w_.protocol.vendor_specific_entity);
    EXPECT_EQ(1, w_.history.depth);
    EXPECT_EQ(2, w_.protocol.rtps_reliable_writer.heartbeat_period.sec);
    EXPECT_EQ(9u, w_.protocol.rtps_reliable_writer.heartbeat_period.nanosec);
    // False here, and 4 seconds below, come from the separate writer data lifecycle setting of the
    // participant; the heartbeat period comes from the writer protocol setting.
    EXPECT_FALSE(w_.writer_data_lifecycle.autodispose_unregistered_instances);
    EXPECT_EQ(4, w_.writer_data_lifecycle.autopurge_disposed_instances_delay.sec);
    expectMetatrafficTransports(w_);
  }
  // The user reader: isolated, with neither internal flag, and its own reliable-reader settings.
  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(self_, &r_, p_, "DDSServiceRequest"));
  EXPECT_EQ("true", propertyOf(r_, kIsolated));
  EXPECT_EQ("512", propertyOf(r_, kReaderPool));
  // The last pass of the loop left both flags true in r_, so false here means they were reset for
  // the user's reader.
  EXPECT_FALSE(r_.protocol.vendor_specific_entity);
  EXPECT_FALSE(r_.protocol.meta_entity);
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, r_.reliability.kind);
  EXPECT_TRUE(r_.reader_resource_limits.dynamically_allocate_fragmented_samples);
  // The user's reader shares the participant's service-request reader settings with the channel's
  // readers, hence the 3 seconds again.
  EXPECT_EQ(3, r_.protocol.rtps_reliable_reader.nack_period.sec);

  ApiLogCapture log;
  // Unlike the writer builder, which succeeded in the loop with a null self, the reader builder
  // requires it.
  EXPECT_FALSE(DDS_Builtin_get_service_request_datareader_qosI(nullptr, &r_, p_, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_Builtin_get_service_request_datareader_qosI(self_, &r_, nullptr, DDS_BOOLEAN_FALSE));
  // Self is null here too, yet the logged complaint is about writerQos, in line with self being
  // unused by this builder.
  EXPECT_FALSE(DDS_Builtin_get_service_request_datawriter_qosI(nullptr, nullptr, p_, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_Builtin_get_service_request_cache_datareader_qosI(self_, nullptr, &r_));
  EXPECT_TRUE(log.contains("self == ((void *)0)"));
  EXPECT_TRUE(log.contains("participant == ((void *)0)"));
  EXPECT_TRUE(log.contains("writerQos == ((void *)0)"));
}

TEST_F(BuiltinEndpointQosTest, ParticipantMessageReaders) {
  // The built-in subscriber's own reader of the stateless topic is isolated...
  ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(self_, &r_, p_, "DCPSParticipantStatelessMessage"));
  EXPECT_EQ("true", propertyOf(r_, kIsolated));
  EXPECT_EQ(DDS_BEST_EFFORT_RELIABILITY_QOS, r_.reliability.kind);
  EXPECT_EQ(DDS_VOLATILE_DURABILITY_QOS, r_.durability.kind);
  // -1 means unlimited. The reader does not mirror the writer of the same topic, which the table
  // test above expects to hold a single sample.
  EXPECT_EQ(-1, r_.resource_limits.max_samples);
  EXPECT_TRUE(r_.reader_resource_limits.disable_fragmentation_support);

  // ... the channel's reader is not, and hashes its samples.
  ASSERT_TRUE(DDS_Builtin_get_participant_stateless_datareader_qosI(self_, &r_, p_));
  // The previous call set this property to true in the same object, so its absence also shows that
  // the builder cleared the property list.
  EXPECT_EQ("<absent>", propertyOf(r_, kIsolated));
  EXPECT_EQ("true", propertyOf(r_, kSampleHash));
  EXPECT_EQ(0x201u, r_.protocol.rtps_object_id);
  EXPECT_FALSE(r_.protocol.vendor_specific_entity);
  EXPECT_TRUE(r_.protocol.meta_entity);
  // The channel's stateless reader holds at most one sample from each remote writer; the secure
  // volatile reader below lifts the bound to -1.
  EXPECT_EQ(1, r_.reader_resource_limits.max_samples_per_remote_writer);
  expectMetatrafficTransports(r_);

  ASSERT_TRUE(DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI(self_, &r_, p_));
  EXPECT_EQ(0xFF0202u, r_.protocol.rtps_object_id);
  EXPECT_TRUE(r_.protocol.meta_entity);
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, r_.reliability.kind);
  // Reliable delivery with keep-all history means samples are not replaced by newer ones, so the
  // per-writer limit has to be unlimited as well. This is the opposite of the stateless reader on
  // each count.
  EXPECT_EQ(DDS_KEEP_ALL_HISTORY_QOS, r_.history.kind);
  EXPECT_EQ(-1, r_.reader_resource_limits.max_samples_per_remote_writer);
  EXPECT_EQ(32, r_.reader_resource_limits.initial_infos);
  EXPECT_EQ(512, r_.reader_resource_limits.max_fragments_per_sample);
  // A zero maximum delay lets the reader answer heartbeats immediately. Both halves are checked
  // because either one alone could hide a remaining delay.
  EXPECT_EQ(0, r_.protocol.rtps_reliable_reader.max_heartbeat_response_delay.sec);
  EXPECT_EQ(0u, r_.protocol.rtps_reliable_reader.max_heartbeat_response_delay.nanosec);
  EXPECT_EQ("true", propertyOf(r_, kSampleHash));
  expectMetatrafficTransports(r_);
}

TEST_F(BuiltinEndpointQosTest, ParticipantMessageWriters) {
  ASSERT_TRUE(DDS_Builtin_get_participant_stateless_datawriter_qosI(self_, &w_, p_));
  EXPECT_EQ(0x201u, w_.protocol.rtps_object_id);
  // Both message writers must ask for zero CDR padding; the same check is repeated for the secure
  // volatile writer.
  EXPECT_EQ(DDS_ZERO_CDR_PADDING, w_.type_support.cdr_padding_kind);
  EXPECT_EQ(1, w_.protocol.rtps_reliable_writer.heartbeats_per_max_samples);
  expectMetatrafficTransports(w_);

  ASSERT_TRUE(DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI(self_, &w_, p_));
  EXPECT_EQ(0xFF0202u, w_.protocol.rtps_object_id);
  EXPECT_FALSE(w_.protocol.vendor_specific_entity);
  EXPECT_TRUE(w_.protocol.meta_entity);
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, w_.reliability.kind);
  // With reliable keep-all history a write can block when no room is left, and this caps the wait
  // at 5 seconds.
  EXPECT_EQ(5, w_.reliability.max_blocking_time.sec);
  EXPECT_EQ(DDS_KEEP_ALL_HISTORY_QOS, w_.history.kind);
  // Samples are unlimited, but they all belong to one instance.
  EXPECT_EQ(-1, w_.resource_limits.max_samples);
  EXPECT_EQ(1, w_.resource_limits.max_instances);
  EXPECT_EQ(1, w_.resource_limits.initial_samples) << "the stateless writer's own";
  EXPECT_EQ(1, w_.writer_resource_limits.max_concurrent_blocking_threads);
  EXPECT_EQ(1, w_.ownership_strength.value);
  const DDS_RtpsReliableWriterProtocol_t &rw = w_.protocol.rtps_reliable_writer;
  // 8000000 nanoseconds are 8 milliseconds.
  EXPECT_EQ(8000000u, rw.fast_heartbeat_period.nanosec);
  // An infinite period means no periodic virtual heartbeat ever falls due.
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, rw.virtual_heartbeat_period.sec);
  EXPECT_EQ(25000, rw.max_heartbeat_retries);
  // 9 times 1024 bytes per response to a NACK.
  EXPECT_EQ(9216, rw.max_bytes_per_nack_response);
  EXPECT_EQ(50, rw.send_window_decrease_factor);
  EXPECT_EQ(DDS_ZERO_CDR_PADDING, w_.type_support.cdr_padding_kind);
  expectMetatrafficTransports(w_);

  ApiLogCapture log;
  EXPECT_FALSE(DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI(nullptr, &w_, p_));
  EXPECT_FALSE(DDS_Builtin_get_participant_stateless_datareader_qosI(self_, &r_, nullptr));
  // An exact count: each of the two refused calls logs its failed precondition once and goes no
  // further.
  EXPECT_EQ(2, log.count("!precondition"));
}

// The length-limit property builders: order, the three optional ones, and a name already present.
TEST(BuiltinLimitProperties, OrderOptionalOnesAndARepeatedName) {
  DDS_DataReaderQos q;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&q));
  // Four different numbers tie each argument to a property: the fourth argument must turn up as
  // the text "4" under the fourth name.
  ASSERT_TRUE(DDS_Builtin_create_participant_propertiesI(&q.property, 1, 2, 3, 4));
  EXPECT_EQ(names(q.property),
            (std::vector<std::string>{"DiscBuiltinUserDataMaxLength", "DiscBuiltinPropertyListMaxLength",
                                      "DiscBuiltinPropertyStringMaxLength", "DiscTransportInfoListMaxLength"}));
  EXPECT_EQ("4", propertyOf(q, "DiscTransportInfoListMaxLength"));
  // The limits are for local use, so they are not marked to be sent to other participants.
  EXPECT_FALSE(q.property.value[0].propagate);

  struct Optional {
    DDS_Long value;
    bool present;
  };
  // The optional properties are added only for values above zero. The list takes both sides of
  // that boundary, 0 and 1, together with a negative value and the largest DDS_Long.
  for (const Optional &o : {Optional{0, false}, Optional{-1, false}, Optional{1, true}, Optional{2147483647, true}}) {
    SCOPED_TRACE(o.value);
    DDS_DataReaderQos e;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&e));
    // The first twelve limits are 10 to 21 and always produce a property. The last three share one
    // value, so the optional ones appear or stay out together. The 17 expected under "DiscBSTODAT"
    // below is the eighth argument.
    ASSERT_TRUE(DDS_Builtin_create_endpoint_propertiesI(&e.property, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                        o.value, o.value, o.value));
    const std::vector<std::string> got = names(e.property);
    // Twelve required properties, or fifteen with the optional three.
    ASSERT_EQ(got.size(), o.present ? 15u : 12u);
    EXPECT_EQ(got.front(), "DiscBuiltinUserDataMaxLength");
    EXPECT_EQ(got[11], "DiscBuiltinPropertyStringMaxLength");
    EXPECT_EQ("17", propertyOf(e, "DiscBSTODAT"));
    if (o.present) {
      // Index 11 is the last required name, so the optional ones follow at 12 to 14 and the order
      // of the required ones does not depend on them.
      EXPECT_EQ(got[12], "DiscBuiltinCFTPropertyMaxLength");
      EXPECT_EQ(got[14], "DiscBuiltinLocatorFilterExpMaxLength");
      EXPECT_EQ(std::to_string(o.value), propertyOf(e, "DiscBuiltinLocatorFilterSeqMaxLength"));
    }
    DDS_DataReaderQos_finalize(&e);
  }

  // A policy that already holds the third name: the first two are added, then the builder stops.
  DDS_DataReaderQos r;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&r));
  // Seeds the policy with a name that the endpoint builder also adds, using 99 to recognize the
  // original entry later.
  ASSERT_TRUE(DDS_Builtin_create_topic_propertiesI(&r.property, 99));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_Builtin_create_endpoint_propertiesI(&r.property, -5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                       1, 1, 1));
  EXPECT_TRUE(log.contains("topic data max length property"));
  // Nothing is rolled back on failure. The seeded name stays first, the two added before the clash
  // remain behind it, and none of the later names is present, so a caller that gets false holds a
  // partly filled policy.
  EXPECT_EQ(names(r.property), (std::vector<std::string>{"DiscBuiltinTopicDataMaxLength", "DiscBuiltinUserDataMaxLength",
                                                         "DiscBuiltinTopicGroupDataMaxLength"}));
  // A required limit is stored as signed text even when negative, whereas a negative optional
  // limit leaves its property out.
  EXPECT_EQ("-5", propertyOf(r, "DiscBuiltinUserDataMaxLength"));
  // The clash does not overwrite the existing entry.
  EXPECT_EQ("99", propertyOf(r, "DiscBuiltinTopicDataMaxLength"));
  DDS_DataReaderQos_finalize(&r);
  DDS_DataReaderQos_finalize(&q);
}

}  // namespace
}  // namespace korvane::test
