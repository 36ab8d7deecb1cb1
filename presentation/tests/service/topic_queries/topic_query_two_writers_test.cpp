// A remote reader's topic query over the two kinds of writer matched with it: a volatile one,
// which accepts the query without history to publish, and a transient-local one with 20 samples
// whose numbers have gaps, which publishes the matching ones. The stored query follows its state
// machine against the reader's epoch R and the query's sync number S when it is received on the
// service-request channel, on a new match and on a change of the reader's data; once handed
// over, "x > 10" gives exactly the matching samples, once each, directed to the reader, the last
// flagged, at most samples-per-period in each pass of the dispatch event on the injected clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/tests/service/topic_queries/remote_topic_query_fixture.h"
#include "presentation/tests/writer/topic_query_publication_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t WAITING = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_WAITING;
constexpr int32_t DISPATCHED = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED;
constexpr int32_t RECEIVED = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_RECEIVED;
constexpr int32_t MATCHED = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_MATCHED;
constexpr int32_t CHANGED = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_CHANGED;

class TwoWriterTopicQueryTest : public TopicQueryPublicationFixture {
 protected:
  void SetUp() override {
    TopicQueryPublicationFixture::SetUp();
    if (HasFatalFailure()) return;
    // The transient-local writer: keep last 1 per instance, 20 samples over 12 keys, so that
    // only SN 2, 3, 6, 7, 9, 10, 12, 13, 16, 17, 19, 20 stay (those above 10: 9, 10, 16, 19, 20).
    driverProperty_.historyKind = 0;
    driverProperty_.historyDepth = 1;
    ASSERT_NO_FATAL_FAILURE(prepare(1, 2));
    ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues(), {1, 1, 2, 3, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 9, 10, 11, 11, 12}));
    // The volatile writer of the same publisher and topic: no history at all.
    int failReason = 0;
    PRESLocalEndpoint *second = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher_,
                                                           &topic_->localTopicWR, &typePlugin_, 0x02, nullptr, nullptr,
                                                           0, worker_);
    ASSERT_NE(nullptr, second) << log_.text();
    volatile_ = reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(second) -
                                                          offsetof(PRESPsServiceWriterRW, endpoint));
    volatile_->_durability.kind = 0;
    volatile_->_topicQueryDispatch = rw_->_topicQueryDispatch;
    volatile_->_writerResourceLimits.initialActiveTopicQueries = 1;
    volatile_->_writerResourceLimits.activeTopicQueryIncrement = 1;
    ASSERT_NO_FATAL_FAILURE(makeTopicQueryLists(volatile_));
    second->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    TopicQueryForwarder::current() = &forwarder_;
    formerForwarder_ = service_->_builtinChannelForwarder;
    service_->_builtinChannelForwarder = &forwarder_.record;
    forwarderInstalled_ = true;
  }
  void TearDown() override {
    if (service_ != nullptr && forwarderInstalled_) service_->_builtinChannelForwarder = formerForwarder_;
    TopicQueryForwarder::current() = nullptr;
    if (volatile_ != nullptr) {
      volatile_->_groupTopicQueryDispatchEventGenerator = nullptr;
      volatile_->endpoint._parent.parent.state.store(PRES_ENTITY_STATE_CREATED);
    }
    TopicQueryPublicationFixture::TearDown();
  }
  // The matching code's hand-over of the reader's queries to both writers (event 1 or 2).
  void dispatchToBoth(int32_t event, int64_t epoch, const MIGRtpsGuid &reader = readerGuid()) {
    for (PRESPsServiceWriterRW *w : {volatile_, rw_}) {
      ASSERT_NO_FATAL_FAILURE(dispatchToWriter(w, reader, epoch, event == MATCHED));
    }
  }
  static std::vector<int64_t> matchingWithGaps() { return {9, 10, 16, 19, 20}; }

  // The remote reader known with its property change epoch, in an active match with both writers.
  void matchReader(const MIGRtpsGuid &reader, int64_t epoch) {
    PRESPsServiceRemoteReaderRO ro{};
    ro.isReliable = 1;
    PRESPsServiceRemoteReaderRW area{};
    area.isAsserted = 1;
    area.vendorValue = epoch;
    const REDAWeakReference wr = insertRecord(service_->tables.remoteReaderCursor[0], &reader, &ro, &area);
    for (PRESPsServiceWriterRW *w : {volatile_, rw_}) {
      const PRESPsServiceMatchingKey key{reader, w->endpoint._parent.parent.guid.objectId};
      const PRESPsServiceWrrRO matchRo{w->endpoint.selfReference, wr, 0};
      PRESPsServiceWrrRW match{};
      match._state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
      match._isMatchReported = 1;
      match._isMatched = 1;
      insertRecord(service_->tables.writerMatchCursor[0], &key, &matchRo, &match);
    }
  }
  // The request of the reader's query n arriving on the service-request channel from a writer of
  // the reader's own participant, as the channel's reader hands it over.
  int receiveQuery(const MIGRtpsGuid &reader, const MIGRtpsGuid &query, int64_t sync) {
    TopicQueryRequest r;
    r.className = "DDSSQL";
    r.expression = "x > 10";
    r.topicQueryGuid = query;
    r.relatedReaderGuid = reader;
    r.syncSequenceNumber = sync;
    const MIGRtpsGuid sender{reader.prefix, 0x000201C2u};
    PRESSampleInfo info = RemoteTopicQueryFixture::infoFrom(sender);
    int failReason = 0;
    return PRESPsService_dispatchReceivedTopicQuerySample(service_, &failReason, RemoteTopicQueryFixture::CHANNEL, 1,
                                                          &r, &info, worker_);
  }

  PRESPsServiceWriterRW *volatile_ = nullptr;
  TopicQueryForwarder forwarder_;
  const PRESPsServiceBuiltinChannelForwarder *formerForwarder_ = nullptr;
  bool forwarderInstalled_ = false;
};

