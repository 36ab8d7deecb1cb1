// A publisher's writers through the public operations: the refusals of writer creation, the two
// QoS sentinels, the factory's hooks, deletion of one writer and of all, the walk over the
// writers and the three look-ups, and the destruction of a publisher that still has writers.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_string.h"
#include "korvane/dds_topic_listener.h"
#include "korvane/dds_topic_qos.h"

namespace korvane::test {
namespace {

class PublisherTest : public PubSubFixture {
 protected:
  // Captured from the end of the set-up on: making a participant installs its own log output.
  void SetUp() override {
    // The base has to finish first. A capture begun earlier would be displaced by the log output
    // that the new participant installs.
    PubSubFixture::SetUp();
    log_.emplace();
  }
  void TearDown() override {
    // Undone in the reverse order of the set-up: the capture ends before the base takes its
    // participant down.
    log_.reset();
    PubSubFixture::TearDown();
  }
  // Optional because capturing begins with construction, which would be too early for a plain
  // member.
  std::optional<ApiLogCapture> log_;
};

// A writer QoS initialized and finalized with the test.
struct WriterQos {
  DDS_DataWriterQos qos;
  WriterQos() { DDS_DataWriterQos_initialize(&qos); }
  // Runs on the early return of a failed ASSERT too, so the tests need no clean-up code for the
  // QoS.
  ~WriterQos() { DDS_DataWriterQos_finalize(&qos); }
};

// Each row breaks one condition of writer creation and is otherwise acceptable, so the expected
// message can be tied to that condition. The last step repeats one refused call with the fault
// removed.
TEST_F(PublisherTest, WriterCreationRefusesAForeignTopicAnAsynchronousWriterAndAMaskWithoutCallbacks) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();

  DDS_PublisherQos asyncOffQos;
  ASSERT_EQ(DDS_PublisherQos_initialize(&asyncOffQos), DDS_RETCODE_OK);
  // Begins with the participant's default, so the publisher made from it differs from an ordinary
  // one in a single field.
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &asyncOffQos), DDS_RETCODE_OK);
  asyncOffQos.asynchronous_publisher.disable_asynchronous_write = DDS_BOOLEAN_TRUE;
  DDS_Publisher *asyncOff = createPublisher(&asyncOffQos);
  // Finalized before the ASSERT on the publisher, whose early return would otherwise skip it.
  DDS_PublisherQos_finalize(&asyncOffQos);
  ASSERT_NE(asyncOff, nullptr) << log_->text();
  WriterQos asyncWriter;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(asyncOff, &asyncWriter.qos), DDS_RETCODE_OK);
  // The default writer QoS of this very publisher is changed in this one policy, which conflicts
  // with the publisher's disabled asynchronous write.
  asyncWriter.qos.publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;

  // Zeroed, so it has no callback for the status bit that its row passes.
  const DDS_DataWriterListener noCallbacks{};
  struct Row {
    const char *name;
    DDS_Publisher *publisher;
    DDS_Topic *topic;
    const DDS_DataWriterQos *qos;
    const DDS_DataWriterListener *listener;
    DDS_StatusMask mask;
    const char *message;
  };
  // The rows keep pointers to asyncWriter.qos and noCallbacks, so those must outlive the loop, and
  // the publish mode may be changed only after it.
  const std::vector<Row> rows = {
      {"topic of another participant", publisher, topicOf(other, kKeyedTopic), &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
       DDS_STATUS_MASK_NONE, "ERROR: Bad parameter: topic (different participant)"},
      {"asynchronous writer, asynchronous write disabled", asyncOff, keyedTopic_, &asyncWriter.qos, nullptr,
       DDS_STATUS_MASK_NONE, "inconsistent QoS policy: publish_mode"},
      {"mask bit without a callback", publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT, &noCallbacks,
       DDS_PUBLICATION_MATCHED_STATUS, "ERROR: Bad parameter: listener (mask mismatch)"},
      {"null topic", publisher, nullptr, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE,
       "ERROR: Bad parameter: topic"},
      {"null QoS", publisher, keyedTopic_, nullptr, nullptr, DDS_STATUS_MASK_NONE, "ERROR: Bad parameter: qos"},
  };
  for (const Row &row : rows) {
    // Needed in every pass: the text expected for the null topic is also the beginning of the
    // first row's message, so an old log could satisfy the check.
    log_->clear();
    EXPECT_EQ(DDS_Publisher_create_datawriter(row.publisher, row.topic, row.qos, row.listener, row.mask), nullptr)
        << row.name;
    EXPECT_TRUE(log_->contains(row.message)) << row.name << "\n" << log_->text();
    DDS_DataWriterSeq writers;
    // Asks the row's own publisher, since the rows do not share one. A writer left half made would
    // also spoil the counts of later rows.
    EXPECT_EQ(DDS_Publisher_get_all_datawriters(row.publisher, &writers), DDS_RETCODE_OK) << row.name;
    EXPECT_EQ(DDS_DataWriterSeq_get_length(&writers), 0) << row.name << ": a refused creation leaves no writer";
    DDS_DataWriterSeq_finalize(&writers);
  }
  // The publisher that refused the asynchronous writer takes a synchronous one.
  asyncWriter.qos.publish_mode.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
  // Same publisher, topic and QoS as in the refused row apart from the publish mode, so the mode
  // was the cause of that refusal.
  EXPECT_NE(createWriter(asyncOff, keyedTopic_, &asyncWriter.qos), nullptr) << log_->text();
}

