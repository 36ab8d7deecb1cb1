// The stored remote topic queries: their state machine against the reader's property change
// epoch, the iterator over "pres remote topicQuery", and the hand-over of a remote reader's queries
// to a writer that newly matches it (event 1) or sees its data change (event 2), which begins
// publishing them. The records are inserted through the table, as the reception of a query
// sample stores them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/writer/topic_query_publication_fixture.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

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

// The stored queries are handed to a writer that answers topic queries from its history: each
// begin compiles the query's selection with the stand-in SQL filter, in dispatch order, and queues
// an active query directed to the reader.
class RemoteTopicQueryDispatchTest : public TopicQueryPublicationFixture {
 protected:
  void SetUp() override {
    TopicQueryPublicationFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(prepare(1));
  }

  static MIGRtpsGuid reader(uint32_t n) { return {{0x0A, 0x0B, n}, 0x00000107u}; }
  static MIGRtpsGuid query(uint32_t n) { return {{0x0C, 0x0D, n}, 0x00000001u}; }

  void store(const MIGRtpsGuid &queryGuid, const MIGRtpsGuid &readerGuid, int64_t sync, int32_t state,
             const char *expression) {
    ASSERT_NO_FATAL_FAILURE(storeRemoteTopicQuery(queryGuid, readerGuid, sync, state, expression));
  }
  int32_t stateOf(const MIGRtpsGuid &queryGuid) { return remoteTopicQueryState(queryGuid); }
  void dispatch(const MIGRtpsGuid &readerGuid, int64_t epoch, bool onMatch) {
    ASSERT_NO_FATAL_FAILURE(dispatchToWriter(rw_, readerGuid, epoch, onMatch));
  }
  // The active queries the writer was given, in begin order.
  std::vector<const PRESPsWriterActiveTopicQuery *> begun() {
    std::vector<const PRESPsWriterActiveTopicQuery *> out;
    for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rw_->_activeTopicQueryList));
         tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
      out.push_back(tq);
    }
    return out;
  }
};

// The iterator walks every stored query with its key and read-only area and opens its area for
// change until the next move.
TEST_F(RemoteTopicQueryDispatchTest, TheIteratorWalksEveryStoredQuery) {
  store(query(1), reader(1), 0, WAITING, "x > 1");
  store(query(2), reader(2), 0, WAITING, "x > 2");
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
  EXPECT_EQ((std::vector<std::string>{"x > 1", "x > 2"}), seen);
  PRESPsServiceRemoteTopicQueryIterator_finish(nullptr);
}

// A new match hands the reader's waiting and dispatched queries to the writer (its own record
// open), with the reader's handle and the query's instance; another reader's query stays.
TEST_F(RemoteTopicQueryDispatchTest, ANewMatchHandsTheReadersQueriesToTheWriter) {
  store(query(1), reader(1), 0, WAITING, "x > 1");
  store(query(2), reader(1), 3, DISPATCHED, "x > 2");
  store(query(3), reader(2), 0, WAITING, "x > 3");
  dispatch(reader(1), 0, true);
  const auto queries = begun();
  ASSERT_EQ(2u, queries.size()) << log_.text();
  PRESTypePluginInstanceHandle handle{};
  const MIGRtpsGuid r1 = reader(1);
  PRESTopic_guidToInstanceHandle(&handle, &r1);
  for (const PRESPsWriterActiveTopicQuery *tq : queries) {
    EXPECT_EQ(0, std::memcmp(&handle, &tq->directedReaderHandle, sizeof handle));
  }
  const MIGRtpsGuid q1 = query(1), q2 = query(2);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&q1, &queries[0]->topicQueryGuid));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&q2, &queries[1]->topicQueryGuid));
  EXPECT_EQ((std::vector<std::string>{"x > 1", "x > 2"}), sql_.compiledExpressions);
  // The writer counted both and was told of the second last.
  EXPECT_EQ(2, accepted().totalCount);
  PRESTypePluginInstanceHandle instance{};
  PRESTopic_guidToInstanceHandle(&instance, &q2);
  EXPECT_EQ(0, std::memcmp(&instance, &accepted().lastRequestHandle, sizeof instance));
  EXPECT_EQ(DISPATCHED, stateOf(query(1)));
  EXPECT_EQ(WAITING, stateOf(query(3))) << "another reader's query";
}

// A change of the reader's data hands over only the queries its writer does not serve yet; a
// reader behind a query's sync number makes it wait until it catches up.
TEST_F(RemoteTopicQueryDispatchTest, AReaderChangeDispatchesOnlyWaitingQueriesInSync) {
  store(query(1), reader(1), 0, DISPATCHED, "x > 1");
  store(query(2), reader(1), 7, WAITING, "x > 7");
  dispatch(reader(1), 5, true);  // the writer matched: it serves the first, the second waits
  ASSERT_EQ(1u, begun().size());
  dispatch(reader(1), 5, false);
  EXPECT_EQ(1u, begun().size()) << "one served already, the other ahead of the reader";
  EXPECT_EQ(DISPATCHED, stateOf(query(1)));
  EXPECT_EQ(WAITING, stateOf(query(2)));
  // The reader catches up: the waiting query goes, the served one is not begun again.
  dispatch(reader(1), 7, false);
  ASSERT_EQ(2u, begun().size());
  EXPECT_EQ((std::vector<std::string>{"x > 1", "x > 7"}), sql_.compiledExpressions);
  EXPECT_EQ(DISPATCHED, stateOf(query(2)));
  EXPECT_FALSE(log_.contains("matchedTopicQueryAlreadyExists")) << log_.text();
}

// A failed begin (a selection the filter cannot compile) is logged and the walk goes on to the
// next query.
TEST_F(RemoteTopicQueryDispatchTest, AFailedBeginIsLoggedAndTheWalkGoesOn) {
  store(query(1), reader(1), 0, WAITING, "a");
  store(query(2), reader(1), 0, WAITING, "b");
  dispatch(reader(1), 0, true);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), sql_.compiledExpressions);
  EXPECT_TRUE(begun().empty());
  EXPECT_TRUE(log_.contains("!begin publication")) << log_.text();
}

// A writer that does not serve topic queries is given none.
TEST_F(RemoteTopicQueryDispatchTest, AWriterWithoutTopicQueryDispatchIsGivenNone) {
  store(query(1), reader(1), 0, WAITING, "x > 1");
  rw_->_topicQueryDispatch.enable = 0;
  dispatch(reader(1), 0, true);
  rw_->_topicQueryDispatch.enable = 1;
  EXPECT_TRUE(begun().empty());
  EXPECT_TRUE(sql_.compiledExpressions.empty());
  EXPECT_EQ(WAITING, stateOf(query(1)));
}

}  // namespace
}  // namespace korvane::test
