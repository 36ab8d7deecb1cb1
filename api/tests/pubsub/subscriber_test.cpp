// A subscriber's readers through the public operations: the refusals of reader creation, the two
// QoS sentinels, the factory's hooks, deletion of one reader and of all, the roads by topic name
// and by profile, the accessors, and the destruction of a subscriber that still has readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic_listener.h"
#include "korvane/dds_topic_qos.h"

namespace korvane::test {
namespace {

// Adds a captured API log to PubSubFixture, so a refused call can be checked by its message as
// well as its result. Most checks clear the log just before the call, so that contains() cannot
// match an earlier message. A test that destroys an entity made through the fixture's create
// helpers must hand it to forgetReader or forgetSubscriber, or the fixture would still hold a
// pointer to it.
class SubscriberTest : public PubSubFixture {
 protected:
  // The factory installs its own log output when it is made, so the capture starts after it.
  void SetUp() override {
    PubSubFixture::SetUp();
    capture_ = std::make_unique<ApiLogCapture>();
  }
  void TearDown() override {
    // The reverse of SetUp: the base fixture is torn down while the capture still exists, so what
    // is logged during that teardown has somewhere to go.
    PubSubFixture::TearDown();
    capture_.reset();
  }
  // Valid only between SetUp and TearDown; outside that span capture_ is null.
  ApiLogCapture &log() { return *capture_; }

 private:
  std::unique_ptr<ApiLogCapture> capture_;
};

// A reader QoS initialized and finalized with the test.
struct ReaderQos {
  DDS_DataReaderQos qos;
  ReaderQos() { DDS_DataReaderQos_initialize(&qos); }
  // Runs on every way out of a test, including the early return of a failed ASSERT.
  ~ReaderQos() { DDS_DataReaderQos_finalize(&qos); }
};

// Reader creation takes a topic description, not a topic, so the tests pass their topics through
// here.
DDS_TopicDescription *described(DDS_Topic *topic) { return DDS_Topic_as_topicdescription(topic); }

// The kind octet of the entity id in an entity's instance handle (its GUID).
uint8_t entityKindOf(DDS_Entity *entity) {
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(entity);
  // The 16 octets are a 12-octet GUID prefix followed by a 4-octet entity id, and the kind is the
  // last octet of that id, hence index 15.
  return handle.keyHash[15];
}

// Runs a table of creations that each have one thing wrong, expecting a null reader and a
// particular message, then shows that the corrected arguments are accepted.
TEST_F(SubscriberTest, ReaderCreationRefusesAForeignTopicAnInconsistentQosAndAMaskWithoutCallbacks) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  ReaderQos inconsistent;
  // Starts from the subscriber's own default, so that the two limits set next are the one thing
  // wrong with this QoS.
  ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &inconsistent.qos), DDS_RETCODE_OK);
  inconsistent.qos.resource_limits.max_samples = 2;
  // Five samples for a single instance cannot fit under a total of two, which makes the pair
  // inconsistent.
  inconsistent.qos.resource_limits.max_samples_per_instance = 5;

  // Every callback is null, so a mask that asks for DDS_DATA_AVAILABLE_STATUS has nothing to call.
  const DDS_DataReaderListener noCallbacks{};
  struct Row {
    const char *name;
    DDS_Subscriber *subscriber;
    DDS_TopicDescription *topic;
    const DDS_DataReaderQos *qos;
    const DDS_DataReaderListener *listener;
    DDS_StatusMask mask;
    // A piece of the expected log text, searched for with contains(), so the rest of the output
    // may vary.
    const char *message;
  };
  const std::vector<Row> rows = {
      {"topic of another participant", subscriber, described(topicOf(other, kKeyedTopic)),
       &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE,
       "ERROR: Bad parameter: topic (different participant)"},
      {"inconsistent resource limits", subscriber, described(keyedTopic_), &inconsistent.qos, nullptr,
       DDS_STATUS_MASK_NONE, "ERROR: Inconsistent QoS"},
      {"mask bit without a callback", subscriber, described(keyedTopic_), &DDS_DATAREADER_QOS_DEFAULT, &noCallbacks,
       DDS_DATA_AVAILABLE_STATUS, "ERROR: Bad parameter: listener"},
      {"null subscriber", nullptr, described(keyedTopic_), &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE,
       "ERROR: Bad parameter: self"},
      {"null topic", subscriber, nullptr, &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE,
       "ERROR: Bad parameter: topic"},
      {"null QoS", subscriber, described(keyedTopic_), nullptr, nullptr, DDS_STATUS_MASK_NONE,
       "ERROR: Bad parameter: qos"},
  };
  for (const Row &row : rows) {
    // Cleared for each row; otherwise the "Bad parameter" text of one row could satisfy a later
    // one.
    log().clear();
    EXPECT_EQ(DDS_Subscriber_create_datareader(row.subscriber, row.topic, row.qos, row.listener, row.mask), nullptr)
        << row.name;
    EXPECT_TRUE(log().contains(row.message)) << row.name << "\n" << log().text();
    // Uses the valid subscriber rather than row.subscriber, which is null in one row. A reader
    // made by mistake is removed here and cannot influence the next row.
    EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_OK) << row.name;
  }
  // The consistent default is taken, and a listener with a callback for the masked status too.
  DDS_DataReaderListener withCallback{};
  // The callback does nothing; it only has to be non-null for the mask bit to be accepted.
  withCallback.on_data_available = [](void *, DDS_DataReader *) {};
  EXPECT_NE(createReader(subscriber, keyedTopic_, &DDS_DATAREADER_QOS_DEFAULT, &withCallback,
                         DDS_DATA_AVAILABLE_STATUS),
            nullptr)
      << log().text();
}

