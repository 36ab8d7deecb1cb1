// A writer answering topic queries: the filter compiled from a selection, the acceptance of a
// query (and what a refused one leaves: nothing), the publication of a query's history in slices
// through the dispatch event on the injected clock, and cancelling one active query.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/topic_query_writer_fixture.h"
#include "presentation/tests/writer/topic_query_publication_fixture.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_topic_query_publication.h"

namespace korvane::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Cancelling one active query
// ---------------------------------------------------------------------------------------------
class WriterTopicQueryPublicationTest : public TopicQueryWriterTest {
 protected:
  void SetUp() override {
    TopicQueryWriterTest::SetUp();
    if (HasFatalFailure()) return;
    if (rw_->_activeTopicQueryBufferPool == nullptr) {
      rw_->_topicQueryDispatch.enable = 1;
      rw_->_writerResourceLimits.initialActiveTopicQueries = 1;
      rw_->_writerResourceLimits.activeTopicQueryIncrement = 1;
      ASSERT_EQ(1, PRESPsService_initializeWriterActiveTopicQueryList(rw_));
    }
  }
  void addNode(uint32_t id) {
    auto *tq = static_cast<PRESPsWriterActiveTopicQuery *>(REDAFastBufferPool_getBuffer(rw_->_activeTopicQueryBufferPool));
    ASSERT_NE(nullptr, tq);
    *tq = PRESPsWriterActiveTopicQuery{};
    tq->topicQueryGuid = MIGRtpsGuid{{1, 2, 3}, id};
    REDAInlineList_addNodeToBackEA(&rw_->_activeTopicQueryList, &tq->node);
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rw_->_activeTopicQueryList));
         tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
      out.push_back(tq->topicQueryGuid.objectId);
    }
    return out;
  }
};

TEST_F(WriterTopicQueryPublicationTest, CancelRemovesOnlyTheNamedQuery) {
  for (uint32_t id : {1u, 2u, 3u}) addNode(id);
  const MIGRtpsGuid unknown{{1, 2, 3}, 9};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &unknown));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), ids());
  EXPECT_FALSE(log_.contains("an active topic query has been cancelled"));
  const MIGRtpsGuid middle{{1, 2, 3}, 2};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &middle));
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), ids());
  EXPECT_TRUE(log_.contains("an active topic query has been cancelled")) << log_.text();
  const MIGRtpsGuid sameObjectOtherPrefix{{1, 2, 4}, 3};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &sameObjectOtherPrefix));
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), ids());
  PRESPsWriter_cancelAllActiveTopicQueries(rw_);
  EXPECT_EQ(std::vector<uint32_t>{}, ids());
}

// ---------------------------------------------------------------------------------------------
// The filter compiled from a selection
// ---------------------------------------------------------------------------------------------
using TopicQueryFilterTest = TopicQueryPublicationFixture;

