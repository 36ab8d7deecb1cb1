// Application acknowledgement of the database-kept history: a VOLATILE row goes only when the
// protocol and every application-acknowledging reader acknowledged it; a reader's first
// unacknowledged sample follows virtual order; with a positive "ack_period" the rows wait for the
// event while the driver is told at once; an acknowledgement that brings nothing new touches no
// row; and a sweep whose first-available query fails is a failure, not a success.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "history/odbc_app_ack.h"
#include "history/tests/odbc_ack_fixture.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using namespace korvane::test;

class OdbcHistoryAppAckTest : public korvane::test::AckDatabaseTest<OdbcHistoryAppAckTest> {
 public:
  static PostgresClusterEnvironment *const kPostgres;
  static constexpr const char *kSqliteDsn = "korvane_history_app_ack";
  static constexpr const char *kSqliteFile = "history_app_ack.db";

 protected:
  // A history with application acknowledgement, keyed, of one instance.
  void make(bool durable, korvane::test::OdbcAttributes more = {}) {
    AckDatabaseTest::make(durable, true, false, std::move(more));
  }
  // sn|sample_state|is_appack lines of the samples table.
  std::string rows() const {
    return source_.query("SELECT sn, sample_state, is_appack FROM WS" + suffix() + " ORDER BY sn;");
  }
};

PostgresClusterEnvironment *const OdbcHistoryAppAckTest::kPostgres = PostgresClusterEnvironment::install(
    {"korvane_history_app_ack_",
     {{OdbcHistoryAppAckTest::kSqliteDsn, OdbcHistoryAppAckTest::kSqliteFile, 3000, false}}});

TEST_P(OdbcHistoryAppAckTest, VolatileRowGoesOnlyWhenProtocolAndApplicationAcknowledged) {
  make(false);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  // The protocol acknowledged 1 and 2: they wait for the application.
  ASSERT_EQ(0, h.protocolAck(3)) << log_.text();
  EXPECT_EQ("1|4|0\n2|4|0\n3|2|0\n4|2|0\n", rows());
  // The application acknowledged 2 to 4: 2 is complete and goes; 3 and 4 wait for the protocol.
  int32_t reusable = 0;
  ASSERT_EQ(0, h.appAck(kReaderA, {{2, 4}}, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("1|4|0\n3|2|1\n4|2|1\n", rows());
  EXPECT_EQ(3, h.history()->sampleCount);
  // The protocol reaches 4: 3 and 4 go, 1 still waits for the application.
  ASSERT_EQ(0, h.protocolAck(5)) << log_.text();
  EXPECT_EQ("1|4|0\n", rows());
  // Every APP_ACK carries all that the reader acknowledged.
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 4}}, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("", rows());
  EXPECT_EQ(0, h.history()->sampleCount);
  EXPECT_EQ(0, h.history()->nonReclaimableSampleCount);
  EXPECT_EQ(0, h.history()->inErrorState.load());
}

TEST_P(OdbcHistoryAppAckTest, EveryApplicationReaderMustAcknowledge) {
  make(true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  ASSERT_EQ(0, h.assertReader(kReaderB, kAppAckMode));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.protocolAck(4)) << log_.text();
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 3}})) << log_.text();
  EXPECT_EQ("1|4|0\n2|4|0\n3|4|0\n", rows());
  ASSERT_EQ(0, h.appAck(kReaderB, {{2, 3}})) << log_.text();
  // Kept in state 4 by a durable history, the flag set where both readers acknowledged.
  EXPECT_EQ("1|4|0\n2|4|1\n3|4|1\n", rows());
  int32_t isAcked = -1;
  const ZOVA_WriterHistory_OriginalWriterInfo first{kAckVirtual, REDASequenceNumber_fromInt64(1)};
  const ZOVA_WriterHistory_OriginalWriterInfo third{kAckVirtual, REDASequenceNumber_fromInt64(3)};
  ASSERT_EQ(0, h.plugin()->is_sample_app_ack(h.plugin(), &isAcked, h.handle(), &first));
  EXPECT_EQ(0, isAcked);
  ASSERT_EQ(0, h.plugin()->is_sample_app_ack(h.plugin(), &isAcked, h.handle(), &third));
  EXPECT_EQ(1, isAcked);
}