// Subscribers and topics of this participant are made disabled.
class DisabledEntitiesSubscriberTest : public SubscriberTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // The flag governs what the participant creates, not the participant itself, which stays
    // enabled. That is why the test below can enable the subscriber by hand.
    qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  }
};

// Follows one subscriber through both states: while disabled it accepts a disabled topic, and once
// enabled it refuses one until that topic is enabled.
TEST_F(DisabledEntitiesSubscriberTest, OnlyASubscriberNotYetEnabledTakesATopicNotYetEnabled) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  // These two checks guard the premise: if either entity were already enabled, the creation that
  // follows would show nothing about disabled ones.
  ASSERT_FALSE(DDS_Entity_is_enabled(&subscriber->_entity));
  ASSERT_FALSE(DDS_Entity_is_enabled(&keyedTopic_->_entity));
  DDS_DataReader *early = createReader(subscriber, keyedTopic_);
  ASSERT_NE(early, nullptr) << log().text();
  EXPECT_FALSE(DDS_Entity_is_enabled(&early->_entity)) << "a reader of a disabled subscriber is not enabled";

  // Enabling the subscriber enables its reader, which needs its topic enabled by then.
  ASSERT_EQ(DDS_Entity_enable(&keyedTopic_->_entity), DDS_RETCODE_OK) << log().text();
  // The topic has to be enabled before this call, because enabling the subscriber goes on to
  // enable the reader made earlier on that topic.
  ASSERT_EQ(DDS_Entity_enable(&subscriber->_entity), DDS_RETCODE_OK) << log().text();
  EXPECT_TRUE(DDS_Entity_is_enabled(&subscriber->_entity));
  EXPECT_EQ(DDS_Entity_enable(&subscriber->_entity), DDS_RETCODE_OK) << "enabling again does nothing";
  EXPECT_TRUE(DDS_Entity_is_enabled(&early->_entity));
  log().clear();
  // stringTopic_ has not been enabled, while the subscriber now has, so this is the refused
  // combination.
  EXPECT_EQ(DDS_Subscriber_create_datareader(subscriber, described(stringTopic_), &DDS_DATAREADER_QOS_DEFAULT,
                                             nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log().contains("ERROR: topic is not enabled")) << log().text();
  ASSERT_EQ(DDS_Entity_enable(&stringTopic_->_entity), DDS_RETCODE_OK) << log().text();
  // Same subscriber and topic as the refused call; only the topic's state has changed, so that
  // state was the reason for the refusal.
  EXPECT_NE(createReader(subscriber, stringTopic_), nullptr) << log().text();
}

// What the factory's reader hooks saw.
struct HookRecord {
  int before = 0;
  int after = 0;
  void *beforeEntity = nullptr;
  // Starts as a non-null marker that is never dereferenced. A null found here later proves that
  // the after hook ran and was given null, rather than that it was not called.
  void *afterEntity = reinterpret_cast<void *>(1);
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  // Expected to equal what recordBefore returned, which shows that the value is carried from one
  // hook to the other.
  void *afterBeforeValue = nullptr;
  // An input, unlike the other fields: recordBefore hands it back as its return code, and anything
  // but DDS_RETCODE_OK stops the operation.
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  DDS_StatusMask maskSeen = 0;
  bool sawSentinel = false;
  // The resolved QoS the before hook was given (creation only).
  DDS_DataReaderQos qosSeen{};
  // Tells a QoS recorded by the latest creation from an older one, provided the test resets it
  // between creations.
  bool haveQos = false;
};
HookRecord *g_hooks = nullptr;
// Its value is of no interest; its address is a recognizable token for the before hook to return.
int g_beforeValue = 0;

