// A data reader's QoS read back and changed: the round trip and the object id it reports, the
// policies fixed at creation (on a reader not enabled too), the limits of a topic without key, the
// default sentinel, the factory's hooks, the property change epoch, and a refused change that
// leaves nothing on the heap however often it is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "api/pubsub/data_reader.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_transport_seq.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Counted from the start, so that every block of the tests is seen allocated and released.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Ties finalize to scope exit, so what a test puts into the QoS is released even when a failing
// ASSERT returns early. Copying is deleted to keep one initialize matched by exactly one finalize.
struct ScopedReaderQos {
  DDS_DataReaderQos qos;
  ScopedReaderQos() { DDS_DataReaderQos_initialize(&qos); }
  ~ScopedReaderQos() { DDS_DataReaderQos_finalize(&qos); }
  ScopedReaderQos(const ScopedReaderQos &) = delete;
  ScopedReaderQos &operator=(const ScopedReaderQos &) = delete;
};

// Builds the entity id from the last four of the sixteen key hash bytes, most significant first:
// 00, 00, 12, 07 (hex) give 0x00001207. The bytes are widened to uint32_t before shifting, since a
// byte promoted to int and shifted by 24 could reach the sign bit. Callers shift the result right
// by 8 to compare it with rtps_object_id, so 0x00001207 becomes 0x12.
uint32_t entityIdOf(DDS_DataReader *reader) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&reader->_entity);
  return (uint32_t{h.keyHash[12]} << 24) | (uint32_t{h.keyHash[13]} << 16) | (uint32_t{h.keyHash[14]} << 8) |
         h.keyHash[15];
}

// Offers each test two subscribers, so that it can pick an enabled reader or one that stays
// disabled. The choice matters: some policies are refused on an enabled reader for that reason
// alone, which would hide the check a test is after.
class DataReaderQosTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so without this check the
    // subscribers would be created on a fixture that is half built.
    if (HasFatalFailure()) return;
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
    quietSubscriber_ = createQuietSubscriber();
    ASSERT_NE(quietSubscriber_, nullptr);
  }
  void TearDown() override {
    // The hooks hang off the factory and not off the test, and listener_data may point to a
    // HookRecord local to a test body that has already returned. They are therefore cleared before
    // the base class takes its entities down.
    DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
    if (hooks != nullptr) {
      // The two functions go before their data: in the other order a call could find a hook still
      // installed with null data, which the hooks here dereference without checking.
      hooks->on_before_datareader_qos_set.store(nullptr);
      hooks->on_after_datareader_qos_set.store(nullptr);
      hooks->listener_data.store(nullptr);
    }
    PubSubFixture::TearDown();
  }
  // Its readers are enabled on creation, which the round-trip test asserts before it goes on.
  DDS_Subscriber *subscriber_ = nullptr;
  // Its readers stay disabled.
  DDS_Subscriber *quietSubscriber_ = nullptr;
};

// Two round trips over one enabled reader: first the reported QoS goes back unchanged, then once
// more with object id 0 and a new deadline. The first shows that set_qos accepts the concrete id
// that get_qos reports, the second that 0 is neither taken as a change nor stored.
TEST_F(DataReaderQosTest, GetThenSetSucceedsAndReportsTheActualObjectId) {
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(DDS_Entity_is_enabled(&reader->_entity));
  ScopedReaderQos qos;
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos.qos)) << log.text();
  EXPECT_NE(0u, qos.qos.protocol.rtps_object_id);
  // The object id is the entity id without its lowest byte, hence the shift: entity id 0x00001207
  // must be reported as 0x12.
  EXPECT_EQ(entityIdOf(reader) >> 8, qos.qos.protocol.rtps_object_id);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &qos.qos)) << log.text();
  // 0 stands for the current id, now and after.
  qos.qos.protocol.rtps_object_id = 0;
  // The deadline changes together with the zero id, so reading 6 seconds back later proves that
  // the call was carried out and that the id was resolved in a change that took effect.
  qos.qos.deadline.period = DDS_Duration_t{6, 0};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &qos.qos)) << log.text();
  ScopedReaderQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &after.qos));
  EXPECT_EQ(entityIdOf(reader) >> 8, after.qos.protocol.rtps_object_id);
  EXPECT_EQ(6, after.qos.deadline.period.sec);
}

