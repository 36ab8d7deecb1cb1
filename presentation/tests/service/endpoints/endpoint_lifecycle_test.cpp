// Destroying groups and local endpoints of a service on a harness participant: refused
// destructions leave the entity working (its status condition still wakes a wait set), a group is
// emptied and then destroyed, and after the shutdown the tables release every record through the
// finalizers, which tell the function interface once per entity that has a user object.
#include <gtest/gtest.h>

#include <new>
#include <set>

#include "containers/buffer_pool.h"
#include "presentation/conditions/condition.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

class EndpointLifecycleTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, participant());
    waitSetEa_ = REDADatabase_createExclusiveArea(database_, 70, worker_);
    ASSERT_NE(nullptr, waitSetEa_);
  }
  void TearDown() override {
    if (waitSet_ != nullptr) {
      EXPECT_EQ(1, PRESWaitSet_delete(waitSet_, worker_));
    }
    waitSet_ = nullptr;
    if (waitSetEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, waitSetEa_, worker_);
    waitSetEa_ = nullptr;
    ServiceTest::TearDown();
  }
  PRESGroup *group(int32_t kind) {
    int failReason = 0;
    PRESGroup *g = ops()->createGroup(ops(), &failReason, nullptr, kind, nullptr, nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, g) << log_.text();
    return g;
  }
  PRESLocalEndpoint *endpoint(PRESGroup *g, PRESTopic *topic, uint32_t kind) {
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, g, &topic->localTopicWR,
                                                      &typePlugin_, static_cast<int32_t>(kind), nullptr, nullptr, 0,
                                                      worker_);
    EXPECT_NE(nullptr, e) << log_.text();
    return e;
  }
  // Attaches the status condition to the test's wait set.
  void watch(PRESStatusCondition *condition) {
    if (waitSet_ == nullptr) {
      const QEXNtpTime delay = {0, 0};
      waitSet_ = PRESWaitSet_new(1, &delay, waitSetEa_, worker_);
      ASSERT_NE(nullptr, waitSet_);
    }
    ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_attach_condition(waitSet_, &condition->_base, worker_));
  }
  // Whether a status raised on the condition wakes the wait set at once.
  bool wakes(PRESStatusCondition *condition, uint32_t status) {
    PRESStatusCondition_trigger(condition, status, 0, worker_);
    const QEXNtpTime now = {0, 0};
    const int32_t result = PRESWaitSet_wait(waitSet_, &now, worker_);
    PRESWaitSet_end_wait(waitSet_, worker_);
    PRESStatusCondition_reset_trigger(condition, status, worker_);
    return result == PRES_RETCODE_OK;
  }
  template <typename RW>
  RW *recordOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<RW *>(reinterpret_cast<char *>(e) - offsetof(RW, endpoint));
  }
  int32_t recordCount(REDACursorPerWorker *handle) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    const int32_t n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }
  // A read condition put into the reader's list as creating one does.
  PRESPsReadCondition *attachReadCondition(PRESLocalEndpoint *reader) {
    auto *rw = recordOf<PRESPsServiceReaderRW>(reader);
    auto *c = static_cast<PRESPsReadCondition *>(REDAFastBufferPool_getBuffer(service_->pools.readConditionBufferPool));
    EXPECT_NE(nullptr, c);
    if (c == nullptr) return nullptr;
    new (c) PRESPsReadCondition();
    c->reader = rw->_endpoint;
    c->readConditionNode = c;
    c->sampleStateMask = c->viewStateMask = c->instanceStateMask = c->streamKindMask = 0xFFFFFFFFu;
    c->conditionStateMask = PRESReadCondition_getStateMask(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    PRESCondition_initialize(&c->base, nullptr, 0, participant_->tableEa);
    REDAInlineList_addNodeToFrontEA(PRESPsReader_getReadConditionListEA(rw), &c->node);
    rw->_readConditionState.watchedStates |= c->conditionStateMask;
    return c;
  }

  REDAExclusiveArea *waitSetEa_ = nullptr;
  PRESWaitSet *waitSet_ = nullptr;
};