// Publishers and topics of this participant are made disabled.
class DisabledEntitiesPublisherTest : public PublisherTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // Only the participant's policy is changed. The publisher keeps its own entity_factory policy,
    // by which enabling it can pass on to its writers.
    qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  }
};

TEST_F(DisabledEntitiesPublisherTest, OnlyAPublisherNotYetEnabledTakesATopicNotYetEnabled) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  // Both preconditions are checked, since the first writer creation below is meant to run with
  // publisher and topic disabled.
  ASSERT_FALSE(DDS_Entity_is_enabled(&publisher->_entity));
  ASSERT_FALSE(DDS_Entity_is_enabled(&keyedTopic_->_entity));
  DDS_DataWriter *early = createWriter(publisher, keyedTopic_);
  ASSERT_NE(early, nullptr) << log_->text();
  EXPECT_FALSE(DDS_Entity_is_enabled(&early->_entity)) << "a writer of a disabled publisher is not enabled";

  // Enabling the publisher enables its writers, which needs their topics enabled.
  ASSERT_EQ(DDS_Entity_enable(&keyedTopic_->_entity), DDS_RETCODE_OK) << log_->text();
  ASSERT_EQ(DDS_Entity_enable(&publisher->_entity), DDS_RETCODE_OK) << log_->text();
  EXPECT_TRUE(DDS_Entity_is_enabled(&publisher->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&early->_entity));
  EXPECT_EQ(DDS_Entity_enable(&publisher->_entity), DDS_RETCODE_OK) << "enabling again does nothing";
  log_->clear();
  // The publisher is enabled by now and stringTopic_ was deliberately left disabled. The same
  // pairing was accepted above while the publisher was disabled too.
  EXPECT_EQ(DDS_Publisher_create_datawriter(publisher, stringTopic_, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                            DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log_->contains("ERROR: topic is not enabled")) << log_->text();
  ASSERT_EQ(DDS_Entity_enable(&stringTopic_->_entity), DDS_RETCODE_OK) << log_->text();
  // The creation refused above succeeds once the topic is enabled, so nothing else stood in its
  // way.
  EXPECT_NE(createWriter(publisher, stringTopic_), nullptr) << log_->text();
}