// A reader of a durable subscription acknowledges for the subscription too: what it acknowledged
// is both application- and durably acknowledged, and a VOLATILE row that the protocol already
// released goes.
TEST_P(OdbcHistoryAppAckTest, ApplicationReaderOfSubscriptionAcknowledgesForIt) {
  AckDatabaseTest::make(false, true, true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode, "ds")) << log_.text();
  ASSERT_NE(nullptr, h.reader(kReaderA));
  EXPECT_TRUE(h.reader(kReaderA)->hasDurableSubscription);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.protocolAck(4)) << log_.text();
  const std::string flags = "SELECT sn, is_appack, is_durack FROM WS" + suffix() + " ORDER BY sn;";
  EXPECT_EQ("1|0|0\n2|0|0\n3|0|0\n", source_.query(flags));
  int32_t reusable = 0;
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 2}}, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("3|0|0\n", source_.query(flags));
  EXPECT_EQ(1, h.history()->sampleCount);
  EXPECT_EQ(0, h.history()->inErrorState.load());
}

TEST_P(OdbcHistoryAppAckTest, FirstUnacknowledgedSampleOfApplicationReaderIsNextInVirtualOrder) {
  make(true);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 2}, {4, 4}})) << log_.text();
  WriterHistoryRemoteReader *reader = h.reader(kReaderA);
  ASSERT_NE(nullptr, reader);
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(h.history()->remoteReaderManager, reader,
                                                                      nullptr));
  EXPECT_EQ(3, REDASequenceNumber_toInt64(reader->firstNonAppAckedSn));
  // The gap closes: the next unacknowledged one in virtual order is 5.
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 4}})) << log_.text();
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(h.history()->remoteReaderManager, reader,
                                                                      nullptr));
  EXPECT_EQ(5, REDASequenceNumber_toInt64(reader->firstNonAppAckedSn));
}

TEST_P(OdbcHistoryAppAckTest, PositiveAckPeriodChangesNoRowButTellsTheDriver) {
  history_ = std::make_unique<AckHistory>(false, true, false);
  history_->listenForAppAcks();
  ASSERT_EQ(0, history_->create(source_.attributes({{"ack_period", "3600000"}}))) << log_.text();
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(0, h.write()) << log_.text();
  }
  ASSERT_EQ(0, h.protocolAck(5)) << log_.text();
  ASSERT_EQ(0, h.appAck(kReaderA, {{2, 3}})) << log_.text();
  EXPECT_EQ("1|4|0\n2|4|0\n3|4|0\n4|4|0\n", rows());
  EXPECT_EQ((std::vector<std::string>{"2:0", "3:0"}), h.appAcks);
  // What the event would do: the rows follow once the state is computed and swept.
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateAppAckState(h.history()->remoteReaderManager, nullptr));
  int32_t reusable = 0;
  ASSERT_EQ(0, WriterHistoryOdbcPlugin_changeAppAckState(h.history(), &reusable, 1)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("1|4|0\n4|4|0\n", rows());
  // Acknowledged again: nothing new, nobody told.
  ASSERT_EQ(0, h.appAck(kReaderA, {{2, 3}})) << log_.text();
  EXPECT_EQ(2u, h.appAcks.size());
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryAppAckTest,
                         ::testing::Values(AckDatabase::Sqlite, AckDatabase::Postgres),
                         korvane::test::ackDatabaseName);

// ---------------------------------------------------------------------------------------------
// Over the recording driver.

using OdbcHistoryAppAckFakeTest = OdbcHistoryAppAckTest;

TEST_P(OdbcHistoryAppAckFakeTest, UnknownReaderOrNothingNewTouchesNoRow) {
  make(false);
  AckHistory &h = *history_;
  EXPECT_EQ(0, h.appAck(kReaderA, {{1, 3}}));
  EXPECT_TRUE(log_.contains("!get remote reader"));
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  // As the writer's first own sample would: its own virtual writer is followed from now on.
  h.history()->ownVirtualWriterUnused = 0;
  h.history()->remoteReaderManager->skipOwnVirtualWriter = 0;
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 3}})) << log_.text();
  const int changes = executed("SET is_appack=1");
  ASSERT_GT(changes, 0);
  ASSERT_EQ(0, h.appAck(kReaderA, {{2, 3}})) << log_.text();
  EXPECT_EQ(changes, executed("SET is_appack=1"));
  // A new interval whose rows the completing DELETE all took (the driver answers one row for the
  // one number) needs no plain UPDATE.
  const int completing = executed("DELETE FROM WS");
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 4}})) << log_.text();
  EXPECT_EQ(completing + 1, executed("DELETE FROM WS"));
  EXPECT_EQ(changes, executed("SET is_appack=1"));
  EXPECT_EQ(0, h.history()->inErrorState.load());
}