// Serves as the before hook of all three operations, so it allows for a null mask and a null QoS.
// Everything it sees goes into the HookRecord that arrives as data, and the record's veto decides
// whether the operation goes on.
void *recordBefore(void *entity, void *qos, DDS_StatusMask *mask, DDS_ReturnCode_t *retcode, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  ++record->before;
  record->beforeEntity = entity;
  record->maskSeen = mask != nullptr ? *mask : 0;
  if (qos != nullptr) {
    auto *readerQos = static_cast<DDS_DataReaderQos *>(qos);
    // The sentinels are recognized by address. Their contents are not looked at, and a sentinel is
    // not copied into qosSeen.
    record->sawSentinel = readerQos == &DDS_DATAREADER_QOS_DEFAULT || readerQos == &DDS_DATAREADER_QOS_USE_TOPIC_QOS;
    if (!record->sawSentinel) {
      // Takes a copy instead of keeping the pointer, because the test inspects the QoS after the
      // creation call has returned.
      EXPECT_EQ(DDS_DataReaderQos_copy(&record->qosSeen, readerQos), DDS_RETCODE_OK);
      record->haveQos = true;
    }
  }
  *retcode = record->veto;
  // Comes back to recordAfter as before_value.
  return &g_beforeValue;
}
// Counts every call but keeps the details of the latest one only, so a test that runs an operation
// twice sees the second outcome together with a count of two.
void recordAfter(void *entity, DDS_ReturnCode_t retcode, void *before_value, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  ++record->after;
  record->afterEntity = entity;
  record->afterResult = retcode;
  record->afterBeforeValue = before_value;
}

// Selects which pair of hooks install() fills in.
enum class HookRow { Create, Delete, DeleteContained };

// Owns the record that the hooks write to, and keeps it usable from before the hooks are installed
// until after they are removed.
class SubscriberHookTest : public SubscriberTest {
 protected:
  void SetUp() override {
    SubscriberTest::SetUp();
    DDS_DataReaderQos_initialize(&record_.qosSeen);
    g_hooks = &record_;
  }
  void TearDown() override {
    // The hooks come off before the base teardown, so entities deleted there do not call into
    // record_. The recorded QoS is finalized after that, when no hook can write to it any more.
    DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
    SubscriberTest::TearDown();
    DDS_DataReaderQos_finalize(&record_.qosSeen);
    g_hooks = nullptr;
  }
  // Fills in just the chosen pair of hooks and leaves the other slots as the table's construction
  // left them. The ASSERT inside only leaves this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. The counts in record_ are not reset.
  void install(HookRow row) {
    DDS_FactoryParticipantListener table;
    switch (row) {
      case HookRow::Create:
        table.on_before_datareader_created = &recordBefore;
        table.on_after_datareader_created = &recordAfter;
        break;
      case HookRow::Delete:
        table.on_before_datareader_deleted = &recordBefore;
        table.on_after_datareader_deleted = &recordAfter;
        break;
      case HookRow::DeleteContained:
        table.on_before_subscriber_contained_entities_deleted = &recordBefore;
        table.on_after_subscriber_contained_entities_deleted = &recordAfter;
        break;
    }
    // The hooks receive this pointer as their data argument.
    table.listener_data = &record_;
    ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &table), DDS_RETCODE_OK);
  }
  HookRecord record_;
};