// One row: the reader's epoch R, the query's sync number S, the state the query had (and whether
// both writers serve it already), the event, and whether both writers were handed the query, with
// the state it is left in.
struct StateRow {
  const char *what;
  int64_t epoch;
  int64_t sync;
  int32_t state;
  bool served;
  int32_t event;
  bool handedOver;
  int32_t nextState;
};

TEST_F(TwoWriterTopicQueryTest, TheStateMachineDecidesWhenBothWritersAreHandedTheQuery) {
  const StateRow rows[] = {
      // Received: a new query, stored and handed to the reader's matched writers when in sync.
      {"R = 0, received", 0, 5, WAITING, false, RECEIVED, true, DISPATCHED},
      {"0 < R < S, received", 3, 5, WAITING, false, RECEIVED, false, WAITING},
      {"R = S, received", 5, 5, WAITING, false, RECEIVED, true, DISPATCHED},
      {"R > S, received", 9, 5, WAITING, false, RECEIVED, true, DISPATCHED},
      {"R = 0, a new match", 0, 5, DISPATCHED, false, MATCHED, true, DISPATCHED},
      {"R = 0, a reader change", 0, 5, DISPATCHED, true, CHANGED, false, DISPATCHED},
      {"0 < R < S, a new match", 3, 5, WAITING, false, MATCHED, false, WAITING},
      {"0 < R < S, a reader change", 3, 5, WAITING, false, CHANGED, false, WAITING},
      {"0 < R < S, a new match after a dispatch", 4, 5, DISPATCHED, false, MATCHED, false, WAITING},
      {"0 < R < S, a reader change after a dispatch", 4, 5, DISPATCHED, true, CHANGED, false, WAITING},
      {"R = S, a new match while waiting", 5, 5, WAITING, false, MATCHED, true, DISPATCHED},
      {"R > S, a new match", 9, 5, DISPATCHED, false, MATCHED, true, DISPATCHED},
      // The reader catching up reaches its writers one after the other: each is handed the query.
      {"R = S, a reader change while waiting", 5, 5, WAITING, false, CHANGED, true, DISPATCHED},
      {"R > S, a reader change once dispatched", 9, 5, DISPATCHED, true, CHANGED, false, DISPATCHED},
  };
  uint32_t n = 1;
  for (const StateRow &row : rows) {
    SCOPED_TRACE(row.what);
    // A reader of its own for each row, so that the queries of earlier rows stay out of it.
    const MIGRtpsGuid query = queryGuid(n), reader = readerGuid(n);
    if (row.event == RECEIVED) {
      ASSERT_NO_FATAL_FAILURE(matchReader(reader, row.epoch));
    } else {
      ASSERT_NO_FATAL_FAILURE(storeRemoteTopicQuery(query, reader, row.sync, row.state, "x > 10"));
    }
    if (row.served) {
      for (PRESPsServiceWriterRW *w : {volatile_, rw_}) {
        ASSERT_EQ(1, begin(n, "x > 10", "DDSSQL", nullptr, {}, reader, w)) << log_.text();
      }
    }
    const size_t compiledBefore = sql_.compiledExpressions.size();
    if (row.event == RECEIVED) {
      EXPECT_EQ(1, receiveQuery(reader, query, row.sync)) << log_.text();
      EXPECT_EQ(forwarder_.transforms, forwarder_.returns) << "the channel's loan goes back";
    } else {
      ASSERT_NO_FATAL_FAILURE(dispatchToBoth(row.event, row.epoch, reader));
    }
    EXPECT_EQ(row.nextState, remoteTopicQueryState(query));
    const bool serving = row.served || row.handedOver;
    const std::vector<uint32_t> expected = serving ? std::vector<uint32_t>{n} : std::vector<uint32_t>{};
    EXPECT_EQ(expected, matchedQueries(volatile_)) << "the volatile writer";
    EXPECT_EQ(expected, matchedQueries(rw_)) << "the transient-local writer";
    EXPECT_EQ(serving ? 1 : 0, accepted(volatile_).currentCount);
    EXPECT_EQ(serving ? 1 : 0, accepted(rw_).currentCount);
    EXPECT_EQ(expected, activeQueries(rw_));
    EXPECT_TRUE(activeQueries(volatile_).empty()) << "a volatile writer has nothing to publish";
    EXPECT_EQ(compiledBefore + (row.handedOver ? 1 : 0), sql_.compiledExpressions.size()) << "begun once more";
    // Next row on clean writers.
    for (PRESPsServiceWriterRW *w : {volatile_, rw_}) {
      PRESPsWriter_cancelAllActiveTopicQueries(w);
      REDASkiplistNode *node = REDASkiplist_removeNodeEA(w->_matchedTopicQueryList, &query);
      if (node != nullptr) {
        REDAFastBufferPool_returnBuffer(w->_matchedTopicQueryGuidBufferPool, node->userData);
        REDASkiplist_freeNode(w->_matchedTopicQueryList, node);
      }
      w->statuses.serviceRequestAccepted = PRESServiceRequestAcceptedStatus{};
    }
    ++n;
  }
}

