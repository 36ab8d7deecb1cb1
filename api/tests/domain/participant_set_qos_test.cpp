// Changing a participant's QoS, disabled and enabled, on participants made of their sub-modules:
// what may change and is announced again, every refusal (each leaving the QoS and what was
// announced as they were, even when the same call carries an acceptable user data change), the
// name rule of an enabled participant, the default marker, the factory's hooks, the monitoring
// callback and the flow-controller properties.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_string.h"
#include "presentation/participant/participant_config.h"
#include "presentation/pres_log.h"

namespace korvane::test {
namespace {

// The function interface's and the presentation participant's messages.
class DomainLogCapture : public ApiLogCapture {
 public:
  DomainLogCapture() { openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps); }
};

// Counts the presentation participant's property-change reports (its announcements) while it is
// installed in place of discovery's listener, forwarding each report to discovery.
class AnnouncementCounter {
 public:
  explicit AnnouncementCounter(DDS_DomainParticipant *participant) : participant_(participant) {
    presentation_ = DDS_DomainParticipant_get_presentation_participantI(participant);
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
    original_ = PRESParticipant_getLocalParticipantConfigListener(presentation_, worker);
    counting_.onAfterLocalParticipantEnabled = &ignoreParticipant;
    counting_.onAfterLocalParticipantPropertyChanged = &changed;
    counting_.onBeforeLocalParticipantDeleted = &ignoreParticipant;
    counting_.onAfterLocalParticipantDeleted = &ignoreParticipant;
    counting_.onBeforeRemoteParticipantIgnored = [](PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                    REDAWorker *) {};
    counting_.onAfterRemoteParticipantAuthenticated = [](PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                         const PRESParticipantParameter *, REDAWorker *) { return 1; };
    counting_.listenerData = this;
    EXPECT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(presentation_, &counting_, worker));
  }
  ~AnnouncementCounter() {
    EXPECT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(presentation_, original_,
                                                                   DDS_DomainParticipant_get_workerI(participant_)));
  }
  int count() const { return count_.load(); }

 private:
  static void ignoreParticipant(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                const PRESParticipantProperty *, REDAWorker *) {}
  static void changed(PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *guid,
                      const PRESParticipantProperty *property, REDAWorker *worker) {
    auto *self = static_cast<AnnouncementCounter *>(l->listenerData);
    ++self->count_;
    if (self->original_ != nullptr) {
      self->original_->onAfterLocalParticipantPropertyChanged(self->original_, guid, property, worker);
    }
  }

  DDS_DomainParticipant *participant_;
  PRESParticipant *presentation_ = nullptr;
  PRESLocalParticipantConfigListener *original_ = nullptr;
  PRESLocalParticipantConfigListener counting_{};
  std::atomic<int> count_{0};
};

// The participant's QoS as get_qos gives it, finalized with the holder.
struct ParticipantQosOf {
  DDS_DomainParticipantQos q;
  bool ok;
  explicit ParticipantQosOf(DDS_DomainParticipant *p) {
    DDS_DomainParticipantQos_initialize(&q);
    ok = DDS_DomainParticipant_get_qos(p, &q) == DDS_RETCODE_OK;
  }
  ~ParticipantQosOf() { DDS_DomainParticipantQos_finalize(&q); }
  ParticipantQosOf(const ParticipantQosOf &) = delete;
  ParticipantQosOf &operator=(const ParticipantQosOf &) = delete;
};

std::string userDataOf(const DDS_DomainParticipantQos &qos) {
  const auto *octets = qos.user_data.value.get_contiguous_buffer();
  const DDS_Long n = DDS_OctetSeq_get_length(const_cast<DDS_OctetSeq *>(&qos.user_data.value));
  return n > 0 ? std::string(reinterpret_cast<const char *>(octets), static_cast<size_t>(n)) : std::string();
}

void setUserData(DDS_DomainParticipantQos *qos, const std::string &text) {
  ASSERT_TRUE(qos->user_data.value.from_array(reinterpret_cast<const DDS_Octet *>(text.data()),
                                              static_cast<int32_t>(text.size())));
}

class ParticipantSetQosTest : public FactoryParticipantsTest {
 protected:
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&current_);
    FactoryParticipantsTest::TearDown();
  }
  // The participant's QoS as get_qos reports it, into current_.
  const DDS_DomainParticipantQos &current(DDS_DomainParticipant *p) {
    DDS_DomainParticipantQos_finalize(&current_);
    DDS_DomainParticipantQos_initialize(&current_);
    EXPECT_EQ(DDS_DomainParticipant_get_qos(p, &current_), DDS_RETCODE_OK);
    return current_;
  }

  DDS_DomainParticipantQos current_{};
};