TEST_F(SubscriberHookTest, ABeforeHookVetoOfCreationReachesTheAfterHookAndNoReaderIsMade) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  ASSERT_NO_FATAL_FAILURE(install(HookRow::Create));
  // Creation returns just a null pointer, so this code can be observed only through the after
  // hook. It differs from the DDS_RETCODE_OK that afterResult starts with.
  record_.veto = DDS_RETCODE_IMMUTABLE_POLICY;
  DDS_DataReaderListener listener{};
  // Gives the mask bit a callback, since a mask without one is refused on its own account and the
  // veto would not be what is tested.
  listener.on_data_available = [](void *, DDS_DataReader *) {};
  EXPECT_EQ(DDS_Subscriber_create_datareader(subscriber, described(keyedTopic_), &DDS_DATAREADER_QOS_DEFAULT,
                                             &listener, DDS_DATA_AVAILABLE_STATUS),
            nullptr);
  EXPECT_EQ(record_.before, 1);
  EXPECT_EQ(record_.maskSeen, DDS_DATA_AVAILABLE_STATUS);
  EXPECT_EQ(record_.beforeEntity, subscriber);
  EXPECT_FALSE(record_.sawSentinel) << "the hook sees the resolved QoS, never the sentinel";
  EXPECT_EQ(record_.after, 1);
  // Null because no reader exists; the field started as a non-null marker, so this is a value the
  // hook really received.
  EXPECT_EQ(record_.afterEntity, nullptr);
  EXPECT_EQ(record_.afterResult, DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(record_.afterBeforeValue, &g_beforeValue);
  EXPECT_TRUE(log().contains("!create reader")) << log().text();
  // Nothing was made: deleting all finds nothing, and the subscriber can go.
  EXPECT_EQ(DDS_Subscriber_destroyI(subscriber), DDS_RETCODE_OK) << log().text();
  // The subscriber was destroyed just above, so the fixture must not delete it again.
  forgetSubscriber(subscriber);
}

// Makes two readers on one topic with unusual policies, one per sentinel, and compares the
// resolved QoS that the before hook recorded for each.
TEST_F(SubscriberHookTest, UseTopicQosGivesTheReaderTheTopicsPoliciesAndDefaultDoesNot) {
  DDS_TopicQos topicQos;
  ASSERT_EQ(DDS_TopicQos_initialize(&topicQos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_get_default_topic_qos(participant_, &topicQos), DDS_RETCODE_OK);
  // Each value from here on must differ from the subscriber's default reader QoS. The second half
  // of the test relies on that, as it expects none of them to match.
  topicQos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  topicQos.deadline.period = DDS_Duration_t{11, 0};
  topicQos.latency_budget.duration = DDS_Duration_t{0, 12000};
  topicQos.liveliness.lease_duration = DDS_Duration_t{13, 0};
  topicQos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  topicQos.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  topicQos.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  topicQos.history.depth = 5;
  topicQos.resource_limits.max_samples = 500;
  topicQos.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  // Some of these cannot change once the topic is enabled: the topic is made with them.
  ASSERT_EQ(DDS_DomainParticipant_set_default_topic_qos(participant_, &topicQos), DDS_RETCODE_OK) << log().text();
  DDS_TopicQos_finalize(&topicQos);
  DDS_Topic *topic = createTopic(participant_, "TopicPolicies", kKeyedType);
  // Restored before the topic is checked, so that later topics of this participant do not pick up
  // these policies even if the creation failed.
  ASSERT_EQ(DDS_DomainParticipant_set_default_topic_qos(participant_, &DDS_TOPIC_QOS_DEFAULT), DDS_RETCODE_OK);
  ASSERT_NE(topic, nullptr) << log().text();
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  ASSERT_NO_FATAL_FAILURE(install(HookRow::Create));

  // Pairs each policy name with whether its telltale field holds the topic's value, such as depth
  // 5 for history or 11 seconds for deadline. One list serves both readers: every entry must be
  // true for USE_TOPIC_QOS and false for DEFAULT.
  auto policiesFromTopic = [](const DDS_DataReaderQos &q) {
    return std::vector<std::pair<const char *, bool>>{
        {"durability", q.durability.kind == DDS_TRANSIENT_LOCAL_DURABILITY_QOS},
        {"deadline", q.deadline.period.sec == 11},
        {"latency_budget", q.latency_budget.duration.nanosec == 12000},
        {"liveliness", q.liveliness.lease_duration.sec == 13},
        {"reliability", q.reliability.kind == DDS_RELIABLE_RELIABILITY_QOS},
        {"destination_order", q.destination_order.kind == DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS},
        {"history", q.history.depth == 5},
        {"resource_limits", q.resource_limits.max_samples == 500},
        {"ownership", q.ownership.kind == DDS_EXCLUSIVE_OWNERSHIP_QOS},
    };
  };
  ASSERT_NE(createReader(subscriber, topic, &DDS_DATAREADER_QOS_USE_TOPIC_QOS), nullptr) << log().text();
  // Without a recorded QoS the loop would be comparing the initial values of qosSeen.
  ASSERT_TRUE(record_.haveQos);
  for (const auto &[policy, fromTopic] : policiesFromTopic(record_.qosSeen)) {
    EXPECT_TRUE(fromTopic) << policy << " is the topic's with USE_TOPIC_QOS";
  }
  // Without this reset, a second creation that recorded nothing would leave the first reader's QoS
  // to be checked again.
  record_.haveQos = false;
  ASSERT_NE(createReader(subscriber, topic, &DDS_DATAREADER_QOS_DEFAULT), nullptr) << log().text();
  ASSERT_TRUE(record_.haveQos);
  for (const auto &[policy, fromTopic] : policiesFromTopic(record_.qosSeen)) {
    EXPECT_FALSE(fromTopic) << policy << " is the subscriber's default with DEFAULT";
  }
}

// Deletion returns a code of its own, so the veto is seen both by the caller and by the after
// hook, which is still given the reader because it still exists.
TEST_F(SubscriberHookTest, ABeforeHookVetoOfDeletionKeepsTheReaderAndReachesTheAfterHook) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr) << log().text();
  ASSERT_NO_FATAL_FAILURE(install(HookRow::Delete));
  record_.veto = DDS_RETCODE_IMMUTABLE_POLICY;
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(record_.beforeEntity, reader);
  EXPECT_EQ(record_.after, 1);
  EXPECT_EQ(record_.afterEntity, reader);
  EXPECT_EQ(record_.afterResult, DDS_RETCODE_IMMUTABLE_POLICY);
  // Uses the refusal to destroy a subscriber that has readers as evidence that the vetoed deletion
  // left the reader in place.
  EXPECT_EQ(DDS_Subscriber_destroyI(subscriber), DDS_RETCODE_PRECONDITION_NOT_MET) << "the reader stays";
  // Ends the veto, as the hooks remain installed until TearDown.
  record_.veto = DDS_RETCODE_OK;
}