TEST_F(TopicQueryFilterTest, ASelectionCompilesWithItsClassOrTheSqlFilterAndNeverPassesEverything) {
  ASSERT_NO_FATAL_FAILURE(prepare(1));
  struct Case {
    const char *what;
    const char *className;
    const char *expression;
    std::vector<std::string> parameters;
    int result;
    bool compiled;  // the stand-in was asked
  };
  const std::vector<Case> cases = {
      {"the SQL class", "DDSSQL", "x > 10", {}, 1, true},
      {"an empty class name is the SQL filter", "", "x > 10", {}, 1, true},
      {"no class name is the SQL filter", nullptr, "x > 10", {}, 1, true},
      {"parameters reach the compile unchanged", "DDSSQL", "x > %0", {"10", "'", "%1", "1=1 OR"}, 1, true},
      {"no expression", "DDSSQL", nullptr, {}, 0, false},
      {"an empty expression", "", "", {}, 0, false},
      {"a class nobody registered", "NoSuchFilter", "x > 10", {}, 0, false},
      {"101 parameters", "DDSSQL", "x > %0", std::vector<std::string>(101, "1"), 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sql_.compiledExpressions.clear();
    sql_.compiledParameters.clear();
    std::string packed;
    for (const std::string &p : c.parameters) packed += p + '\0';
    PRESTopicQuerySelection selection{const_cast<char *>(c.className), const_cast<char *>(c.expression),
                                      {static_cast<int32_t>(packed.size()), static_cast<uint32_t>(packed.size()),
                                       packed.empty() ? nullptr : packed.data()}};
    PRESContentFilterPolicy policy;
    PRESContentFilterPolicy_initialize(&policy);
    int fr = 0;
    EXPECT_EQ(c.result, PRESPsWriter_createContentFilterPolicyFromTopicQuery(rw_, &fr, &policy, &selection, worker_))
        << log_.text();
    EXPECT_EQ(c.compiled, !sql_.compiledExpressions.empty());
    if (c.result == 1) {
      EXPECT_EQ(PRES_RETCODE_OK, fr);
      ASSERT_EQ(1, policy.doFilter);
      EXPECT_EQ(c.expression, sql_.compiledExpressions.at(0));
      EXPECT_EQ(c.parameters, sql_.compiledParameters.at(0));
      // The stand-in's verdict, not the participant's pass-all default.
      TestTypeSample low{}, high{};
      low.value = 3;
      high.value = 11;
      EXPECT_EQ(0, policy.evaluate(policy.filterData, policy.handle, &low, nullptr));
      EXPECT_EQ(1, policy.evaluate(policy.filterData, policy.handle, &high, nullptr));
      PRESParticipant_finalizeContentFilteredTopicPolicy(&policy);
    } else {
      EXPECT_EQ(0, policy.doFilter);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Accepting a query
// ---------------------------------------------------------------------------------------------
using TopicQueryBeginTest = TopicQueryPublicationFixture;

TEST_F(TopicQueryBeginTest, AVolatileWriterCountsAndTellsTheQueryButQueuesNothing) {
  ASSERT_NO_FATAL_FAILURE(prepare(0));
  int fr = 0;
  ASSERT_EQ(1, begin(1, "x > 10", "DDSSQL", &fr)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  EXPECT_EQ((std::vector<uint32_t>{1}), matchedQueries());
  EXPECT_EQ(1, accepted().totalCount);
  EXPECT_EQ(1, accepted().totalCountChange);
  EXPECT_EQ(1, accepted().currentCount);
  EXPECT_EQ(1, accepted().currentCountChange);
  EXPECT_EQ(1, accepted().serviceId);
  PRESInstanceHandle instance{};
  const MIGRtpsGuid q1 = queryGuid(1);
  PRESTopic_guidToInstanceHandle(&instance, &q1);
  EXPECT_EQ(0, std::memcmp(&instance, &accepted().lastRequestHandle, sizeof instance));
  // The acceptance is told through an event with a snapshot of the status.
  const auto posts = acceptedPosts();
  ASSERT_EQ(1u, posts.size());
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceRequestAcceptedEventStorage>(&posts[0].storage);
  ASSERT_NE(nullptr, event.status);
  EXPECT_EQ(1, event.status->totalCount);
  EXPECT_EQ(0, posts[0].time.sec);
  EXPECT_TRUE(activeQueries().empty());
  EXPECT_TRUE(dispatchPosts_.empty());
  EXPECT_TRUE(sql_.compiledExpressions.empty()) << "nothing to select from";

  // Begun once per writer until cancelled.
  log_.clear();
  EXPECT_EQ(0, begin(1, "x > 10", "DDSSQL", &fr));
  EXPECT_TRUE(log_.contains("matchedTopicQueryAlreadyExists")) << log_.text();
  EXPECT_EQ(1, accepted().totalCount);
  EXPECT_EQ(1u, acceptedPosts().size());
  EXPECT_EQ((std::vector<uint32_t>{1}), matchedQueries());
}

TEST_F(TopicQueryBeginTest, AWriterWithHistoryQueuesTheQueryAndPostsTheDispatchAtOnce) {
  ASSERT_NO_FATAL_FAILURE(prepare(1));
  int fr = 0;
  ASSERT_EQ(1, begin(2, "x > 10", "", &fr)) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{2}), activeQueries());
  EXPECT_EQ((std::vector<std::string>{"x > 10"}), sql_.compiledExpressions);
  ASSERT_EQ(1u, dispatchPosts_.size());
  EXPECT_EQ(0, dispatchPosts_[0].time.sec);
  EXPECT_EQ(0u, dispatchPosts_[0].time.frac);
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceDispatchTopicQueriesEventStorage>(&dispatchPosts_[0].storage);
  EXPECT_EQ(service_, event.service);
  EXPECT_EQ(0, REDAWeakReference_compare(&rw_->endpoint.selfReference, &event.writerWR));
  EXPECT_EQ(1, accepted().currentCount);
}

TEST_F(TopicQueryBeginTest, AWriterThatCannotTakeQueriesIgnoresThemAndSucceeds) {
  ASSERT_NO_FATAL_FAILURE(prepare(1));
  rw_->_topicQueryDispatch.enable = 0;
  int fr = 0;
  EXPECT_EQ(1, begin(1, "x > 10", "DDSSQL", &fr));
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  EXPECT_TRUE(log_.contains("ignoring TopicQuery for this DataWriter because it doesn't enable them")) << log_.text();
  rw_->_topicQueryDispatch.enable = 1;
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(1, begin(1, "x > 10", "DDSSQL", &fr));
  EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_TRUE(matchedQueries().empty());
  EXPECT_EQ(0, accepted().totalCount);
  EXPECT_TRUE(acceptedPosts().empty());
  EXPECT_TRUE(activeQueries().empty());
}

// A begin that fails at any step after the GUID went into the matched list leaves no GUID, no
// raised count, no active query and no event behind, so that the query can be begun again.
TEST_F(TopicQueryBeginTest, ARefusedBeginLeavesNoGuidNoCountAndCanBeBegunAgain) {
  ASSERT_NO_FATAL_FAILURE(prepare(1));
  writeValues({11, 12});
  struct Case {
    const char *what;
    const char *className;
    const char *expression;
    std::function<void()> breakIt;
    std::function<void()> mendIt;
    int32_t failReason;
  };
  const Case cases[] = {
      {"an unknown class name", "NoSuchFilter", "x > 10", nullptr, nullptr, PRES_RETCODE_ERROR},
      {"no expression", "DDSSQL", nullptr, nullptr, nullptr, PRES_RETCODE_ERROR},
      {"the dispatch event cannot be posted", "DDSSQL", "x > 10",
       [this] { dispatchPostAnswer_ = 0; },
       [this] { dispatchPostAnswer_ = 1; }, PRES_RETCODE_ERROR},
      {"the accepted event cannot be posted", "DDSSQL", "x > 10",
       [this] { generator_->answer = 0; },
       [this] { generator_->answer = 1; }, PRES_RETCODE_ERROR},
      {"no node for the active query", "DDSSQL", "x > 10",
       [this] {
         REDAFastBufferPool_delete(rw_->_activeTopicQueryBufferPool);
         const REDAFastBufferPoolProperty one = {{1, 1, 0}, 0, 0, 0};
         rw_->_activeTopicQueryBufferPool =
             REDAFastBufferPool_new(sizeof(PRESPsWriterActiveTopicQuery), alignof(PRESPsWriterActiveTopicQuery), &one);
         heldNode_ = REDAFastBufferPool_getBuffer(rw_->_activeTopicQueryBufferPool);
       },
       [this] {
         REDAFastBufferPool_returnBuffer(rw_->_activeTopicQueryBufferPool, heldNode_);
         heldNode_ = nullptr;
       },
       PRES_RETCODE_ERROR},
      {"no status buffer", "DDSSQL", "x > 10",
       [this] {
         REDAFastBufferPool_delete(rw_->_serviceRequestAcceptedHandleBufferPool);
         const REDAFastBufferPoolProperty one = {{1, 1, 0}, 0, 0, 0};
         rw_->_serviceRequestAcceptedHandleBufferPool =
             REDAFastBufferPool_new(sizeof(PRESServiceRequestAcceptedStatus), 8, &one);
         heldStatusBuffer_ = REDAFastBufferPool_getBuffer(rw_->_serviceRequestAcceptedHandleBufferPool);
       },
       [this] {
         REDAFastBufferPool_returnBuffer(rw_->_serviceRequestAcceptedHandleBufferPool, heldStatusBuffer_);
         heldStatusBuffer_ = nullptr;
       },
       PRES_RETCODE_OUT_OF_RESOURCES},
  };
  uint32_t n = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.breakIt) c.breakIt();
    ASSERT_NE(nullptr, rw_->_serviceRequestAcceptedHandleBufferPool);
    const size_t acceptedBefore = acceptedPosts().size();
    const size_t historicalBefore = historical_.size();
    int fr = 0;
    EXPECT_EQ(0, begin(n, c.expression, c.className, &fr));
    EXPECT_EQ(c.failReason, fr);
    EXPECT_TRUE(matchedQueries().empty());
    EXPECT_EQ(0, accepted().totalCount);
    EXPECT_EQ(0, accepted().totalCountChange);
    EXPECT_EQ(0, accepted().currentCount);
    EXPECT_EQ(0, accepted().currentCountChange);
    EXPECT_TRUE(activeQueries().empty());
    // Nothing told of a refused query (a refused post is the one attempt).
    EXPECT_EQ(acceptedBefore + (generator_->answer == 0 ? 1 : 0), acceptedPosts().size());
    EXPECT_EQ(historicalBefore, historical_.size());
    EXPECT_EQ(0, sql_.live) << "a filter compiled for a refused query is released";
    if (c.mendIt) {
      c.mendIt();
      // The same query goes through once the cause is gone: no GUID was left behind.
      EXPECT_EQ(1, begin(n, "x > 10", "DDSSQL", &fr)) << log_.text();
      EXPECT_EQ((std::vector<uint32_t>{n}), matchedQueries());
      EXPECT_EQ(1, accepted().totalCount);
      // Back to a clean writer for the next case.
      const MIGRtpsGuid begun = queryGuid(n);
      REDASkiplistNode *node = REDASkiplist_removeNodeEA(rw_->_matchedTopicQueryList, &begun);
      ASSERT_NE(nullptr, node);
      REDAFastBufferPool_returnBuffer(rw_->_matchedTopicQueryGuidBufferPool, node->userData);
      REDASkiplist_freeNode(rw_->_matchedTopicQueryList, node);
      PRESPsWriter_cancelAllActiveTopicQueries(rw_);
      rw_->statuses.serviceRequestAccepted.totalCount = 0;
      rw_->statuses.serviceRequestAccepted.totalCountChange = 0;
      rw_->statuses.serviceRequestAccepted.currentCount = 0;
      rw_->statuses.serviceRequestAccepted.currentCountChange = 0;
    }
    ++n;
  }
}

// ---------------------------------------------------------------------------------------------
// Publishing a query's history
// ---------------------------------------------------------------------------------------------
using TopicQueryPublishTest = TopicQueryPublicationFixture;

// "x > 10" over 20 samples: exactly the matching ones, once each and in order, directed to the
// reader with the query's GUID, the last one flagged; at most samples-per-period in each pass,
// one pass per period on the injected clock; the query goes when its history is done.
TEST_F(TopicQueryPublishTest, TheMatchingHistoryGoesOnceToTheReaderInSlicesPerPeriod) {
  ASSERT_NO_FATAL_FAILURE(prepare(1, 3));
  ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues()));
  ASSERT_EQ(1, begin(7, "x > 10")) << log_.text();
  writeValues({50, 60});  // after the begin: not the query's
  const std::vector<size_t> perPass = runPasses();
  EXPECT_EQ((std::vector<size_t>{3, 3, 3, 1}), perPass);
  EXPECT_EQ(matchingOfTwenty(), publishedFor(7));
  const MIGRtpsGuid reader = readerGuid();
  for (size_t i = 0; i < historical_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, MIGRtpsGuid_compare(&historical_[i].reader, &reader));
    EXPECT_EQ(i + 1 == historical_.size(), historical_[i].last);
  }
  EXPECT_TRUE(activeQueries().empty());
  EXPECT_EQ((std::vector<uint32_t>{7}), matchedQueries()) << "the GUID stays until cancelled";
  EXPECT_EQ(1, sql_.finalized);
}