// A peer's interval that numbers nothing (last before first, or a number below 1) is refused with a
// rate-limited warning; the history stays usable and the next valid acknowledgement is applied.
TEST_P(OdbcHistoryAppAckFakeTest, InvalidIntervalFromPeerIsDroppedWithAWarning) {
  make(false);
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  h.history()->ownVirtualWriterUnused = 0;
  h.history()->remoteReaderManager->skipOwnVirtualWriter = 0;
  const std::pair<int64_t, int64_t> invalid[] = {{3, 1}, {0, 2}, {-5, -1}};
  log_.clear();
  for (const auto &bounds : invalid) {
    REDASequenceNumberListInterval interval{};
    interval.firstSn = REDASequenceNumber_fromInt64(bounds.first);
    interval.lastSn = REDASequenceNumber_fromInt64(bounds.second);
    MIGRtpsGuid writer = kAckVirtual;
    MIGRtpsAppAckPerVirtualWriter ack{};
    ASSERT_TRUE(MIGRtpsAppAckPerVirtualWriter_initialize(&ack, &writer, nullptr, &interval, 0));
    int32_t reusable = -1;
    const QEXNtpTime now = {100, 0};
    EXPECT_EQ(0, h.plugin()->assert_app_ack(h.plugin(), &reusable, h.handle(), &ack, &kReaderA, &kReaderA, 0,
                                            &now, nullptr))
        << bounds.first << ".." << bounds.second << ": " << log_.text();
    EXPECT_EQ(0, reusable);
    EXPECT_EQ(0, h.history()->inErrorState.load());
  }
  // One line for the burst: the later refusals are counted, not logged.
  EXPECT_EQ(1, log_.count("invalid sequence number interval")) << log_.text();
  ASSERT_EQ(0, h.appAck(kReaderA, {{1, 3}})) << log_.text();
  EXPECT_GT(executed("SET is_appack=1"), 0);
}

TEST_P(OdbcHistoryAppAckFakeTest, FullReaderManagerLeavesTheHistoryUsable) {
  history_ = std::make_unique<AckHistory>(false, true, false);
  history_->property().remoteReaderCountMax = 2;
  ASSERT_EQ(0, history_->create(source_.attributes())) << log_.text();
  AckHistory &h = *history_;
  ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
  ASSERT_EQ(0, h.assertReader(kReaderB, kAppAckMode));
  MIGRtpsGuid third = kReaderB;
  third.objectId ^= 0x100u;
  EXPECT_EQ(0, h.assertReader(third, kAppAckMode));
  EXPECT_TRUE(log_.contains("exceeded max remote readers")) << log_.text();
  EXPECT_TRUE(log_.contains("!assert virtual reader"));
  EXPECT_EQ(nullptr, h.reader(third));
  EXPECT_EQ(0, h.history()->inErrorState.load());
  EXPECT_EQ(0, h.appAck(kReaderA, {{1, 1}})) << log_.text();
}

TEST_P(OdbcHistoryAppAckFakeTest, IsSampleAppAckNeedsApplicationAcknowledgement) {
  AckDatabaseTest::make(false, false, false);
  int32_t isAcked = -1;
  const ZOVA_WriterHistory_OriginalWriterInfo identity{kAckVirtual, REDASequenceNumber_fromInt64(1)};
  EXPECT_EQ(1, history_->plugin()->is_sample_app_ack(history_->plugin(), &isAcked, history_->handle(), &identity));
  EXPECT_TRUE(log_.contains("!precondition"));
  EXPECT_EQ(-1, isAcked);
}

// A sweep that cannot learn the first available sample after changing the cached images fails,
// and the operation that ran it leaves the history in its error state.
TEST_P(OdbcHistoryAppAckFakeTest, FailedFirstAvailableQueryFailsTheSweeps) {
  struct Case {
    const char *name;
    bool requiredSubscriptions;
  };
  for (const Case &c : {Case{"application sweep", false}, Case{"durable sweep", true}}) {
    SCOPED_TRACE(c.name);
    AckDatabaseTest::make(false, true, c.requiredSubscriptions);
    AckHistory &h = *history_;
    if (c.requiredSubscriptions) {
      ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
    } else {
      ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
    }
    h.history()->firstAvailableSn = SN_UNKNOWN;
    FakeOdbcDriver::instance().failCall(OdbcEntry::Execute, "ORDER BY sn ASC LIMIT 1", "HY000", 1);
    log_.clear();
    const int32_t rc = c.requiredSubscriptions ? h.setSubscriptions({}) : h.appAck(kReaderA, {{1, 2}});
    EXPECT_EQ(2, rc);
    EXPECT_TRUE(log_.contains("get first available sn")) << log_.text();
    EXPECT_EQ(1, h.history()->inErrorState.load());
    history_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, OdbcHistoryAppAckFakeTest, ::testing::Values(AckDatabase::Fake),
                         korvane::test::ackDatabaseName);

}  // namespace
