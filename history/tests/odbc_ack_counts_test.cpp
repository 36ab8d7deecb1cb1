// The counters of the database-kept history follow its rows through acknowledgements: after every
// application or protocol acknowledgement, reader removal, subscription change and lifespan or
// keep-duration step, sampleCount is the rows plus the samples without a row, and the
// non-reclaimable and protocol-unacknowledged counts are what the database counts; with every
// sample cached and with a cache of one (the statements' paths).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "history/odbc_app_ack.h"
#include "history/tests/odbc_ack_fixture.h"

// Drives one history at a time through the plug-in's table on a real database and, after the
// steps, compares the counters in memory with a row count read by a separate query. The first four
// tests share a loop over durability and cache size and name each step, so a failure tells which
// transition broke the counts. The last test builds its histories itself because it needs an
// instance limit set before creation. The histories use the same table names, so each must be
// destroyed and its tables dropped before the next is made.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using namespace korvane::test;

// The mode given to a reader that is not to acknowledge by application, the counterpart of
// kAppAckMode.
constexpr int32_t kProtocolMode = 0;

// The cache size is text because it goes unchanged into the data source attributes.
struct Holding {
  const char *name;
  const char *cacheSize;
};

const Holding kHoldings[] = {{"cached", "-1"}, {"cache of one", "1"}};

// The three statics are what AckDatabaseTest reads through its Derived parameter to set up the
// data source.
class OdbcHistoryAckCountsTest : public AckDatabaseTest<OdbcHistoryAckCountsTest> {
 public:
  static PostgresClusterEnvironment *const kPostgres;
  static constexpr const char *kSqliteDsn = "korvane_history_ack_counts";
  static constexpr const char *kSqliteFile = "history_ack_counts.db";

 protected:
  // The shell prints the count and a newline, at which stoi stops. Empty output gives -1, which no
  // real count equals, so a failed query cannot pass for an empty table.
  int rowCount() const {
    const std::string out = source_.query("SELECT COUNT(*) FROM WS" + suffix() + ";");
    return out.empty() ? -1 : std::stoi(out);
  }
  // Runs body on a fresh history of each durability (VOLATILE, TRANSIENT_LOCAL) and holding (all
  // cached, a cache of one) with the acknowledgements given; each on empty tables.
  template <typename Body>
  void forEachHistory(bool appAck, bool requiredSubscriptions, Body body) {
    for (const bool durable : {false, true}) {
      for (const Holding &holding : kHoldings) {
        SCOPED_TRACE(std::string(durable ? "transient local, " : "volatile, ") + holding.name);
        make(durable, appAck, requiredSubscriptions, {{"sample_cache_max_size", holding.cacheSize}});
        // A fatal assertion in body returns from body alone, so reset still runs and the next
        // combination does not inherit these rows.
        body(*history_, durable);
        reset();
      }
    }
  }
  // The next case starts on empty tables.
  void reset() {
    // The history goes before its tables, so that no open history is still working on them when
    // they are dropped.
    history_.reset();
    source_.query("DROP TABLE IF EXISTS WS" + suffix() + "; DROP TABLE IF EXISTS WI" + suffix() +
                  "; DROP TABLE IF EXISTS DS" + suffix() + "; DROP TABLE IF EXISTS WH;");
  }
  // The last sn the WH row keeps for the history.
  std::string lastStoredSn() const {
    // The text keeps the shell's newline, hence the "5\n" the tests compare with.
    return source_.query("SELECT last_available_sn FROM WH WHERE id='" + suffix() + "';");
  }
  // Used as failure text, to show which sample stayed and in what state.
  std::string rows() const {
    return source_.query("SELECT sn, sample_state, is_appack, is_durack FROM WS" + suffix() + " ORDER BY sn;");
  }
  // The counters against the rows, after the step named.
  void expectCountsFollowRows(const std::string &step) {
    SCOPED_TRACE(step);
    // The error state is checked first: a history that stopped on a failed statement would
    // otherwise show up as a mere difference of counts.
    ASSERT_EQ(0, history_->history()->inErrorState.load()) << log_.text();
    // The rows are counted before the helper lets the history recount, and the helper copies the
    // counters first because that recount overwrites them.
    expectCountersFollowRows(history_->history(), rowCount());
  }
};

