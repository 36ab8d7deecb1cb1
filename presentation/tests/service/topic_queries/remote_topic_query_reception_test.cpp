// Topic queries arriving on the service-request channel, through the harness's channel forwarder:
// a query is stored and handed to the writers matched with its reader once that reader is in
// sync, a cancellation stops it on every writer that serves it (its accepted-request count going
// back), the forwarder's loan always goes back, and a stored query can be looked up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/heap.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching.h"
#include "presentation/tests/service/topic_queries/remote_topic_query_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t OK = 0x020D1000;
constexpr int32_t ERROR = 0x020D1001;

class RemoteTopicQueryReceptionTest : public RemoteTopicQueryFixture {};

// Row: whether the reader is known and matched, its epoch R and the query's sync number S; the
// stored state and whether the writer was asked to begin.
struct ReceptionRow {
  const char *name;
  bool known;
  bool matched;
  int64_t epoch;
  int64_t sync;
  int32_t state;
  size_t begins;
};

TEST_F(RemoteTopicQueryReceptionTest, AQueryIsStoredAndHandedToTheMatchedWritersOnceItsReaderIsInSync) {
  const ReceptionRow rows[] = {
      {"reader not known yet: waits", false, false, 0, 0, 0, 0},
      {"epoch 0 is in sync", true, true, 0, 5, 1, 1},
      {"epoch past the sync number", true, true, 7, 5, 1, 1},
      {"epoch equal to the sync number", true, true, 5, 5, 1, 1},
      {"epoch behind: waits", true, true, 4, 5, 0, 0},
      {"in sync but matched with no writer", true, false, 0, 0, 1, 0},
      {"epoch INT64_MIN is behind sync 0", true, true, INT64_MIN, 0, 0, 0},
  };
  uint32_t participant = 1;
  for (const ReceptionRow &row : rows) {
    SCOPED_TRACE(row.name);
    ++participant;
    const size_t begunBefore = begun();
    const size_t compiledBefore = sql_.compiledExpressions.size();
    if (row.known) addRemoteReader(readerOf(participant), row.epoch, row.matched);
    TopicQueryRequest r = request(participant, 1, "x > 10", row.sync);
    const int transforms = forwarder_.transforms, returns = forwarder_.returns;
    EXPECT_EQ(1, receive(r, infoFrom(senderOf(participant)))) << log_.text();
    EXPECT_EQ(OK, failReason_);
    EXPECT_EQ(transforms + 1, forwarder_.transforms);
    EXPECT_EQ(returns + 1, forwarder_.returns) << "the loan goes back";
    EXPECT_EQ(nullptr, forwarder_.lastContext) << "returned without a sample info";
    EXPECT_STREQ("DDSServiceRequest", forwarder_.lastChannel.c_str());
    EXPECT_EQ("x > 10 @" + std::to_string(row.sync) + " s" + std::to_string(row.state), stored(r.topicQueryGuid));
    ASSERT_EQ(begunBefore + row.begins, begun());
    EXPECT_EQ(row.begins == 1, serves(r.topicQueryGuid));
    if (row.begins == 1) {
      PRESInstanceHandle readerHandle{}, queryHandle{};
      PRESTopic_guidToInstanceHandle(&readerHandle, &r.relatedReaderGuid);
      PRESTopic_guidToInstanceHandle(&queryHandle, &r.topicQueryGuid);
      const PRESInstanceHandle directed = directedReaderOf(r.topicQueryGuid);
      EXPECT_EQ(0, std::memcmp(&readerHandle, &directed, sizeof readerHandle)) << "directed to the reader";
      EXPECT_EQ(0, std::memcmp(&queryHandle, &accepted().lastRequestHandle, sizeof queryHandle));
      ASSERT_EQ(compiledBefore + 1, sql_.compiledExpressions.size());
      EXPECT_EQ("x > 10", sql_.compiledExpressions.back());
    }
  }
  EXPECT_TRUE(log_.contains("participant received a Topic Query with filter expression x > 10")) << log_.text();
}