TEST_F(ParticipantSetQosTest, UserDataIsStoredAndAnnouncedOnlyOnceEnabledEvenWhenUnchanged) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;
  ASSERT_NO_FATAL_FAILURE(setUserData(&qos, "before"));
  {
    AnnouncementCounter counter(p);
    EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
    EXPECT_EQ(counter.count(), 0);
  }
  EXPECT_EQ(userDataOf(current(p)), "before");

  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  {
    AnnouncementCounter counter(p);
    ASSERT_NO_FATAL_FAILURE(setUserData(&qos, "A-2"));
    EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
    EXPECT_EQ(counter.count(), 1);
    // The same QoS again: nothing changes, the participant is announced all the same.
    EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
    EXPECT_EQ(counter.count(), 2);
  }
  EXPECT_EQ(userDataOf(current(p)), "A-2");
}

constexpr const char *kFc1Policy = "dds.flow_controller.token_bucket.fc1.scheduling_policy";

// Each refusal comes with an acceptable user data change in the same call: the call is refused
// whole, so neither the user data nor an announcement leaves the participant.
TEST_F(ParticipantSetQosTest, EveryRefusalLeavesTheQosAndTheAnnouncementAsTheyWere) {
  struct Case {
    const char *name;
    std::function<void(DDS_DomainParticipantQos *)> change;
    DDS_ReturnCode_t expected;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"participant index 5 on index 0", [](DDS_DomainParticipantQos *q) { q->wire_protocol.participant_id = 5; },
       DDS_RETCODE_IMMUTABLE_POLICY, "immutable policy: discovery QoS (participant_index)"},
      {"max_partitions", [](DDS_DomainParticipantQos *q) { q->resource_limits.max_partitions -= 1; },
       DDS_RETCODE_IMMUTABLE_POLICY, "immutable policy: resource_limits QoS (max_partitions)"},
      {"enable_endpoint_discovery",
       [](DDS_DomainParticipantQos *q) {
         q->discovery.enable_endpoint_discovery = q->discovery.enable_endpoint_discovery ? DDS_BOOLEAN_FALSE
                                                                                       : DDS_BOOLEAN_TRUE;
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "discovery.enable_endpoint_discovery"},
      {"exclusive area level", [](DDS_DomainParticipantQos *q) { q->exclusive_area.level += 1; },
       DDS_RETCODE_IMMUTABLE_POLICY, "exclusive_area"},
      {"database shutdown time-out", [](DDS_DomainParticipantQos *q) { q->database.shutdown_timeout.sec += 1; },
       DDS_RETCODE_IMMUTABLE_POLICY, "database"},
      {"receiver pool buffer size", [](DDS_DomainParticipantQos *q) {
         q->receiver_pool.buffer_size = q->receiver_pool.buffer_size == 65536 ? 65537 : 65536;
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "transport configuration QoS"},
      {"rtps host id", [](DDS_DomainParticipantQos *q) { q->wire_protocol.rtps_host_id ^= 0x1u; },
       DDS_RETCODE_IMMUTABLE_POLICY, "wire_protocol"},
      {"cleanup period alone (the receive facade's)",
       [](DDS_DomainParticipantQos *q) { q->database.shutdown_cleanup_period.nanosec += 1000; },
       DDS_RETCODE_IMMUTABLE_POLICY, "active facade property"},
      {"larger writer property string", [](DDS_DomainParticipantQos *q) {
         q->resource_limits.writer_property_string_max_length += 1;
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "publish/subscribe service QoS"},
      {"participant name once enabled",
       [](DDS_DomainParticipantQos *q) {
         DDS_String_free(q->participant_name.name);
         q->participant_name.name = DDS_String_dup("renamed");
       },
       DDS_RETCODE_ERROR, "!modify immutable property of Participant"},
      {"scheduling policy of the existing controller fc1",
       [](DDS_DomainParticipantQos *q) {
         DDS_PropertyQosPolicyHelper_remove_property(&q->property, kFc1Policy);
         addTestParticipantProperty(q, kFc1Policy, "HIGHEST_PRIORITY_FIRST");
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "scheduling_policy"},
  };
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  {
    // The controller whose fixed settings a case changes.
    ParticipantQosOf owned(p);
    ASSERT_TRUE(owned.ok);
    ASSERT_NO_FATAL_FAILURE(addTestParticipantProperty(&owned.q, kFc1Policy, "EARLIEST_DEADLINE_FIRST"));
    ASSERT_EQ(DDS_DomainParticipant_set_qos(p, &owned.q), DDS_RETCODE_OK);
    ASSERT_NE(DDS_DomainParticipant_lookup_flowcontroller(p, "dds.flow_controller.token_bucket.fc1"), nullptr);
  }
  ASSERT_EQ(current(p).wire_protocol.participant_id, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParticipantQosOf owned(p);
    ASSERT_TRUE(owned.ok);
    DDS_DomainParticipantQos &qos = owned.q;
    ASSERT_NO_FATAL_FAILURE(setUserData(&qos, "A-3"));
    c.change(&qos);
    DomainLogCapture log;
    {
      AnnouncementCounter counter(p);
      EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), c.expected) << log.text();
      EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    const DDS_DomainParticipantQos &now = current(p);
    EXPECT_EQ(userDataOf(now), "");
    EXPECT_EQ(now.wire_protocol.participant_id, 0);
    EXPECT_STRNE(now.participant_name.name == nullptr ? "" : now.participant_name.name, "renamed");
  }
}

TEST_F(ParticipantSetQosTest, AcceptedWithoutChangeOfTheFixedParts) {
  struct Case {
    const char *name;
    std::function<void(DDS_DomainParticipantQos *)> change;
  };
  const std::vector<Case> cases = {
      {"automatic participant index", [](DDS_DomainParticipantQos *q) { q->wire_protocol.participant_id = -1; }},
      {"the index in force", [](DDS_DomainParticipantQos *q) { q->wire_protocol.participant_id = 0; }},
      {"RTPS ids all 0 (keep)",
       [](DDS_DomainParticipantQos *q) {
         q->wire_protocol.rtps_host_id = 0;
         q->wire_protocol.rtps_app_id = 0;
         q->wire_protocol.rtps_instance_id = 0;
       }},
      {"smaller writer property string",
       [](DDS_DomainParticipantQos *q) { q->resource_limits.writer_property_string_max_length -= 1; }},
  };
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParticipantQosOf owned(p);
    ASSERT_TRUE(owned.ok);
    DDS_DomainParticipantQos &qos = owned.q;
    const std::string data = "round " + std::to_string(++round);
    ASSERT_NO_FATAL_FAILURE(setUserData(&qos, data));
    c.change(&qos);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK) << log.text();
    EXPECT_EQ(userDataOf(current(p)), data);
  }
}