// The SQLite cases need this environment too: their database file lies in its configuration
// directory.
PostgresClusterEnvironment *const OdbcHistoryAckCountsTest::kPostgres = PostgresClusterEnvironment::install(
    {"korvane_history_ack_counts_",
     {{OdbcHistoryAckCountsTest::kSqliteDsn, OdbcHistoryAckCountsTest::kSqliteFile, 3000, false}}});

// Protocol and application acknowledgements arrive in turns and overlap. After sn 1-2 by protocol
// and 2-4 by application, sample 2 alone has both; protocol to 5 and application 1-4 then leave
// sample 5 waiting for the reader.
TEST_P(OdbcHistoryAckCountsTest, ApplicationAcknowledgementKeepsTheCounts) {
  forEachHistory(true, false, [&](AckHistory &h, bool durable) {
    ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(0, h.write()) << log_.text();
    }
    expectCountsFollowRows("written");
    // The argument is the first sn not yet acknowledged, so 3 covers samples 1 and 2.
    ASSERT_EQ(0, h.protocolAck(3)) << log_.text();
    expectCountsFollowRows("protocol to 2");
    ASSERT_EQ(0, h.appAck(kReaderA, {{2, 4}})) << log_.text();
    expectCountsFollowRows("application 2-4");
    ASSERT_EQ(0, h.protocolAck(6)) << log_.text();
    expectCountsFollowRows("protocol to 5");
    ASSERT_EQ(0, h.appAck(kReaderA, {{1, 4}})) << log_.text();
    expectCountsFollowRows("application 1-4");
    int32_t reusable = 0;
    // Sample 5 was never acknowledged by application; removing the one reader that owed it must
    // release it.
    ASSERT_EQ(0, h.removeReader(kReaderA, kAppAckMode, &reusable)) << log_.text();
    expectCountsFollowRows("reader removed");
    if (!durable) {
      // Every row went: the WH row keeps the last sn for the next life of the writer.
      EXPECT_EQ(0, rowCount());
      EXPECT_EQ("5\n", lastStoredSn());
    }
  });
}

TEST_P(OdbcHistoryAckCountsTest, DurableSubscriptionsKeepTheCounts) {
  forEachHistory(true, true, [&](AckHistory &h, bool durable) {
    // The group "ds" asks for one acknowledgement and is set before the two readers that join it
    // by name.
    ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
    ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode, "ds")) << log_.text();
    ASSERT_EQ(0, h.assertReader(kReaderB, kProtocolMode, "ds")) << log_.text();
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(0, h.write()) << log_.text();
    }
    expectCountsFollowRows("written");
    ASSERT_EQ(0, h.appAck(kReaderA, {{1, 2}})) << log_.text();
    expectCountsFollowRows("application 1-2");
    ASSERT_EQ(0, h.protocolAck(4)) << log_.text();
    expectCountsFollowRows("protocol to 3");
    {
      // The record is destroyed at the end of this block, so the following check sees the counts
      // when only the history's own state is left.
      DurableSubscriptionInfo info("ds", kAckVirtual, {{1, 4}});
      ASSERT_EQ(0, h.plugin()->set_durable_subscription_info(h.plugin(), h.handle(), info.get())) << log_.text();
    }
    expectCountsFollowRows("subscription info 1-4");
    // An empty list withdraws "ds" while samples are still unacknowledged, so the counts must
    // follow a change of what the samples wait for.
    ASSERT_EQ(0, h.setSubscriptions({})) << log_.text();
    expectCountsFollowRows("no subscription");
    ASSERT_EQ(0, h.protocolAck(6)) << log_.text();
    expectCountsFollowRows("protocol to 5");
    ASSERT_EQ(0, h.appAck(kReaderA, {{1, 5}})) << log_.text();
    expectCountsFollowRows("application 1-5");
    if (!durable) {
      EXPECT_EQ(0, rowCount()) << rows();
      EXPECT_EQ("5\n", lastStoredSn());
    }
  });
}