// A cancellation whose notifications cannot be posted still stops the query on both writers: the
// record is gone from the table, so no later cancellation would reach a writer left serving it.
TEST_F(TwoWriterTopicQueryTest, ACancellationThatCannotNotifyStillStopsTheQueryOnEveryWriter) {
  const MIGRtpsGuid query = queryGuid(1), reader = readerGuid(1);
  ASSERT_NO_FATAL_FAILURE(matchReader(reader, 0));
  ASSERT_EQ(1, receiveQuery(reader, query, 0)) << log_.text();
  ASSERT_EQ(std::vector<uint32_t>{1}, matchedQueries(volatile_));
  ASSERT_EQ(std::vector<uint32_t>{1}, matchedQueries(rw_));
  generator_->answer = 0;
  int reason = 0;
  EXPECT_EQ(0, PRESPsService_cancelTopicQuery(service_, &reason, &query, worker_));
  generator_->answer = 1;
  EXPECT_TRUE(log_.contains("!add event")) << log_.text();
  EXPECT_TRUE(matchedQueries(volatile_).empty()) << "the volatile writer";
  EXPECT_TRUE(matchedQueries(rw_).empty()) << "the transient-local writer";
  EXPECT_EQ(0, accepted(volatile_).currentCount);
  EXPECT_EQ(0, accepted(rw_).currentCount);
}

// Handed over on a match, the query is published by the transient-local writer alone: exactly
// the matching samples left in its history, once each, to the reader, with the query's GUID, the
// last flagged, two per pass, one pass per publication period on the injected clock.
TEST_F(TwoWriterTopicQueryTest, XAboveTenGivesTheMatchingHistoryOnceEachInPacedSlices) {
  const MIGRtpsGuid query = queryGuid(40);
  ASSERT_NO_FATAL_FAILURE(storeRemoteTopicQuery(query, readerGuid(), 0, WAITING, "x > 10"));
  ASSERT_NO_FATAL_FAILURE(dispatchToBoth(MATCHED, 0));
  EXPECT_EQ(1, accepted(volatile_).totalCount);
  ASSERT_EQ(1u, dispatchPosts_.size()) << "only the writer with a history publishes";
  writeValues({50});  // after the hand-over: not the query's
  const QEXNtpTime start = manual_.now;
  const std::vector<size_t> perPass = runPasses();
  EXPECT_EQ((std::vector<size_t>{2, 2, 1}), perPass);
  EXPECT_EQ(start.sec + 2, manual_.now.sec) << "one pass per period";
  EXPECT_EQ(matchingWithGaps(), publishedFor(40));
  const MIGRtpsGuid reader = readerGuid();
  for (size_t i = 0; i < historical_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, MIGRtpsGuid_compare(&reader, &historical_[i].reader));
    EXPECT_EQ(0, MIGRtpsGuid_compare(&query, &historical_[i].topicQuery));
    EXPECT_EQ(i + 1 == historical_.size(), historical_[i].last);
  }
  EXPECT_TRUE(activeQueries(rw_).empty());
  // A second match of the same reader does not begin the query again on either writer.
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(dispatchToBoth(MATCHED, 0));
  EXPECT_EQ(1, accepted(volatile_).totalCount);
  EXPECT_EQ(1, accepted(rw_).totalCount);
  EXPECT_EQ(matchingWithGaps(), publishedFor(40));
}

}  // namespace
}  // namespace korvane::test
