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
    fresh(database);
    heap_ = std::make_unique<AckHeapBalance>();
  }
  // An empty database for the next case of a table.
  void fresh(AckDatabase database) {
    history_.reset();
    source_ = AckDataSource{database, g_postgres, kSqliteDsn, kSqliteFile};
    std::string reason;
    ASSERT_TRUE(source_.prepare(&reason)) << reason;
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

  // Samples of instance 1, each loan given back right after its write as the driver does.
  void write(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(0, h().write()) << log_.text();
    }
  }
  // The sample lent as find_sample lends it for sending.
  WriterHistoryOdbcSample *lend(int64_t sn) {
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstRelevant{}, nextRelevant{}, firstRelevantVirtual{}, nextRelevantVirtual{};
    const REDASequenceNumber request = REDASequenceNumber_fromInt64(sn);
    EXPECT_EQ(0, h().plugin()->find_sample(h().plugin(), &sample, &firstRelevant, &nextRelevant, &firstRelevantVirtual,
                                           &nextRelevantVirtual, h().handle(), 0, &request, nullptr, nullptr))
        << log_.text();
    return sample != nullptr ? WriterHistoryOdbcSample_fromParent(sample) : nullptr;
  }
  WriterHistoryOdbcSample *cached(int64_t sn) {
    const REDASequenceNumber key = REDASequenceNumber_fromInt64(sn);
    void *record = nullptr;
    WriterHistoryOdbcCache_findNode(&record, &me()->sampleCache, &key);
    return static_cast<WriterHistoryOdbcSample *>(record);
  }
  // The one instance the writes use.
  WriterHistoryOdbcInstance *instance() {
    const MIGRtpsKeyHash key = korvane::history_harness::HistoryHarness::keyHash(1);
    void *record = nullptr;
    WriterHistoryOdbcCache_findNode(&record, &me()->instanceCache, &key);
    return static_cast<WriterHistoryOdbcInstance *>(record);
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
  const OdbcAttributes database = {{"in_memory_state", "0"}};
  const OdbcAttributes databaseRows = {
      {"in_memory_state", "0"}, {"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}};
  const OdbcAttributes inMemoryRows = {{"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}};
  const Case cases[] = {
      {"volatile", false, database, "3|2\n4|2\n", "", 2, 0},
      {"volatile, rows only", false, databaseRows, "3|2\n4|2\n", "", 2, 0},
      {"volatile, in-memory state", false, {}, "3|2\n4|2\n", "", 2, 0},
      {"volatile, in-memory state, rows only", false, inMemoryRows, "3|2\n4|2\n", "", 2, 0},
      {"transient local", true, database, "1|4\n2|4\n3|2\n4|2\n", "1|4\n2|4\n3|4\n4|4\n", 4, 4},
      {"transient local, rows only", true, databaseRows, "1|4\n2|4\n3|2\n4|2\n", "1|4\n2|4\n3|4\n4|4\n", 4, 4},
      // The in-memory state keeps the acknowledgement state out of the rows.
      {"transient local, in-memory state", true, {}, "1|2\n2|2\n3|2\n4|2\n", "1|2\n2|2\n3|2\n4|2\n", 4, 4},
      {"transient local, in-memory state, rows only", true, inMemoryRows, "1|2\n2|2\n3|2\n4|2\n",
       "1|2\n2|2\n3|2\n4|2\n", 4, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh(GetParam());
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
  make(false, {{"in_memory_state", "0"}});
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
    fresh(GetParam());
    history_ = std::make_unique<AckHistory>(c.durable, false, false);
    // An instance may be replaced: its count of samples not yet reclaimable matters.
    h().property().instanceReplacementKind = 1;
    ASSERT_EQ(0, h().create(source_.attributes(
                     {{"in_memory_state", "0"}, {"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}})))
        << log_.text();
    write(2);
    ASSERT_EQ(nullptr, cached(1));
    ASSERT_NE(nullptr, instance());
    const int32_t instanceHeld = instance()->nonReclaimableSampleCount;
    int32_t reusable = -1;
    ASSERT_EQ(0, reclaimSn(1, &reusable)) << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ(instanceHeld - 1, instance()->nonReclaimableSampleCount);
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
  make(false, {{"in_memory_state", "0"}});
  write(2);
  WriterHistoryOdbcSample *first = cached(1);
  WriterHistoryOdbcSample *lent = lend(2);  // being sent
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

// In the in-memory state the entries follow the rows a best-effort writer reclaims, in any order:
// a sample reclaimed ahead of an older one leaves that one held, and nothing is counted twice.
TEST_P(OdbcHistoryReclaimTest, InMemoryStateFollowsSamplesReclaimedOutOfOrder) {
  make(false, {{"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}});
  ASSERT_TRUE(me()->inMemoryState);
  write(3);
  ASSERT_EQ(nullptr, cached(2));
  int32_t reusable = -1;
  ASSERT_EQ(0, reclaimSn(2, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("1|2\n3|2\n", rows());
  EXPECT_EQ(2, me()->sampleInfoList._size);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(me()->firstUnackSn));
  EXPECT_EQ((Counts{2, 2}), counts());
  ASSERT_EQ(0, reclaimSn(1, &reusable)) << log_.text();
  EXPECT_EQ("3|2\n", rows());
  EXPECT_EQ(3, REDASequenceNumber_toInt64(me()->firstUnackSn));
  EXPECT_EQ((Counts{1, 1}), counts());
  WriterHistoryOdbcSample *third = cached(3);
  ASSERT_NE(nullptr, third);
  ASSERT_EQ(0, reclaimSample(third, &reusable)) << log_.text();
  EXPECT_EQ("", rows());
  EXPECT_EQ(0, me()->sampleCount);
  EXPECT_EQ(0, me()->sampleInfoList._size);
  EXPECT_EQ((Counts{0, 0}), counts());
  // A later acknowledgement finds nothing left to reclaim.
  ASSERT_EQ(0, h().protocolAck(4, &reusable)) << log_.text();
  EXPECT_EQ(0, me()->sampleCount);
  EXPECT_EQ((Counts{0, 0}), counts());
  REDASequenceNumber first{};
  REDASequenceNumber firstVirtual{};
  const int32_t session = 0;
  ASSERT_EQ(0, h().plugin()->get_first_available_sn(h().plugin(), &first, &firstVirtual, h().handle(), 1, &session));
  EXPECT_EQ(4, REDASequenceNumber_toInt64(first));
  expectNothingUncommitted();
}

// In the in-memory state with the keep-duration mode on, a sample acknowledged by the protocol
// stays until its keep duration elapsed; the walk reports the first sample still held and when it
// is released.
TEST_P(OdbcHistoryReclaimTest, InMemoryKeepDurationHoldsSamplesUntilElapsed) {
  make(false);
  ASSERT_TRUE(me()->inMemoryState);
  const QEXNtpTime keep = {10, 0};
  ASSERT_EQ(0, h().plugin()->set_sample_keep_duration(h().plugin(), h().handle(), &keep, &keep)) << log_.text();
  const int32_t session = 0;
  ASSERT_EQ(0, h().plugin()->set_sample_keep_duration_mode(h().plugin(), h().handle(), 1, &session, 1, 1))
      << log_.text();
  write(3);  // one second apart
  const auto *head = reinterpret_cast<const WriterHistoryOdbcNode *>(REDAInlineList_getFirst(&me()->sampleInfoList));
  ASSERT_NE(nullptr, head);
  const QEXNtpTime written = static_cast<const WriterHistoryOdbcSampleInfo *>(head->owner)->writerTimestamp;
  struct Step {
    QEXNtpTime after;  // since the first write
    int64_t firstNotElapsed;
    QEXNtpTime expiration;  // since the first write; infinite: none held
    const char *rows;
  };
  const Step steps[] = {
      {{10, 0x80000000u}, 2, {11, 0}, "2|1\n3|1\n"},
      {{13, 0}, 4, {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}, ""},
  };
  const REDASequenceNumber acknowledged = REDASequenceNumber_fromInt64(4);
  for (const Step &step : steps) {
    const QEXNtpTime now = QEXNtpTime_add(written, step.after);
    REDASequenceNumber firstNotElapsed{};
    QEXNtpTime expiration{};
    int32_t reusable = -1;
    ASSERT_EQ(0, WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState(
                     me(), &reusable, &firstNotElapsed, &expiration, &acknowledged, 0, &now))
        << log_.text();
    EXPECT_EQ(1, reusable);
    EXPECT_EQ(step.firstNotElapsed, REDASequenceNumber_toInt64(firstNotElapsed));
    const QEXNtpTime expected = step.expiration.sec == QEX_NTP_TIME_SEC_MAX ? step.expiration
                                                                             : QEXNtpTime_add(written, step.expiration);
    EXPECT_EQ(0, QEXNtpTime_compare(expected, expiration)) << expiration.sec << "." << expiration.frac;
    EXPECT_EQ(step.rows, rows());
  }
  EXPECT_EQ(0, me()->sampleCount);
  EXPECT_EQ((Counts{0, 0}), counts());
  expectNothingUncommitted();
}

// With required subscriptions, the protocol acknowledgement of a reader of a durable subscription
// counts for that subscription: its samples become durably acknowledged, and the writer's own
// acknowledgement then deletes them from a VOLATILE history.
TEST_P(OdbcHistoryReclaimTest, DurableSubscriptionReaderAcknowledgesForItsSubscription) {
  struct Case {
    const char *name;
    bool readerAcknowledges;
    const char *rowsAfterReader;
    const char *rowsAfterWriter;
  };
  const Case cases[] = {
      {"reader of the subscription acknowledged", true, "1|2|1\n2|2|1\n", ""},
      {"only the writer's acknowledgement", false, "1|2|0\n2|2|0\n", "1|4|0\n2|4|0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh(GetParam());
    history_ = std::make_unique<AckHistory>(false, false, true);
    ASSERT_EQ(0, h().create(source_.attributes())) << log_.text();
    ASSERT_EQ(0, h().setSubscriptions({{"ds", 1}})) << log_.text();
    ASSERT_EQ(0, h().assertReader(korvane::test::kReaderA, 0, "ds")) << log_.text();
    write(2);
    const std::string query = "SELECT sn, sample_state, is_durack FROM WS" + suffix() + " ORDER BY sn;";
    if (c.readerAcknowledges) {
      int32_t reusable = -1;
      REDASequenceNumber virtualSn{};
      const REDASequenceNumber sn = REDASequenceNumber_fromInt64(3);
      ASSERT_EQ(0, h().plugin()->change_first_non_reclaimable_sn(h().plugin(), &reusable, &virtualSn, h().handle(), 0,
                                                                 &korvane::test::kReaderA, 1, &sn, nullptr))
          << log_.text();
      EXPECT_EQ(3, REDASequenceNumber_toInt64(virtualSn));
    }
    EXPECT_EQ(c.rowsAfterReader, source_.query(query));
    expectNothingUncommitted();
    ASSERT_EQ(0, h().protocolAck(3)) << log_.text();
    EXPECT_EQ(c.rowsAfterWriter, source_.query(query));
    EXPECT_EQ(c.readerAcknowledges ? (Counts{0, 0}) : (Counts{2, 0}), counts());
    expectNothingUncommitted();
    EXPECT_EQ(0, me()->inErrorState.load());
    history_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryReclaimTest,
                         ::testing::Values(AckDatabase::Sqlite, AckDatabase::Postgres),
                         korvane::test::ackDatabaseName);

// A volatile history outside the in-memory state: the rows an acknowledgement deletes leave their
// instance too, so its limit of samples counts only what it still holds.
TEST_P(OdbcHistoryReclaimTest, AcknowledgedRowsLeaveTheirInstanceCount) {
  for (const char *cache : {"1", "8"}) {
    SCOPED_TRACE(std::string("sample cache of ") + cache);
    fresh(GetParam());
    history_ = std::make_unique<AckHistory>(false, false, false);
    h().property().maxSamplesPerInstance = 2;
    ASSERT_EQ(0, h().create(source_.attributes({{"in_memory_state", "0"},
                                                {"sample_cache_max_size", cache},
                                                {"sample_cache_init_size", "1"}})))
        << log_.text();
    write(2);
    int32_t reusable = -1;
    ASSERT_EQ(0, h().protocolAck(3, &reusable)) << log_.text();
    EXPECT_EQ("", rows());
    EXPECT_EQ(0, me()->sampleCount);
    ASSERT_NE(nullptr, instance());
    EXPECT_EQ(0u, instance()->sampleCount);
    EXPECT_EQ(0, h().write()) << log_.text();
    EXPECT_EQ(0, h().write()) << log_.text();
    EXPECT_EQ("3|2\n4|2\n", rows());
    EXPECT_EQ(0, me()->inErrorState.load());
    expectNothingUncommitted();
  }
  // One row outside the cache made reclaimable by its number: its instance holds one sample less.
  fresh(GetParam());
  history_ = std::make_unique<AckHistory>(false, false, false);
  h().property().maxSamplesPerInstance = 2;
  ASSERT_EQ(0, h().create(source_.attributes(
                   {{"in_memory_state", "0"}, {"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}})))
      << log_.text();
  write(2);
  int32_t reusable = -1;
  ASSERT_EQ(0, reclaimSn(1, &reusable)) << log_.text();
  EXPECT_EQ("2|2\n", rows());
  ASSERT_NE(nullptr, instance());
  EXPECT_EQ(1u, instance()->sampleCount);
  EXPECT_EQ(0, h().write()) << log_.text();
  EXPECT_EQ("2|2\n3|2\n", rows());
  expectNothingUncommitted();
}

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
  make(false, {{"in_memory_state", "0"}});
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

// A failed statement of the single-sample reclaim rolls back what the call did and leaves the
// history in its error state.
TEST_F(OdbcHistoryReclaimFakeTest, FailedReclaimStatementRollsBack) {
  struct Case {
    const char *name;
    bool durable;
    bool cached;
    const char *sql;  // the failing statement
  };
  const Case cases[] = {
      {"uncached sample", true, false, "SET sample_state=4 WHERE sn=?"},
      {"cached sample", true, true, "UPDATE WS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeOdbcDriver::instance().reset();
    make(c.durable, {{"in_memory_state", "0"}, {"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}});
    write(2);
    FakeOdbcDriver &driver = FakeOdbcDriver::instance();
    const int rollbacks = driver.rollbackCount();
    driver.failCall(OdbcEntry::Execute, c.sql, "HY000", 1);
    log_.clear();
    int32_t reusable = -1;
    const int32_t rc = c.cached ? reclaimSample(cached(2), &reusable) : reclaimSn(1, &reusable);
    EXPECT_EQ(2, rc);
    EXPECT_EQ(1, me()->inErrorState.load());
    EXPECT_LT(rollbacks, driver.rollbackCount());
    log_.clear();
    EXPECT_EQ(2, reclaimSn(2, &reusable));
    EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
        << log_.text();
    history_.reset();
  }
}

}  // namespace

namespace {

// A failed range statement of the protocol sweep (or of the in-memory walk) rolls back what the
// acknowledgement ran on the manual-commit connection before the history enters its error state.
TEST_F(OdbcHistoryReclaimFakeTest, FailedSweepStatementRollsBack) {
  struct Case {
    const char *name;
    bool durable;
    const char *inMemoryState;
    const char *sql;  // the failing statement
  };
  const Case cases[] = {
      {"range update of a durable history", true, "0", "sample_state=2 AND (sn >= ? AND sn < ?)"},
      {"range delete of a volatile history", false, "0", "sample_state=2 AND (sn >= ? AND sn < ?)"},
      {"row delete of the in-memory walk", false, "1", "DELETE FROM WS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeOdbcDriver::instance().reset();
    make(c.durable,
         {{"in_memory_state", c.inMemoryState}, {"sample_cache_max_size", "1"}, {"sample_cache_init_size", "1"}});
    write(3);
    FakeOdbcDriver &driver = FakeOdbcDriver::instance();
    const int rollbacks = driver.rollbackCount();
    driver.failCall(OdbcEntry::Execute, c.sql, "HY000", 1);
    log_.clear();
    int32_t reusable = -1;
    EXPECT_EQ(2, h().protocolAck(3, &reusable));
    EXPECT_EQ(1, me()->inErrorState.load());
    EXPECT_LT(rollbacks, driver.rollbackCount()) << log_.text();
    history_.reset();
  }
}

}  // namespace