// Passes null for one argument at a time, so that each refusal can be put down to that argument.
// The last call is the exception, with every argument null.
TEST_F(DataReaderQosTest, NullArgumentsAreRefusedByName) {
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ScopedReaderQos qos;
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_qos(nullptr, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_qos(reader, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_set_qos(nullptr, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_set_qos(reader, nullptr));
  // The exact count ties this message to the two calls with a null qos; the two with a null reader
  // must not log it. The newline ends the name, so that a longer name beginning with "qos" does
  // not match.
  EXPECT_EQ(2, log.count("ERROR: Bad parameter: qos\n")) << log.text();
  // A real place for the result, so that in the second epoch call the null reader is the one thing
  // wrong.
  DDS_UnsignedLongLong epoch = 0;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_property_change_epoch(reader, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: property_change_epoch")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_property_change_epoch(nullptr, &epoch));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_set_qos_with_profile(nullptr, nullptr, nullptr));
}

// Each change names the first policy of the table it touches; a reader not enabled refuses them
// just the same.
TEST_F(DataReaderQosTest, PoliciesFixedAtCreationNeverChange) {
  DDS_DataReader *reader = createReader(quietSubscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  // DDS lets many policies change until the entity is enabled. Checking that this reader is
  // disabled makes sure the refusals below come from the policy being fixed at creation and not
  // from the enabled state.
  ASSERT_FALSE(DDS_Entity_is_enabled(&reader->_entity));
  // One row makes one change to a QoS just read from the reader. The lambdas capture nothing, so
  // that they convert to a plain function pointer; what they need of the reader, its entity id,
  // comes in as objectId. The policy is the name the log must carry.
  struct Row {
    const char *what;
    void (*change)(DDS_DataReaderQos *qos, uint32_t objectId);
    const char *policy;
  };
  // The row with another object id takes (id >> 8) + 1, so a reader with entity id 0x00001207 is
  // asked to become 0x13. A 0 would not do, as it stands for the current id and is accepted.
  const Row rows[] = {
      {"unicast alone",
       [](DDS_DataReaderQos *q, uint32_t) {
         // ASSERT is allowed here because the lambda returns void, but it leaves only the lambda:
         // on failure the test is marked failed and the loop still goes on to set_qos.
         ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&q->unicast.value, 1, 1));
         DDS_TransportUnicastSettingsSeq_get_reference(&q->unicast.value, 0)->receive_port = 7411;
       },
       "unicast"},
      {"selection and unicast",
       [](DDS_DataReaderQos *q, uint32_t) {
         // Both policies differ from the reader's in this row, and the log must name the selection
         // alone. It pins the order of the comparison: selection is looked at before unicast, and
         // the first difference ends it.
         ASSERT_TRUE(DDS_StringSeq_ensure_length(&q->transport_selection.enabled_transports, 1, 1));
         DDS_String_replace(&q->transport_selection.enabled_transports[0], "udpv4");
         ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&q->unicast.value, 1, 1));
         DDS_TransportUnicastSettingsSeq_get_reference(&q->unicast.value, 0)->receive_port = 7411;
       },
       "selection"},
      {"multicast",
       [](DDS_DataReaderQos *q, uint32_t) {
         ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&q->multicast.value, 1, 1));
         DDS_TransportMulticastSettings_t *s = DDS_TransportMulticastSettingsSeq_get_reference(&q->multicast.value, 0);
         DDS_String_replace(&s->receive_address, "239.255.0.9");
         s->receive_port = 7433;
       },
       "multicast"},
      {"encapsulation",
       [](DDS_DataReaderQos *q, uint32_t) {
         // Two sequences are nested here, and each must be given its length before its element 0
         // is used: first the settings, then the transports inside that setting.
         ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&q->encapsulation.value, 1, 1));
         DDS_TransportEncapsulationSettings_t &e = q->encapsulation.value[0];
         ASSERT_TRUE(DDS_StringSeq_ensure_length(&e.transports, 1, 1));
         DDS_String_replace(&e.transports[0], "udpv4");
       },
       "encapsulation"},
      {"another object id", [](DDS_DataReaderQos *q, uint32_t id) { q->protocol.rtps_object_id = (id >> 8) + 1; },
       "protocol"},
      {"vendor-specific entity",
       [](DDS_DataReaderQos *q, uint32_t) { q->protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE; },
       "protocol.vendor_specific_entity"},
      {"meta entity", [](DDS_DataReaderQos *q, uint32_t) { q->protocol.meta_entity = DDS_BOOLEAN_TRUE; },
       "protocol.meta_entity"},
  };
  for (const Row &r : rows) {
    // Read afresh for each row, so that a row differs from the reader by its own change and
    // carries nothing over from the row before.
    ScopedReaderQos qos;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos.qos));
    r.change(&qos.qos, entityIdOf(reader));
    // Created after get_qos and the change, and once per row, so the count below covers this one
    // set_qos call.
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataReader_set_qos(reader, &qos.qos)) << r.what << log.text();
    // The newline is part of the check: without it the row expecting "protocol" would also be
    // satisfied by a message about protocol.meta_entity. The count of one shows that a refusal
    // names its policy once and does not go on to list others.
    EXPECT_EQ(1, log.count(std::string("ERROR: Trying to change immutable policy ") + r.policy + "\n"))
        << r.what << log.text();
  }
  // What get_qos reports (the resolved multicast among it) passes every comparison.
  ScopedReaderQos same;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &same.qos));
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &same.qos)) << log.text();
}

