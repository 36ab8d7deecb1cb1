// A data writer's QoS read back and changed: the round trip, the object id it reports, the
// policies that never change, the limits of a topic without key, the default sentinel, the
// factory's hooks around the change and the change from a profile.
#include <gtest/gtest.h>

#include <cstdint>

#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

// Changes a writer's QoS in a local copy, sets it, and judges the result by the return code, the
// captured log and a second read into another copy. The copies live in a scoped holder that
// finalizes them even when an ASSERT returns early; it cannot be copied, since two holders would
// finalize the same contents. Most tests use a writer of the quiet publisher, which stays
// disabled. The hook tests place two functions in the factory's listener that report into a record
// owned by the fixture, and TearDown takes them out again.
struct ScopedWriterQos {
  DDS_DataWriterQos qos;
  ScopedWriterQos() { DDS_DataWriterQos_initialize(&qos); }
  ~ScopedWriterQos() { DDS_DataWriterQos_finalize(&qos); }
  ScopedWriterQos(const ScopedWriterQos &) = delete;
  ScopedWriterQos &operator=(const ScopedWriterQos &) = delete;
};

// Assembles the last four bytes of the 16-byte key hash, highest byte first. Bytes 00 00 05 02
// give 0x00000502; callers shift right by 8 to drop the lowest byte and get the object id 5. The
// widening before each shift keeps a first byte of 0x80 or more from overflowing a signed int.
uint32_t entityIdOf(DDS_DataWriter *writer) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(&writer->_entity);
  return (uint32_t{h.keyHash[12]} << 24) | (uint32_t{h.keyHash[13]} << 16) | (uint32_t{h.keyHash[14]} << 8) |
         h.keyHash[15];
}

class DataWriterQosTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // Without this check, a fatal failure in the base SetUp would not stop the publishers from
    // being created on an incomplete fixture.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
    quietPublisher_ = createQuietPublisher();
    ASSERT_NE(quietPublisher_, nullptr);
  }
  // Runs for every test of the family, with or without hooks, and clears the slots before the base
  // fixture is torn down. The functions go before their data because they dereference the data
  // pointer without a check.
  void TearDown() override {
    DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
    if (hooks != nullptr) {
      hooks->on_before_datawriter_qos_set.store(nullptr);
      hooks->on_after_datawriter_qos_set.store(nullptr);
      hooks->listener_data.store(nullptr);
    }
    PubSubFixture::TearDown();
  }
  DDS_Publisher *publisher_ = nullptr;
  // Its writers stay disabled, so that the presentation layer changes every mutable policy.
  DDS_Publisher *quietPublisher_ = nullptr;
};

TEST_F(DataWriterQosTest, GetThenSetSucceedsAndReportsTheActualObjectId) {
  DDS_DataWriter *writer = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(DDS_Entity_is_enabled(&writer->_entity));
  ScopedWriterQos qos;
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos.qos)) << log.text();
  // Created with the automatic id: the id the writer got, never 0.
  EXPECT_NE(0u, qos.qos.protocol.rtps_object_id);
  // The reported id is the entity id without its lowest byte.
  EXPECT_EQ(entityIdOf(writer) >> 8, qos.qos.protocol.rtps_object_id);
  // Handing back the id just read counts as no change, so the set succeeds even though a different
  // id is refused as immutable.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos(writer, &qos.qos)) << log.text();
  // 0 keeps the id, now and after.
  qos.qos.protocol.rtps_object_id = 0;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos(writer, &qos.qos)) << log.text();
  ScopedWriterQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &after.qos));
  EXPECT_EQ(entityIdOf(writer) >> 8, after.qos.protocol.rtps_object_id);
}

TEST_F(DataWriterQosTest, AMutablePolicyChanges) {
  DDS_DataWriter *writer = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ScopedWriterQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos.qos));
  qos.qos.ownership_strength.value = 9;
  qos.qos.deadline.period = DDS_Duration_t{7, 0};
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos(writer, &qos.qos)) << log.text();
  // A second, fresh copy is read, so the values below come from the writer and not from the struct
  // that was passed in.
  ScopedWriterQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &after.qos));
  EXPECT_EQ(9, after.qos.ownership_strength.value);
  EXPECT_EQ(7, after.qos.deadline.period.sec);
}

