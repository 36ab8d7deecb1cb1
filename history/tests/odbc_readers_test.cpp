// Remote readers and durable subscriptions of the database-kept history: the last
// application-acknowledging reader that goes completes what waited for it; an empty subscription
// list completes every sample and deletes the stored subscription rows, and the same list again
// runs no sweep; subscription state set by the application is committed at once even when the
// rows wait for the acknowledgement event; and a peer's subscription name that does not fit is
// dropped with a warning instead of breaking the history.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "history/odbc_app_ack.h"
#include "history/tests/odbc_ack_fixture.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using namespace korvane::test;

constexpr int32_t kProtocolMode = 0;

class OdbcHistoryReadersTest : public korvane::test::AckDatabaseTest<OdbcHistoryReadersTest> {
 public:
  static PostgresClusterEnvironment *const kPostgres;
  static constexpr const char *kSqliteDsn = "korvane_history_readers";
  static constexpr const char *kSqliteFile = "history_readers.db";

 protected:
  // sn|sample_state|is_appack|is_durack lines of the samples table.
  std::string rows() const {
    return source_.query("SELECT sn, sample_state, is_appack, is_durack FROM WS" + suffix() + " ORDER BY sn;");
  }
  std::string durableSubscriptionRows() const {
    return source_.query("SELECT ds_name FROM DS" + suffix() + " ORDER BY ds_name;");
  }
};

PostgresClusterEnvironment *const OdbcHistoryReadersTest::kPostgres = PostgresClusterEnvironment::install(
    {"korvane_history_readers_",
     {{OdbcHistoryReadersTest::kSqliteDsn, OdbcHistoryReadersTest::kSqliteFile, 3000, false}}});

using OdbcHistoryReadersDatabaseTest = OdbcHistoryReadersTest;