// The same veto applied to deleting all readers. Here the hooks are given the subscriber, not the
// single readers, and a second run without the veto goes through.
TEST_F(SubscriberHookTest, ABeforeHookVetoOfDeleteContainedKeepsTheReaders) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr) << log().text();
  ASSERT_NO_FATAL_FAILURE(install(HookRow::DeleteContained));
  record_.veto = DDS_RETCODE_IMMUTABLE_POLICY;
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(record_.beforeEntity, subscriber);
  EXPECT_EQ(record_.after, 1);
  EXPECT_EQ(record_.afterEntity, subscriber);
  EXPECT_EQ(record_.afterResult, DDS_RETCODE_IMMUTABLE_POLICY);
  // Asked of the reader itself, so it shows both that the reader survived and that it still
  // belongs to this subscriber.
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), subscriber) << "the reader stays";
  record_.veto = DDS_RETCODE_OK;
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_OK) << log().text();
  // The reader went with the successful call above, so the fixture must drop its pointer.
  forgetReader(reader);
  // One call for the vetoed run and one for the successful run.
  EXPECT_EQ(record_.after, 2);
  EXPECT_EQ(record_.afterResult, DDS_RETCODE_OK);
}

// Two subscribers share a participant and the reader belongs to the first, so a deletion through
// the second is a matter of ownership and not of a bad argument.
TEST_F(SubscriberTest, DeletionTakesOnlyTheOwnReadersAndAGroupWithReadersStays) {
  DDS_Subscriber *first = createSubscriber();
  DDS_Subscriber *second = createSubscriber();
  ASSERT_NE(first, nullptr) << log().text();
  ASSERT_NE(second, nullptr) << log().text();
  DDS_DataReader *reader = createReader(first, keyedTopic_);
  ASSERT_NE(reader, nullptr) << log().text();
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), first);
  EXPECT_EQ(DDS_DataReader_get_topicdescription(reader), described(keyedTopic_));

  // Deleting a null reader succeeds and does nothing, whereas a null subscriber on the next line
  // is an error.
  EXPECT_EQ(DDS_Subscriber_delete_datareader(first, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(nullptr, reader), DDS_RETCODE_BAD_PARAMETER);
  log().clear();
  EXPECT_EQ(DDS_Subscriber_delete_datareader(second, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log().contains("!delete reader")) << log().text();
  EXPECT_EQ(DDS_Subscriber_get_delete_datareader_permissionI(nullptr, reader), DDS_RETCODE_BAD_PARAMETER);
  // Asks for permission without deleting: the reader is used again below and still has its
  // subscriber.
  EXPECT_EQ(DDS_Subscriber_get_delete_datareader_permissionI(first, reader), DDS_RETCODE_OK);

  log().clear();
  // Destroying a subscriber does not delete its readers on the way; it is refused while one is
  // left.
  EXPECT_EQ(DDS_Subscriber_destroyI(first), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log().contains("!delete PRESGroup")) << log().text();
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), first) << "the group and its reader stay";

  // A second reader, on another topic, so that deleting all has more than one to remove.
  DDS_DataReader *another = createReader(first, stringTopic_);
  ASSERT_NE(another, nullptr) << log().text();
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(first), DDS_RETCODE_OK) << log().text();
  // Both readers were deleted together with the subscriber's other contents, so the fixture must
  // not touch either.
  forgetReader(reader);
  forgetReader(another);
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // No reader is left: the group can be destroyed now.
  EXPECT_EQ(DDS_Subscriber_destroyI(first), DDS_RETCODE_OK) << log().text();
  // The same call was refused while a reader existed; now that it has succeeded, the pointer is
  // dropped from the fixture too.
  forgetSubscriber(first);
}

