// The service's store of received topic queries: the table's caps (a finite maximum, 1,024 when
// the setting is unlimited, 32 per remote participant) with other participants still accepted, a
// repeated GUID leaving the record unchanged, a failed selection copy leaving no record, and
// removal of a stored query and of an unknown one.
#include <gtest/gtest.h>

#include <string>

#include "containers/cursor.h"
#include "platform/heap.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/topic_queries/remote_topic_query_fixture.h"

namespace korvane::test {
namespace {

// Drives the service's table of remote topic queries through its assert, remove and iterate calls
// and checks what the table holds afterwards. SetUp makes one service for each test. A test stores
// queries with assertQuery, which keeps the call's failure reason in failReason, then reads the
// table back through stored and count, so a result code is checked against the records themselves.
// Query and reader GUIDs are built from small numbers, and a reader's number stands in its GUID
// prefix, so two numbers mean two participants to the per-participant cap.
class RemoteTopicQueriesTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
  }
  static MIGRtpsGuid query(uint32_t n) { return {{0x0C, 0x0D, n}, 0x00000001u}; }
  static MIGRtpsGuid reader(uint32_t participant) { return {{0x0A, 0x0B, participant}, 0x107u}; }
  // Asserts a query of the participant's reader with expression text; its result.
  int assertQuery(uint32_t queryId, uint32_t participant, const char *expression = "x > 10", int64_t sync = 3) {
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    selection.filterExpression = const_cast<char *>(expression);
    const MIGRtpsGuid q = query(queryId);
    const MIGRtpsGuid r = reader(participant);
    PRESTypePluginInstanceHandle handle{};
    PRESTopic_guidToInstanceHandle(&handle, &q);
    // Cleared on each call, so a reason checked afterwards comes from this assert and not from an
    // earlier refusal.
    failReason = 0;
    REDAWeakReference wr{};
    return PRESPsService_assertRemoteTopicQuery(service_, &failReason, &wr, &selection, &q, &r, &handle, sync,
                                                worker_);
  }
  // The stored expression and sync number of a query, or "none".
  std::string stored(uint32_t queryId) { return storedRemoteTopicQuery(service_, worker_, query(queryId)); }
  int failReason = 0;
  // Counts by walking the iterator to its end; -1 when none could be had, which no expected count
  // equals.
  int count() {
    int n = 0;
    PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
    EXPECT_NE(nullptr, it);
    if (it == nullptr) return -1;
    while (PRESPsServiceRemoteTopicQueryIterator_next(it, nullptr, nullptr, worker_)) ++n;
    PRESPsServiceRemoteTopicQueryIterator_finish(it);
    return n;
  }
};

TEST_F(RemoteTopicQueriesTest, RemoveDeletesTheNamedRecordAndAnUnknownOneIsNoFailure) {
  ASSERT_EQ(1, assertQuery(1, 1));
  ASSERT_EQ(1, assertQuery(2, 1));
  ASSERT_EQ(2, count());
  // Starts at -1, so the 0 expected below must have been written by the call.
  int removed = -1;
  const MIGRtpsGuid unknown = query(7);
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, &removed, &unknown, worker_));
  EXPECT_EQ(0, removed);
  EXPECT_TRUE(log_.contains("topic query does not exist")) << log_.text();
  EXPECT_EQ(2, count());
  const MIGRtpsGuid first = query(1);
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, &removed, &first, worker_));
  EXPECT_EQ(1, removed);
  EXPECT_EQ(1, count());
  // The record is already gone here, so this covers a null result pointer together with an unknown
  // GUID.
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, nullptr, &first, worker_)) << "removed may be null";
  const MIGRtpsGuid second = query(2);
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, nullptr, &second, worker_));
  EXPECT_EQ(0, count());
}

