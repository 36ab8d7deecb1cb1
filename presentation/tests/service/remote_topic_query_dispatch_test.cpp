// The stored remote topic queries: their state machine against the reader's property change
// epoch, the iterator over "pres remote topicQuery", and the hand-over of a remote reader's queries
// to a writer that newly matches it (event 1) or sees its data change (event 2). The records are
// inserted through the table, as the reception of a query sample stores them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/remote_topic_query_dispatch.h"
#include "presentation/service/service_access.h"
#include "presentation/service/service_tables.h"
#include "presentation/service/writer_record.h"
#include "presentation/tests/doubles/writer_topic_query_publication_double.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/writer/ps_writer.h"

namespace korvane::test {
namespace {

constexpr int32_t WAITING = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_WAITING;
constexpr int32_t DISPATCHED = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED;

// One row: state, event, reader epoch R and sync number S -> next state and dispatch.
struct StateRow {
  int32_t state;
  int32_t event;
  int64_t epoch;
  int64_t sync;
  int32_t nextState;
  int32_t dispatch;
};

TEST(RemoteTopicQueryStateTest, TheNextStateFollowsTheReadersEpoch) {
  const StateRow rows[] = {
      // In sync: epoch 0, or not below the query's sync number.
      {WAITING, 0, 0, 5, DISPATCHED, 1},
      {WAITING, 1, 5, 5, DISPATCHED, 1},
      {WAITING, 2, 9, 5, DISPATCHED, 1},
      {DISPATCHED, 0, 0, 5, DISPATCHED, 1},
      {DISPATCHED, 1, 6, 5, DISPATCHED, 1},
      {DISPATCHED, 2, 5, 5, DISPATCHED, 0},
      {DISPATCHED, 2, 0, 0, DISPATCHED, 0},
      // Behind: every state and event waits.
      {WAITING, 0, 4, 5, WAITING, 0},
      {WAITING, 1, 1, 5, WAITING, 0},
      {DISPATCHED, 1, 4, 5, WAITING, 0},
      {DISPATCHED, 2, -1, 5, WAITING, 0},
  };
  for (const StateRow &row : rows) {
    SCOPED_TRACE(::testing::Message() << "state " << row.state << " event " << row.event << " R " << row.epoch
                                      << " S " << row.sync);
    PRESPsServiceRemoteTopicQueryRW rw{};
    rw.state = row.state;
    rw.syncSequenceNumber = row.sync;
    PRESPsServiceRemoteTopicQueryStateTransition t{-1, -1};
    EXPECT_EQ(&t, PRESPsServiceRemoteTopicQueryState_getNextState(&t, &rw, row.event, row.epoch));
    EXPECT_EQ(row.nextState, t.nextState);
    EXPECT_EQ(row.dispatch, t.dispatch);
    EXPECT_EQ(row.nextState, rw.state) << "the record takes the next state";
  }
}

class RemoteTopicQueryDispatchTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    writerTopicQueryBeginDouble().reset();
    writerTopicQueryBeginDouble().armed = true;
    ASSERT_NE(nullptr, newService());
    PRESTopic *topic = makeTopic("Squares");
    int failReason = 0;
    publisher_ = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && publisher_) << log_.text();
    PRESPsWriterProperty p;
    PRESPsWriterProperty_initialize(&p);
    p.topicQueryDispatch.enable = 1;
    writer_ = reinterpret_cast<PRESPsWriter *>(ops()->createLocalEndpoint(
        ops(), &failReason, nullptr, publisher_, &topic->localTopicWR, &typePlugin_, 0x02, &p, nullptr, 0, worker_));
    ASSERT_NE(nullptr, writer_) << std::hex << failReason << log_.text();
  }
  void TearDown() override {
    int failReason = 0;
    if (publisher_ != nullptr) {
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, publisher_, worker_)) << log_.text();
    }
    writerTopicQueryBeginDouble().reset();
    ServiceTest::TearDown();
  }

  static MIGRtpsGuid reader(uint32_t n) { return {{0x0A, 0x0B, n}, 0x00000107u}; }
  static MIGRtpsGuid query(uint32_t n) { return {{0x0C, 0x0D, n}, 0x00000001u}; }

  // A stored query of the reader, in the state and with the sync number given.
  void store(const MIGRtpsGuid &queryGuid, const MIGRtpsGuid &readerGuid, int64_t sync, int32_t state,
             const char *expression) {
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
    ASSERT_NE(nullptr, c);
    PRESPsServiceRemoteTopicQueryRO ro{};
    ro.relatedReaderGuid = readerGuid;
    PRESTopic_guidToInstanceHandle(&ro.topicQueryInstanceHandle, &queryGuid);
    int exists = 0;
    auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &queryGuid, &ro, service_->_tableEa));
    ASSERT_NE(nullptr, rw);
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    selection.filterExpression = const_cast<char *>(expression);
    ASSERT_TRUE(PRESTopicQuerySelection_copy(&rw->selection, &selection));
    rw->syncSequenceNumber = sync;
    rw->state = state;
    REDACursor_finishReadWriteArea(c);
  }
  // The state of the stored query.
  int32_t stateOf(const MIGRtpsGuid &queryGuid) {
    int32_t state = -1;
    PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
    EXPECT_NE(nullptr, it);
    if (it == nullptr) return state;
    const MIGRtpsGuid *key = nullptr;
    while (PRESPsServiceRemoteTopicQueryIterator_next(it, &key, nullptr, worker_)) {
      PRESPsServiceRemoteTopicQueryRW *rw = nullptr;
      if (MIGRtpsGuid_compare(key, &queryGuid) == 0 && PRESPsServiceRemoteTopicQueryIterator_getQuery(it, &rw)) {
        state = rw->state;
      }
    }
    PRESPsServiceRemoteTopicQueryIterator_finish(it);
    return state;
  }
  // Runs the dispatch with the writer's record open, as matching runs it.
  void dispatch(const MIGRtpsGuid &readerGuid, int64_t epoch, bool onMatch) {
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(REDACursor_gotoWeakReference(c, nullptr, &writer_->selfReference));
    rwWriter_ = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rwWriter_);
    if (onMatch) {
      PRESPsService_dispatchTopicQueriesOnMatch(service_, c, rwWriter_, &readerGuid, epoch, worker_);
    } else {
      PRESPsService_dispatchTopicQueriesOnReaderChange(service_, c, rwWriter_, &readerGuid, epoch, worker_);
    }
    REDACursor_finishReadWriteArea(c);
  }
  std::vector<WriterTopicQueryBegin> &begins() { return writerTopicQueryBeginDouble().calls; }

  PRESGroup *publisher_ = nullptr;
  PRESPsWriter *writer_ = nullptr;
  PRESPsServiceWriterRW *rwWriter_ = nullptr;
};