// Application acknowledgement covers 1-3 but protocol only 1-2, so when the keep durations elapse
// sample 3 still lacks its protocol acknowledgement.
TEST_P(OdbcHistoryAckCountsTest, LifespanAndKeepDurationKeepTheCounts) {
  forEachHistory(true, false, [&](AckHistory &h, bool /*durable*/) {
    ZOVA_WriterHistory_Plugin *p = h.plugin();
    ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
    const int32_t session = 0;
    const QEXNtpTime keep{2, 0};
    ASSERT_EQ(0, p->scale_sample_keep_duration(p, h.handle(), 0, &keep));
    ASSERT_EQ(0, p->set_sample_keep_duration_mode(p, h.handle(), 1, &session, 0, 1)) << log_.text();
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(0, h.write()) << log_.text();
    }
    expectCountsFollowRows("written");
    ASSERT_EQ(0, h.appAck(kReaderA, {{1, 3}})) << log_.text();
    ASSERT_EQ(0, h.protocolAck(3)) << log_.text();
    expectCountsFollowRows("acknowledged");
    // The samples were written at 1..6 s; at 5 s the keep duration of 1..3 elapsed.
    int32_t reusable = 0;
    REDASequenceNumber sn{};
    QEXNtpTime next{};
    const QEXNtpTime at5{5, 0};
    ASSERT_EQ(0, p->check_sample_keep_duration(p, &reusable, &sn, &next, h.handle(), 1, &session, &at5))
        << log_.text();
    expectCountsFollowRows("keep duration at 5 s");
    // The last argument turns the mode off, so the lifespan step that follows acts without a keep
    // duration.
    ASSERT_EQ(0, p->set_sample_keep_duration_mode(p, h.handle(), 1, &session, 0, 0)) << log_.text();
    expectCountsFollowRows("keep duration off");
    const QEXNtpTime lifespan{2, 0};
    const QEXNtpTime at6{6, 0};
    // At 6 s sample 4, written at 4 s, is exactly 2 s old, while samples 5 and 6 are younger.
    ASSERT_EQ(0, p->set_lifespan(p, h.handle(), &lifespan, &at6)) << log_.text();
    expectCountsFollowRows("lifespan 2 s at 6 s");
  });
}

// Sample 4 becomes fully acknowledged while its loan is out, so its completion and the loan's
// return are separate steps, and the counts must hold after each.
TEST_P(OdbcHistoryAckCountsTest, LentSampleCompletedBySweepKeepsTheCounts) {
  forEachHistory(true, false, [&](AckHistory &h, bool durable) {
    ZOVA_WriterHistory_Plugin *p = h.plugin();
    ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(0, h.write()) << log_.text();
    }
    ZOVA_WriterHistory_Sample *lent = nullptr;
    ASSERT_EQ(0, h.writeKeepingLoan(&lent)) << log_.text();
    ASSERT_NE(nullptr, lent);
    expectCountsFollowRows("written, 4 lent");
    ASSERT_EQ(0, h.protocolAck(5)) << log_.text();
    expectCountsFollowRows("protocol to 4");
    ASSERT_EQ(0, h.appAck(kReaderA, {{1, 4}})) << log_.text();
    expectCountsFollowRows("application 1-4");
    int32_t reusable = 0;
    ASSERT_EQ(0, p->return_sample_loan(p, &reusable, h.handle(), lent, nullptr)) << log_.text();
    expectCountsFollowRows("loan back");
    // A transient local history keeps all four acknowledged samples; a volatile one ends empty.
    EXPECT_EQ(durable ? 4 : 0, h.history()->sampleCount) << rows();
  });
}