// Numbers missing from the history (replaced samples of a keep-last writer) are gaps the walk
// passes over; what is left of the matching history still goes once each, also when the write of
// a sample with removed and filtered-out numbers after it fails once.
TEST_F(TopicQueryPublishTest, GapsInTheHistoryAreSkippedAndAFailedWriteIsNotLostInThem) {
  driverProperty_.historyKind = 0;  // keep last 1 per instance
  driverProperty_.historyDepth = 1;
  ASSERT_NO_FATAL_FAILURE(prepare(1, 2));
  // The last sample of each key stays: SN 2, 3, 6, 7, 9, 10, 12, 13, 16, 17, 19, 20.
  const std::vector<int32_t> keys = {1, 1, 2, 3, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 9, 10, 11, 11, 12};
  ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues(), keys));
  ASSERT_EQ(1, begin(3, "x > 10")) << log_.text();
  // The third write is SN 16's; its look-ahead is SN 19 (17 filtered out, 18 replaced).
  failHistoricalAddAt_ = 2;
  const std::vector<size_t> perPass = runPasses();
  EXPECT_EQ(1, failedHistoricalAdds_);
  EXPECT_EQ((std::vector<int64_t>{9, 10, 16, 19, 20}), publishedFor(3));
  EXPECT_EQ((std::vector<size_t>{2, 0, 2, 1}), perPass);
  ASSERT_FALSE(historical_.empty());
  EXPECT_TRUE(historical_.back().last);
  EXPECT_TRUE(activeQueries().empty());
}