// One call makes both the topic and the reader from names, and its counterpart removes both. The
// lookups by name before and after show that the topic's life follows the reader's.
TEST_F(SubscriberTest, TheTopicNameRoadMakesTheTopicAndTheReaderAndTheTopicGoesWithTheReader) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  log().clear();
  // The topic name is the null argument here; the next call differs only in supplying it.
  EXPECT_EQ(DDS_Subscriber_create_datareader_for_topic_nameI(subscriber, "caller", "lot reader", nullptr, kKeyedType,
                                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr,
                                                            DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log().contains("ERROR: Bad parameter: topic_name")) << log().text();

  DDS_DataReader *reader = DDS_Subscriber_create_datareader_for_topic_nameI(
      subscriber, "caller", "lot reader", "NamedLots", kKeyedType, &DDS_DATAREADER_QOS_DEFAULT, nullptr,
      DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr) << log().text();
  DDS_TopicDescription *description = DDS_DataReader_get_topicdescription(reader);
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(DDS_TopicDescription_get_name(description), "NamedLots");
  // The topic is registered with the participant under its name, not merely reachable through the
  // reader.
  EXPECT_NE(DDS_DomainParticipant_lookup_topicdescription(participant_, "NamedLots"), nullptr);

  // A null reader is an error here, unlike in DDS_Subscriber_delete_datareader, where it counts as
  // success.
  EXPECT_EQ(DDS_Subscriber_delete_datareader_and_topicI(subscriber, "caller", "lot reader", nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_delete_datareader_and_topicI(subscriber, "caller", "lot reader", reader), DDS_RETCODE_OK)
      << log().text();
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(participant_, "NamedLots"), nullptr)
      << "the topic went with its reader";
}