// The iterator walks every stored query with its key and read-only area and opens its area for
// change until the next move.
TEST_F(RemoteTopicQueryDispatchTest, TheIteratorWalksEveryStoredQuery) {
  store(query(1), reader(1), 0, WAITING, "a > 1");
  store(query(2), reader(2), 0, WAITING, "b > 2");
  PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
  ASSERT_NE(nullptr, it);
  std::vector<std::string> seen;
  const MIGRtpsGuid *key = nullptr;
  const PRESPsServiceRemoteTopicQueryRO *ro = nullptr;
  while (PRESPsServiceRemoteTopicQueryIterator_next(it, &key, &ro, worker_)) {
    PRESPsServiceRemoteTopicQueryRW *rw = nullptr;
    ASSERT_EQ(1, PRESPsServiceRemoteTopicQueryIterator_getQuery(it, &rw));
    EXPECT_EQ(key->prefix.instanceId, ro->relatedReaderGuid.prefix.instanceId);
    seen.push_back(rw->selection.filterExpression);
  }
  PRESPsServiceRemoteTopicQueryIterator_finish(it);
  EXPECT_EQ((std::vector<std::string>{"a > 1", "b > 2"}), seen);
  PRESPsServiceRemoteTopicQueryIterator_finish(nullptr);
}