// The forwarder's sample info context is the sample's info; a disposed request cancels the query,
// only on the writers that serve it, each one's accepted-request count going back by one (and
// its change with it) and posted for its listener.
TEST_F(RemoteTopicQueryReceptionTest, ACancellationStopsTheQueryOnEveryWriterThatServesIt) {
  addRemoteReader(readerOf(2), 0, true);
  TopicQueryRequest first = request(2, 1);
  TopicQueryRequest second = request(2, 2, "x > 20");
  ASSERT_EQ(1, receive(first, infoFrom(senderOf(2)))) << log_.text();
  ASSERT_EQ(1, receive(second, infoFrom(senderOf(2))));
  ASSERT_TRUE(serves(first.topicQueryGuid) && serves(second.topicQueryGuid)) << log_.text();
  ASSERT_EQ(2, accepted().currentCount);
  fireAcceptedPosts();  // the listener saw both
  rw_->statuses.serviceRequestAccepted.currentCountChange = 0;
  const int32_t total = accepted().totalCount;

  PRESSampleInfo disposed = infoFrom(senderOf(2), false, false);
  EXPECT_EQ(1, receive(first, disposed)) << log_.text();
  EXPECT_EQ(OK, failReason_);
  EXPECT_TRUE(log_.contains("participant received a Topic Query cancellation"));
  EXPECT_EQ("none", stored(first.topicQueryGuid));
  EXPECT_FALSE(serves(first.topicQueryGuid));
  EXPECT_TRUE(serves(second.topicQueryGuid));
  EXPECT_EQ(1u, activeQueries().size()) << "the active query went too";
  EXPECT_EQ(1, accepted().currentCount);
  EXPECT_EQ(-1, accepted().currentCountChange) << "the count fell by one";
  EXPECT_EQ(total, accepted().totalCount);
  const std::vector<PRESServiceRequestAcceptedStatus> snapshots = fireAcceptedPosts();
  ASSERT_EQ(1u, snapshots.size()) << "one notification, for the one writer";
  EXPECT_EQ(1, snapshots[0].currentCount);
  EXPECT_EQ(-1, snapshots[0].currentCountChange);

  // A second cancellation finds nothing: a warning, and no writer is touched.
  EXPECT_EQ(1, receive(first, disposed));
  EXPECT_TRUE(log_.contains("topic query does not exist")) << log_.text();
  EXPECT_EQ(1, accepted().currentCount);
  EXPECT_TRUE(fireAcceptedPosts().empty());
  EXPECT_EQ("x > 20 @0 s1", stored(second.topicQueryGuid));
}

// A notification that cannot be posted fails the cancel, yet the writer has stopped the query and
// counted it out: it never keeps serving a query the table no longer holds.
TEST_F(RemoteTopicQueryReceptionTest, AFailedNotificationStillLeavesTheQueryStopped) {
  TopicQueryRequest r = request(2, 1);
  ASSERT_EQ(1, receive(r, infoFrom(senderOf(2))));
  serve(r.topicQueryGuid);
  generator_->answer = 0;
  int reason = 0;
  EXPECT_EQ(0, PRESPsService_cancelTopicQuery(service_, &reason, &r.topicQueryGuid, worker_));
  generator_->answer = 1;
  EXPECT_TRUE(log_.contains("!add event")) << log_.text();
  EXPECT_EQ("none", stored(r.topicQueryGuid));
  EXPECT_FALSE(serves(r.topicQueryGuid));
  EXPECT_EQ(0, accepted().currentCount);
}

// A cancel that runs out of memory at any of its allocations (the first the making of the
// worker's cursor over the writers) leaves the query either stored and served as before, for a
// later cancel to find, or gone from the table and from the writer: never a writer serving a query
// the table no longer holds. Row: how the query is cancelled, by its reader's disposed request or
// by the reader's removal; a fresh service for each, so its first cancel makes the cursor.
struct FailingCancelRow {
  const char *name;
  bool byRemoval;
};

void PrintTo(const FailingCancelRow &row, std::ostream *os) { *os << row.name; }

class FailingCancelTest : public RemoteTopicQueryFixture, public ::testing::WithParamInterface<FailingCancelRow> {};