TEST_P(OdbcHistoryReadersDatabaseTest, RemovingLastApplicationReaderCompletesItsWholeRange) {
  make(false, true, false);
  AckHistory &h = *history_;
  // Asserted twice: one batch lookup, two references.
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  WriterHistoryRemoteReader *reader = h.reader(kReaderA);
  ASSERT_NE(nullptr, reader);
  const SQLHSTMT lookup = reader->findSampleStmt;
  EXPECT_NE(nullptr, lookup);
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  EXPECT_EQ(lookup, reader->findSampleStmt);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 1}})) << log_.text();
  ASSERT_EQ(0, h.protocolAck(4)) << log_.text();
  EXPECT_EQ("2|4|0|1\n3|4|0|1\n", rows());
  // A protocol-only removal changes nothing; the first application one drops a reference.
  int32_t reusable = -1;
  ASSERT_EQ(0, h.removeReader(kReaderA, kProtocolMode, &reusable));
  ASSERT_EQ(0, h.removeReader(kReaderA, kAppAckMode, &reusable)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_NE(nullptr, h.reader(kReaderA));
  EXPECT_EQ("2|4|0|1\n3|4|0|1\n", rows());
  // The last one: nothing waits for the reader any more.
  ASSERT_EQ(0, h.removeReader(kReaderA, kAppAckMode, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ(nullptr, h.reader(kReaderA));
  EXPECT_EQ("", rows());
  EXPECT_EQ(0, h.history()->sampleCount);
  EXPECT_EQ(0, h.history()->nonReclaimableSampleCount);
}

TEST_P(OdbcHistoryReadersDatabaseTest, EmptySubscriptionListCompletesEverySampleAndDeletesStoredRows) {
  make(false, false, true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}, {"other", 2}})) << log_.text();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.protocolAck(4)) << log_.text();
  EXPECT_EQ("1|4|1|0\n2|4|1|0\n3|4|1|0\n", rows());
  // The application says both subscriptions have 1: it is durably acknowledged and goes.
  for (const char *name : {"ds", "other"}) {
    DurableSubscriptionInfo info(name, kAckVirtual, {{1, 1}});
    ASSERT_EQ(0, h.plugin()->set_durable_subscription_info(h.plugin(), h.handle(), info.get())) << log_.text();
  }
  EXPECT_EQ("2|4|1|0\n3|4|1|0\n", rows());
  EXPECT_EQ("ds\nother\n", durableSubscriptionRows());
  int32_t reusable = 0;
  ASSERT_EQ(0, h.setSubscriptions({}, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("", rows());
  EXPECT_EQ("", durableSubscriptionRows());
  EXPECT_EQ(0, h.history()->sampleCount);
  EXPECT_EQ(0, h.history()->inErrorState.load());
}

// With a positive "ack_period" the rows wait for the event, but the subscription's stored state
// written by the operation is committed before it returns: another connection sees it and can
// take the write lock at once.
TEST_P(OdbcHistoryReadersDatabaseTest, SubscriptionInfoIsCommittedWhenRowsWaitForTheEvent) {
  make(true, false, true, {{"ack_period", "3600000"}});
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
  ASSERT_EQ(0, h.write()) << log_.text();
  DurableSubscriptionInfo info("ds", kAckVirtual, {{1, 1}});
  ASSERT_EQ(0, h.plugin()->set_durable_subscription_info(h.plugin(), h.handle(), info.get())) << log_.text();
  EXPECT_EQ("1|2|1|0\n", rows());
  EXPECT_EQ("ds\n", durableSubscriptionRows());
  int status = -1;
  if (GetParam() == AckDatabase::Sqlite) {
    const std::string out = source_.query("PRAGMA busy_timeout=0; BEGIN IMMEDIATE; ROLLBACK;", &status);
    EXPECT_EQ(0, status) << out;
  } else {
    const std::string out = source_.query("SET lock_timeout='100ms'; UPDATE DS" + suffix() +
                                              " SET last_proto_ack_sn = last_proto_ack_sn;",
                                          &status);
    EXPECT_EQ(0, status) << out;
  }
}

// A peer's subscription name too long for the records: the reader is served without it (an
// application-acknowledging one is registered, a protocol-only one is not) and the history goes on.
TEST_P(OdbcHistoryReadersDatabaseTest, OverlongSubscriptionNameIsDroppedWithAWarning) {
  make(true, true, true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
  const std::string name(300, 'n');
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode, name.c_str())) << log_.text();
  EXPECT_TRUE(log_.contains("durable subscription name longer than 255 characters")) << log_.text();
  WriterHistoryRemoteReader *reader = h.reader(kReaderA);
  ASSERT_NE(nullptr, reader);
  EXPECT_TRUE(reader->isAppAck);
  EXPECT_FALSE(reader->hasDurableSubscription);
  EXPECT_NE(nullptr, reader->findSampleStmt);
  ASSERT_EQ(0, h.assertReader(kReaderB, kProtocolMode, name.c_str())) << log_.text();
  EXPECT_EQ(nullptr, h.reader(kReaderB));
  EXPECT_EQ(0, h.history()->inErrorState.load());
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 3}})) << log_.text();
  EXPECT_EQ("1|2|1|0\n2|2|1|0\n3|2|1|0\n", rows());
}