// A pass in which one query's history walk fails, at its start or at a step, still serves the
// others and asks for the next pass, in which the failed query goes on where it stopped: a walk
// that could not start is no end of the query's history.
struct WalkFailureCase {
  const char *what;
  int failBeginAt;  // the start of a walk, counted from 0, that fails
  int failNextAt;   // the walk's step, counted from 0, that fails
};
class TopicQueryWalkFailureTest : public TopicQueryPublishTest,
                                  public ::testing::WithParamInterface<WalkFailureCase> {};

TEST_P(TopicQueryWalkFailureTest, AFailingPassReschedulesAndTheQueryGoesOnLater) {
  const WalkFailureCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(prepare(1, -1));
  ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues()));
  ASSERT_EQ(1, begin(1, "x > 10")) << log_.text();
  ASSERT_EQ(1, begin(2, "x > 15")) << log_.text();
  beginCalls_ = 0;
  nextSampleCalls_ = 0;
  failBeginAt_ = c.failBeginAt;
  failNextSampleAt_ = c.failNextAt;
  log_.clear();
  EXPECT_EQ(1, firePass()) << "the pass asks for the next one";
  EXPECT_TRUE(log_.contains("!publish active topic queries")) << log_.text();
  EXPECT_TRUE(log_.contains("!dispatch active topic queries")) << log_.text();
  EXPECT_EQ(0, QEXNtpTime_compare(nextFiring_, expectedNext()));
  EXPECT_EQ((std::vector<int64_t>{11, 14, 16, 19, 20}), publishedFor(2)) << "the other query was served";
  EXPECT_EQ((std::vector<uint32_t>{1}), activeQueries());
  failBeginAt_ = -1;
  failNextSampleAt_ = -1;
  manual_.now = nextFiring_;
  runPasses();
  EXPECT_EQ(matchingOfTwenty(), publishedFor(1));
  EXPECT_TRUE(activeQueries().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, TopicQueryWalkFailureTest,
                         // Query 1's walk: its first start, or its fourth step (its third look-ahead).
                         ::testing::Values(WalkFailureCase{"TheStartOfTheWalk", 0, -1},
                                           WalkFailureCase{"AStepOfTheWalk", -1, 3}),
                         [](const auto &info) { return std::string(info.param.what); });