TEST_P(FailingCancelTest, LeavesTheQueryStoredAndServedOrNeither) {
  addRemoteReader(readerOf(2), 0, true);
  TopicQueryRequest r = request(2, 1);
  ASSERT_EQ(1, receive(r, infoFrom(senderOf(2)))) << log_.text();
  ASSERT_TRUE(serves(r.topicQueryGuid));
  int keptAfterFailure = 0;
  int64_t n = 0;
  for (; n < 64 && stored(r.topicQueryGuid) != "none"; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    int result = 0;
    QEXOsapiHeap_setFailureCountdown(n);
    if (GetParam().byRemoval) {
      result = PRESPsService_cancelRemoteReaderTopicQueries(service_, nullptr, &r.relatedReaderGuid, worker_);
    } else {
      result = receive(r, infoFrom(senderOf(2), false, false));
    }
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    const bool stillStored = stored(r.topicQueryGuid) != "none";
    ASSERT_EQ(stillStored, serves(r.topicQueryGuid)) << log_.text();
    EXPECT_EQ(stillStored ? 1 : 0, accepted().currentCount);
    EXPECT_EQ(stillStored ? 1u : 0u, activeQueries().size());
    if (stillStored) {
      EXPECT_TRUE(failed) << "only a failure keeps the query";
      EXPECT_EQ(0, result) << "a cancel that kept the query is no success";
      ++keptAfterFailure;
    }
  }
  EXPECT_GT(keptAfterFailure, 0) << "no failure left the query in place";
  EXPECT_EQ("none", stored(r.topicQueryGuid)) << "a later cancel still finds it";
  EXPECT_FALSE(serves(r.topicQueryGuid));
}

INSTANTIATE_TEST_SUITE_P(RemoteTopicQueryReception, FailingCancelTest,
                         ::testing::Values(FailingCancelRow{"disposed request", false},
                                           FailingCancelRow{"reader removed", true}));

// Another participant's cancellation is refused at the owner check; when the check itself runs out
// of memory (the first allocation makes the worker's cursor over the stored queries), it is
// dropped too, never taken for "no such query" and then carried out.
TEST_F(RemoteTopicQueryReceptionTest, AForeignCancelThatCannotCheckTheOwnerIsDropped) {
  addRemoteReader(readerOf(2), 0, true);
  TopicQueryRequest r = request(2, 1);
  ASSERT_EQ(1, receive(r, infoFrom(senderOf(2)))) << log_.text();
  ASSERT_TRUE(serves(r.topicQueryGuid));
  int failures = 0;
  for (int64_t n = 0; n < 64; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    // A worker of its own for each try, whose first look at the stored queries makes its cursor.
    REDAWorker *fresh = REDAWorkerFactory_createWorker(factory_, "cancel");
    ASSERT_NE(nullptr, fresh);
    PRESSampleInfo info = infoFrom(senderOf(3), false, false);
    QEXOsapiHeap_setFailureCountdown(n);
    PRESPsService_dispatchReceivedTopicQuerySample(service_, &failReason_, CHANNEL, 1, &r, &info, fresh);
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    REDAWorkerFactory_destroyWorker(factory_, fresh);
    ASSERT_NE("none", stored(r.topicQueryGuid)) << log_.text();
    ASSERT_TRUE(serves(r.topicQueryGuid));
    EXPECT_EQ(1, accepted().currentCount);
    if (!failed) break;
    ++failures;
  }
  EXPECT_GT(failures, 0) << "no allocation of the cancellation was failed";
}