// A participant whose multicast mapping gives every topic one address: a reader that asks for an
// automatic address keeps the address the mapping gave it, and set_qos compares with that value,
// not with what the reader was created with.
class DataReaderResolvedMulticastTest : public DataReaderQosTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    DDS_TransportMulticastMappingSeq &mappings = qos->multicast_mapping.value;
    ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&mappings, 1, 1));
    DDS_TransportMulticastMapping_t &mapping = mappings[0];
    DDS_String_replace(&mapping.addresses, "239.255.1.7");
    DDS_String_replace(&mapping.topic_expression, "*");
  }
};

// Creates a reader with an automatic multicast setting, then offers set_qos two candidates: the
// QoS the reader reports, which must pass, and the QoS it was created with, which must be refused.
// The pair shows which of the two the comparison is made against.
TEST_F(DataReaderResolvedMulticastTest, MulticastIsComparedWithTheResolvedValue) {
  ScopedReaderQos created;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_get_default_datareader_qos(quietSubscriber_, &created.qos));
  created.qos.multicast.kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&created.qos.multicast.value, 1, 1));
  DDS_String_replace(&created.qos.multicast.value[0].receive_address, "");
  // The port is chosen here and not by the mapping, so the reported setting must be a blend: the
  // address from the mapping and port 7455 from this request.
  created.qos.multicast.value[0].receive_port = 7455;
  ApiLogCapture log;
  DDS_DataReader *reader = createReader(quietSubscriber_, keyedTopic_, &created.qos);
  ASSERT_NE(reader, nullptr) << log.text();
  ScopedReaderQos reported;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &reported.qos));
  ASSERT_EQ(1, reported.qos.multicast.value.length());
  EXPECT_STREQ("239.255.1.7", reported.qos.multicast.value[0].receive_address);
  EXPECT_EQ(7455, reported.qos.multicast.value[0].receive_port);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &reported.qos)) << log.text();
  // Drops what creation and the accepted change logged, so that the count of one below belongs to
  // the refusal alone.
  log.clear();
  // The QoS the reader was created with is no longer what it keeps.
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataReader_set_qos(reader, &created.qos));
  EXPECT_EQ(1, log.count("ERROR: Trying to change immutable policy multicast\n")) << log.text();
}