// Two writers are made on one topic, one with each marker, and their QoS are compared policy by
// policy. The writer made with DEFAULT is the control: it shows that the values looked for are not
// what a writer has anyway.
TEST_F(PublisherTest, UseTopicQosTakesTheTwelveTopicPoliciesAndDefaultDoesNot) {
  DDS_TopicQos topicQos;
  ASSERT_EQ(DDS_TopicQos_initialize(&topicQos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_get_default_topic_qos(participant_, &topicQos), DDS_RETCODE_OK);
  topicQos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  // The depth here is 7 and the history depth below is 5, so a mix-up of the two policies would
  // show.
  topicQos.durability_service.history_depth = 7;
  topicQos.deadline.period = DDS_Duration_t{11, 0};
  topicQos.latency_budget.duration = DDS_Duration_t{0, 12000};
  topicQos.liveliness.lease_duration = DDS_Duration_t{13, 0};
  // Writers are reliable by default in DDS, so best effort on a writer points to the topic as its
  // source.
  topicQos.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  topicQos.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  topicQos.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  topicQos.history.depth = 5;
  // Leaves ample room for the history depth of 5, so the two policies stay consistent.
  topicQos.resource_limits.max_samples = 500;
  topicQos.transport_priority.value = 14;
  topicQos.lifespan.duration = DDS_Duration_t{15, 0};
  topicQos.ownership.kind = DDS_EXCLUSIVE_OWNERSHIP_QOS;
  DDS_Topic *topic = DDS_DomainParticipant_create_topic(participant_, "TopicPolicies", kKeyedType, &topicQos, nullptr,
                                                        DDS_STATUS_MASK_NONE);
  // The topic has been made or refused by now. Releasing the QoS before the ASSERT covers the
  // failing case as well.
  DDS_TopicQos_finalize(&topicQos);
  ASSERT_NE(topic, nullptr) << log_->text();

  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  DDS_DataWriter *fromTopic = DDS_Publisher_create_datawriter(publisher, topic, &DDS_DATAWRITER_QOS_USE_TOPIC_QOS,
                                                              nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriter *byDefault = DDS_Publisher_create_datawriter(publisher, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                                              DDS_STATUS_MASK_NONE);
  WriterQos t;
  WriterQos d;
  // A failed creation is only noted here and asserted after the clean-up; an ASSERT at this point
  // would skip the deletion of the writers and the topic.
  const bool made = fromTopic != nullptr && byDefault != nullptr;
  if (made) {
    EXPECT_EQ(DDS_DataWriter_get_qos(fromTopic, &t.qos), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DataWriter_get_qos(byDefault, &d.qos), DDS_RETCODE_OK);
  }
  // The writers have to go first, because a topic still used by a writer cannot be deleted. The
  // two QoS copies were read before this and stay valid.
  EXPECT_EQ(DDS_Publisher_delete_contained_entities(publisher), DDS_RETCODE_OK) << log_->text();
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(participant_, topic), DDS_RETCODE_OK) << log_->text();
  ASSERT_TRUE(made) << log_->text();
  // Holds finished comparisons, so the loop below needs no knowledge of the types of the policies.
  struct Row {
    const char *policy;
    bool fromTopic;
    bool byDefault;
  };
  const std::vector<Row> rows = {
      {"durability", t.qos.durability.kind == DDS_TRANSIENT_LOCAL_DURABILITY_QOS,
       d.qos.durability.kind == DDS_TRANSIENT_LOCAL_DURABILITY_QOS},
      {"durability_service", t.qos.durability_service.history_depth == 7, d.qos.durability_service.history_depth == 7},
      {"deadline", t.qos.deadline.period.sec == 11, d.qos.deadline.period.sec == 11},
      {"latency_budget", t.qos.latency_budget.duration.nanosec == 12000,
       d.qos.latency_budget.duration.nanosec == 12000},
      {"liveliness", t.qos.liveliness.lease_duration.sec == 13, d.qos.liveliness.lease_duration.sec == 13},
      {"reliability", t.qos.reliability.kind == DDS_BEST_EFFORT_RELIABILITY_QOS,
       d.qos.reliability.kind == DDS_BEST_EFFORT_RELIABILITY_QOS},
      {"destination_order", t.qos.destination_order.kind == DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS,
       d.qos.destination_order.kind == DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS},
      {"history", t.qos.history.depth == 5, d.qos.history.depth == 5},
      {"resource_limits", t.qos.resource_limits.max_samples == 500, d.qos.resource_limits.max_samples == 500},
      {"transport_priority", t.qos.transport_priority.value == 14, d.qos.transport_priority.value == 14},
      {"lifespan", t.qos.lifespan.duration.sec == 15, d.qos.lifespan.duration.sec == 15},
      {"ownership", t.qos.ownership.kind == DDS_EXCLUSIVE_OWNERSHIP_QOS,
       d.qos.ownership.kind == DDS_EXCLUSIVE_OWNERSHIP_QOS},
  };
  for (const Row &row : rows) {
    EXPECT_TRUE(row.fromTopic) << row.policy << " is the topic's with USE_TOPIC_QOS";
    // If a default ever came to equal the chosen topic value, the check above would prove nothing
    // for that policy; this one then fails and says so.
    EXPECT_FALSE(row.byDefault) << row.policy << " is the publisher's default with DEFAULT";
  }
}

// What the factory's writer hooks saw.
struct HookRecord {
  int before = 0;
  int after = 0;
  // A value that no entity has and that is not dereferenced. A null found here later was therefore
  // really passed by the hook and is not left from the start.
  void *afterEntity = reinterpret_cast<void *>(1);
  // Starts as OK, so an OK result means something only together with the after count.
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  void *afterBeforeValue = nullptr;
  // The one input of the record: the before hook returns it through its cell, and a value other
  // than OK refuses the operation.
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
  DDS_StatusMask maskSeen = 0;
};
// Global because its address is handed to the factory as listener_data. The fixture resets it for
// each test.
HookRecord g_hooks;
// Its address serves as a token: returned by the before hook, it must arrive unchanged in the
// after hook.
int g_beforeValue = 0;

// Serves creation, deletion of one writer and deletion of all of them, so qos and mask are used
// only when they are not null.
void *recordBefore(void *, void *qos, DDS_StatusMask *mask, DDS_ReturnCode_t *retcode, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  ++record->before;
  record->maskSeen = mask != nullptr ? *mask : 0;
  if (qos != nullptr) {
    // The hook sees the resolved QoS, never the sentinel.
    EXPECT_NE(qos, &DDS_DATAWRITER_QOS_DEFAULT);
  }
  *retcode = record->veto;
  // The factory's hook protocol carries this pointer to the after hook as before_value.
  return &g_beforeValue;
}
// Overwrites the details at each call, so after two operations the record describes the last one,
// while the count covers both.
void recordAfter(void *entity, DDS_ReturnCode_t retcode, void *before_value, void *data) {
  auto *record = static_cast<HookRecord *>(data);
  ++record->after;
  record->afterEntity = entity;
  record->afterResult = retcode;
  record->afterBeforeValue = before_value;
}

class PublisherHookTest : public PublisherTest {
 protected:
  void SetUp() override {
    PublisherTest::SetUp();
    // Done after the base set-up and before a test installs hooks, so the counts start at 0 for
    // the operations under test.
    g_hooks = HookRecord{};
  }
  void TearDown() override {
    // Removed first, so that deletions during the base tear-down neither run the hooks nor change
    // the record.
    DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
    PublisherTest::TearDown();
  }
  // Sets one pair of hooks, either for creation or for deletion, so the other operation does not
  // disturb the counts. Call it through ASSERT_NO_FATAL_FAILURE, as the ASSERT inside does not
  // stop the test.
  void install(bool create) {
    DDS_FactoryParticipantListener table;
    if (create) {
      table.on_before_datawriter_created = &recordBefore;
      table.on_after_datawriter_created = &recordAfter;
    } else {
      table.on_before_datawriter_deleted = &recordBefore;
      table.on_after_datawriter_deleted = &recordAfter;
    }
    table.listener_data = &g_hooks;
    ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &table), DDS_RETCODE_OK);
  }
};