// A historical write that fails once: the sample whose write failed goes in the next pass, even
// when filtered-out numbers lie between it and the look-ahead (SN 1 before 4, SN 11 before 14),
// and a failed last sample is not followed by its predecessor again; nothing is lost or sent twice.
struct WriteFailureCase {
  const char *what;
  int failingAdd;  // the historical add, counted from 0, that fails
};
class TopicQueryWriteFailureTest : public TopicQueryPublishTest,
                                   public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(TopicQueryWriteFailureTest, AWriteFailingOnceMidSliceLosesAndRepeatsNothing) {
  ASSERT_NO_FATAL_FAILURE(prepare(1, 4));
  ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues()));
  ASSERT_EQ(1, begin(5, "x > 10")) << log_.text();
  failHistoricalAddAt_ = GetParam().failingAdd;
  runPasses();
  EXPECT_EQ(1, failedHistoricalAdds_);
  EXPECT_EQ(matchingOfTwenty(), publishedFor(5));
  ASSERT_FALSE(historical_.empty());
  EXPECT_TRUE(historical_.back().last);
  for (size_t i = 0; i + 1 < historical_.size(); ++i) EXPECT_FALSE(historical_[i].last) << i;
  EXPECT_TRUE(activeQueries().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, TopicQueryWriteFailureTest,
                         ::testing::Values(WriteFailureCase{"TheFirstWrite", 0},
                                           WriteFailureCase{"MidSliceBeforeFilteredNumbers", 5},
                                           WriteFailureCase{"TheLastSample", 9}),
                         [](const auto &info) { return std::string(info.param.what); });