TEST_F(DataWriterQosTest, PoliciesOfCreationNeverChange) {
  DDS_DataWriter *writer = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  // A row holds one change and the policy name that the log must give for it. The lambdas capture
  // nothing, which is what lets them convert to plain function pointers; the entity id is passed
  // in for the row that needs it.
  struct Row {
    const char *what;
    void (*change)(DDS_DataWriterQos *qos, uint32_t objectId);
    const char *policy;
  };
  const Row rows[] = {
      {"unicast alone",
       [](DDS_DataWriterQos *q, uint32_t) {
         ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&q->unicast.value, 1, 1));
         DDS_TransportUnicastSettingsSeq_get_reference(&q->unicast.value, 0)->receive_port = 7411;
       },
       "unicast"},
      {"selection and unicast",
       [](DDS_DataWriterQos *q, uint32_t) {
         // Two immutable policies change at once here, and the refusal names the selection, not
         // the unicast settings.
         ASSERT_TRUE(DDS_StringSeq_ensure_length(&q->transport_selection.enabled_transports, 1, 1));
         DDS_String_replace(&q->transport_selection.enabled_transports[0], "udpv4");
         ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&q->unicast.value, 1, 1));
         DDS_TransportUnicastSettingsSeq_get_reference(&q->unicast.value, 0)->receive_port = 7411;
       },
       "selection"},
      {"another object id", [](DDS_DataWriterQos *q, uint32_t id) { q->protocol.rtps_object_id = (id >> 8) + 1; },
       "protocol"},
      {"vendor-specific entity",
       [](DDS_DataWriterQos *q, uint32_t) { q->protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE; },
       "protocol.vendor_specific_entity"},
  };
  for (const Row &r : rows) {
    // Every row starts from a fresh read, so an earlier row's change cannot cause the refusal.
    ScopedWriterQos qos;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos.qos));
    r.change(&qos.qos, entityIdOf(writer));
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataWriter_set_qos(writer, &qos.qos)) << r.what << log.text();
    // The newline closes the name: without it, the row expecting "protocol" would also accept a
    // message about "protocol.vendor_specific_entity".
    EXPECT_EQ(1, log.count(std::string("ERROR: Trying to change immutable policy ") + r.policy + "\n"))
        << r.what << log.text();
  }
}

TEST_F(DataWriterQosTest, LimitsOfATopicWithoutKey) {
  DDS_DataWriter *keyless = createWriter(quietPublisher_, stringTopic_);
  DDS_DataWriter *keyed = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(keyless, nullptr);
  ASSERT_NE(keyed, nullptr);
  struct Row {
    DDS_DataWriter *writer;
    DDS_Long perInstance;
    DDS_ReturnCode_t expected;
  };
  // Against max_samples of 100, a topic without key has a single instance, so a limit of 50 per
  // instance contradicts the total and is refused, while 100 and unlimited pass. With a key,
  // several instances can share the 100, and 50 is fine.
  for (const Row &r : {Row{keyless, 50, DDS_RETCODE_INCONSISTENT_POLICY}, Row{keyless, DDS_LENGTH_UNLIMITED, DDS_RETCODE_OK},
                       Row{keyless, 100, DDS_RETCODE_OK}, Row{keyed, 50, DDS_RETCODE_OK}}) {
    ScopedWriterQos qos;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(r.writer, &qos.qos));
    qos.qos.resource_limits.max_samples = 100;
    qos.qos.resource_limits.max_samples_per_instance = r.perInstance;
    ApiLogCapture log;
    EXPECT_EQ(r.expected, DDS_DataWriter_set_qos(r.writer, &qos.qos))
        << (r.writer == keyed ? "keyed " : "keyless ") << r.perInstance << log.text();
    // The message has to appear once in the refused row and not at all in the accepted ones.
    EXPECT_EQ(r.expected == DDS_RETCODE_INCONSISTENT_POLICY ? 1 : 0,
              log.count("inconsistent QoS policies: max_samples and max_samples_per_instance"))
        << log.text();
  }
}