TEST_F(ParticipantSetQosTest, NameChangesBeforeEnablingAndBadArgumentsChangeNothing) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;
  DDS_String_free(qos.participant_name.name);
  qos.participant_name.name = DDS_String_dup("early");
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
  EXPECT_STREQ(current(p).participant_name.name, "early");

  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_set_qos(nullptr, &qos), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self")) << log.text();
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: qos")) << log.text();

  // User data longer than the participant's limit is inconsistent.
  const std::string tooLong(static_cast<size_t>(qos.resource_limits.participant_user_data_max_length) + 1, 'x');
  ASSERT_NO_FATAL_FAILURE(setUserData(&qos, tooLong));
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_TRUE(log.contains("ERROR: Inconsistent QoS")) << log.text();
  EXPECT_EQ(userDataOf(current(p)), "");
}

// The factory's set-QoS hooks around the change: the before hook gets a copy (of the marker too)
// that it may change or veto; the after hook gets the result and the before hook's value.
struct HookRecord {
  int before = 0;
  int after = 0;
  bool gotMarker = false;
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  std::string userData;
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  void *afterValue = nullptr;
};
HookRecord g_hooks;

void *beforeSetQos(void *, void *argument, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) {
  ++g_hooks.before;
  auto *qos = static_cast<DDS_DomainParticipantQos *>(argument);
  g_hooks.gotMarker = qos == &DDS_PARTICIPANT_QOS_DEFAULT;
  if (!g_hooks.userData.empty()) setUserData(qos, g_hooks.userData);
  *retcode = g_hooks.veto;
  return &g_hooks;
}
void afterSetQos(void *, DDS_ReturnCode_t retcode, void *before_value, void *) {
  ++g_hooks.after;
  g_hooks.afterResult = retcode;
  g_hooks.afterValue = before_value;
}

