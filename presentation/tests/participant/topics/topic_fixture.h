// Test fixture for the participant's topics: the participant record of the harness with its
// record area (level 40), the string, local-type, local-topic, topic/type and topic-waiter tables,
// the workers' waiting semaphores, the topic-data pool (buffers of 16 octets), a registered type
// "Shape" and a passive event generator in the facade whose due events the test fires by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/passive_generator.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic_waiters.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {

// Does nothing; only its address matters, as the value that fills the plug-in's operations.
inline void topicFixtureAnyOperation() {}

// A plug-in with every operation the registration asks for, of a type without a key.
inline PRESTypePlugin topicFixturePlugin() { return unkeyedTypePlugin(&topicFixtureAnyOperation); }

// SetUp builds the participant record piece by piece and TearDown takes it apart, so a member
// added to one usually needs a counterpart in the other. A derived fixture that wants
// userObjectSize_ or allowDuplicates_ changed must set them before TopicTest::SetUp runs, since
// they are read there and not again.
class TopicTest : public ParticipantRecordTest {
 protected:
  // Set in the constructor so that the choice is in place before any SetUp runs.
  TopicTest() { withRemoteTables_ = false; }

  void SetUp() override {
    ParticipantRecordTest::SetUp();
    me_->_property.topicUserObjectSize = userObjectSize_;
    if (allowDuplicates_) {
      // The participant's property sequence points straight at this object, so it is static: a
      // local one would be gone when SetUp returns. Maximum and length are both 1 for the single
      // entry.
      static PRESProperty property = {const_cast<char *>("dds.participant.allow_duplicate_topic"),
                                      const_cast<char *>("true"), 0};
      me_->_property.parameter.properties._maximum = 1;
      me_->_property.parameter.properties._length = 1;
      me_->_property.parameter.properties._buffer = &property;
    }
    // Created before the tables, because the string and topic-semaphore tables are given this area
    // when they are made.
    me_->recordEa = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(nullptr, me_->recordEa);
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    PRESParticipantStringTable strings{};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings, database_, me_->tableEa, me_->recordEa, &growth, 4,
                                                   worker_));
    // The local struct only carries the table and its cursor out of the create call. Both are kept
    // in the participant, from which nameUses and TearDown obtain the struct again.
    me_->stringTable = strings.table;
    me_->stringCursorPerWorker = strings.cursorPerWorker;
    ASSERT_EQ(1, PRESParticipant_createLocalTypeTable(&me_->localTypeTable, &me_->localTypeCursorPerWorker,
                                                      database_, me_->tableEa, &growth, 4, worker_));
    ASSERT_EQ(1, PRESParticipant_createTopicSemaphoreTable(&me_->topicSemaphoreTable,
                                                           &me_->topicSemaphoreCursorPerWorker, database_,
                                                           me_->recordEa, &growth, worker_));
    me_->semaphorePerWorker = PRESParticipant_createTopicSemaphorePerWorker(factory_);
    ASSERT_NE(nullptr, me_->semaphorePerWorker);
    const REDAFastBufferPoolProperty poolProperty = {{2, -1, -1}, 1, 0, 0};
    // Buffers of 16 octets set the limit for topic data: 3 octets fit, while the 17 used by the
    // property test make the copy fail.
    me_->topicDataPool = REDAFastBufferPool_new(16, 8, &poolProperty);
    ASSERT_NE(nullptr, me_->topicDataPool);
    // This call and the next take only the participant and the worker, so the areas, tables and
    // pool must already be stored in the participant.
    ASSERT_EQ(1, PRESParticipant_createLocalTopicTable(me_.get(), worker_)) << log_.text();
    ASSERT_EQ(1, PRESParticipant_createTopicTypeTable(me_.get(), worker_)) << log_.text();
    generator_ = QEXEventPassiveGenerator_new(&clock_.base, nullptr);
    ASSERT_NE(nullptr, generator_);
    facade_.eventGenerator = generator_;
    me_->facade = &facade_;
    // Both events live inside the participant, each with its handler in base and the participant
    // beside it. They must be filled in before a test counts a status or calls a handler directly.
    me_->invokeInconsistentTopicListener.base.onEvent = &PRESParticipant_onInvokeInconsistentTopicListenerEvent;
    me_->invokeInconsistentTopicListener.participant = me_.get();
    me_->notifyInconsistentTopicListener.base.onEvent = &PRESParticipant_notifyInconsistentTopicListenerEvent;
    me_->notifyInconsistentTopicListener.participant = me_.get();
    plugin_ = topicFixturePlugin();
    // Comes after the tables exist, since the registration needs somewhere to record the type;
    // topics created later name it as "Shape".
    ASSERT_EQ(1, PRESParticipant_registerType(me_.get(), nullptr, &plugin_, "Shape", nullptr, worker_));
  }

  void TearDown() override {
    // Services go after the participant's shutdown wake-up, as in its deletion.
    if (!registeredServices_.empty()) me_->_parent.state = PRES_ENTITY_STATE_SHUTDOWN_WOKEN;
    for (int32_t id : registeredServices_) {
      EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, id, worker_)) << log_.text();
    }
    // Events still pending name records of the table: fire them while it exists.
    QEXEventPassiveGenerator_fire(generator_, worker_);
    // The two topic tables go in the reverse order of their creation, and both before the types
    // are unregistered, because topics refer to their types.
    PRESParticipant_destroyTopicTypeTable(me_.get(), worker_);
    PRESParticipant_destroyLocalTopicTable(me_.get(), worker_);
    QEXEventPassiveGenerator_delete(generator_);
    PRESParticipant_unregisterAllTypes(me_.get(), nullptr, worker_);
    REDAWorkerFactory_destroyObjectPerWorker(factory_, me_->semaphorePerWorker, worker_);
    removeParticipantTable(database_, me_->topicSemaphoreTable, me_->topicSemaphoreCursorPerWorker, worker_);
    removeParticipantTable(database_, me_->localTypeTable, me_->localTypeCursorPerWorker, worker_);
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    PRESParticipantStringTable_destroy(&strings, database_, worker_);
    // The database reclaims removed records (and runs the topic finalizer) in its clean-up.
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    // The pool must outlive the clean-up above: a topic finalized there may still hold a buffer
    // from it.
    REDAFastBufferPool_delete(me_->topicDataPool);
    REDADatabase_destroyExclusiveArea(database_, me_->recordEa, worker_);
    ParticipantRecordTest::TearDown();
  }

  // Writes the state directly, so none of the other work of enabling a participant takes place.
  void enableParticipant() { me_->_parent.state = PRES_ENTITY_STATE_ENABLED; }

  // Leaves the topic not enabled and checks nothing, so tests can also use it for creations that
  // are meant to fail. The default mask of 0 means the topic's own listener takes no status.
  PRESTopic *create(const char *name, const char *type = "Shape", uint32_t kind = PRES_TOPIC_KIND_USER,
                    const PRESTopicProperty *property = nullptr, const PRESTopicListener *listener = nullptr,
                    PRESStatusKind mask = 0, int *failReason = nullptr) {
    return PRESParticipant_createTopic(me_.get(), failReason, nullptr, name, type, kind, property, listener, mask,
                                       worker_);
  }
  PRESTopic *createEnabled(const char *name, const char *type = "Shape", uint32_t kind = PRES_TOPIC_KIND_USER) {
    PRESTopic *topic = create(name, type, kind);
    EXPECT_NE(nullptr, topic) << log_.text();
    if (topic != nullptr) {
      // A failed enable is reported but the topic is still returned, as null is after a failed
      // creation; callers assert on null themselves.
      EXPECT_EQ(1, PRESTopic_enable(topic, nullptr, worker_)) << log_.text();
    }
    return topic;
  }
  int nameUses(const char *name) {
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    return stringUseCount(&strings, name, worker_);
  }
  // The cursor belongs to the worker, so the start must be matched by the finish before the
  // worker's next use of the same table.
  int tableCount(REDACursorPerWorker *perWorker) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, perWorker->_objectPerWorker));
    REDACursor_start(c, nullptr);
    const int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }
  // A copy of a topic's record read-write area fields the tests look at.
  struct TopicCounts {
    // The -1 defaults tell "no record found" from a real count of 0: for a destroyed topic
    // counts() returns them unchanged.
    int32_t findCount = -1;
    int32_t localEndpointCount = -1;
    PRESInconsistentTopicStatus status{-1, -1};
  };
  TopicCounts counts(const PRESTopic *topic) {
    TopicCounts out;
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, me_->localTopicCursorPerWorker->_objectPerWorker));
    REDACursor_start(c, nullptr);
    if (REDACursor_gotoWeakReference(c, nullptr, &topic->localTopicWR)) {
      auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      if (rw != nullptr) {
        out.findCount = rw->findCount;
        out.localEndpointCount = rw->localEndpointCount;
        out.status = rw->inconsistentTopicStatus;
      }
    }
    // Reached whether or not the record was found, so a missing topic does not leave the cursor
    // started.
    REDACursor_finish(c);
    return out;
  }
  void addService(int32_t id, RecordingPubSubService &service) {
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), id, service.service(), worker_));
    // Runs only if the assertion above held, because ASSERT_EQ returns early; TearDown thus
    // removes just the services that were really added.
    registeredServices_.push_back(id);
  }
  // Runs the due events on the calling thread with worker_, so listener calls have finished when
  // it returns and tests can check the recorder without waiting.
  int fire() { return QEXEventPassiveGenerator_fire(generator_, worker_); }

  int32_t userObjectSize_ = 0;
  bool allowDuplicates_ = false;
  PRESTypePlugin plugin_{};
  COMMENDFacade facade_{};
  QEXEventPassiveGenerator *generator_ = nullptr;
  std::vector<int32_t> registeredServices_;
};

}  // namespace korvane::test