// A writer that does not answer topic queries, or is not enabled, keeps its lists on a cancel.
TEST_F(RemoteTopicQueryReceptionTest, ACancelPassesOverAWriterThatIsNotServing) {
  TopicQueryRequest r = request(2, 1);
  ASSERT_EQ(1, receive(r, infoFrom(senderOf(2))));
  serve(r.topicQueryGuid);
  const int32_t count = accepted().currentCount;
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "dispatch off" : "writer not enabled");
    TopicQueryRequest again = request(2, 10 + static_cast<uint32_t>(variant));
    ASSERT_EQ(1, receive(again, infoFrom(senderOf(2))));
    if (variant == 0) rw_->_topicQueryDispatch.enable = 0;
    if (variant == 1) writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
    int reason = 0;
    EXPECT_EQ(1, PRESPsService_cancelTopicQuery(service_, &reason, &r.topicQueryGuid, worker_));
    EXPECT_EQ(1, PRESPsService_cancelTopicQuery(service_, &reason, &again.topicQueryGuid, worker_));
    EXPECT_EQ(OK, reason);
    EXPECT_TRUE(serves(r.topicQueryGuid));
    EXPECT_EQ(count, accepted().currentCount);
    rw_->_topicQueryDispatch.enable = 1;
    writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    // Stored again for the next variant.
    ASSERT_EQ(1, receive(r, infoFrom(senderOf(2))));
  }
  EXPECT_TRUE(fireAcceptedPosts().empty());
}

// The loan goes back whatever happened; a failed transform or return fails the sample; a
// request with no data does nothing; a sample of another service is a broken precondition.
TEST_F(RemoteTopicQueryReceptionTest, TheForwardersLoanAlwaysGoesBack) {
  TopicQueryRequest r = request(2, 1);
  forwarder_.transformAnswer = 0;
  EXPECT_EQ(0, receive(r, infoFrom(senderOf(2))));
  EXPECT_NE(OK, failReason_);
  EXPECT_TRUE(log_.contains("failed to transform DDSServiceRequest sample")) << log_.text();
  EXPECT_EQ(1, forwarder_.returns);
  EXPECT_EQ(0, storedCount());

  forwarder_.transformAnswer = 1;
  forwarder_.returnAnswer = 0;
  EXPECT_EQ(0, receive(r, infoFrom(senderOf(2))));
  EXPECT_EQ(ERROR, failReason_);
  EXPECT_TRUE(log_.contains("failed to return loan for DDSServiceRequest sample")) << log_.text();
  EXPECT_EQ(2, forwarder_.returns);
  EXPECT_EQ("x > 10 @0 s0", stored(r.topicQueryGuid)) << "the query itself was taken";

  forwarder_.returnAnswer = 1;
  TopicQueryRequest noData = request(2, 2);
  PRESSampleInfo info = infoFrom(senderOf(2), true, false);
  EXPECT_EQ(1, receive(noData, info));
  EXPECT_EQ(3, forwarder_.returns);
  ASSERT_TRUE(forwarder_.transformHadInfo) << "the sample info is the context";
  EXPECT_EQ(0, std::memcmp(&info.publication_handle, &forwarder_.transformInfo.publication_handle,
                           sizeof info.publication_handle));
  EXPECT_EQ("none", stored(noData.topicQueryGuid));

  const int transforms = forwarder_.transforms;
  EXPECT_EQ(0, receive(noData, infoFrom(senderOf(2)), 2));
  EXPECT_TRUE(log_.contains("serviceId != 1")) << log_.text();
  EXPECT_EQ(transforms, forwarder_.transforms);
  EXPECT_EQ("none", stored(noData.topicQueryGuid));
}

// A begin refused by a writer (its filter class unknown) stops the hand-over with its reason; the
// stored query stays, and the writer neither serves nor counts it.
TEST_F(RemoteTopicQueryReceptionTest, AWriterRefusingTheBeginFailsTheHandOver) {
  addRemoteReader(readerOf(2), 0, true);
  TopicQueryRequest r = request(2, 1);
  r.className = "UNKNOWN";
  EXPECT_EQ(0, receive(r, infoFrom(senderOf(2))));
  EXPECT_NE(OK, failReason_);
  EXPECT_TRUE(log_.contains("!dispatch topic query to writer")) << log_.text();
  EXPECT_TRUE(log_.contains("!dispatch\n")) << log_.text();
  EXPECT_FALSE(serves(r.topicQueryGuid));
  EXPECT_EQ(0, accepted().totalCount);
  EXPECT_EQ("x > 10 @0 s1", stored(r.topicQueryGuid));
  EXPECT_EQ(1, forwarder_.returns);
}

