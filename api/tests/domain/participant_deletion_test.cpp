// Deleting participants through the factory: a participant that still has a topic of the
// application is refused before anything is torn down (it stays listed, enabled and usable);
// without one the whole chain runs and the process's threads go back to what they were; one that
// cannot be unlisted keeps its record and can be deleted afterwards; deleting
// the contained entities honours the factory's hooks and leaves the participant usable; and the
// smaller operations' null and disabled cases.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_deletion.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_lookup.h"
#include "api/tests/api_log_capture.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_factory_plugin_support.h"
#include "platform/heap.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/records/local_endpoint.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

constexpr const char *kType = "DDS::KeyedString";

class ParticipantDeletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    // A thread started and joined first, so that a sanitizer's own background thread is there
    // before any count.
    std::thread([] {}).join();
    base_ = claimTestPorts(33000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    // The participant's own announcements go to the loopback peer.
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.initial_peers, peers, 1));
  }
  void TearDown() override {
    DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
    for (DDS_DomainParticipant *p : made_) {
      if (DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &keys_[p]) == p) {
        DDS_DomainParticipant_delete_contained_entities(p);
        DDS_DomainParticipantFactory_delete_participant(factory_, p);
      }
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  void addProperty(const char *name, const char *value) { addTestParticipantProperty(&qos_, name, value); }
  DDS_DomainParticipant *make(const char *name) {
    DDS_String_replace(&qos_.participant_name.name, name);
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr);
    if (p != nullptr) {
      made_.push_back(p);
      EXPECT_EQ(DDS_DomainParticipant_get_builtin_topic_key(p, &keys_[p]), DDS_RETCODE_OK);
    }
    return p;
  }
  DDS_Topic *topicOf(DDS_DomainParticipant *p, const char *name) {
    DDS_Topic *topic = DDS_DomainParticipant_create_topic(p, name, kType, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                          DDS_STATUS_MASK_NONE);
    EXPECT_NE(topic, nullptr);
    return topic;
  }
  bool listed(DDS_DomainParticipant *p, const char *name) {
    return DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, name) == p &&
           DDS_DomainParticipantFactory_lookup_participant(factory_, 0) == p &&
           DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &keys_[p]) == p;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<DDS_DomainParticipant *> made_;
  std::map<DDS_DomainParticipant *, DDS_BuiltinTopicKey_t> keys_;
};

TEST_F(ParticipantDeletionTest, AUserTopicLeftRefusesTheDeletionBeforeAnythingIsTornDown) {
  DDS_DomainParticipant *p = make("keeper");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(DDS_Entity_is_enabled(&p->_entity));
  DDS_Topic *topic = topicOf(p, "Left");
  ASSERT_NE(topic, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(log.count("participant has outstanding topics"), 1) << log.text();
  }
  // Nothing changed: still listed under all three lookups, not marked, still enabled with its
  // discovery running, the topic still found.
  EXPECT_TRUE(listed(p, "keeper"));
  EXPECT_EQ(p->_isBeingDestroyed.load(), 0);
  EXPECT_TRUE(DDS_Entity_is_enabled(&p->_entity));
  EXPECT_EQ(p->_discovery.isShutdown, 0);
  EXPECT_NE(DDS_DomainParticipant_lookup_topicdescription(p, "Left"), nullptr);
  // A second topic can still be made, and once both are gone the deletion goes through.
  DDS_Topic *second = topicOf(p, "Later");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(log.count("participant has outstanding topics"), 1) << log.text();
  }
  EXPECT_TRUE(listed(p, "keeper"));
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, second), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "keeper"), nullptr);
}