// A publisher with a writer refuses its destruction with PRECONDITION_NOT_MET and keeps working:
// its status condition still wakes a wait set. Emptied, it goes; its record, its count and its
// condition with it.
TEST_F(EndpointLifecycleTest, AGroupWithEndpointsRefusesDestructionAndKeepsWorking) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Squares");
  PRESGroup *publisher = group(0x08);
  ASSERT_TRUE(topic && publisher);
  PRESLocalEndpoint *writer = endpoint(publisher, topic, 0x02);
  ASSERT_NE(nullptr, endpoint(publisher, topic, 0x02));
  ASSERT_NE(nullptr, writer);
  watch(&publisher->_parent.statusCondition);
  ASSERT_TRUE(wakes(&publisher->_parent.statusCondition, 0x2000)) << "the wait set works before";

  int failReason = 0;
  EXPECT_EQ(0, ops()->destroyGroup(ops(), &failReason, publisher, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("!no local endpoint in group")) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, publisher->_parent.state.load());
  EXPECT_TRUE(wakes(&publisher->_parent.statusCondition, 0x2000)) << "the refused group's condition still wakes";
  EXPECT_EQ(1, PRESPsService_getUserGroupCount(service_, MIG_RTPS_RW_TYPE_WRITER));

  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_detach_condition(waitSet_, &publisher->_parent.statusCondition._base, worker_));
  EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, publisher, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, writer->parent.state.load());
  EXPECT_EQ(0, recordCount(service_->tables.writerCursor[0]));
  EXPECT_EQ(0, service_->_userWriterCount);
  EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, publisher, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, publisher->_parent.state.load());
  EXPECT_EQ(0, PRESPsService_getUserGroupCount(service_, MIG_RTPS_RW_TYPE_WRITER));
  EXPECT_EQ(0, recordCount(service_->tables.writerGroupCursor[0]));
}

// A reader with a read condition refuses its destruction with 0x020D1014 and keeps working; the
// walk over its group deletes its conditions before the reader and succeeds.
TEST_F(EndpointLifecycleTest, AReaderWithAConditionRefusesDestructionAndKeepsWorking) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Circles");
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && subscriber);
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07);
  ASSERT_NE(nullptr, reader);
  ASSERT_NE(nullptr, attachReadCondition(reader));
  watch(&reader->parent.statusCondition);

  int failReason = 0;
  EXPECT_EQ(0, ops()->destroyLocalEndpoint(ops(), &failReason, subscriber, reader, worker_));
  EXPECT_EQ(0x020D1014, failReason);
  EXPECT_TRUE(log_.contains("!delete read conditions attached")) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, reader->parent.state.load());
  EXPECT_TRUE(wakes(&reader->parent.statusCondition, 0x4000)) << "the refused reader's condition still wakes";
  EXPECT_EQ(1, service_->_userReaderCount);

  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_detach_condition(waitSet_, &reader->parent.statusCondition._base, worker_));
  EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, reader->parent.state.load());
  EXPECT_EQ(0, service_->_userReaderCount);
  EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, subscriber, worker_)) << log_.text();
}

// What the function interface is told when the tables release the records of its entities: per
// kind, the user objects in the order of the calls.
struct FinalizeRecorder {
  std::multiset<void *> readers, writers, readerGroups, writerGroups;
  static void note(void *parameter, void *userObject, REDAWorker *) {
    static_cast<std::multiset<void *> *>(parameter)->insert(userObject);
  }
};

// Shutdown is refused while groups remain; after the groups went, shutdown and deletion release
// every record, and the entity finalize listener is called once per entity with a user object,
// with that entity's kind. The entities' objects read state 0 afterwards.
TEST_F(EndpointLifecycleTest, AfterShutdownEveryEntityIsFinalizedOnce) {
  for (int32_t kind : {PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP, PRES_PS_SERVICE_USER_OBJECT_WRITER,
                       PRES_PS_SERVICE_USER_OBJECT_READER_GROUP, PRES_PS_SERVICE_USER_OBJECT_READER}) {
    serviceProperty_.userObjects[kind] = {16, 8};
  }
  FinalizeRecorder recorder;
  PRESPsServiceEntityFinalizeListener listener{};
  listener.reader = {&FinalizeRecorder::note, &recorder.readers};
  listener.writer = {&FinalizeRecorder::note, &recorder.writers};
  listener.readerGroup = {&FinalizeRecorder::note, &recorder.readerGroups};
  listener.writerGroup = {&FinalizeRecorder::note, &recorder.writerGroups};
  PRESPsServiceDescription d = description();
  d.hooks.entityFinalizeListener = &listener;
  service_ = PRESPsService_new(&d, worker_);
  ASSERT_NE(nullptr, service_) << log_.text();

  PRESTopic *topic = makeTopic("Triangles");
  PRESGroup *publisher = group(0x08);
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && publisher && subscriber);
  std::set<void *> writers, readers;
  for (int i = 0; i < 3; ++i) {
    PRESLocalEndpoint *w = endpoint(publisher, topic, 0x02);
    ASSERT_NE(nullptr, w);
    writers.insert(w->parent.userObject);
  }
  for (int i = 0; i < 2; ++i) {
    PRESLocalEndpoint *r = endpoint(subscriber, topic, 0x07);
    ASSERT_NE(nullptr, r);
    readers.insert(r->parent.userObject);
  }
  void *publisherObject = publisher->_parent.userObject;
  void *subscriberObject = subscriber->_parent.userObject;
  ASSERT_NE(nullptr, publisherObject);
  ASSERT_EQ(3u, writers.size());
  ASSERT_EQ(2u, readers.size());
  EXPECT_EQ(0u, writers.count(nullptr));

  int failReason = 0;
  EXPECT_EQ(0, ops()->shutdown(ops(), &failReason, worker_)) << "groups remain";
  EXPECT_EQ(1, ops()->destroyAllEntities(ops(), &failReason, worker_)) << log_.text();
  EXPECT_TRUE(recorder.writers.empty() && recorder.readers.empty() && recorder.writerGroups.empty())
      << "records are released by the tables, not by the destruction";
  EXPECT_EQ(1, ops()->shutdown(ops(), &failReason, worker_)) << log_.text();
  ops()->delete_(ops(), worker_);
  service_ = nullptr;
  int canBeDeleted = 0;
  REDADatabase_cleanup(database_, &canBeDeleted, worker_);

  // Each user object once, under its own kind.
  EXPECT_EQ(std::multiset<void *>(writers.begin(), writers.end()), recorder.writers);
  EXPECT_EQ(std::multiset<void *>(readers.begin(), readers.end()), recorder.readers);
  EXPECT_EQ(std::multiset<void *>{publisherObject}, recorder.writerGroups);
  EXPECT_EQ(std::multiset<void *>{subscriberObject}, recorder.readerGroups);
}