// A topic without key: three pairs of limits must agree, two of them unless the per-instance
// value is unlimited, the initial remote writers always. A keyed topic takes every row.
TEST_F(DataReaderQosTest, LimitsOfATopicWithoutKey) {
  // Both readers come from the quiet subscriber because DDS does not let resource limits change on
  // an enabled entity; an enabled reader could refuse a row before its pairs were ever compared.
  DDS_DataReader *keyless = createReader(quietSubscriber_, stringTopic_);
  DDS_DataReader *keyed = createReader(quietSubscriber_, keyedTopic_);
  ASSERT_NE(keyless, nullptr);
  ASSERT_NE(keyed, nullptr);
  struct Row {
    const char *what;
    void (*change)(DDS_DataReaderQos *qos);
    const char *pair;  // null: accepted
  };
  const Row rows[] = {
      {"samples 100 / 50",
       [](DDS_DataReaderQos *q) {
         // Both values are finite and differ, which a topic without key must refuse: it has a
         // single instance, so a limit per instance and a total limit describe the same thing.
         q->resource_limits.max_samples = 100;
         q->resource_limits.max_samples_per_instance = 50;
       },
       "max_samples and max_samples_per_instance"},
      {"samples 100 / unlimited",
       [](DDS_DataReaderQos *q) {
         q->resource_limits.max_samples = 100;
         // The same total as in the row before, but with no limit per instance there is nothing
         // for it to disagree with.
         q->resource_limits.max_samples_per_instance = DDS_LENGTH_UNLIMITED;
       },
       nullptr},
      {"remote writers 4 / 2",
       [](DDS_DataReaderQos *q) {
         q->reader_resource_limits.max_remote_writers = 4;
         q->reader_resource_limits.max_remote_writers_per_instance = 2;
       },
       "max_remote_writers and max_remote_writers_per_instance"},
      {"remote writers 4 / unlimited",
       [](DDS_DataReaderQos *q) {
         q->reader_resource_limits.max_remote_writers = 4;
         q->reader_resource_limits.max_remote_writers_per_instance = DDS_LENGTH_UNLIMITED;
       },
       nullptr},
      {"initial remote writers 2 / 1",
       [](DDS_DataReaderQos *q) {
         // This pair has no exception for an unlimited value, so there is no accepted counterpart
         // to this row.
         q->reader_resource_limits.initial_remote_writers = 2;
         q->reader_resource_limits.initial_remote_writers_per_instance = 1;
       },
       "initial_remote_writers and initial_remote_writers_per_instance"},
  };
  for (const Row &r : rows) {
    for (DDS_DataReader *reader : {keyless, keyed}) {
      ScopedReaderQos qos;
      // An accepted row stays in the reader, so later rows build on it. Both readers reach the
      // last row with max_remote_writers at 4 from the row before, which leaves room for the 2
      // initial writers it asks for. Reordering the rows would change that.
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos.qos));
      r.change(&qos.qos);
      ApiLogCapture log;
      const DDS_ReturnCode_t result = DDS_DataReader_set_qos(reader, &qos.qos);
      // The refusal needs both a topic without key and a row that names a pair. The keyed reader
      // runs through the same rows as a control, showing that the values themselves are
      // acceptable.
      if (reader == keyless && r.pair != nullptr) {
        EXPECT_EQ(DDS_RETCODE_INCONSISTENT_POLICY, result) << r.what << log.text();
        // Two messages are expected: one names the pair that disagrees, the other states the
        // overall result.
        EXPECT_TRUE(log.contains(std::string("inconsistent QoS policies: ") + r.pair + "\n")) << r.what << log.text();
        EXPECT_TRUE(log.contains("ERROR: Inconsistent QoS\n")) << r.what << log.text();
      } else {
        EXPECT_EQ(DDS_RETCODE_OK, result) << r.what << (reader == keyed ? " keyed" : " keyless") << log.text();
      }
    }
  }
}

// The reader is created before the subscriber's default changes, so the 5 seconds found at the end
// can have reached it only through set_qos with the sentinel.
TEST_F(DataReaderQosTest, TheDefaultSentinelTakesTheSubscribersDefaultReaderQos) {
  DDS_DataReader *reader = createReader(quietSubscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ScopedReaderQos stored;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_get_default_datareader_qos(quietSubscriber_, &stored.qos));
  // Starts from the stored default and alters the deadline alone, so the sentinel does not bring
  // in a difference in a policy fixed at creation, which would turn the call into a refusal.
  stored.qos.deadline.period = DDS_Duration_t{5, 0};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_set_default_datareader_qos(quietSubscriber_, &stored.qos));
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &DDS_DATAREADER_QOS_DEFAULT)) << log.text();
  ScopedReaderQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &after.qos));
  EXPECT_EQ(5, after.qos.deadline.period.sec);
}