TEST_F(ParticipantDeletionTest, AGroupOrAnEndpointLeftAloneRefusesTheDeletion) {
  struct Row {
    const char *what;
    const char *refusal;
    bool reader;  // one reader on the implicit subscriber; else one empty user publisher
  };
  const Row rows[] = {
      {"an empty user publisher", "participant has outstanding publisher/subscriber", false},
      {"one reader on the implicit subscriber", "participant has outstanding data writers/data readers", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    DDS_DomainParticipant *p = make("keeper");
    ASSERT_NE(p, nullptr);
    DDS_Publisher *publisher = nullptr;
    DDS_Subscriber *implicit = nullptr;
    DDS_DataReader *reader = nullptr;
    DDS_Topic *topic = nullptr;
    if (row.reader) {
      topic = topicOf(p, "Left");
      ASSERT_NE(topic, nullptr);
      implicit = DDS_DefaultPluginSupport_get_implicit_subscriber(p);
      ASSERT_NE(implicit, nullptr);
      reader = DDS_Subscriber_create_datareader(implicit, DDS_Topic_as_topicdescription(topic),
                                                &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
      ASSERT_NE(reader, nullptr);
    } else {
      publisher = DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
      ASSERT_NE(publisher, nullptr);
    }
    {
      ApiLogCapture log;
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_PRECONDITION_NOT_MET);
      EXPECT_EQ(log.count(row.refusal), 1) << log.text();
    }
    EXPECT_TRUE(listed(p, "keeper"));
    if (row.reader) {
      EXPECT_EQ(DDS_Subscriber_delete_datareader(implicit, reader), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
    } else {
      EXPECT_EQ(DDS_DomainParticipant_delete_publisher(p, publisher), DDS_RETCODE_OK);
    }
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  }
}

TEST_F(ParticipantDeletionTest, AWholeDeletionGivesBackEveryThread) {
  const int before = threadCount();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    DDS_DomainParticipant *first = make("first");
    DDS_DomainParticipant *second = make("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(threadCount(), before);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 0), second);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, second), DDS_RETCODE_OK);
    EXPECT_EQ(log.count("!delete"), 0) << log.text();
    EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 0), nullptr);
    EXPECT_EQ(threadCountSettledAt(before), before);
    made_.clear();
  }
}

TEST_F(ParticipantDeletionTest, AParticipantThatCannotBeUnlistedKeepsItsRecord) {
  DDS_DomainParticipant *p = make("unlisted");
  ASSERT_NE(p, nullptr);
  // The deletion unlists through a factory record whose mutex cannot be taken; the participant
  // stays in the real factory's list, so its record must stay too.
  DDS_DomainParticipantFactory noMutex;
  {
    ApiLogCapture log;
    DDS_Boolean gone = DDS_BOOLEAN_TRUE;
    ASSERT_EQ(DDS_DomainParticipant_destroyI(p, &noMutex, &gone), DDS_RETCODE_ERROR);
    EXPECT_FALSE(gone) << "a record kept was reported gone";
    EXPECT_EQ(log.count("!take mutex"), 1) << log.text();
    EXPECT_EQ(log.count("!delete participant list node"), 1) << log.text();
  }
  EXPECT_TRUE(listed(p, "unlisted"));
  EXPECT_EQ(p->_discovery.isShutdown, 0);
  // The factory's own deletion then goes through.
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "unlisted"), nullptr);
}

struct HookRecord {
  int beforeCalls = 0;
  int afterCalls = 0;
  void *entity = nullptr;
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  void *afterBeforeValue = nullptr;
};
int g_beforeValue = 0;

void *beforeContained(void *entity, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *data) {
  auto *r = static_cast<HookRecord *>(data);
  ++r->beforeCalls;
  r->entity = entity;
  *retcode = r->veto;
  return &g_beforeValue;
}

void afterContained(void *, DDS_ReturnCode_t retcode, void *before_value, void *data) {
  auto *r = static_cast<HookRecord *>(data);
  ++r->afterCalls;
  r->afterResult = retcode;
  r->afterBeforeValue = before_value;
}