// Destroying a reader or writer group's endpoints visits only that group's endpoints.
TEST_F(EndpointLifecycleTest, EmptyingAGroupLeavesOtherGroupsAlone) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Stars");
  PRESGroup *first = group(0x08);
  PRESGroup *second = group(0x08);
  ASSERT_TRUE(topic && first && second);
  PRESLocalEndpoint *mine = endpoint(first, topic, 0x02);
  PRESLocalEndpoint *other = endpoint(second, topic, 0x02);
  ASSERT_TRUE(mine && other);
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, first, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, mine->parent.state.load());
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, other->parent.state.load());
  EXPECT_EQ(1, recordCount(service_->tables.writerCursor[0]));
  EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, first, worker_));
  EXPECT_EQ(0, ops()->destroyGroup(ops(), &failReason, second, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// An enabled reader matched with one remote writer through two session records, only the first
// of which counted the pair: its destruction removes both records, uncounts the pair once, leaves
// another reader's match alone and tells the status listener once per linked record.
TEST_F(EndpointLifecycleTest, AnEnabledReaderUncountsEachPairOnce) {
  ASSERT_NE(nullptr, newService());
  PRESTopic *topic = makeTopic("Hexagons");
  PRESGroup *subscriber = group(0x09);
  ASSERT_TRUE(topic && subscriber);
  PRESLocalEndpoint *reader = endpoint(subscriber, topic, 0x07);
  PRESLocalEndpoint *other = endpoint(subscriber, topic, 0x07);
  ASSERT_TRUE(reader && other);
  static int deletedPairs = 0;
  deletedPairs = 0;
  PRESPsServiceStatusListener statusListener{};
  statusListener.onDeletedMatchingPair = [](void *, const MIGRtpsGuid *, const MIGRtpsGuid *, REDAWorker *) {
    ++deletedPairs;
  };
  PRESPsService_setStatusListener(service_, &statusListener, worker_);

  // The match records as linking leaves them.
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.readerMatchCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
  struct Match {
    uint32_t session;
    PRESLocalEndpoint *reader;
    int32_t pairCounted;
  };
  for (const Match &m : {Match{0x102, reader, 1}, Match{0x202, reader, 0}, Match{0x102, other, 1}}) {
    const PRESPsServiceMatchingKey key = {{{7, 8, 9}, m.session}, m.reader->parent.guid.objectId};
    const PRESPsServiceRrwRO ro{};
    int exists = 0;
    auto *rw = static_cast<PRESPsServiceRrwRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &key, &ro, service_->_tableEa));
    ASSERT_NE(nullptr, rw) << log_.text();
    rw->_isMatched = 1;
    rw->_isPairCounted = m.pairCounted;
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  service_->_userRrwCount = 2;
  reader->parent.state.store(PRES_ENTITY_STATE_ENABLED);

  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, subscriber, reader, worker_)) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  EXPECT_EQ(1, service_->_userRrwCount) << "the pair went once";
  EXPECT_EQ(1, recordCount(service_->tables.readerMatchCursor[0])) << "the other reader's match stays";
  EXPECT_EQ(2, deletedPairs);
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, service_->readerMinLeaseDuration.sec) << "an infinite lease leaves the minimum";
  PRESPsService_setStatusListener(service_, nullptr, worker_);

  // The other reader's match, as matching would remove it before the reader goes.
  c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, service_->tables.readerMatchCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) EXPECT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
  REDACursor_finish(c);
}

}  // namespace
}  // namespace korvane::test
