// The bookkeeping objects in database mode, on SQLite through unixODBC's driver manager: the
// durable subscription rows written, restored by a new history over the same file and deleted by
// the synchronisation; the first virtual sample and the first unacknowledged sample read from the
// samples table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "history/durable_subscription.h"
#include "history/odbc_connection.h"
#include "history/remote_reader_manager.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_test_connection.h"
#include "history/virtual_writer_list.h"
#include "testsupport/hex.h"
#include "testsupport/test_env.h"

// Runs the virtual writer list, the remote reader manager and the durable subscription manager
// against a real SQLite file and checks both their memory state and the table rows. The fixture
// makes one data source per program and fresh tables per test; create() then builds the three
// objects on one connection record. State passes from one history to the next through the rows
// alone: a test acknowledges, commits, destroys the objects, creates them again and asserts the
// same subscription name, which triggers the restore. Sample rows are inserted by hand, next to
// the matching calls on the virtual writer list.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::guidOf;
using korvane::test::OwnIntervalList;
using korvane::test::snOf;
using korvane::test::text;

const MIGRtpsGuid kWriter = guidOf(100);
// kOwn names the tables and receives the protocol acknowledgements, while kOther stands for a
// second virtual writer that is acknowledged by interval list.
const MIGRtpsGuid kOwn = guidOf(101);
const MIGRtpsGuid kOther = guidOf(200);

int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

std::string hex(const void *bytes, size_t n) { return korvane::test::upperHexOf(bytes, n); }

// The GUID as the samples table holds it (network order) and as the DS table holds it (host order).
std::string networkGuid(const MIGRtpsGuid &g) {
  MIGRtpsGuid n;
  // Samples table literals need this conversion: on a little-endian host the two byte orders
  // differ, so a host-order literal would not match the same GUID there.
  MIGRtpsGuid_toNetworkOrder(&n, &g);
  return "X'" + hex(&n, 16) + "'";
}
std::string hostGuid(const MIGRtpsGuid &g) { return "X'" + hex(&g, 16) + "'"; }