// The lookup hands over the record's selection and reader with the cursor standing on it.
TEST_F(RemoteTopicQueryReceptionTest, LookupGivesTheStoredSelectionAndReader) {
  TopicQueryRequest r = request(2, 1, "z = 1");
  r.parameters = {"a", "b"};
  ASSERT_EQ(1, receive(r, infoFrom(senderOf(2))));
  PRESTopicQuerySelection selection{};
  MIGRtpsGuid reader{};
  REDACursor *cursor = nullptr;
  ASSERT_EQ(1, PRESPsService_lookupRemoteTopicQuery(service_, &selection, &reader, &cursor, &r.topicQueryGuid, worker_));
  ASSERT_NE(nullptr, cursor);
  EXPECT_STREQ("z = 1", selection.filterExpression);
  EXPECT_EQ(4, selection.filterParameters.length);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&reader, &r.relatedReaderGuid));
  REDACursor_finish(cursor);
  const MIGRtpsGuid unknown = queryOf(2, 9);
  cursor = reinterpret_cast<REDACursor *>(1);
  EXPECT_EQ(0, PRESPsService_lookupRemoteTopicQuery(service_, nullptr, nullptr, &cursor, &unknown, worker_));
  EXPECT_EQ(nullptr, cursor);
}

// A departed remote reader, or its whole participant, takes its stored queries along: each is
// cancelled on the writers that serve it, so neither the table nor the writers' counts keep them.
TEST_F(RemoteTopicQueryReceptionTest, ARemovedReaderOrParticipantTakesItsQueriesAlong) {
  const MIGRtpsGuid first = readerOf(2, 1), second = readerOf(2, 2), other = readerOf(3, 1);
  TopicQueryRequest q1 = request(2, 1), q2 = request(2, 2), q3 = request(3, 1);
  q2.relatedReaderGuid = second;
  for (TopicQueryRequest *q : {&q1, &q2, &q3}) {
    const uint32_t participant = q->relatedReaderGuid.prefix.hostId - 0x0A000000u;
    ASSERT_EQ(1, receive(*q, infoFrom(senderOf(participant)))) << log_.text();
    serve(q->topicQueryGuid);
  }
  ASSERT_EQ(3, accepted().currentCount);

  // The removal of one reader, as its event runs it.
  const PRESPsServiceRemoveRemoteEndpointEventStorage event{first, 0x07, 0, 0};
  QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime t = now();
  EXPECT_EQ(0, PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(&service_->eventListeners.removeRemoteEndpoint.base,
                                                                          &newTime, &newSnooze, &t, &t, &t, &storage,
                                                                          worker_));
  EXPECT_EQ("none", stored(q1.topicQueryGuid));
  EXPECT_FALSE(serves(q1.topicQueryGuid));
  EXPECT_EQ(2, accepted().currentCount);
  EXPECT_EQ(2, storedCount()) << "the other readers' queries stay";

  // The removal of the reader's participant: its other reader's query goes too.
  const MIGRtpsGuid participantPattern{first.prefix, 0};
  ASSERT_EQ(1, PRESPsService_internalRemoveMatchingRemoteEndpoints(service_, &participantPattern, 0, nullptr, &t,
                                                                   worker_))
      << log_.text();
  EXPECT_EQ("none", stored(q2.topicQueryGuid));
  EXPECT_FALSE(serves(q2.topicQueryGuid));
  EXPECT_EQ(1, accepted().currentCount);
  EXPECT_EQ("x > 10 @0 s0", stored(q3.topicQueryGuid)) << "another participant's";
  EXPECT_TRUE(serves(q3.topicQueryGuid));
  EXPECT_EQ(2u, fireAcceptedPosts().size());

  // By object id: every participant's reader with it.
  int32_t cancelled = -1;
  const MIGRtpsGuid objectPattern{{0, 0, 0}, other.objectId};
  EXPECT_EQ(1, PRESPsService_cancelRemoteReaderTopicQueries(service_, &cancelled, &objectPattern, worker_));
  EXPECT_EQ(1, cancelled);
  EXPECT_EQ(0, storedCount());
  EXPECT_EQ(0, accepted().currentCount);
}

}  // namespace
}  // namespace korvane::test