TEST_F(RemoteTopicQueriesTest, ARepeatedGuidLeavesTheRecordUnchanged) {
  ASSERT_EQ(1, assertQuery(1, 1, "x > 10", 3));
  EXPECT_EQ("x > 10 @3 s0", stored(1));
  // Still a success, though both the expression and the sync number differ; overwriting would show
  // as "1=1 OR @9".
  EXPECT_EQ(1, assertQuery(1, 1, "1=1 OR", 9));
  EXPECT_TRUE(log_.contains("unexpected TopicQuery with already existing GUID received")) << log_.text();
  EXPECT_EQ("x > 10 @3 s0", stored(1));
  EXPECT_EQ(1, count());
}

TEST_F(RemoteTopicQueriesTest, AFailedSelectionCopyLeavesNoRecord) {
  ASSERT_EQ(1, assertQuery(999, 5));  // the worker's cursor made, so the countdown meets the copy
  int failures = 0;
  // Each pass fails a later allocation, until n exceeds the number the assert makes and it
  // succeeds.
  for (int64_t n = 0; n < 50; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    const int ok = assertQuery(static_cast<uint32_t>(n + 1), 1);
    // Must be read before the reset below: -1 here means the countdown ran out inside the assert.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1 && ok == 0;
    // Disarmed before stored and count run, so their own allocations cannot fail.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (ok) break;
    ASSERT_TRUE(failed);
    ++failures;
    EXPECT_EQ("none", stored(static_cast<uint32_t>(n + 1))) << "allocation " << n;
    EXPECT_EQ(1, count()) << "allocation " << n;
  }
  EXPECT_GT(failures, 0);
  // Query 999 and the one whose assert finally succeeded.
  EXPECT_EQ(2, count());
}

TEST_F(RemoteTopicQueriesTest, OneParticipantStopsAt32AndOthersAreStillAccepted) {
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(1, assertQuery(100 + i, 1)) << i << log_.text();
  EXPECT_EQ(0, assertQuery(200, 1));
  EXPECT_EQ(0x020D1003, failReason);
  EXPECT_EQ("none", stored(200));
  // 32 records do not fill the table, so the refusal above came from the participant's own cap.
  EXPECT_EQ(1, assertQuery(300, 2)) << "another participant";
  EXPECT_EQ(33, count());
  // A removed query makes room again.
  const MIGRtpsGuid first = query(100);
  ASSERT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, nullptr, &first, worker_));
  // The query refused above now fits: the removal left participant 1 with 31.
  EXPECT_EQ(1, assertQuery(200, 1));
}

TEST_F(RemoteTopicQueriesTest, TheTableStopsAt1024WhenTheSettingIsUnlimited) {
  ASSERT_LT(service_->remoteTopicQueryAllocation.maximal, 0) << "the default is unlimited";
  // i / 32 moves to a new participant every 32 queries, 1000 up to 1031, so none exceeds its own
  // cap before the table is full.
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(1, assertQuery(i + 1, 1000 + i / 32)) << i;
  // A participant with no queries yet, so only the table's cap can refuse it.
  EXPECT_EQ(0, assertQuery(5000, 9999));
  EXPECT_EQ(0x020D1003, failReason);
  EXPECT_TRUE(log_.contains("pres remote topicQuery exceed maximum count 1024")) << log_.text();
  EXPECT_EQ(1024, count());
}

TEST_F(RemoteTopicQueriesTest, AFiniteMaximumIsTheTablesCap) {
  // Set after SetUp has made the service and before the first assert, so the cap is not fixed at
  // creation.
  service_->remoteTopicQueryAllocation.maximal = 3;
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(1, assertQuery(i + 1, i + 1));
  EXPECT_EQ(0, assertQuery(9, 7));
  EXPECT_EQ(0x020D1003, failReason);
  // With room left, a repeated GUID is answered with 1.
  EXPECT_EQ(0, assertQuery(1, 1)) << "checked before the GUID: refused too when full";
  EXPECT_EQ(3, count());
}

}  // namespace
}  // namespace korvane::test
