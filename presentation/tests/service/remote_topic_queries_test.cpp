// The service's store of received topic queries: removal of a stored query (its selection freed
// by the table, under ASan no leak) and of an unknown one (a warning, success, nothing removed).
#include <gtest/gtest.h>

#include "containers/cursor.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/remote_topic_queries.h"
#include "presentation/service/remote_topic_query_dispatch.h"
#include "presentation/service/service_access.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// Each test fills the table directly through store() and checks it through count(), which walks
// the records with the service's own iterator, so a removal is judged by what is left as well as
// by its return value.
class RemoteTopicQueriesTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // newService() would run on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
  }
  // Only the last prefix word varies, so different n give different table keys.
  static MIGRtpsGuid query(uint32_t n) { return {{0x0C, 0x0D, n}, 0x00000001u}; }
  // A stored query with an owned selection, as the table holds one.
  void store(const MIGRtpsGuid &queryGuid) {
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
    ASSERT_NE(nullptr, c);
    PRESPsServiceRemoteTopicQueryRO ro{};
    // Every stored query names this same reader, so only the query's guid tells the records apart.
    ro.relatedReaderGuid = {{0x0A, 0x0B, 1}, 0x107u};
    int exists = 0;
    auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &queryGuid, &ro, service_->_tableEa));
    ASSERT_NE(nullptr, rw);
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    // The local selection just borrows the literal and is never finalized; the copy below gives
    // the record its own.
    selection.filterExpression = const_cast<char *>("x > 10");
    ASSERT_TRUE(PRESTopicQuerySelection_copy(&rw->selection, &selection));
    REDACursor_finishReadWriteArea(c);
  }
  int count() {
    int n = 0;
    PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
    EXPECT_NE(nullptr, it);
    // -1 cannot be mistaken for an empty table, which gives 0.
    if (it == nullptr) return -1;
    while (PRESPsServiceRemoteTopicQueryIterator_next(it, nullptr, nullptr, worker_)) ++n;
    PRESPsServiceRemoteTopicQueryIterator_finish(it);
    return n;
  }
};

TEST_F(RemoteTopicQueriesTest, RemoveDeletesTheNamedRecordAndAnUnknownOneIsNoFailure) {
  store(query(1));
  store(query(2));
  ASSERT_EQ(2, count());
  // Starting at -1 shows that the call itself writes the 0 expected below.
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
  // The first query is already gone here, so this covers a null result pointer together with an
  // unknown key.
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, nullptr, &first, worker_)) << "removed may be null";
  const MIGRtpsGuid second = query(2);
  EXPECT_EQ(1, PRESPsService_removeRemoteTopicQuery(service_, nullptr, &second, worker_));
  EXPECT_EQ(0, count());
}

}  // namespace
}  // namespace korvane::test