TEST_F(ParticipantDeletionTest, DeletingContainedEntitiesFollowsTheFactoryHooksAndLeavesTheParticipantUsable) {
  DDS_DomainParticipant *p = make("container");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(topicOf(p, "Contained"), nullptr);
  HookRecord record;
  record.veto = DDS_RETCODE_NOT_ENABLED;
  DDS_FactoryParticipantListener hooks;
  hooks.on_before_participant_contained_entities_deleted = beforeContained;
  hooks.on_after_participant_contained_entities_deleted = afterContained;
  hooks.listener_data = &record;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &hooks), DDS_RETCODE_OK);

  // A veto deletes nothing and is the result; the after hook still hears of it.
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(record.beforeCalls, 1);
  EXPECT_EQ(record.entity, p);
  EXPECT_EQ(record.afterCalls, 1);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(record.afterBeforeValue, &g_beforeValue);
  EXPECT_NE(DDS_DomainParticipant_lookup_topicdescription(p, "Contained"), nullptr);

  // Without the veto the topic goes and the participant takes new ones.
  record.veto = DDS_RETCODE_OK;
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  EXPECT_EQ(record.afterCalls, 2);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "Contained"), nullptr);
  DDS_Topic *again = topicOf(p, "Contained");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

// Stand-ins for an implicit publisher and subscriber: records that name their presentation
// groups by GUID and are never reached otherwise.
struct ImplicitStandIns {
  PRESPsWriterGroup writerGroup{};
  PRESPsReaderGroup readerGroup{};
  DDS_Publisher publisher;
  DDS_Subscriber subscriber;
  ImplicitStandIns(const MIGRtpsGuid &writerGroupGuid, const MIGRtpsGuid &readerGroupGuid) {
    writerGroup._parent._parent.guid = writerGroupGuid;
    readerGroup._parent._parent.guid = readerGroupGuid;
    publisher._presentationWriterGroup = &writerGroup;
    subscriber._presentationReaderGroup = &readerGroup;
  }
  void install(DDS_DomainParticipant *p) {
    p->_implicitPublisher.store(&publisher);
    p->_implicitSubscriber.store(&subscriber);
  }
};

TEST_F(ParticipantDeletionTest, AFailedDeletionOfContainedEntitiesForgetsOnlyTheImplicitGroupsThatWent) {
  DDS_DomainParticipant *p = make("implicit");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(topicOf(p, "Contained"), nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
  ASSERT_NE(worker, nullptr);
  // The publisher's group is one that deleting the contained entities leaves (a built-in writer
  // group of the participant); the subscriber's is a user reader group that does not exist.
  const DDS_BuiltinTopicKey_t &key = keys_[p];
  const MIGRtpsGuid kept = {{key.value[0], key.value[1], key.value[2]}, 0x800000C8};
  const MIGRtpsGuid gone = {{key.value[0], key.value[1], key.value[2]}, 0x00FFFF09};
  PRESService *service = PRESPsService_asService(DDS_DomainParticipant_get_publish_subscribe_serviceI(p));
  int failReason = 0;
  ASSERT_NE(PRESPsService_lookupEntity(service, &failReason, &kept, worker), nullptr);
  ASSERT_EQ(PRESPsService_lookupEntity(service, &failReason, &gone, worker), nullptr);
  ImplicitStandIns standIns(kept, gone);
  standIns.install(p);

  // The first allocation of the deletion fails, and with it the deletion of the contained
  // entities: the group still there stays the participant's, the other is forgotten.
  {
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(0);
    const DDS_ReturnCode_t rc = DDS_DomainParticipant_delete_contained_entities(p);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_NE(rc, DDS_RETCODE_OK);
    ASSERT_EQ(log.count("!delete contained entities"), 1) << log.text();
  }
  EXPECT_EQ(p->_implicitPublisher.load(), &standIns.publisher);
  EXPECT_EQ(p->_implicitSubscriber.load(), nullptr);

  // A deletion that succeeds forgets both.
  standIns.install(p);
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  EXPECT_EQ(p->_implicitPublisher.load(), nullptr);
  EXPECT_EQ(p->_implicitSubscriber.load(), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "Contained"), nullptr);
  p->_implicitPublisher.store(nullptr);
  p->_implicitSubscriber.store(nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

// What a factory hook tries to make from inside a deletion: the deletion of the built-in topics
// calls the topic-deleted hook after the check that the application has nothing left.
struct LateCreation {
  DDS_DomainParticipant *participant = nullptr;
  int calls = 0;
  DDS_Topic *topic = nullptr;
  DDS_FlowController *controller = nullptr;
  DDS_ContentFilteredTopic *filtered = nullptr;
};
void *createWhileDeleting(void *entity, void *, DDS_StatusMask *, DDS_ReturnCode_t *, void *data) {
  auto *late = static_cast<LateCreation *>(data);
  if (late->calls++ == 0) {
    late->topic = DDS_DomainParticipant_create_topic(late->participant, "Late", kType, &DDS_TOPIC_QOS_DEFAULT,
                                                     nullptr, DDS_STATUS_MASK_NONE);
    late->controller =
        DDS_DomainParticipant_create_flowcontroller(late->participant, "late", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
    // Filtering the built-in topic being deleted, the one topic at hand.
    DDS_StringSeq parameters;
    late->filtered = DDS_DomainParticipant_create_contentfilteredtopic(late->participant, "LateFiltered",
                                                                       static_cast<DDS_Topic *>(entity), "1 = 1",
                                                                       &parameters);
    DDS_StringSeq_finalize(&parameters);
  }
  return nullptr;
}

TEST_F(ParticipantDeletionTest, NothingCanBeMadeOnceADeletionHasPassedItsCheck) {
  DDS_DomainParticipant *p = make("late");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(DDS_DomainParticipant_lookup_topicdescription(p, "DCPSParticipant"), nullptr);
  LateCreation late;
  late.participant = p;
  DDS_FactoryParticipantListener hooks;
  hooks.on_before_topic_deleted = createWhileDeleting;
  hooks.listener_data = &late;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &hooks), DDS_RETCODE_OK);
  {
    ApiLogCapture log;
    // A topic made here would only be met by the last check, after discovery and the built-in
    // entities had gone: the participant would be left half taken apart.
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log.text();
    EXPECT_GE(late.calls, 1);
    EXPECT_EQ(late.topic, nullptr);
    EXPECT_EQ(late.controller, nullptr);
    EXPECT_EQ(late.filtered, nullptr);
    EXPECT_EQ(log.count("!create topic: participant is being deleted"), 1) << log.text();
    EXPECT_EQ(log.count("!create flow controller: participant is being deleted"), 1) << log.text();
    EXPECT_EQ(log.count("!create content filtered topic: participant is being deleted"), 1) << log.text();
  }
  DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "late"), nullptr);
  made_.clear();
}