TEST_F(DataWriterQosTest, Arguments) {
  DDS_DataWriter *writer = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ScopedWriterQos qos;
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_get_qos(nullptr, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_get_qos(writer, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_set_qos(nullptr, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_set_qos(writer, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataWriter_set_qos_with_profile(nullptr, "L", "P"));
  // Three calls had no writer: the get, the set and the set from a profile. Two had a writer but
  // no QoS.
  EXPECT_EQ(3, log.count("Bad parameter: self")) << log.text();
  EXPECT_EQ(2, log.count("Bad parameter: qos")) << log.text();
}

// What the hooks saw, and what the before hook does.
struct HookRecord {
  // The code the before hook reports: OK lets the change go on, anything else stops it and becomes
  // the result of the set.
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  DDS_Long strength = -1;  // what the before hook was shown
  DDS_Long setStrength = -1;  // what it writes into its copy (-1: nothing)
  int beforeCalls = 0;
  int afterCalls = 0;
  void *entity = nullptr;
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  void *afterValue = nullptr;
};
// Notes the strength it was shown before overwriting it, so the record keeps the value that came
// in even when the hook replaces it. A negative setStrength leaves the QoS as it is.
void *beforeSetQos(void *entity, void *argument, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  auto *qos = static_cast<DDS_DataWriterQos *>(argument);
  ++record->beforeCalls;
  record->entity = entity;
  record->strength = qos->ownership_strength.value;
  if (record->setStrength >= 0) qos->ownership_strength.value = record->setStrength;
  *retcode = record->veto;
  // The address serves as a token: the after hook must receive this same pointer as its
  // before_value.
  return &record->afterCalls;
}
// The result is overwritten on each call while the counter adds up, so a test reads afterResult
// for the latest set and afterCalls for the total.
void afterSetQos(void *entity, DDS_ReturnCode_t retcode, void *before_value, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  ++record->afterCalls;
  record->entity = entity;
  record->afterResult = retcode;
  record->afterValue = before_value;
}

class DataWriterQosHookTest : public DataWriterQosTest {
 protected:
  void install() {
    DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
    ASSERT_NE(hooks, nullptr);
    // The data goes in before the functions, so neither hook can run with a null record.
    hooks->listener_data.store(&record_);
    hooks->on_before_datawriter_qos_set.store(&beforeSetQos);
    hooks->on_after_datawriter_qos_set.store(&afterSetQos);
  }
  // The factory's listener holds this member's address from install() until TearDown clears it.
  HookRecord record_;
};

TEST_F(DataWriterQosHookTest, AVetoReachesTheAfterHook) {
  DDS_DataWriter *writer = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ScopedWriterQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos.qos));
  const DDS_Long before = qos.qos.ownership_strength.value;
  // An offset from the current strength makes this a real change whatever the default is, so the
  // unchanged value read later proves that the veto held.
  qos.qos.ownership_strength.value = before + 3;
  ASSERT_NO_FATAL_FAILURE(install());
  record_.veto = DDS_RETCODE_PRECONDITION_NOT_MET;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataWriter_set_qos(writer, &qos.qos));
  EXPECT_EQ(1, record_.beforeCalls);
  // The after hook runs although the change was stopped, and sees the veto's code.
  EXPECT_EQ(1, record_.afterCalls);
  EXPECT_EQ(writer, record_.entity);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, record_.afterResult);
  EXPECT_EQ(&record_.afterCalls, record_.afterValue);
  ScopedWriterQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &after.qos));
  EXPECT_EQ(before, after.qos.ownership_strength.value);
  // Without a veto, what the hook leaves in its copy is set.
  record_.veto = DDS_RETCODE_OK;
  // The caller still asks for before + 3, but the hook writes 21 and that is what the writer ends
  // up with.
  record_.setStrength = 21;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos(writer, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_OK, record_.afterResult);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &after.qos));
  EXPECT_EQ(21, after.qos.ownership_strength.value);
  // A refusal after the hook reaches the after hook too.
  record_.setStrength = -1;
  // The id one above the writer's own is refused as immutable. The hook's code is still OK, so
  // this refusal comes from the set itself, after the before hook.
  qos.qos.protocol.rtps_object_id = (entityIdOf(writer) >> 8) + 1;
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DataWriter_set_qos(writer, &qos.qos));
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, record_.afterResult);
  // Three sets, vetoed, accepted and refused, make three calls.
  EXPECT_EQ(3, record_.afterCalls);
}

TEST_F(DataWriterQosHookTest, TheHookSeesTheResolvedDefault) {
  ScopedWriterQos defaults;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Publisher_get_default_datawriter_qos(quietPublisher_, &defaults.qos));
  DDS_DataWriter *writer = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  // The writer was created before the default changed, so a 7 can reach it only through the
  // sentinel being resolved at the time of the set.
  defaults.qos.ownership_strength.value = 7;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Publisher_set_default_datawriter_qos(quietPublisher_, &defaults.qos));
  ASSERT_NO_FATAL_FAILURE(install());
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos(writer, &DDS_DATAWRITER_QOS_DEFAULT)) << log.text();
  // The hook was shown 7, so the sentinel had been replaced by the publisher's default before the
  // hook ran.
  EXPECT_EQ(7, record_.strength);
  ScopedWriterQos after;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &after.qos));
  EXPECT_EQ(7, after.qos.ownership_strength.value);
}

TEST_F(DataWriterQosTest, FromAProfile) {
  DDS_DataWriter *writer = createWriter(quietPublisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  directory.write(R"(<dds>
  <qos_library name="L">
    <qos_profile name="P">
      <datawriter_qos><deadline><period><sec>9</sec><nanosec>0</nanosec></period></deadline></datawriter_qos>
      <datawriter_qos topic_filter="Keyed*"><deadline><period><sec>4</sec><nanosec>0</nanosec></period></deadline></datawriter_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  {
    ApiLogCapture log;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos_with_profile(writer, "L", "P")) << log.text();
  }
  ScopedWriterQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos.qos));
  // The entry with the topic filter wins for this topic: 9 would mean that the unfiltered one had
  // been applied.
  EXPECT_EQ(4, qos.qos.deadline.period.sec);
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataWriter_set_qos_with_profile(writer, "L", "NoProfile"));
  EXPECT_EQ(1, log.count("ERROR: Profile 'L::NoProfile' not found")) << log.text();
  // Without names the publisher's default profile is asked for, and none is set.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataWriter_set_qos_with_profile(writer, nullptr, nullptr));
  EXPECT_EQ(1, log.count("ERROR: profile not found")) << log.text();
  // Unloading keeps this test's profiles from staying behind in the factory.
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
