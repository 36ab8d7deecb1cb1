// Reclaim on protocol acknowledgement in the database-kept history: acknowledging [lower, N)
// deletes the rows of a VOLATILE history and keeps them reclaimable in a durable one, with the
// history's counts and WH row following; the keep-duration mode holds the samples; a best-effort
// asynchronous writer reclaims one sample at a time, committing what it changed; and a sweep that
// cannot learn the first available sample is a failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "history/odbc_cache.h"
#include "history/odbc_reclaim.h"
#include "history/tests/odbc_ack_fixture.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::AckDatabase;
using korvane::test::AckDataSource;
using korvane::test::AckHeapBalance;
using korvane::test::AckHistory;
using korvane::test::FakeOdbcDriver;
using korvane::test::kAckVirtual;
using korvane::test::OdbcAttributes;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;

constexpr const char *kSqliteDsn = "korvane_history_reclaim";
constexpr const char *kSqliteFile = "history_reclaim.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_history_reclaim_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

std::string suffix() { return korvane::test::ackTableSuffix(kAckVirtual); }

// The counts the driver reads: session -1 (non-reclaimable) and session 0 (protocol-unacknowledged).
struct Counts {
  int32_t nonReclaimable = -2;
  int32_t protocolUnacked = -2;
  bool operator==(const Counts &o) const {
    return nonReclaimable == o.nonReclaimable && protocolUnacked == o.protocolUnacked;
  }
};
std::ostream &operator<<(std::ostream &os, const Counts &c) {
  return os << "{" << c.nonReclaimable << ", " << c.protocolUnacked << "}";
}

class ReclaimFixture {
 protected:
  void start(AckDatabase database) {
    source_ = AckDataSource{database, g_postgres, kSqliteDsn, kSqliteFile};
    std::string reason;
    ASSERT_TRUE(source_.prepare(&reason)) << reason;
    heap_ = std::make_unique<AckHeapBalance>();
  }
  void stop() {
    history_.reset();
    heap_.reset();
  }
  // A keyed history of one instance without application acknowledgement.
  void make(bool durable, OdbcAttributes more = {}) {
    history_ = std::make_unique<AckHistory>(durable, false, false);
    ASSERT_EQ(0, history_->create(source_.attributes(std::move(more)))) << log_.text();
  }
  AckHistory &h() { return *history_; }
  WriterHistoryOdbcHistory *me() { return history_->history(); }

  // The driver gives back the loan of each sample right after its write.
  void write(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(0, h().write()) << log_.text();
      WriterHistoryOdbcSample *lent = cached(REDASequenceNumber_toInt64(me()->lastAvailableSn));
      ASSERT_NE(nullptr, lent);
      int32_t reusable = 0;
      ASSERT_EQ(0, h().plugin()->return_sample_loan(h().plugin(), &reusable, h().handle(), &lent->parent, nullptr))
          << log_.text();
    }
  }
  WriterHistoryOdbcSample *cached(int64_t sn) {
    const REDASequenceNumber key = REDASequenceNumber_fromInt64(sn);
    void *record = nullptr;
    WriterHistoryOdbcCache_findNode(&record, &me()->sampleCache, &key);
    return static_cast<WriterHistoryOdbcSample *>(record);
  }
  Counts counts() {
    const int32_t sessions[] = {-1, 0};
    int32_t out[2] = {-2, -2};
    EXPECT_EQ(0, h().plugin()->get_non_reclaimable_samples_count(h().plugin(), out, h().handle(), 2, sessions))
        << log_.text();
    return Counts{out[0], out[1]};
  }
  int32_t reclaimSn(int64_t sn, int32_t *reusable) {
    const REDASequenceNumber value = REDASequenceNumber_fromInt64(sn);
    return h().plugin()->make_sample_reclaimable(h().plugin(), reusable, h().handle(), nullptr, 0, &value, nullptr);
  }
  int32_t reclaimSample(WriterHistoryOdbcSample *sample, int32_t *reusable) {
    return h().plugin()->make_sample_reclaimable(h().plugin(), reusable, h().handle(), &sample->parent, 0, nullptr,
                                                 nullptr);
  }
  // sn|sample_state lines of the samples table.
  std::string rows() const { return source_.query("SELECT sn, sample_state FROM WS" + suffix() + " ORDER BY sn;"); }
  std::string whLastAvailableSn() const {
    return source_.query("SELECT last_available_sn FROM WH WHERE id='" + suffix() + "';");
  }
  // Another connection can write at once: nothing the history did is left uncommitted.
  void expectNothingUncommitted() const {
    int status = -1;
    const std::string out =
        source_.database == AckDatabase::Sqlite
            ? source_.query("PRAGMA busy_timeout=0; BEGIN IMMEDIATE; ROLLBACK;", &status)
            : source_.query("SET lock_timeout='100ms'; UPDATE WS" + suffix() + " SET sample_state = sample_state;",
                            &status);
    EXPECT_EQ(0, status) << out;
  }

  korvane::test::HistoryLogCapture log_;
  AckDataSource source_;
  std::unique_ptr<AckHeapBalance> heap_;
  std::unique_ptr<AckHistory> history_;
};