// A protocol-only reader registered for its durable subscription leaves with its last match:
// its record and batch lookup do not outlive it.
TEST_P(OdbcHistoryReadersDatabaseTest, ProtocolOnlySubscriptionReaderLeavesWithItsLastMatch) {
  make(true, false, true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
  ASSERT_EQ(0, h.assertReader(kReaderB, kProtocolMode, "ds")) << log_.text();
  ASSERT_EQ(0, h.assertReader(kReaderB, kProtocolMode, "ds")) << log_.text();
  WriterHistoryRemoteReader *reader = h.reader(kReaderB);
  ASSERT_NE(nullptr, reader);
  EXPECT_FALSE(reader->isAppAck);
  EXPECT_TRUE(reader->hasDurableSubscription);
  EXPECT_NE(nullptr, reader->findSampleStmt);
  int32_t reusable = -1;
  ASSERT_EQ(0, h.removeReader(kReaderB, kProtocolMode, &reusable)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_NE(nullptr, h.reader(kReaderB));
  ASSERT_EQ(0, h.removeReader(kReaderB, kProtocolMode, &reusable)) << log_.text();
  EXPECT_EQ(nullptr, h.reader(kReaderB));
  EXPECT_EQ(0, WriterHistoryRemoteReaderManager_getRemoteReaderCount(h.history()->remoteReaderManager));
  // An unknown reader changes nothing, and the history goes on.
  ASSERT_EQ(0, h.removeReader(kReaderB, kProtocolMode, &reusable));
  EXPECT_EQ(0, h.history()->inErrorState.load());
  ASSERT_EQ(0, h.write()) << log_.text();
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryReadersDatabaseTest,
                         ::testing::Values(AckDatabase::Sqlite, AckDatabase::Postgres),
                         korvane::test::ackDatabaseName);

// ---------------------------------------------------------------------------------------------
// Over the recording driver.

using OdbcHistoryReadersFakeTest = OdbcHistoryReadersTest;

// The same list again asserts every subscription again and runs no sweep: a sweep would meet the
// failing first-available query below.
TEST_P(OdbcHistoryReadersFakeTest, SameSubscriptionListAgainRunsNoSweep) {
  make(true, false, true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}, {"other", 2}})) << log_.text();
  h.history()->firstAvailableSn = SN_UNKNOWN;
  FakeOdbcDriver::instance().failCall(OdbcEntry::Execute, "ORDER BY sn ASC LIMIT 1", "HY000", 1, -1);
  ASSERT_EQ(0, h.setSubscriptions({{"other", 3}, {"ds", 1}})) << log_.text();
  EXPECT_FALSE(log_.contains("get first available sn"));
  WriterHistoryDurableSubscription *other = nullptr;
  ASSERT_EQ(0, h.plugin()->get_durable_subscription_info(h.plugin(), &other, h.handle(), "other"));
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(3, other->quorumCount);
  EXPECT_EQ(2, h.setSubscriptions({{"other", 3}}));
  EXPECT_TRUE(log_.contains("get first available sn"));
}

TEST_P(OdbcHistoryReadersFakeTest, UnknownSubscriptionAndUnsupportedHistory) {
  make(true, false, true);
  AckHistory &h = *history_;
  WriterHistoryDurableSubscription *found = nullptr;
  ASSERT_EQ(0, h.plugin()->get_durable_subscription_info(h.plugin(), &found, h.handle(), "none"));
  EXPECT_EQ(nullptr, found);
  EXPECT_TRUE(log_.contains("found durable subscription"));
  DurableSubscriptionInfo info("none", kAckVirtual, {{1, 1}});
  EXPECT_EQ(2, h.plugin()->set_durable_subscription_info(h.plugin(), h.handle(), info.get()));
  EXPECT_EQ(0, h.history()->inErrorState.load());
  // Without required subscriptions the operations do nothing, even in the error state, except
  // set durable subscriptions, which answers the error state first.
  make(true, true, false);
  AckHistory &plain = *history_;
  plain.history()->inErrorState.store(1);
  EXPECT_EQ(0, plain.plugin()->get_durable_subscription_info(plain.plugin(), &found, plain.handle(), "ds"));
  EXPECT_EQ(0, plain.plugin()->set_durable_subscription_info(plain.plugin(), plain.handle(), info.get()));
  EXPECT_EQ(2, plain.setSubscriptions({{"ds", 1}}));
  // A protocol-only reader without subscription is not registered, and its removal is a no-op
  // even in the error state.
  EXPECT_EQ(0, plain.assertReader(kReaderB, kProtocolMode));
  EXPECT_EQ(nullptr, plain.reader(kReaderB));
  EXPECT_EQ(0, plain.history()->ownVirtualWriterUnused);
  int32_t reusable = -1;
  EXPECT_EQ(0, plain.removeReader(kReaderB, kProtocolMode, &reusable));
  EXPECT_EQ(2, plain.removeReader(kReaderB, kAppAckMode, &reusable));
}

INSTANTIATE_TEST_SUITE_P(Driver, OdbcHistoryReadersFakeTest, ::testing::Values(AckDatabase::Fake),
                         korvane::test::ackDatabaseName);

}  // namespace