// A volatile history of an instance limited to two samples: the rows that an application or
// durable acknowledgement or an elapsed keep duration deletes by statement (samples outside the
// cache) leave their instance too, so two more writes fit.
TEST_P(OdbcHistoryAckCountsTest, RowsDeletedByStatementLeaveTheirInstance) {
  struct Case {
    const char *name;
    bool appAck;
    bool requiredSubscriptions;
    bool keepDuration;
  };
  const Case cases[] = {{"application acknowledgement", true, false, false},
                        {"durable acknowledgement", false, true, false},
                        {"elapsed keep duration", false, false, true}};
  for (const Case &c : cases) {
    for (const Holding &holding : kHoldings) {
      SCOPED_TRACE(std::string(c.name) + ", " + holding.name);
      history_ = std::make_unique<AckHistory>(false, c.appAck, c.requiredSubscriptions);
      // The limit has to be in the property before create, which is why this test does not use
      // make.
      history_->property().maxSamplesPerInstance = 2;
      ASSERT_EQ(0, history_->create(source_.attributes({{"in_memory_state", "0"},
                                                         {"sample_cache_max_size", holding.cacheSize},
                                                         {"sample_cache_init_size", "1"}})))
          << log_.text();
      AckHistory &h = *history_;
      ZOVA_WriterHistory_Plugin *p = h.plugin();
      const int32_t session = 0;
      if (c.appAck) {
        ASSERT_EQ(0, h.assertReader(kReaderA, kAppAckMode));
      }
      if (c.requiredSubscriptions) {
        ASSERT_EQ(0, h.setSubscriptions({{"ds", 1}})) << log_.text();
      }
      if (c.keepDuration) {
        const QEXNtpTime keep{1, 0};
        ASSERT_EQ(0, p->scale_sample_keep_duration(p, h.handle(), 0, &keep));
        ASSERT_EQ(0, p->set_sample_keep_duration_mode(p, h.handle(), 1, &session, 0, 1)) << log_.text();
      }
      ASSERT_EQ(0, h.write()) << log_.text();
      ASSERT_EQ(0, h.write()) << log_.text();
      ASSERT_EQ(0, h.protocolAck(3)) << log_.text();
      // Protocol acknowledgement alone must not remove the rows; otherwise the step under test
      // would have nothing to delete.
      EXPECT_EQ(2, rowCount());
      if (c.appAck) {
        ASSERT_EQ(0, h.appAck(kReaderA, {{1, 2}})) << log_.text();
      } else if (c.requiredSubscriptions) {
        DurableSubscriptionInfo info("ds", kAckVirtual, {{1, 2}});
        ASSERT_EQ(0, p->set_durable_subscription_info(p, h.handle(), info.get())) << log_.text();
      } else {
        int32_t reusable = 0;
        REDASequenceNumber sn{};
        QEXNtpTime next{};
        QEXNtpTime later = h.history()->now;
        // A copy of the history's time is moved 100 s on, far past the 1 s keep duration of both
        // samples, without touching the history's clock.
        later.sec += 100;
        ASSERT_EQ(0, p->check_sample_keep_duration(p, &reusable, &sn, &next, h.handle(), 1, &session, &later))
            << log_.text();
      }
      EXPECT_EQ(0, rowCount()) << rows();
      EXPECT_EQ(0, h.history()->sampleCount);
      // With a limit of two, these writes fit only if samples 1 and 2 were also taken off their
      // instance's count. The new samples are unacknowledged, so both rows stay.
      EXPECT_EQ(0, h.write()) << log_.text();
      EXPECT_EQ(0, h.write()) << log_.text();
      EXPECT_EQ(2, rowCount()) << rows();
      expectCountsFollowRows("two more written");
      reset();
    }
  }
}

// The recording driver is left out because the checks read real tables.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryAckCountsTest,
                         ::testing::Values(AckDatabase::Sqlite, AckDatabase::Postgres),
                         korvane::test::ackDatabaseName);

}  // namespace