class OdbcBookkeepingTest : public ::testing::Test {
 protected:
  // The driver manager reads its configuration once per process: one directory for the program,
  // a new database file for every test.
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_history_odbc_", "korvane_history", "history.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { korvane::test::removeSqliteDataSource(dir_); }
  void SetUp() override {
    char suffix[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&kOwn, suffix);
    // The buffer has one byte more than the GUID string length, so the terminator is set here
    // whether or not the conversion writes one.
    suffix[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    suffix_ = suffix;
    open();
    exec("CREATE TABLE WS" + suffix_ + " (sn BIGINT NOT NULL, virtual_sn BIGINT, virtual_guid BINARY(16), PRIMARY KEY(sn))");
    // The primary key allows one row per subscription name and virtual writer, so writing the same
    // state a second time has to update the row; another insert would be refused.
    exec("CREATE TABLE DS" + suffix_ +
         " (ds_name VARCHAR(256) NOT NULL, dw_virtual_guid BINARY(16) NOT NULL, last_proto_ack_sn BIGINT,"
         " ack_sn_interval_list VARBINARY(16384), PRIMARY KEY(ds_name, dw_virtual_guid))");
  }
  void TearDown() override {
    // The objects were given the address of cx_, so they go before the connection is closed. The
    // file is removed last, which lets the next test create its tables anew.
    destroy();
    close();
    for (const char *f : {"/history.db", "/history.db-journal"}) {
      unlink((dir_ + f).c_str());
    }
  }
  // The connection record as the database history makes it: separate connections.
  void open() {
    korvane::test::openOdbcConnection(&cx_, "korvane_history");
    ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, cx_.dbmsKind);
  }
  void close() { korvane::test::closeOdbcConnection(&cx_); }
  // Statements run on the autocommit connection, so their effect is permanent at once and needs no
  // commit().
  void exec(const std::string &sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt));
    SQLRETURN rc = cx_.driver.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS);
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << sql;
    cx_.driver.SQLFreeStmt(stmt, SQL_DROP);
  }
  int64_t count(const std::string &where) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt));
    const std::string sql = "SELECT COUNT(*) FROM DS" + suffix_ + (where.empty() ? "" : " WHERE " + where);
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS)) << sql;
    // Starting at -1 keeps a failed fetch from passing for a count of zero. SQLBindCol stores the
    // address of n, and SQLFetch fills it.
    SQLBIGINT n = -1;
    cx_.driver.SQLBindCol(stmt, 1, SQL_C_SBIGINT, &n, 0, nullptr);
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFetch(stmt));
    cx_.driver.SQLFreeStmt(stmt, SQL_DROP);
    return n;
  }
  // Ends the transaction of the manual-commit connection. Tests call it before count(), which
  // reads over the other connection, and before destroy() when the rows must survive.
  void commit() { ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLTransact(SQL_NULL_HENV, cx_.manualCommitConnection, SQL_COMMIT)); }

  // The history's three bookkeeping objects in database mode.
  void create(int32_t maxIntervals, int32_t maxVirtualWriters = -1) {
    // The list comes first because both managers are built with a pointer to it.
    list_ = WriterHistoryVirtualWriterList_new(0, 1, &kWriter, &kOwn, suffix_.c_str(), 100, 4, 2, maxVirtualWriters,
                                               &cx_, 1, 1);
    ASSERT_NE(nullptr, list_);
    WriterHistoryRemoteReaderManagerProperty property = {-1, -1, -1, 100};
    readers_ = WriterHistoryRemoteReaderManager_new(&property, list_, suffix_.c_str(), &kOwn, &cx_, &nextSn_);
    ASSERT_NE(nullptr, readers_);
    WriterHistoryDurableSubscriptionManagerProperty dsProperty = {-1, 100, maxIntervals, kOwn};
    durSubs_ = WriterHistoryDurableSubscriptionManager_new(&dsProperty, list_, suffix_.c_str(), &cx_);
    ASSERT_NE(nullptr, durSubs_);
  }
  // Deletes the managers before the list they point at. The pointers are reset because TearDown
  // calls this again after a test that ended a history itself, and because create() may have
  // stopped halfway.
  void destroy() {
    if (durSubs_ != nullptr) {
      WriterHistoryDurableSubscriptionManager_delete(durSubs_);
    }
    if (readers_ != nullptr) {
      WriterHistoryRemoteReaderManager_delete(readers_);
    }
    if (list_ != nullptr) {
      WriterHistoryVirtualWriterList_delete(list_);
    }
    durSubs_ = nullptr;
    readers_ = nullptr;
    list_ = nullptr;
  }
  // Acknowledges through the interval list argument and leaves the single interval null;
  // protocolAck does the opposite. The local list lives just for the call.
  int appAck(WriterHistoryDurableSubscription *s, const MIGRtpsGuid &writer,
             std::vector<std::pair<int64_t, int64_t>> intervals) {
    OwnIntervalList list(intervals);
    return WriterHistoryDurableSubscriptionManager_updateDurSubAckState(durSubs_, s, nullptr, &writer, nullptr,
                                                                        list.get());
  }
  // A protocol acknowledgement is one interval from 1 up to last, reported for kOwn.
  int protocolAck(WriterHistoryDurableSubscription *s, int64_t last) {
    REDASequenceNumberListInterval interval{};
    interval.firstSn = snOf(1);
    interval.lastSn = snOf(last);
    return WriterHistoryDurableSubscriptionManager_updateDurSubAckState(durSubs_, s, nullptr, &kOwn, &interval,
                                                                        nullptr);
  }
  WriterHistoryDurableSubscriptionVirtualWriter *state(WriterHistoryDurableSubscription *s, const MIGRtpsGuid &g) {
    return WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter(durSubs_, s, &g);
  }

  korvane::test::HistoryLogCapture log_;
  static std::string dir_;
  std::string suffix_;
  WriterHistoryOdbcDatabaseConnection cx_{};
  // High word 0 and low word 60, thus number 60. It lies above the sample numbers the tests
  // insert, so it can be told apart as the answer when no sample is waiting.
  REDASequenceNumber nextSn_ = {0, 60};
  WriterHistoryVirtualWriterList *list_ = nullptr;
  WriterHistoryRemoteReaderManager *readers_ = nullptr;
  WriterHistoryDurableSubscriptionManager *durSubs_ = nullptr;
};