TEST_F(PublisherHookTest, ABeforeHookVetoOfCreationReachesTheAfterHookAndNoWriterIsMade) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  ASSERT_NO_FATAL_FAILURE(install(true));
  // An unlikely outcome for this creation, so finding the same code in the after hook points back
  // to the veto.
  g_hooks.veto = DDS_RETCODE_IMMUTABLE_POLICY;
  EXPECT_EQ(DDS_Publisher_create_datawriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                            DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_EQ(g_hooks.before, 1);
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterEntity, nullptr);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_IMMUTABLE_POLICY);
  // The after hook gets the token even though the creation was vetoed.
  EXPECT_EQ(g_hooks.afterBeforeValue, &g_beforeValue);
  DDS_DataWriterSeq writers;
  EXPECT_EQ(DDS_Publisher_get_all_datawriters(publisher, &writers), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriterSeq_get_length(&writers), 0);
  DDS_DataWriterSeq_finalize(&writers);

  // Without a veto the after hook gets the writer and OK.
  g_hooks.veto = DDS_RETCODE_OK;
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr) << log_->text();
  // The count is now 2: one call for the vetoed creation and one for this one.
  EXPECT_EQ(g_hooks.after, 2);
  EXPECT_EQ(g_hooks.afterEntity, writer);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_OK);
}