// A subscriber whose default reader QoS comes from a profile: DEFAULT is resolved for the reader's
// own topic, through the profile's topic filter.
TEST_F(DataReaderQosTest, TheDefaultSentinelIsResolvedForTheReadersTopicName) {
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  // One profile with two reader QoS entries: topics whose name matches "Keyed*" get a deadline of
  // 11 seconds, the others 12. The two values differ only to show which entry was chosen.
  directory.write(R"(<dds>
  <qos_library name="RL">
    <qos_profile name="PerTopic">
      <datareader_qos topic_filter="Keyed*"><deadline><period><sec>11</sec><nanosec>0</nanosec></period></deadline></datareader_qos>
      <datareader_qos><deadline><period><sec>12</sec><nanosec>0</nanosec></period></deadline></datareader_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  // The profile is written after the factory was set up, so it must be loaded before the
  // subscriber can be pointed at RL and PerTopic.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_reload_profiles(factory_));
  // Both readers exist before the profile becomes the default, so their creation cannot be what
  // gives them 11 and 12 seconds.
  DDS_DataReader *keyed = createReader(quietSubscriber_, keyedTopic_);
  DDS_DataReader *other = createReader(quietSubscriber_, stringTopic_);
  ASSERT_NE(keyed, nullptr);
  ASSERT_NE(other, nullptr);
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_set_default_datareader_qos_with_profile(quietSubscriber_, "RL", "PerTopic"))
      << log.text();
  // The same sentinel through the same subscriber must give two results, 11 for the keyed topic
  // and 12 for the string topic. Had the default been resolved once for the subscriber, both
  // readers would show the same number.
  for (const auto &[reader, sec] : {std::pair{keyed, 11}, std::pair{other, 12}}) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &DDS_DATAREADER_QOS_DEFAULT)) << sec << log.text();
    ScopedReaderQos after;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &after.qos));
    EXPECT_EQ(sec, after.qos.deadline.period.sec);
  }
  // The subscriber's default is moved off the profile before the profiles are unloaded, so that it
  // no longer refers to one that is about to go.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_set_default_datareader_qos(quietSubscriber_, &DDS_DATAREADER_QOS_DEFAULT));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_unload_profiles(factory_));
}

// What the test and the two hooks share, reached through listener_data. The test sets veto, which
// the before hook hands back as its verdict; the hooks fill in the rest. deadlineSeen starts at
// -1, so a hook that never ran cannot be mistaken for one that saw a real deadline.
struct HookRecord {
  int before = 0;
  int after = 0;
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  DDS_ReturnCode_t seen = DDS_RETCODE_OK;
  int64_t deadlineSeen = -1;
};

// Makes three changes with the hooks installed: one the hook vetoes, the same one let through, and
// one the library itself refuses. The after hook must report the final code in each case.
TEST_F(DataReaderQosTest, TheBeforeHookSeesTheResolvedQosAndCanVetoTheChange) {
  DDS_DataReader *reader = createReader(quietSubscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks, nullptr);
  HookRecord record;
  // Stored before the functions, so that a hook is never installed while its data is still null.
  hooks->listener_data.store(&record);
  hooks->on_before_datareader_qos_set.store(
      [](void *, void *argument, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *data) -> void * {
        auto *r = static_cast<HookRecord *>(data);
        ++r->before;
        // The argument is read as a plain reader QoS. Had the sentinel been passed on unresolved,
        // the 8 seconds set as the subscriber's default would not be found here.
        r->deadlineSeen = static_cast<const DDS_DataReaderQos *>(argument)->deadline.period.sec;
        *retcode = r->veto;
        return nullptr;
      });
  hooks->on_after_datareader_qos_set.store([](void *, DDS_ReturnCode_t retcode, void *, void *data) {
    auto *r = static_cast<HookRecord *>(data);
    ++r->after;
    r->seen = retcode;
  });
  ScopedReaderQos stored;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_get_default_datareader_qos(quietSubscriber_, &stored.qos));
  stored.qos.deadline.period = DDS_Duration_t{8, 0};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_set_default_datareader_qos(quietSubscriber_, &stored.qos));

  // A code that the change would not produce by itself, so getting it back from set_qos shows that
  // the hook's verdict is returned as it is.
  record.veto = DDS_RETCODE_UNSUPPORTED;
  EXPECT_EQ(DDS_RETCODE_UNSUPPORTED, DDS_DataReader_set_qos(reader, &DDS_DATAREADER_QOS_DEFAULT));
  EXPECT_EQ(8, record.deadlineSeen) << "the hook sees the default, not the sentinel";
  EXPECT_EQ(DDS_RETCODE_UNSUPPORTED, record.seen);
  ScopedReaderQos unchanged;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &unchanged.qos));
  // The veto comes before anything is applied: the reader must not have picked up the 8 seconds.
  EXPECT_NE(8, unchanged.qos.deadline.period.sec);

  record.veto = DDS_RETCODE_OK;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &DDS_DATAREADER_QOS_DEFAULT));
  EXPECT_EQ(DDS_RETCODE_OK, record.seen);
  // One vetoed and one accepted call make two of each, so the after hook runs for a vetoed change
  // as well. The calls to get_qos and to the subscriber's default in between add nothing.
  EXPECT_EQ(2, record.before);
  EXPECT_EQ(2, record.after);
  // A refused QoS reaches the after hook with its code.
  ScopedReaderQos bad;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &bad.qos));
  // The veto is still OK at this point, so the refusal that reaches the after hook comes from the
  // policy check and not from the before hook.
  bad.qos.protocol.meta_entity = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataReader_set_qos(reader, &bad.qos));
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, record.seen);
}