// A new match hands the reader's waiting and dispatched queries to the writer (its own record
// open), with the reader's handle and the query's instance; another reader's query stays.
TEST_F(RemoteTopicQueryDispatchTest, ANewMatchHandsTheReadersQueriesToTheWriter) {
  store(query(1), reader(1), 0, WAITING, "a > 1");
  store(query(2), reader(1), 3, DISPATCHED, "b > 2");
  store(query(3), reader(2), 0, WAITING, "c > 3");
  dispatch(reader(1), 0, true);
  ASSERT_EQ(2u, begins().size()) << log_.text();
  PRESTypePluginInstanceHandle handle{};
  const MIGRtpsGuid r1 = reader(1);
  PRESTopic_guidToInstanceHandle(&handle, &r1);
  for (const WriterTopicQueryBegin &b : begins()) {
    EXPECT_EQ(rwWriter_, b.rwWriter);
    EXPECT_EQ(0, std::memcmp(&handle, &b.directedReaderHandle, sizeof handle));
    PRESTypePluginInstanceHandle instance{};
    PRESTopic_guidToInstanceHandle(&instance, &b.topicQueryGuid);
    EXPECT_EQ(0, std::memcmp(&instance, &b.topicQueryInstanceHandle, sizeof instance));
  }
  EXPECT_EQ("a > 1", begins()[0].filterExpression);
  EXPECT_EQ("b > 2", begins()[1].filterExpression);
  EXPECT_EQ(DISPATCHED, stateOf(query(1)));
  EXPECT_EQ(WAITING, stateOf(query(3))) << "another reader's query";
}

// A change of the reader's data dispatches only waiting queries; a reader behind a query's sync
// number makes it wait until it catches up.
TEST_F(RemoteTopicQueryDispatchTest, AReaderChangeDispatchesOnlyWaitingQueriesInSync) {
  store(query(1), reader(1), 0, DISPATCHED, "done");
  store(query(2), reader(1), 7, WAITING, "later");
  dispatch(reader(1), 5, false);
  EXPECT_TRUE(begins().empty()) << "one dispatched already, the other ahead of the reader";
  EXPECT_EQ(DISPATCHED, stateOf(query(1)));
  EXPECT_EQ(WAITING, stateOf(query(2)));
  // The reader catches up: the waiting query goes, the dispatched one still does not.
  dispatch(reader(1), 7, false);
  ASSERT_EQ(1u, begins().size());
  EXPECT_EQ("later", begins()[0].filterExpression);
  EXPECT_EQ(DISPATCHED, stateOf(query(2)));
}

// A failed begin is logged and the walk goes on to the next query.
TEST_F(RemoteTopicQueryDispatchTest, AFailedBeginIsLoggedAndTheWalkGoesOn) {
  store(query(1), reader(1), 0, WAITING, "a");
  store(query(2), reader(1), 0, WAITING, "b");
  writerTopicQueryBeginDouble().result = 0;
  dispatch(reader(1), 0, true);
  EXPECT_EQ(2u, begins().size());
  EXPECT_TRUE(log_.contains("!begin publication")) << log_.text();
}

// A writer that does not serve topic queries is given none.
TEST_F(RemoteTopicQueryDispatchTest, AWriterWithoutTopicQueryDispatchIsGivenNone) {
  store(query(1), reader(1), 0, WAITING, "a");
  {
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(REDACursor_gotoWeakReference(c, nullptr, &writer_->selfReference));
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    rw->_topicQueryDispatch.enable = 0;
    const MIGRtpsGuid r = reader(1);
    PRESPsService_dispatchTopicQueriesOnMatch(service_, c, rw, &r, 0, worker_);
    rw->_topicQueryDispatch.enable = 1;
    REDACursor_finishReadWriteArea(c);
  }
  EXPECT_TRUE(begins().empty());
  EXPECT_EQ(WAITING, stateOf(query(1)));
}

}  // namespace
}  // namespace korvane::test
