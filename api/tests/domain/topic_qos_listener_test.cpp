// A topic's QoS changes before and after enable, its listener and mask rules, the
// inconsistent-topic status and the forwarder that hands it to the application's listener, and
// the type registration a topic pins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "api/domain/topic_qos_listener.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/domain/topic_qos_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_topic.h"

namespace korvane::test {
namespace {

using TopicQosTest = TopicQosFixture;

struct Recorder {
  int calls = 0;
  DDS_Topic *topic = nullptr;
  DDS_InconsistentTopicStatus status{};
  static void onInconsistent(void *data, DDS_Topic *topic, const DDS_InconsistentTopicStatus *status) {
    auto *self = static_cast<Recorder *>(data);
    ++self->calls;
    self->topic = topic;
    self->status = *status;
  }
  DDS_TopicListener listener() { return DDS_TopicListener{this, &Recorder::onInconsistent}; }
};

TEST_F(TopicQosTest, ChangesBeforeAndAfterEnableFollowTheImmutablePolicies) {
  DDS_Topic *t = topic("ChocolateLotState", "DDS::KeyedString");
  ASSERT_NE(t, nullptr);
  struct Change {
    const char *what;
    void (*apply)(DDS_TopicQos *);
    bool changeableAfterEnable;
  } changes[] = {
      {"deadline", [](DDS_TopicQos *q) { q->deadline.period = {7, 0}; }, true},
      {"latency_budget", [](DDS_TopicQos *q) { q->latency_budget.duration = {0, 5000}; }, true},
      {"transport_priority", [](DDS_TopicQos *q) { q->transport_priority.value = 9; }, true},
      {"reliability",
       [](DDS_TopicQos *q) {
         q->reliability.kind = q->reliability.kind == DDS_RELIABLE_RELIABILITY_QOS ? DDS_BEST_EFFORT_RELIABILITY_QOS
                                                                                   : DDS_RELIABLE_RELIABILITY_QOS;
       },
       false},
      {"history depth", [](DDS_TopicQos *q) { q->history.depth += 1; }, false},
  };
  for (bool enabled : {false, true}) {
    if (enabled) enable(t);
    for (const Change &c : changes) {
      const std::string label = std::string(c.what) + (enabled ? " enabled" : " disabled");
      ScopedTopicQos before;
      ASSERT_EQ(DDS_Topic_get_qos(t, &before.qos), DDS_RETCODE_OK) << label;
      ScopedTopicQos changed;
      ASSERT_EQ(DDS_TopicQos_copy(&changed.qos, &before.qos), DDS_RETCODE_OK);
      c.apply(&changed.qos);
      const bool accepted = !enabled || c.changeableAfterEnable;
      ApiLogCapture log;
      EXPECT_EQ(DDS_Topic_set_qos(t, &changed.qos), accepted ? DDS_RETCODE_OK : DDS_RETCODE_IMMUTABLE_POLICY)
          << label << log.text();
      ScopedTopicQos after;
      ASSERT_EQ(DDS_Topic_get_qos(t, &after.qos), DDS_RETCODE_OK) << label;
      EXPECT_TRUE(DDS_TopicQos_equals(&after.qos, accepted ? &changed.qos : &before.qos)) << label;
    }
  }
}

TEST_F(TopicQosTest, TheVendorFlagANullQosAndTheUnkeyedResourceLimitsAreRefused) {
  DDS_Topic *plain = topic("Plain", "DDS::String");
  DDS_Topic *keyed = topic("Keyed", "DDS::KeyedString");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(keyed, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_Topic_set_qos(plain, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: qos"), 1) << log.text();
    EXPECT_EQ(DDS_Topic_set_qos(nullptr, &DDS_TOPIC_QOS_DEFAULT), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_Topic_get_qos(plain, nullptr), DDS_RETCODE_BAD_PARAMETER);
  }
  // Both topics disabled: every policy but the vendor flag may change.
  struct Limits {
    DDS_Long maxSamples;
    DDS_Long perInstance;
    DDS_ReturnCode_t plainResult;
  } limits[] = {
      {100, 50, DDS_RETCODE_INCONSISTENT_POLICY},
      {100, DDS_LENGTH_UNLIMITED, DDS_RETCODE_OK},
      {100, 100, DDS_RETCODE_OK},
  };
  for (const Limits &l : limits) {
    for (DDS_Topic *t : {plain, keyed}) {
      ScopedTopicQos q;
      ASSERT_EQ(DDS_Topic_get_qos(keyed, &q.qos), DDS_RETCODE_OK);
      q.qos.history.depth = 1;
      q.qos.resource_limits.max_samples = l.maxSamples;
      q.qos.resource_limits.max_samples_per_instance = l.perInstance;
      ApiLogCapture log;
      const DDS_ReturnCode_t expected = t == plain ? l.plainResult : DDS_RETCODE_OK;
      EXPECT_EQ(DDS_Topic_set_qos(t, &q.qos), expected) << l.maxSamples << "/" << l.perInstance << log.text();
      if (expected == DDS_RETCODE_INCONSISTENT_POLICY) {
        EXPECT_EQ(log.count("inconsistent QoS policies: max_samples and max_samples_per_instance"), 1) << log.text();
        EXPECT_EQ(log.count("ERROR: Inconsistent QoS"), 1) << log.text();
      }
    }
  }
  // The marker gives the participant's default topic QoS.
  EXPECT_EQ(DDS_Topic_set_qos(plain, &DDS_TOPIC_QOS_DEFAULT), DDS_RETCODE_OK);
  ScopedTopicQos qos;
  ASSERT_EQ(DDS_Topic_get_qos(plain, &qos.qos), DDS_RETCODE_OK);
  for (bool enabled : {false, true}) {
    if (enabled) enable(plain);
    ApiLogCapture log;
    qos.qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
    EXPECT_EQ(DDS_Topic_set_qos(plain, &qos.qos), DDS_RETCODE_IMMUTABLE_POLICY) << enabled;
    EXPECT_EQ(log.count("ERROR: Trying to change immutable policy vendor_specific_entity"), 1) << log.text();
    qos.qos.protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
  }
}

TEST_F(TopicQosTest, TopicDataIsReadOnlyWhenAsked) {
  DDS_Topic *t = topic("WithData", "DDS::KeyedString");
  ASSERT_NE(t, nullptr);
  ScopedTopicQos qos;
  ASSERT_EQ(DDS_Topic_get_qos(t, &qos.qos), DDS_RETCODE_OK);
  const DDS_Octet data[] = {1, 2, 3};
  ASSERT_TRUE(qos.qos.topic_data.value.from_array(data, 3));
  ASSERT_EQ(DDS_Topic_set_qos(t, &qos.qos), DDS_RETCODE_OK);
  ScopedTopicQos full;
  ASSERT_EQ(DDS_Topic_get_qos(t, &full.qos), DDS_RETCODE_OK);
  ASSERT_EQ(full.qos.topic_data.value.length(), 3);
  EXPECT_EQ(full.qos.topic_data.value[2], 3);
  ScopedTopicQos bare;
  ASSERT_EQ(DDS_Topic_get_qosI(t, &bare.qos, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_EQ(bare.qos.topic_data.value.length(), 0);
  EXPECT_EQ(bare.qos.deadline.period.sec, full.qos.deadline.period.sec);
}

TEST_F(TopicQosTest, AProfileIsNeededToSetTheQosFromOne) {
  DDS_Topic *t = topic("Profiled", "DDS::KeyedString");
  ASSERT_NE(t, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDS_Topic_set_qos_with_profile(t, nullptr, nullptr), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("ERROR: profile not found"), 1) << log.text();
  EXPECT_EQ(DDS_Topic_set_qos_with_profile(t, "NoLibrary", "NoProfile"), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("ERROR: Profile 'NoLibrary::NoProfile' not found"), 1) << log.text();
  EXPECT_EQ(DDS_Topic_set_qos_with_profile(nullptr, "L", "P"), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(TopicQosTest, AProfileGivesItsTopicQosByTopicName) {
  DDS_Topic *lot = topic("LotState", "DDS::KeyedString");
  DDS_Topic *other = topic("Other", "DDS::KeyedString");
  ASSERT_NE(lot, nullptr);
  ASSERT_NE(other, nullptr);
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  directory.write(R"(<dds>
  <qos_library name="L">
    <qos_profile name="P">
      <topic_qos><deadline><period><sec>9</sec><nanosec>0</nanosec></period></deadline></topic_qos>
      <topic_qos topic_filter="Lot*"><deadline><period><sec>4</sec><nanosec>0</nanosec></period></deadline></topic_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  struct Case {
    DDS_Topic *topic;
    DDS_Long seconds;
  } cases[] = {{lot, 4}, {other, 9}};
  for (const Case &c : cases) {
    ApiLogCapture log;
    ASSERT_EQ(DDS_Topic_set_qos_with_profile(c.topic, "L", "P"), DDS_RETCODE_OK) << log.text();
    ScopedTopicQos qos;
    ASSERT_EQ(DDS_Topic_get_qos(c.topic, &qos.qos), DDS_RETCODE_OK);
    EXPECT_EQ(qos.qos.deadline.period.sec, c.seconds);
  }
  // A profile without a library takes the participant's default library, which is not set.
  ApiLogCapture log;
  EXPECT_EQ(DDS_Topic_set_qos_with_profile(lot, nullptr, "P"), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("ERROR: library not found"), 1) << log.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

TEST_F(TopicQosTest, ListenerMaskRulesAndTheStoredListener) {
  DDS_Topic *t = topic("Listened", "DDS::KeyedString");
  ASSERT_NE(t, nullptr);
  Recorder recorder;
  DDS_TopicListener withCallback = recorder.listener();
  DDS_TopicListener withoutCallback{&recorder, nullptr};
  struct Case {
    const char *what;
    const DDS_TopicListener *listener;
    DDS_StatusMask mask;
    DDS_ReturnCode_t expected;
    bool installed;  // the stored listener is the given one (else the nil listener)
  } cases[] = {
      {"no callback, its bit", &withoutCallback, DDS_INCONSISTENT_TOPIC_STATUS, DDS_RETCODE_BAD_PARAMETER, false},
      {"no callback, mask 0", &withoutCallback, 0, DDS_RETCODE_OK, true},
      {"callback, its bit", &withCallback, DDS_INCONSISTENT_TOPIC_STATUS, DDS_RETCODE_OK, true},
      {"null listener, its bit", nullptr, DDS_INCONSISTENT_TOPIC_STATUS, DDS_RETCODE_OK, false},
  };
  for (const Case &c : cases) {
    // Start from a known listener so that a refused change is seen to change nothing.
    ASSERT_EQ(DDS_Topic_set_listener(t, nullptr, 0), DDS_RETCODE_OK);
    ApiLogCapture log;
    EXPECT_EQ(DDS_Topic_set_listener(t, c.listener, c.mask), c.expected) << c.what;
    if (c.expected == DDS_RETCODE_BAD_PARAMETER) {
      EXPECT_EQ(log.count("ERROR: Bad parameter: listener"), 1) << c.what << log.text();
    }
    const DDS_TopicListener got = DDS_Topic_get_listener(t);
    EXPECT_EQ(got.listener_data, c.installed ? c.listener->listener_data : nullptr) << c.what;
    EXPECT_EQ(got.on_inconsistent_topic, c.installed ? c.listener->on_inconsistent_topic : nullptr) << c.what;
    const PRESTopicListener *presentation =
        PRESTopic_getListener(presentationOf(t), DDS_DomainParticipant_get_workerI(participant_));
    EXPECT_EQ(presentation != nullptr, c.expected == DDS_RETCODE_OK && c.listener != nullptr) << c.what;
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_Topic_set_listener(nullptr, nullptr, 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Topic_get_listenerX(t, nullptr), DDS_RETCODE_BAD_PARAMETER);
  const DDS_TopicListener nil = DDS_Topic_get_listener(nullptr);
  EXPECT_EQ(nil.listener_data, nullptr);
  EXPECT_EQ(nil.on_inconsistent_topic, nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2) << log.text();
}

TEST_F(TopicQosTest, TheInconsistentTopicStatusIsReadClearedAndForwarded) {
  Recorder recorder;
  DDS_TopicListener listener = recorder.listener();
  DDS_Topic *t = topic("Inconsistent", "DDS::KeyedString", &listener, DDS_INCONSISTENT_TOPIC_STATUS);
  ASSERT_NE(t, nullptr);
  const DDS_InconsistentTopicStatus given{3, 2};
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_Topic_set_inconsistent_topic_statusT(t, &given), DDS_RETCODE_NOT_ENABLED);
    EXPECT_EQ(log.count("not enabled"), 1) << log.text();
  }
  enable(t);
  ASSERT_EQ(DDS_Topic_set_inconsistent_topic_statusT(t, &given), DDS_RETCODE_OK);
  DDS_InconsistentTopicStatus status{};
  ASSERT_EQ(DDS_Topic_get_inconsistent_topic_status_ex(t, &status, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  EXPECT_EQ(status.total_count, 3);
  EXPECT_EQ(status.total_count_change, 2);
  ASSERT_EQ(DDS_Topic_get_inconsistent_topic_status(t, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.total_count_change, 2);
  ASSERT_EQ(DDS_Topic_get_inconsistent_topic_status(t, &status), DDS_RETCODE_OK);
  EXPECT_EQ(status.total_count, 3);
  EXPECT_EQ(status.total_count_change, 0);

  // The forwarder finds the topic from its presentation topic and calls the stored listener.
  const PRESInconsistentTopicStatus presentation{5, 1};
  DDS_TopicListener_forwardOnInconsistentTopicI(nullptr, presentationOf(t), &presentation,
                                                DDS_DomainParticipant_get_workerI(participant_));
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(recorder.topic, t);
  EXPECT_EQ(recorder.status.total_count, 5);
  EXPECT_EQ(recorder.status.total_count_change, 1);
  // Without a listener nothing is called.
  ASSERT_EQ(DDS_Topic_set_listener(t, nullptr, DDS_INCONSISTENT_TOPIC_STATUS), DDS_RETCODE_OK);
  DDS_TopicListener_forwardOnInconsistentTopicI(nullptr, presentationOf(t), &presentation,
                                                DDS_DomainParticipant_get_workerI(participant_));
  EXPECT_EQ(recorder.calls, 1);

  ApiLogCapture log;
  EXPECT_EQ(DDS_Topic_get_inconsistent_topic_status(t, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: status"), 1) << log.text();
}

TEST_F(TopicQosTest, ATypeCannotBeUnregisteredWhileATopicUsesIt) {
  DDS_Topic *t = topic("Pinned", "DDS::KeyedString");
  ASSERT_NE(t, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_KeyedStringTypeSupport_unregister_type(participant_, "DDS::KeyedString"), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("failed to unregister user type with participant"), 1) << log.text();
  }
  EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(participant_, "DDS::KeyedString"));
  ASSERT_EQ(DDS_DomainParticipant_delete_topic(participant_, t), DDS_RETCODE_OK);
  forget(t);
  EXPECT_EQ(DDS_KeyedStringTypeSupport_unregister_type(participant_, "DDS::KeyedString"), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(participant_, "DDS::KeyedString"));
}

}  // namespace
}  // namespace korvane::test