TEST_F(ParticipantDeletionTest, NullAndDisabledCases) {
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, false));
  DDS_DomainParticipant *p = make("disabled");
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(&p->_entity));
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
  ASSERT_NE(worker, nullptr);

  struct Row {
    const char *what;
    std::function<bool()> call;
    const char *message;
  };
  const std::vector<Row> rows = {
      {"delete contained, null",
       [] { return DDS_DomainParticipant_delete_contained_entities(nullptr) == DDS_RETCODE_BAD_PARAMETER; },
       "ERROR: Bad parameter: self"},
      {"delete non-user, null",
       [] { return DDS_DomainParticipant_delete_non_user_entities(nullptr) == DDS_RETCODE_BAD_PARAMETER; },
       "!precondition: self == ((void *)0)"},
      {"shutdown precondition, null",
       [&] { return DDS_DomainParticipant_checkShutdownPreconditionI(nullptr, worker) == DDS_RETCODE_PRECONDITION_NOT_MET; },
       "!precondition: self == ((void *)0)"},
      {"destroy, null",
       [&] { return DDS_DomainParticipant_destroyI(nullptr, factory_) == DDS_RETCODE_BAD_PARAMETER; },
       "ERROR: Bad parameter: self"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ApiLogCapture log;
    EXPECT_TRUE(row.call());
    EXPECT_EQ(log.count(row.message), 1) << log.text();
  }
  // Disabling a participant that is not enabled does nothing; with no implicit entity nothing is
  // deleted; nothing of the application's is left to refuse the deletion.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_disableI(p), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_Entity_is_enabled(&p->_entity));
  EXPECT_EQ(p->_discovery.isShutdown, 0);
  EXPECT_EQ(DDS_DomainParticipant_deleteImplicitEntities(p, worker), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_check_no_user_entities_leftI(p, worker), DDS_RETCODE_OK);
  EXPECT_TRUE(log.all().empty()) << log.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