std::string OdbcBookkeepingTest::dir_;

TEST_F(OdbcBookkeepingTest, DurableSubscriptionStateOutlivesTheHistory) {
  create(16);
  WriterHistoryDurableSubscription *s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  ASSERT_NE(nullptr, s);
  // [1,5] and [6,9] touch and become [1,9]; [20,30] stays apart. The later [32,33] does not join
  // it either, because 31 is missing.
  ASSERT_TRUE(appAck(s, kOther, {{1, 5}, {6, 9}, {20, 30}}));
  ASSERT_TRUE(protocolAck(s, 40));
  ASSERT_TRUE(appAck(s, kOther, {{32, 33}}));  // the second write of the row is an update
  commit();
  // One row for kOther with its intervals and one for kOwn, whose interval column stays NULL since
  // it was acknowledged by protocol alone.
  EXPECT_EQ(2, count(""));
  EXPECT_EQ(1, count("ack_sn_interval_list IS NULL AND dw_virtual_guid = " + hostGuid(kOwn)));
  EXPECT_EQ(1, count("last_proto_ack_sn = 40"));
  const std::string before = text(&state(s, kOther)->ackSnIntervalList);
  EXPECT_EQ("[1,9][20,30][32,33]", before);
  // The connection stays open here; just the three objects go, so what follows can come from
  // nothing but the committed rows.
  destroy();

  // A new history over the same file: the state comes back from the rows.
  create(16);
  // Asserting the known name is the step that reads the rows back, so state() is meaningful only
  // after it.
  s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  ASSERT_NE(nullptr, s);
  WriterHistoryDurableSubscriptionVirtualWriter *restored = state(s, kOther);
  ASSERT_NE(nullptr, restored);
  EXPECT_EQ(before, text(&restored->ackSnIntervalList));
  EXPECT_TRUE(restored->isPersisted);
  EXPECT_EQ(40, value(state(s, kOwn)->lastProtocolAckSn));
  EXPECT_EQ(40, value(s->lastProtocolAckSn));
  // Every quorum level holds what was stored.
  auto *level = reinterpret_cast<WriterHistoryDurableSubscriptionQuorum *>(REDAInlineList_getFirst(&restored->quorumList));
  EXPECT_EQ(before, text(level->resultSnIntervalList));
  // Restored and written again: still one row per state.
  ASSERT_TRUE(appAck(s, kOther, {{50, 50}}));
  commit();
  EXPECT_EQ(2, count(""));
  // The durable acknowledgement state is brought up to date before the query. Virtual sample 25
  // lies inside the restored [20,30], and the subscription has a quorum of 1.
  ASSERT_TRUE(WriterHistoryDurableSubscriptionManager_updateDurAckState(durSubs_, nullptr));
  REDASequenceNumber v = snOf(25);
  EXPECT_TRUE(WriterHistoryVirtualWriterList_isSampleDurAck(list_, nullptr, &kOther, &v, &v));
}

TEST_F(OdbcBookkeepingTest, IntervalsBeyondTheColumnMaximumAreLeftOut) {
  create(4);  // 32 bytes: two intervals
  WriterHistoryDurableSubscription *s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  // The acknowledgement succeeds although [7,8] finds no room in the column; the loss shows only
  // after a restore.
  ASSERT_TRUE(appAck(s, kOther, {{1, 2}, {4, 5}, {7, 8}}));
  commit();
  destroy();
  create(4);
  s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ("[1,2][4,5]", text(&state(s, kOther)->ackSnIntervalList));
}