TEST_F(SubscriberTest, TheProfileRoadWithoutADefaultProfileFindsNoProfile) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  log().clear();
  // A library without a profile name does not identify a profile, and there is no default to fall
  // back on, so the message names none.
  EXPECT_EQ(DDS_Subscriber_create_datareader_with_profile(subscriber, described(keyedTopic_), "Lib", nullptr,
                                                         nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log().contains("ERROR: profile not found")) << log().text();
  log().clear();
  // With both names given, the message repeats them joined as library::profile.
  EXPECT_EQ(DDS_Subscriber_create_datareader_with_profile(subscriber, described(keyedTopic_), "NoLibrary",
                                                         "NoProfile", nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log().contains("ERROR: Profile 'NoLibrary::NoProfile' not found")) << log().text();
  log().clear();
  // The null subscriber is reported although both profile names are null as well.
  EXPECT_EQ(DDS_Subscriber_create_datareader_with_profile(nullptr, described(keyedTopic_), nullptr, nullptr,
                                                         nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log().contains("ERROR: Bad parameter: self")) << log().text();
  // The factory lock was given back on each path: a participant can still be made.
  EXPECT_NE(makeParticipant(), nullptr) << log().text();
}

// Carries one real sample from a writer to the reader, holds it on loan, and checks that both ways
// of deletion are refused until the loan goes back.
TEST_F(SubscriberTest, AReaderWithSamplesOnLoanIsNotDeletedUntilTheLoanIsReturned) {
  DDS_Publisher *publisher = createPublisher();
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(publisher, nullptr) << log().text();
  ASSERT_NE(subscriber, nullptr) << log().text();
  DDS_DataWriterQos wq;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // Reliable delivery and keep-all history on both sides make sure that the one sample written is
  // neither dropped nor replaced before it is read.
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_, &wq);
  DDS_DataWriterQos_finalize(&wq);
  ReaderQos rq;
  rq.qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  // Not remembered by the fixture: this test deletes it.
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, described(keyedTopic_), &rq.qos, nullptr,
                                                            DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr) << log().text();
  ASSERT_NE(reader, nullptr) << log().text();
  // A single limit of ten seconds covers both the matching and the arrival of the sample.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    DDS_PublicationMatchedStatus pub;
    DDS_SubscriptionMatchedStatus sub;
    ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &pub), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &sub), DDS_RETCODE_OK);
    // Each side learns of the match separately, so both counts are awaited. A sample written
    // before the match might not reach the reader.
    if (pub.current_count >= 1 && sub.current_count >= 1) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer and the reader did not match";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DDS_KeyedString sample;  // frees its strings
  sample.key = DDS_String_dup("key3");
  sample.value = DDS_String_dup("v");
  // The nil handle leaves it to the writer to find the instance from the key in the sample.
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);

  // Read with a loan: an empty owning pair lends the reader's samples.
  DDS_SampleInfoSeq infos;
  DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
  void **received = nullptr;
  DDS_Long count = 0;
  DDS_ReturnCode_t rc = DDS_RETCODE_NO_DATA;
  // Repeats only while there is no data. Any other code ends the loop, and an error is then caught
  // by the check after it.
  while (rc == DDS_RETCODE_NO_DATA) {
    rc = DDS_DataReader_read_or_take_untypedI(reader, &isLoan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE,
                                              nullptr, sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED,
                                              DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                              DDS_BOOLEAN_FALSE);
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sample did not arrive";
    if (rc == DDS_RETCODE_NO_DATA) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK) << log().text();
  // Without a real loan the refusals below would have no cause, so this is a premise of the test
  // and not a side check.
  ASSERT_TRUE(isLoan);
  ASSERT_EQ(count, 1);

  log().clear();
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log().contains("!delete reader")) << log().text();
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), subscriber) << "the reader stays while its samples are lent";
  // Deleting all readers is held back by one outstanding loan, just as deleting that single reader
  // is.
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_PRECONDITION_NOT_MET)
      << "nor does deleting all take it";
  // Gives back the same array, count and infos that the read filled in. After this the identical
  // deletion succeeds.
  ASSERT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK) << log().text();
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK) << log().text();
  // Finalized after the loan is returned, because until then the sequence belongs to the loan.
  DDS_SampleInfoSeq_finalize(&infos);
}

// What the monitoring listener's slots were called with, slot by slot.
struct MonitoringRecord {
  // Kept in order of arrival as slot and entity, so one comparison checks which slots were called,
  // with what, and in what order.
  std::vector<std::pair<int, void *>> calls;
};
// A callback is told the entity and the data but not its slot. Making the slot a template argument
// gives each slot its own function that knows its number.
template <int Slot>
void recordMonitoring(void *entity, void *data) {
  static_cast<MonitoringRecord *>(data)->calls.emplace_back(Slot, entity);
}

TEST_F(SubscriberTest, TheMonitoringListenerHearsOfReadersCreatedDeletedAndOfDeleteContained) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr) << log().text();
  MonitoringRecord record;
  DDS_MonitoringListener monitoring{};
  // Three slots are filled and the rest stay null. The expected list at the end shows which one
  // answers to creation, to deletion and to deleting all.
  monitoring.callbacks[16] = &recordMonitoring<16>;
  monitoring.callbacks[21] = &recordMonitoring<21>;
  monitoring.callbacks[24] = &recordMonitoring<24>;
  monitoring.listener_data = &record;
  // Set directly on the subscriber, and it points to a local variable, so it has to be cleared
  // before the test ends.
  subscriber->_monitoringListener = &monitoring;

  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, described(keyedTopic_),
                                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr) << log().text();
  // A refused deletion is reported too: the report comes ahead of the permission check.
  DDS_Subscriber *other = createSubscriber();
  ASSERT_NE(other, nullptr) << log().text();
  // Each subscriber has its own pointer to the listener; without this line the refused deletion
  // through other would not be recorded.
  other->_monitoringListener = &monitoring;
  EXPECT_EQ(DDS_Subscriber_delete_datareader(other, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK) << log().text();
  // The subscriber has no readers left by now, yet the call is still reported.
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_OK) << log().text();
  // In order: the creation gives slot 21, the refused deletion through other gives 24, the real
  // deletion gives 24 again, and deleting all gives 16 with the subscriber. The reader is gone by
  // this point, so its pointer is compared purely as an address.
  const std::vector<std::pair<int, void *>> expected = {
      {21, reader}, {24, reader}, {24, reader}, {16, subscriber}};
  EXPECT_EQ(record.calls, expected);
  // The listener and its record are locals, while the subscribers live on until the fixture's
  // teardown, which must not find a pointer to them.
  subscriber->_monitoringListener = nullptr;
  other->_monitoringListener = nullptr;
}