TEST_F(DataReaderQosTest, AnAnnouncedChangeAdvancesThePropertyChangeEpoch) {
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_UnsignedLongLong before = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_property_change_epoch(reader, &before));
  ScopedReaderQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos.qos));
  // User data may change on an enabled DDS reader and is passed on to other participants through
  // discovery, which makes it a change that has to be announced.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&qos.qos.user_data.value, 3, 3));
  qos.qos.user_data.value[0] = 'R';
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos(reader, &qos.qos)) << log.text();
  DDS_UnsignedLongLong after = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_property_change_epoch(reader, &after));
  // Checks that the epoch grew, not by how much, so that a change may advance it by more than one
  // step.
  EXPECT_GT(after, before);
}

// The service refuses the change after the conversion made its arrays (a property list, so that
// there is one): every refusal releases them, so a thousand leave the heap where it was.
TEST_F(DataReaderQosTest, RefusedChangesLeaveNothingOnTheHeap) {
  // The last check compares two readings of the allocation counter; without monitoring it could
  // pass whatever was leaked.
  ASSERT_TRUE(g_heapMonitoring);
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ScopedReaderQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos.qos));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&qos.qos.property, "korvane.test.refused", "x",
                                                                     DDS_BOOLEAN_TRUE));
  // The history kind is the service's to refuse on an enabled reader.
  qos.qos.history.kind = qos.qos.history.kind == DDS_KEEP_ALL_HISTORY_QOS ? DDS_KEEP_LAST_HISTORY_QOS
                                                                          : DDS_KEEP_ALL_HISTORY_QOS;
  {
    // The refusal is first checked once, with its message. Because this happens before the
    // baseline is taken, anything a first refusal allocates just once is not counted as a leak,
    // and the capture is gone again by then.
    ApiLogCapture log;
    ASSERT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataReader_set_qos(reader, &qos.qos)) << log.text();
    EXPECT_TRUE(log.contains("ERROR: Failed to set reader QoS")) << log.text();
  }
  // The limit at the end is a tenth of this, 100 blocks: far below the 1000 that a single block
  // lost per refusal would add, yet with room for what other threads hold.
  constexpr int kRefusals = 1000;
  // Takes up the messages of the thousand refusals. It is created before the baseline and lives
  // past the second reading, so its own set-up does not show up in the difference.
  ApiLogCapture quiet;
  // Signed, because other threads may release blocks in the meantime and the difference can then
  // fall below zero.
  const int64_t outstanding = QEXOsapiHeap_g_outstandingAllocations.load();
  for (int i = 0; i < kRefusals; ++i) {
    ASSERT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataReader_set_qos(reader, &qos.qos)) << i;
  }
  // The participant's own threads may hold a few blocks at either count; a leak per refusal
  // would leave a thousand.
  EXPECT_LT(QEXOsapiHeap_g_outstandingAllocations.load() - outstanding, kRefusals / 10);
}

}  // namespace
}  // namespace korvane::test