TEST_F(PublisherHookTest, ABeforeHookVetoOfDeletionKeepsTheWriterAndReachesTheAfterHook) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr) << log_->text();
  // Installed after the writer exists, and for deletion only, so making the writer leaves the
  // counts at 0.
  ASSERT_NO_FATAL_FAILURE(install(false));
  g_hooks.veto = DDS_RETCODE_IMMUTABLE_POLICY;
  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(g_hooks.after, 1);
  // Unlike a vetoed creation, which passes null, a vetoed deletion passes the writer, because it
  // still exists.
  EXPECT_EQ(g_hooks.afterEntity, writer);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, kKeyedTopic), writer) << "the writer stays";
  // Lifts the veto, so that the writer can be deleted afterwards.
  g_hooks.veto = DDS_RETCODE_OK;
}

// Deleting a publisher's writers from inside a callback that forbids operations is refused; the
// after hook hears of the refusal, the before hook is not asked.
TEST_F(PublisherHookTest, ARefusedDeletionOfAllWritersReachesTheAfterHook) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  // A table of its own, because install() covers only the hooks for single writers.
  DDS_FactoryParticipantListener table;
  table.on_before_publisher_contained_entities_deleted = &recordBefore;
  table.on_after_publisher_contained_entities_deleted = &recordAfter;
  table.listener_data = &g_hooks;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &table), DDS_RETCODE_OK);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  // Puts the publisher into the state it has inside a callback, without needing a real match. The
  // state is recorded with the worker, so the clearing below has to use the same one.
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&publisher->_entity, DDS_PUBLICATION_MATCHED_STATUS, DDS_BOOLEAN_FALSE,
                                            worker));
  EXPECT_EQ(DDS_Publisher_delete_contained_entities(publisher), DDS_RETCODE_ILLEGAL_OPERATION);
  // Has to follow directly: while the state lasts, further deletions are refused, including the
  // one below that is expected to succeed.
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&publisher->_entity, worker));
  EXPECT_EQ(g_hooks.before, 0);
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterEntity, publisher);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_ILLEGAL_OPERATION);
  // No before hook ran, so there is no token to hand on.
  EXPECT_EQ(g_hooks.afterBeforeValue, nullptr);

  // The same call passes once the state is cleared. The publisher has no writers, and deleting
  // none counts as success.
  EXPECT_EQ(DDS_Publisher_delete_contained_entities(publisher), DDS_RETCODE_OK) << log_->text();
  EXPECT_EQ(g_hooks.before, 1);
  EXPECT_EQ(g_hooks.after, 2);
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_OK);
}

TEST_F(PublisherTest, DeletionTakesOnlyTheOwnWritersAndAGroupWithWritersStays) {
  DDS_Publisher *first = createPublisher();
  DDS_Publisher *second = createPublisher();
  ASSERT_NE(first, nullptr) << log_->text();
  ASSERT_NE(second, nullptr) << log_->text();
  DDS_DataWriter *writer = createWriter(first, keyedTopic_);
  ASSERT_NE(writer, nullptr) << log_->text();

  // A null writer is nothing to delete and gives OK, whereas a null publisher is a bad parameter.
  EXPECT_EQ(DDS_Publisher_delete_datawriter(first, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_delete_datawriter(nullptr, writer), DDS_RETCODE_BAD_PARAMETER);
  // The writer belongs to first, so second may not delete it.
  EXPECT_EQ(DDS_Publisher_delete_datawriter(second, writer), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(first, kKeyedTopic), writer) << "the writer stays with its publisher";

  log_->clear();
  // A publisher that still has a writer cannot be destroyed. The refused attempt has to leave it
  // usable, which the look-up and the second writer below confirm.
  EXPECT_EQ(DDS_Publisher_destroyI(first), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_->contains("!delete PRESGroup")) << log_->text();
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(first, kKeyedTopic), writer) << "the group and its writer stay";

  DDS_DataWriter *another = createWriter(first, stringTopic_);
  ASSERT_NE(another, nullptr) << log_->text();
  EXPECT_EQ(DDS_Publisher_delete_contained_entities(first), DDS_RETCODE_OK) << log_->text();
  // Both writers were deleted by the call on the publisher and not through the fixture, which has
  // to drop them so that it does not use dead pointers.
  forgetWriter(writer);
  forgetWriter(another);
  DDS_DataWriterSeq writers;
  EXPECT_EQ(DDS_Publisher_get_all_datawriters(first, &writers), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriterSeq_get_length(&writers), 0);
  DDS_DataWriterSeq_finalize(&writers);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(first, kKeyedTopic), nullptr);
}