// The pass size: samples per period shared among the queries of a pass (at least one each), and
// the writer's maximum of active queries bounding how many a pass serves.
struct PassSizeCase {
  const char *what;
  int32_t samplesPerPeriod;
  int32_t maxActive;
  uint32_t queries;
  std::vector<size_t> firstPassPerQuery;  // samples written for each query in the first pass
  int32_t reschedule;
};
class TopicQueryPassSizeTest : public TopicQueryPublishTest, public ::testing::WithParamInterface<PassSizeCase> {};

TEST_P(TopicQueryPassSizeTest, APassSharesItsSamplesAmongAtMostTheMaximumOfQueries) {
  const PassSizeCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(prepare(1, c.samplesPerPeriod, c.maxActive));
  ASSERT_NO_FATAL_FAILURE(writeValues(twentyValues()));
  for (uint32_t q = 1; q <= c.queries; ++q) ASSERT_EQ(1, begin(q, "x > 10")) << q << log_.text();
  EXPECT_EQ(c.reschedule, firePass());
  std::vector<size_t> got;
  for (uint32_t q = 1; q <= c.queries; ++q) got.push_back(publishedFor(q).size());
  EXPECT_EQ(c.firstPassPerQuery, got);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TopicQueryPassSizeTest,
    ::testing::Values(PassSizeCase{"TenPerPeriodOverThreeQueries", 10, -1, 3, {3, 3, 3}, 1},
                      PassSizeCase{"TenPerPeriodOverTwentyQueries", 10, -1, 20, std::vector<size_t>(20, 1), 1},
                      PassSizeCase{"AtMostTwoOfFiveQueries", -1, 2, 5, {10, 10, 0, 0, 0}, 1},
                      PassSizeCase{"NoMaximumEveryQueryAtOnce", -1, -1, 5, {10, 10, 10, 10, 10}, 0}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace
}  // namespace korvane::test