class OdbcHistoryReclaimTest : public ::testing::TestWithParam<AckDatabase>, protected ReclaimFixture {
 protected:
  void SetUp() override {
    if (GetParam() == AckDatabase::Postgres) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
    }
    start(GetParam());
  }
  void TearDown() override { stop(); }
};

// Four samples, then the protocol acknowledges [1, 3) and [3, 5). The cache of one sample leaves
// the older samples as rows only, which the range statements (or the in-memory walk) reclaim.
TEST_P(OdbcHistoryReclaimTest, ProtocolAcknowledgementReclaimsByDurability) {
  struct Case {
    const char *name;
    bool durable;
    OdbcAttributes attributes;
    const char *rowsAfterFirst;
    const char *rowsAfterSecond;
    int32_t samplesAfterFirst;
    int32_t samplesAfterSecond;
  };
  const OdbcAttributes smallCache = {{"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}};
  const OdbcAttributes inMemory = {{"in_memory_state", "1"}};
  const Case cases[] = {
      {"volatile", false, {}, "3|2\n4|2\n", "", 2, 0},
      {"volatile, rows only", false, smallCache, "3|2\n4|2\n", "", 2, 0},
      {"volatile, in-memory state", false, inMemory, "3|2\n4|2\n", "", 2, 0},
      {"transient local", true, {}, "1|4\n2|4\n3|2\n4|2\n", "1|4\n2|4\n3|4\n4|4\n", 4, 4},
      {"transient local, rows only", true, smallCache, "1|4\n2|4\n3|2\n4|2\n", "1|4\n2|4\n3|4\n4|4\n", 4, 4},
      // The in-memory state keeps the acknowledgement state out of the rows.
      {"transient local, in-memory state", true, inMemory, "1|2\n2|2\n3|2\n4|2\n", "1|2\n2|2\n3|2\n4|2\n", 4, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make(c.durable, c.attributes);
    write(4);
    EXPECT_EQ((Counts{4, 4}), counts());

    int32_t reusable = -1;
    ASSERT_EQ(0, h().protocolAck(0, &reusable)) << log_.text();
    EXPECT_EQ(0, reusable);
    ASSERT_EQ(0, h().protocolAck(3, &reusable)) << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ(c.rowsAfterFirst, rows());
    EXPECT_EQ(c.samplesAfterFirst, me()->sampleCount);
    EXPECT_EQ((Counts{2, 2}), counts());
    // The same acknowledgement again changes nothing.
    ASSERT_EQ(0, h().protocolAck(3, &reusable)) << log_.text();
    EXPECT_EQ(0, reusable);
    EXPECT_EQ((Counts{2, 2}), counts());
    // A count lost (as after a restore) is read back from the rows first.
    if (!me()->inMemoryState) {
      me()->nonReclaimableSampleCount = -1;
      EXPECT_EQ((Counts{2, 2}), counts());
    }

    // Mark the WH row so that its rewrite shows.
    source_.query("UPDATE WH SET last_available_sn = 0 WHERE id='" + suffix() + "';");
    ASSERT_EQ(0, h().protocolAck(5, &reusable)) << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ(c.rowsAfterSecond, rows());
    EXPECT_EQ(c.samplesAfterSecond, me()->sampleCount);
    EXPECT_EQ((Counts{0, 0}), counts());
    // A VOLATILE history without stored samples keeps its last sequence number in the WH row.
    EXPECT_EQ(c.durable ? "0\n" : "4\n", whLastAvailableSn());
    expectNothingUncommitted();
    EXPECT_EQ(0, me()->inErrorState.load());
    history_.reset();
  }
}

// In keep-duration mode the protocol acknowledgement moves KEEP to NOT_ELAPSED and reclaims
// nothing while the keep duration runs.
TEST_P(OdbcHistoryReclaimTest, KeepDurationModeHoldsAcknowledgedSamples) {
  make(false);
  const QEXNtpTime keep = {1000, 0};
  ASSERT_EQ(0, h().plugin()->set_sample_keep_duration(h().plugin(), h().handle(), &keep, &keep)) << log_.text();
  const int32_t session = 0;
  ASSERT_EQ(0, h().plugin()->set_sample_keep_duration_mode(h().plugin(), h().handle(), 1, &session, 1, 1))
      << log_.text();
  write(3);
  EXPECT_EQ("1|1\n2|1\n3|1\n", rows());
  int32_t reusable = -1;
  ASSERT_EQ(0, h().protocolAck(3, &reusable)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_EQ("1|3\n2|3\n3|1\n", rows());
  EXPECT_EQ(3, me()->sampleCount);
  EXPECT_EQ((Counts{3, 3}), counts());
  expectNothingUncommitted();
}

// A best-effort asynchronous writer reclaims each sample once it is sent. With separate
// connections every change is committed before the call returns, also for a durable history's
// uncached sample.
TEST_P(OdbcHistoryReclaimTest, MakeSampleReclaimableOfAnUncachedSampleCommits) {
  struct Case {
    const char *name;
    bool durable;
    const char *rows;
    int32_t samples;
  };
  for (const Case &c : {Case{"transient local", true, "1|4\n2|2\n", 2}, Case{"volatile", false, "2|2\n", 1}}) {
    SCOPED_TRACE(c.name);
    make(c.durable, {{"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}});
    write(2);
    ASSERT_EQ(nullptr, cached(1));
    int32_t reusable = -1;
    ASSERT_EQ(0, reclaimSn(1, &reusable)) << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ(c.rows, rows());
    EXPECT_EQ(c.samples, me()->sampleCount);
    EXPECT_EQ((Counts{1, 1}), counts());
    expectNothingUncommitted();
    // The cached one, then a number whose row went: no row, not reusable, no count changes.
    WriterHistoryOdbcSample *second = cached(2);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(0, reclaimSample(second, &reusable)) << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ((Counts{0, 0}), counts());
    expectNothingUncommitted();
    if (!c.durable) {
      ASSERT_EQ(0, reclaimSn(1, &reusable)) << log_.text();
      EXPECT_EQ(0, reusable);
      EXPECT_EQ((Counts{0, 0}), counts());
      EXPECT_EQ("", rows());
    }
    EXPECT_EQ(0, me()->inErrorState.load());
    history_.reset();
  }
}

// A cached sample of a VOLATILE history loses its row when it is reclaimed; a sample still lent
// is held without a row until its loan comes back, and only then leaves the counts.
TEST_P(OdbcHistoryReclaimTest, ReclaimedCachedVolatileSampleLosesItsRow) {
  make(false);
  write(1);
  ASSERT_EQ(0, h().write()) << log_.text();  // sample 2 stays lent
  WriterHistoryOdbcSample *first = cached(1);
  WriterHistoryOdbcSample *lent = cached(2);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, lent);
  int32_t reusable = -1;
  ASSERT_EQ(0, reclaimSample(first, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("2|2\n", rows());
  EXPECT_EQ(1, me()->sampleCount);
  EXPECT_EQ(0, me()->notInDbSampleCount);
  ASSERT_EQ(0, reclaimSample(lent, &reusable)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_EQ("", rows());
  EXPECT_EQ(1, me()->sampleCount);
  EXPECT_EQ(1, me()->notInDbSampleCount);
  EXPECT_EQ((Counts{0, 0}), counts());
  ASSERT_EQ(0, h().plugin()->return_sample_loan(h().plugin(), &reusable, h().handle(), &lent->parent, nullptr))
      << log_.text();
  EXPECT_EQ(0, me()->sampleCount);
  EXPECT_EQ(0, me()->notInDbSampleCount);
  // Without a stored sample the WH row carries the last sequence number.
  EXPECT_EQ("2\n", whLastAvailableSn());
  expectNothingUncommitted();
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryReclaimTest,
                         ::testing::Values(AckDatabase::Sqlite, AckDatabase::Postgres),
                         korvane::test::ackDatabaseName);

class OdbcHistoryReclaimFakeTest : public ::testing::Test, protected ReclaimFixture {
 protected:
  void SetUp() override {
    FakeOdbcDriver::instance().reset();
    start(AckDatabase::Fake);
  }
  void TearDown() override {
    stop();
    FakeOdbcDriver::instance().reset();
  }
};

// The protocol sweep changed cached images before it asks for the first available sample: when
// that query fails, the acknowledgement fails and the history goes into its error state.
TEST_F(OdbcHistoryReclaimFakeTest, FailedFirstAvailableQueryFailsTheAcknowledgement) {
  make(false);
  write(2);
  me()->firstAvailableSn = SN_UNKNOWN;
  FakeOdbcDriver::instance().failCall(OdbcEntry::Execute, "ORDER BY sn ASC LIMIT 1", "HY000", 1);
  log_.clear();
  int32_t reusable = -1;
  EXPECT_EQ(2, h().protocolAck(2, &reusable));
  EXPECT_TRUE(log_.contains("get first available sn")) << log_.text();
  EXPECT_EQ(1, me()->inErrorState.load());
  log_.clear();
  EXPECT_EQ(2, h().protocolAck(3, &reusable));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
      << log_.text();
}

}  // namespace