TEST_F(PublisherTest, GetAllGrowsAnOwningSequenceAndFillsALoanedOneOnlySoFar) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  DDS_DataWriter *a = createWriter(publisher, keyedTopic_);
  DDS_DataWriter *b = createWriter(publisher, stringTopic_);
  ASSERT_NE(a, nullptr) << log_->text();
  ASSERT_NE(b, nullptr) << log_->text();

  // A new sequence owns its memory and starts without room, so the call has to enlarge it for the
  // two writers.
  DDS_DataWriterSeq owning;
  ASSERT_EQ(DDS_Publisher_get_all_datawriters(publisher, &owning), DDS_RETCODE_OK) << log_->text();
  ASSERT_EQ(DDS_DataWriterSeq_get_length(&owning), 2);
  EXPECT_GE(DDS_DataWriterSeq_get_maximum(&owning), 2);
  const DDS_DataWriter *x = *DDS_DataWriterSeq_get_reference(&owning, 0);
  const DDS_DataWriter *y = *DDS_DataWriterSeq_get_reference(&owning, 1);
  // Either order is accepted, since the order of the walk is not part of what is tested here.
  EXPECT_TRUE((x == a && y == b) || (x == b && y == a));
  DDS_DataWriterSeq_finalize(&owning);

  // Room for one pointer while the publisher has two writers. Memory on loan is not the sequence's
  // own, so it cannot be enlarged.
  DDS_DataWriter *buffer[1] = {nullptr};
  DDS_DataWriterSeq loaned;
  ASSERT_TRUE(DDS_DataWriterSeq_loan_contiguous(&loaned, buffer, 0, 1));
  log_->clear();
  // The first writer is stored, the second finds no room: the call reports the shortage and the
  // length stays at 1, not 0.
  EXPECT_EQ(DDS_Publisher_get_all_datawriters(publisher, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(DDS_DataWriterSeq_get_length(&loaned), 1) << "the writer that fitted stays";
  EXPECT_TRUE(buffer[0] == a || buffer[0] == b);
  EXPECT_TRUE(log_->contains("sequence out of space")) << log_->text();
  // The buffer lies on the stack, so the loan has to end before the sequence is finalized.
  ASSERT_TRUE(DDS_DataWriterSeq_unloan(&loaned));
  DDS_DataWriterSeq_finalize(&loaned);
}

TEST_F(PublisherTest, LookupsFindByTopicByExactPublicationNameAndByBuiltinTopicKey) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  WriterQos named;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher, &named.qos), DDS_RETCODE_OK);
  // A heap copy, because finalizing the QoS frees the name; a literal must not be stored here.
  named.qos.publication_name.name = DDS_String_dup("Lots");
  DDS_DataWriter *first = createWriter(publisher, keyedTopic_, &named.qos);
  DDS_DataWriter *second = createWriter(publisher, stringTopic_, &named.qos);
  ASSERT_NE(first, nullptr) << log_->text();
  ASSERT_NE(second, nullptr) << log_->text();

  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, kStringTopic), second);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, "NoSuchTopic"), nullptr);
  // A null topic name finds nothing and is not treated as matching any writer.
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, nullptr), nullptr);

  // Both carry the name: the first in the walk's order wins; the comparison is exact.
  DDS_DataWriterSeq order;
  ASSERT_EQ(DDS_Publisher_get_all_datawriters(publisher, &order), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriterSeq_get_length(&order), 2);
  // Taken before the sequence is finalized. The pointer stays usable, because the writer belongs
  // to the publisher and not to the sequence.
  DDS_DataWriter *firstInWalk = *DDS_DataWriterSeq_get_reference(&order, 0);
  DDS_DataWriterSeq_finalize(&order);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter_by_name(publisher, "Lots"), firstInWalk);
  // A different case and, below, a mere beginning of the name both miss.
  EXPECT_EQ(DDS_Publisher_lookup_datawriter_by_name(publisher, "lots"), nullptr);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter_by_name(publisher, "Lot"), nullptr);

  DDS_BuiltinTopicKey_t key{};
  // The key is derived in steps, from instance handle to GUID to key, as the look-up is given a
  // key and not a handle.
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&second->_entity);
  DDS_GUID_t guid;
  DDS_GUID_copy_from_instance_handle(&guid, &handle);
  DDS_BuiltinTopicKey_from_guid(&key, &guid);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter_by_builtin_topic_key(publisher, &key), second);
  // Flips a single bit in the last of the four words, so a look-up that ignored that word would
  // still find the writer.
  key.value[3] ^= 0x100;
  EXPECT_EQ(DDS_Publisher_lookup_datawriter_by_builtin_topic_key(publisher, &key), nullptr);

  // The publisher's own key is its group's GUID.
  DDS_BuiltinTopicKey_t own{};
  ASSERT_EQ(DDS_Publisher_get_builtin_topic_key(publisher, &own), DDS_RETCODE_OK);
  const DDS_InstanceHandle_t ownHandle = DDS_Entity_get_instance_handle(&publisher->_entity);
  // Reuses guid; the writer's value is no longer needed and is overwritten.
  DDS_GUID_copy_from_instance_handle(&guid, &ownHandle);
  DDS_BuiltinTopicKey_t expected{};
  DDS_BuiltinTopicKey_from_guid(&expected, &guid);
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&own, &expected));
  EXPECT_EQ(DDS_Publisher_get_builtin_topic_key(publisher, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Publisher_get_participant(publisher), participant_);
  EXPECT_EQ(DDS_Publisher_get_status_changesI(&publisher->_entity), DDS_STATUS_MASK_NONE);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Creation by topic name and the matching deletion form a pair: the first supplies the topic along
// with the writer, the second removes both. The look-ups by name are made on either side of the
// deletion, so its effect on each can be seen.
TEST_F(PublisherTest, AWriterForATopicNameBringsItsTopicAndTakesItAlongWhenDeleted) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  // The two texts "caller" and "named writer" name the calling operation and the parameter in log
  // messages; the last check of this test shows where they end up.
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter_for_topic_nameI(
      publisher, "caller", "named writer", "NamedTopic", kKeyedType, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
      DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr) << log_->text();
  EXPECT_NE(DDS_DomainParticipant_lookup_topicdescription(participant_, "NamedTopic"), nullptr);
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, "NamedTopic"), writer);
  EXPECT_EQ(DDS_Publisher_delete_datawriter_and_topicI(publisher, "caller", "named writer", writer), DDS_RETCODE_OK)
      << log_->text();
  EXPECT_EQ(DDS_Publisher_lookup_datawriter(publisher, "NamedTopic"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(participant_, "NamedTopic"), nullptr);

  log_->clear();
  // Here null is refused, unlike in DDS_Publisher_delete_datawriter, where a null writer gives OK.
  EXPECT_EQ(DDS_Publisher_delete_datawriter_and_topicI(publisher, "caller", "named writer", nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_->contains("caller:ERROR: Bad parameter: named writer")) << log_->text();
}

TEST_F(PublisherTest, AProfileWriterWithoutAnyDefaultProfileIsRefusedAndTheFactoryLockGivenBack) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr) << log_->text();
  // Null names ask for a default profile, and this test has set none on the publisher or the
  // participant. The second call names a profile that does not exist, so the refusal takes another
  // path.
  EXPECT_EQ(DDS_Publisher_create_datawriter_with_profile(publisher, keyedTopic_, nullptr, nullptr, nullptr,
                                                         DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log_->contains("ERROR: profile not found")) << log_->text();
  EXPECT_EQ(DDS_Publisher_create_datawriter_with_profile(publisher, keyedTopic_, "NoLibrary", "NoProfile", nullptr,
                                                         DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log_->contains("ERROR: Profile 'NoLibrary::NoProfile' not found")) << log_->text();
  // Another thread takes the factory lock at once: neither refusal kept it.
  DDS_ReturnCode_t locked = DDS_RETCODE_ERROR;
  // A separate thread is needed: if the lock can be taken again by its holder, trying it from this
  // thread would not reveal that it was kept.
  std::thread([&] {
    locked = DDS_DomainParticipantFactory_lockI(factory_);
    // Unlocked by the thread that locked it, and only if it got the lock. The result is read after
    // the join, so the two threads do not race for it.
    if (locked == DDS_RETCODE_OK) DDS_DomainParticipantFactory_unlockI(factory_);
  }).join();
  EXPECT_EQ(locked, DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