// A row written with a larger interval maximum arrives cut to the bound buffer with its whole length
// in the indicator: the restore keeps the whole intervals that fit and reads nothing beyond.
TEST_F(OdbcBookkeepingTest, AStoredListLongerThanTheBoundBufferIsClampedToWholeIntervals) {
  create(10);  // 80 bytes: five intervals
  WriterHistoryDurableSubscription *s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  // Gaps of one number keep the five intervals from merging, so they fill the 80 bytes exactly.
  ASSERT_TRUE(appAck(s, kOther, {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}}));
  commit();
  destroy();
  // Drops earlier messages, so the one expected below must come from the second history.
  log_.clear();
  // Of the 80 stored bytes 40 fit: 40 / 16 gives two whole intervals, and the 8 bytes left over
  // hold just the first number of [5,5], which must not be used.
  create(5);  // 40 bytes: two whole intervals and half of a third
  s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ("[1,1][3,3]", text(&state(s, kOther)->ackSnIntervalList));
  EXPECT_TRUE(log_.contains("longer than the interval maximum"));
}

TEST_F(OdbcBookkeepingTest, AStoredListOfABadLengthFailsTheRestore) {
  // Forty hex digits make 20 bytes, which is no multiple of the 16 bytes an interval takes.
  exec("INSERT INTO DS" + suffix_ + " VALUES ('line', " + hostGuid(kOther) + ", 0, X'" + std::string(40, '0') + "')");
  create(16);
  EXPECT_EQ(nullptr, WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1));
  EXPECT_TRUE(log_.contains("restore dur sub state"));
  // A failed restore must not leave a half-built subscription behind in the manager.
  EXPECT_EQ(0, WriterHistoryDurableSubscriptionManager_getDurSubCount(durSubs_));
}

TEST_F(OdbcBookkeepingTest, RowsOfMoreVirtualWritersThanTheHistoryAllowsRestoreThoseThatFit) {
  // Three stored writers meet a limit of two. Unlike a bad length, this excess does not fail the
  // restore: the subscription is returned with two writers and the rest is logged, below fatal
  // level.
  for (uint32_t n = 300; n < 303; ++n) {
    exec("INSERT INTO DS" + suffix_ + " VALUES ('line', " + hostGuid(guidOf(n)) + ", 0, NULL)");
  }
  create(16, 2);
  WriterHistoryDurableSubscription *s = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "line", 1);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&s->virtualWriterIndex));
  EXPECT_TRUE(log_.contains("durable subscription virtual writer"));
  EXPECT_FALSE(log_.contains("[FATAL]")) << log_.text();
}

TEST_F(OdbcBookkeepingTest, SynchronisationDeletesTheRowsOfSubscriptionsTheHistoryNoLongerHas) {
  create(16);
  WriterHistoryDurableSubscription *a = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "a", 1);
  WriterHistoryDurableSubscription *b = WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, "b", 1);
  ASSERT_TRUE(appAck(a, kOther, {{1, 3}}));
  ASSERT_TRUE(appAck(b, kOther, {{1, 4}}));
  // Gives b a second row, for kOwn, so the synchronisation has to delete by subscription name and
  // not just one row.
  ASSERT_TRUE(protocolAck(b, 9));
  commit();
  EXPECT_EQ(2, count("ds_name = 'b'"));
  WriterHistoryDurableSubscriptionManager_removeDurSub(durSubs_, "b", nullptr);
  // Taken right before the synchronisation, because the surviving subscription's change count is
  // expected to rise by exactly one through it.
  const uint64_t changes = a->changeCount;
  ASSERT_TRUE(WriterHistoryDurableSubscriptionManager_syncDurSubWithDb(durSubs_));
  commit();
  EXPECT_EQ(0, count("ds_name = 'b'"));
  EXPECT_EQ(1, count("ds_name = 'a'"));
  EXPECT_EQ(changes + 1, a->changeCount);
}