TEST_F(ParticipantSetQosTest, HooksSeeACopyMayChangeOrVetoItAndTheAfterHookGetsTheResult) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_FactoryParticipantListener hooks;
  hooks.on_before_participant_qos_set = &beforeSetQos;
  hooks.on_after_participant_qos_set = &afterSetQos;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &hooks), DDS_RETCODE_OK);
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;

  g_hooks = HookRecord{};
  g_hooks.userData = "from hook";
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
  EXPECT_EQ(userDataOf(current(p)), "from hook");
  EXPECT_EQ(userDataOf(qos), "");  // the caller's QoS is only read
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.afterValue, &g_hooks);

  g_hooks = HookRecord{};
  g_hooks.userData = "vetoed";
  g_hooks.veto = DDS_RETCODE_PRECONDITION_NOT_MET;
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(userDataOf(current(p)), "from hook");
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_PRECONDITION_NOT_MET);

  // The marker reaches the hook as a copy, applied as an ordinary QoS: the structure's initial
  // values, which this participant's fixed parts refuse.
  g_hooks = HookRecord{};
  EXPECT_NE(DDS_DomainParticipant_set_qos(p, &DDS_PARTICIPANT_QOS_DEFAULT), DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.before, 1);
  EXPECT_FALSE(g_hooks.gotMarker);
  EXPECT_EQ(g_hooks.after, 1);

  // A null QoS runs no before hook, the after hook still hears of the refusal.
  g_hooks = HookRecord{};
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(g_hooks.before, 0);
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterValue, nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr), DDS_RETCODE_OK);
}

TEST_F(ParticipantSetQosTest, MarkerWithoutHookAppliesTheFactoryDefault) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // The factory's default made this participant's QoS with user data of its own.
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;
  ASSERT_NO_FATAL_FAILURE(setUserData(&qos, "factory default"));
  ASSERT_EQ(DDS_DomainParticipantFactory_set_default_participant_qos(factory_, &qos), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &DDS_PARTICIPANT_QOS_DEFAULT), DDS_RETCODE_OK);
  EXPECT_EQ(userDataOf(current(p)), "factory default");
}

std::atomic<int> g_qosChanged{0};

TEST_F(ParticipantSetQosTest, MonitoringHearsOfAcceptedChangesOnly) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_MonitoringListener monitoring{};
  monitoring.callbacks[1] = [](void *entity, void *data) {
    if (entity != nullptr && data == &g_qosChanged) ++g_qosChanged;
  };
  monitoring.listener_data = &g_qosChanged;
  ASSERT_EQ(DDS_DomainParticipant_set_monitoring_listener(p, &monitoring), DDS_RETCODE_OK);
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;
  g_qosChanged = 0;
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
  EXPECT_EQ(g_qosChanged.load(), 1);
  qos.resource_limits.max_partitions -= 1;
  EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(g_qosChanged.load(), 1);
  EXPECT_EQ(DDS_DomainParticipant_unset_monitoring_listener(p), DDS_RETCODE_OK);
}

TEST_F(ParticipantSetQosTest, TokenBucketPropertiesCreateOrUpdateTheirController) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  constexpr const char *kName = "dds.flow_controller.token_bucket.fc1";
  ASSERT_EQ(DDS_DomainParticipant_lookup_flowcontroller(p, kName), nullptr);
  ParticipantQosOf owned(p);
  ASSERT_TRUE(owned.ok);
  DDS_DomainParticipantQos &qos = owned.q;
  for (const char *tokens : {"7", "9"}) {
    SCOPED_TRACE(tokens);
    DDS_PropertyQosPolicyHelper_remove_property(&qos.property, "dds.flow_controller.token_bucket.fc1.token_bucket.max_tokens");
    ASSERT_NO_FATAL_FAILURE(
        addTestParticipantProperty(&qos, "dds.flow_controller.token_bucket.fc1.token_bucket.max_tokens", tokens));
    EXPECT_EQ(DDS_DomainParticipant_set_qos(p, &qos), DDS_RETCODE_OK);
    DDS_FlowController *controller = DDS_DomainParticipant_lookup_flowcontroller(p, kName);
    ASSERT_NE(controller, nullptr);
    DDS_FlowControllerProperty_t property = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
    ASSERT_EQ(DDS_FlowController_get_property(controller, &property), DDS_RETCODE_OK);
    EXPECT_EQ(property.token_bucket.max_tokens, std::stoi(tokens));
  }
}

}  // namespace
}  // namespace korvane::test