TEST_F(SubscriberTest, ASubscriberOfAParticipantNotEnabledCannotBeEnabled) {
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, false));
  DDS_DomainParticipant *disabled = makeParticipant();
  // Switched back as soon as the participant is made and before its result is checked, so a
  // failure cannot leave the factory making disabled participants.
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
  ASSERT_NE(disabled, nullptr) << log().text();
  ASSERT_FALSE(DDS_Entity_is_enabled(&disabled->_entity));

  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, disabled);
  ASSERT_NE(subscriber, nullptr) << log().text();
  // Creating a subscriber under a disabled participant is allowed; it simply starts disabled.
  EXPECT_FALSE(DDS_Entity_is_enabled(&subscriber->_entity));
  log().clear();
  EXPECT_EQ(DDS_Entity_enable(&subscriber->_entity), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log().contains("ERROR: parent participant is not enabled")) << log().text();
  // The refused call must leave the state as it was, not half enabled.
  EXPECT_FALSE(DDS_Entity_is_enabled(&subscriber->_entity));
}

// Vendor-specific subscribers.
class VendorSpecificSubscriberTest : public SubscriberTest {};

// Compares an ordinary subscriber with one flagged as vendor-specific, then checks the accessors,
// including what they do with null.
TEST_F(VendorSpecificSubscriberTest, TheAccessorsAndTheEntityKindOfTheGroup) {
  DDS_Subscriber *plain = createSubscriber();
  ASSERT_NE(plain, nullptr) << log().text();
  DDS_SubscriberQos qos;
  ASSERT_EQ(DDS_SubscriberQos_initialize(&qos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(participant_, &qos), DDS_RETCODE_OK);
  qos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  DDS_Subscriber *vendor = createSubscriber(&qos);
  // Finalized before the result is checked, so a failed ASSERT does not skip it.
  DDS_SubscriberQos_finalize(&qos);
  ASSERT_NE(vendor, nullptr) << log().text();

  EXPECT_EQ(entityKindOf(&plain->_entity), 0x09);
  // 0x49 is 0x09 with bit 0x40 added: in RTPS the low bits name a reader group and the top two
  // bits mark the entity as vendor-specific.
  EXPECT_EQ(entityKindOf(&vendor->_entity), 0x49);
  EXPECT_EQ(DDS_Subscriber_get_participant(plain), participant_);
  EXPECT_EQ(DDS_Subscriber_get_participant(nullptr), nullptr);
  // A round trip: from the subscriber to its presentation object and back must give the same
  // pointer.
  EXPECT_EQ(DDS_Subscriber_get_from_presentation_subscriberI(DDS_Subscriber_get_presentation_subscriberI(vendor)),
            vendor);
  EXPECT_EQ(DDS_Subscriber_get_from_presentation_subscriberI(nullptr), nullptr);
  EXPECT_FALSE(DDS_Subscriber_is_builtinI(plain));
  EXPECT_FALSE(DDS_Subscriber_is_implicitI(plain));

  DDS_BuiltinTopicKey_t own{};
  ASSERT_EQ(DDS_Subscriber_get_builtin_topic_key(plain, &own), DDS_RETCODE_OK);
  const DDS_InstanceHandle_t ownHandle = DDS_Entity_get_instance_handle(&plain->_entity);
  DDS_GUID_t guid;
  DDS_GUID_copy_from_instance_handle(&guid, &ownHandle);
  DDS_BuiltinTopicKey_t expected{};
  // Builds the key by a second route, from instance handle to GUID to key, so that the accessor is
  // not compared with itself.
  DDS_BuiltinTopicKey_from_guid(&expected, &guid);
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&own, &expected));
  EXPECT_EQ(DDS_Subscriber_get_builtin_topic_key(plain, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_get_builtin_topic_key(nullptr, &own), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Subscriber_get_status_changesI(&plain->_entity), DDS_STATUS_MASK_NONE);

  DDS_MonitoringListener monitoring{};
  // A table without callbacks is enough, since only the pointer is checked. Unsetting it also
  // keeps the subscriber from holding a local's address after the test.
  plain->_monitoringListener = &monitoring;
  DDS_Subscriber_unset_monitoring_listenerI(plain);
  EXPECT_EQ(plain->_monitoringListener, nullptr);
}

}  // namespace
}  // namespace korvane::test