TEST_F(OdbcBookkeepingTest, FirstVirtualSampleIsReadFromTheSamplesTable) {
  create(16);
  for (int n = 3; n <= 5; ++n) {
    // Session numbers 1 to 3 carry virtual numbers 3 to 5, so mixing up the two columns would show
    // in the results.
    exec("INSERT INTO WS" + suffix_ + " VALUES (" + std::to_string(n - 2) + ", " + std::to_string(n) + ", " +
         networkGuid(kOther) + ")");
    REDASequenceNumber sn = snOf(n - 2);
    REDASequenceNumber vsn = snOf(n);
    ASSERT_TRUE(WriterHistoryVirtualWriterList_addVirtualSample(list_, nullptr, &sn, &vsn, &kOther, 0, 0, nullptr));
  }
  WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(3, value(WriterHistoryVirtualWriter_firstVirtualSn(vw)));
  // The row goes before the list is told, since the refresh below looks for the new first sample
  // in the table. Removing the first virtual sample marks the writer stale; the refresh then finds
  // 4, with two samples left.
  exec("DELETE FROM WS" + suffix_ + " WHERE virtual_sn = 3");
  REDASequenceNumber three = snOf(3);
  ASSERT_TRUE(WriterHistoryVirtualWriterList_removeVirtualSample(list_, &kOther, &three, nullptr));
  EXPECT_TRUE(REDAInlineList_isNodeInList(&list_->staleInfoList, &vw->staleNode));
  WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(list_);
  EXPECT_EQ(4, value(WriterHistoryVirtualWriter_firstVirtualSn(vw)));
  EXPECT_EQ(2u, vw->sampleCount);

  // Nothing of the writer left in the table: unlisted, count 0.
  exec("DELETE FROM WS" + suffix_);
  // These rows vanished without removeVirtualSample calls, so the list has to be told to distrust
  // its information before a refresh reads the table again.
  WriterHistoryVirtualWriterList_invalidateWriterInfo(list_);
  WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(list_);
  EXPECT_EQ(0u, vw->sampleCount);
  EXPECT_FALSE(REDAInlineList_isNodeInList(&list_->virtualWriterInfos, &vw->info.node));
}

// The first sample after the acknowledged numbers is the one with the next virtual number, in
// whatever order the rows were inserted.
TEST_F(OdbcBookkeepingTest, FirstUnacknowledgedSampleOfAReaderIsTheNextOneInVirtualOrder) {
  create(16);
  const int virtualSns[3] = {9, 5, 7};
  for (int vsn : virtualSns) {
    // Rows enter as session numbers 19, 15 and 17 for virtual numbers 9, 5 and 7. Taking the first
    // row inserted would give 19.
    exec("INSERT INTO WS" + suffix_ + " VALUES (" + std::to_string(10 + vsn) + ", " + std::to_string(vsn) + ", " +
         networkGuid(kOther) + ")");
    REDASequenceNumber sn = snOf(10 + vsn);
    REDASequenceNumber v = snOf(vsn);
    ASSERT_TRUE(WriterHistoryVirtualWriterList_addVirtualSample(list_, nullptr, &sn, &v, &kOther, 0, 0, nullptr));
  }
  const MIGRtpsGuid g = guidOf(1);
  WriterHistoryRemoteReader *r =
      WriterHistoryRemoteReaderManager_assertRemoteReader(readers_, nullptr, nullptr, &g, &g, nullptr, 1);
  ASSERT_NE(nullptr, r);
  korvane::test::AppAckFor content(kOther, {{1, 4}});
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(readers_, nullptr, r, nullptr, content.get()));
  // firstNonAppAckedSn is read after this refresh, which follows the acknowledgement update. With
  // 1 to 4 acknowledged, the next virtual number is 5, held by session number 15.
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(readers_, r, nullptr));
  EXPECT_EQ(15, value(r->firstNonAppAckedSn));
  // The range covers virtual numbers 6 and 8 too, for which there is no row; what counts is that
  // no row lies beyond 9.
  korvane::test::AppAckFor all(kOther, {{1, 9}});
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(readers_, nullptr, r, nullptr, all.get()));
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(readers_, r, nullptr));
  EXPECT_EQ(60, value(r->firstNonAppAckedSn));  // no row after 9: the history's next number
}

}  // namespace
