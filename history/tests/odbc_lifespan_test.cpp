// Lifespan and keep duration of a writer history kept in a database: what a lifespan removes (data
// samples written at or before now - lifespan, under the old lifespan first when it grows, nothing
// when it is infinite), how the keep duration moves samples on (KEEP to ELAPSED while
// acknowledgements are awaited, NOT_ELAPSED to KEEP_IF_POSSIBLE, out of a VOLATILE history) and
// that switching keep-duration mode off releases every hold; the failures put the history into its
// error state. Time comes from the harness's clock or is given; nothing sleeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_ack_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;

constexpr const char *kSqliteDsn = "korvane_history_lifespan";
constexpr const char *kSqliteFile = "history_lifespan.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_history_lifespan_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

constexpr QEXNtpTime kInfinite = {0x7FFFFFFF, 0xFFFFFFFFu};
constexpr int32_t kData = ZOVA_WRITERHISTORY_DATA_SAMPLE;
constexpr int32_t kDispose = ZOVA_WRITERHISTORY_DISPOSE_SAMPLE;

QEXNtpTime seconds(int32_t s) { return QEXNtpTime{s, 0}; }
int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

using HeapBalance = korvane::test::AckHeapBalance;

// How the history holds its samples: all in the sample cache, only the newest one there (the
// others are rows only), or with the in-memory state.
enum class Holding { Cached, Uncached, InMemory };

std::string holdingName(const ::testing::TestParamInfo<Holding> &info) {
  switch (info.param) {
    case Holding::Cached:
      return "Cached";
    case Holding::Uncached:
      return "Uncached";
    case Holding::InMemory:
      return "InMemoryState";
  }
  return "?";
}

// The plug-in over SQLite, one history, and the harness that writes into it at its clock's time.
class LifespanFixture {
 public:
  explicit LifespanFixture(const std::string &dsn) : dsn_(dsn) {
    EXPECT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
  }
  ~LifespanFixture() {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
    }
  }
  int32_t create(bool keyed, bool durable, Holding holding, korvane::test::OdbcAttributes more = {},
                 const std::function<void(ZOVA_WriterHistory_Property &)> &tweak = nullptr) {
    property_.make(harness_, keyed, durable);
    if (tweak) {
      tweak(property_.get());
    }
    korvane::test::OdbcAttributes a = {{"dsn", dsn_}};
    if (dsn_ == "fake") {
      a.emplace_back("driver_ptr", FakeOdbcDriver::recordText());
    }
    a.emplace_back("in_memory_state", holding == Holding::InMemory ? "1" : "0");
    a.emplace_back("sample_cache_max_size", holding == Holding::Uncached ? "1" : "-1");
    a.insert(a.end(), more.begin(), more.end());
    const int32_t rc = korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_, a,
                                                         harness_.writerGuid, harness_.writerGuid, area());
    harness_.plugin = plugin_;
    harness_.history = history_;
    return rc;
  }
  void destroy() {
    for (ZOVA_WriterHistory_Sample *sample : lent_) {
      int32_t reusable = 0;
      EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, &harness_.clock.now));
    }
    lent_.clear();
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
      history_ = nullptr;
    }
    harness_.plugin = nullptr;
    harness_.history = nullptr;
  }
  // add_sample at the given time; the loan of the added sample goes back at once, as the driver
  // gives it back once it has sent the sample.
  int32_t write(int32_t seconds, int32_t kind = kData, uint32_t instance = 1, bool keepLoan = false) {
    auto &h = harness_;
    h.clock.now = QEXNtpTime{seconds, 0};
    const MIGRtpsKeyHash key = korvane::history_harness::HistoryHarness::keyHash(instance);
    int32_t count = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstSn{};
    REDASequenceNumber firstVirtualSn{};
    const int32_t rc = plugin_->add_sample(
        plugin_, &count, &sample, &session, &firstSn, &firstVirtualSn, history_,
        static_cast<ZOVA_WriterHistory_SampleKind>(kind), &key, &h.clock.now, nullptr, &h.userData, nullptr,
        &h.filterStatus, nullptr, nullptr, nullptr, &h.clock.now, 0, 1, nullptr, nullptr);
    if (keepLoan) {
      lent_.push_back(sample);
    } else if (rc == 0 && sample != nullptr) {
      int32_t reusable = 0;
      EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, &h.clock.now));
    }
    return rc;
  }
  int32_t setLifespan(int32_t lifespan, int32_t now) {
    const QEXNtpTime l = lifespan < 0 ? kInfinite : QEXNtpTime{lifespan, 0};
    const QEXNtpTime n{now, 0};
    return plugin_->set_lifespan(plugin_, history_, &l, &n);
  }
  int32_t prune(int32_t now, int32_t *reusable = nullptr) {
    int32_t r = -1;
    const QEXNtpTime n{now, 0};
    const int32_t rc = plugin_->prune_lifespan_expired_samples(plugin_, &r, history_, &n, 0);
    if (reusable != nullptr) {
      *reusable = r;
    }
    return rc;
  }
  int32_t mode(int32_t acksAwaited, int32_t on) {
    const int32_t session = 0;
    return plugin_->set_sample_keep_duration_mode(plugin_, history_, 1, &session, acksAwaited, on);
  }
  int32_t scale(QEXNtpTime keep) { return plugin_->scale_sample_keep_duration(plugin_, history_, 0, &keep); }
  int32_t check(int32_t now, int32_t *reusable, REDASequenceNumber *sn, QEXNtpTime *next) {
    const int32_t session = 0;
    const QEXNtpTime n{now, 0};
    return plugin_->check_sample_keep_duration(plugin_, reusable, sn, next, history_, 1, &session, &n);
  }
  int32_t sampleCount() {
    ZOVA_WriterHistory_Statistics s{};
    EXPECT_EQ(0, plugin_->get_statistics(plugin_, &s, history_));
    return s.sampleCount;
  }
  int64_t firstAvailable() {
    REDASequenceNumber sn{};
    REDASequenceNumber virtualSn{};
    const int32_t session = 0;
    EXPECT_EQ(0, plugin_->get_first_available_sn(plugin_, &sn, &virtualSn, history_, 1, &session));
    return value(sn);
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  WriterHistoryOdbcHistory &me() { return *static_cast<WriterHistoryOdbcHistory *>(history_); }
  korvane::history_harness::HistoryHarness &harness() { return harness_; }
  std::string suffix() const { return korvane::test::ackTableSuffix(harness_.writerGuid); }

 private:
  static REDAExclusiveArea *area() {
    static int a = 0;
    return reinterpret_cast<REDAExclusiveArea *>(&a);
  }
  std::string dsn_;
  korvane::history_harness::HistoryHarness harness_;
  korvane::test::OdbcHistoryProperty property_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  std::vector<ZOVA_WriterHistory_Sample *> lent_;  // loans the test keeps until the end
};

class SqliteLifespanTest {
 protected:
  void open() {
    ASSERT_NE(nullptr, g_postgres);
    ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
    file_ = g_postgres->configurationDirectory() + "/" + kSqliteFile;
    for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
      unlink((file_ + ext).c_str());
    }
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<LifespanFixture>(kSqliteDsn);
  }
  void close() {
    fixture_.reset();
    heap_.reset();
  }
  // The stored rows as "sn:state" in sn order.
  std::vector<std::string> rows() {
    std::string out;
    EXPECT_EQ(0, korvane::test::runSqliteShell(
                     file_, "SELECT sn, sample_state FROM WS" + fixture_->suffix() + " ORDER BY sn;", &out))
        << out;
    std::vector<std::string> result;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(start, end - start);
      if (!line.empty()) {
        const size_t bar = line.find('|');
        const int64_t sn = std::stoll(line.substr(0, bar));
        // The stored sn is high * 2^32 + low; these tests stay below 2^32.
        result.push_back(std::to_string(sn) + ":" + line.substr(bar + 1));
      }
      start = end + 1;
    }
    return result;
  }
  LifespanFixture &f() { return *fixture_; }

  korvane::test::HistoryLogCapture log_;
  std::string file_;
  std::unique_ptr<HeapBalance> heap_;
  std::unique_ptr<LifespanFixture> fixture_;
};

using Rows = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Lifespan, on SQLite, with the samples cached, stored only, or in the in-memory state.

class OdbcHistoryLifespanTest : public SqliteLifespanTest, public ::testing::TestWithParam<Holding> {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

TEST_P(OdbcHistoryLifespanTest, LengtheningPrunesUnderTheOldLifespanFirst) {
  ASSERT_EQ(0, f().create(true, true, GetParam())) << log_.text();
  ASSERT_EQ(0, f().setLifespan(10, 100));
  ASSERT_EQ(0, f().write(100, kData, 1));
  ASSERT_EQ(0, f().write(108, kData, 2));
  ASSERT_EQ(Rows({"1:2", "2:2"}), rows());
  // At 112 sn 1 has expired under 10 s (written at 100 <= 102), not under 20 s: it goes first.
  ASSERT_EQ(0, f().setLifespan(20, 112));
  EXPECT_EQ(Rows({"2:2"}), rows());
  EXPECT_EQ(1, f().sampleCount());
  EXPECT_EQ(2, f().firstAvailable());
  // The same lifespan again does nothing, although sn 2 has expired by now.
  ASSERT_EQ(0, f().setLifespan(20, 500));
  EXPECT_EQ(Rows({"2:2"}), rows());
  // Shortening prunes under the new lifespan; a sample written exactly lifespan ago expires.
  ASSERT_EQ(0, f().setLifespan(5, 113));
  EXPECT_EQ(Rows({}), rows());
  EXPECT_EQ(0, f().sampleCount());
  EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
}

TEST_P(OdbcHistoryLifespanTest, AnInfiniteLifespanPrunesNothing) {
  ASSERT_EQ(0, f().create(true, true, GetParam())) << log_.text();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, f().write(100 + i, kData, 1));
  }
  int32_t reusable = -1;
  ASSERT_EQ(0, f().prune(1000000, &reusable));
  EXPECT_EQ(0, reusable);
  EXPECT_EQ(3u, rows().size());
  EXPECT_EQ(3, f().sampleCount());
  // From infinite to finite prunes once, with the new value.
  ASSERT_EQ(0, f().setLifespan(10, 111));
  EXPECT_EQ(Rows({"3:2"}), rows());
}

TEST_P(OdbcHistoryLifespanTest, OnlyDataSamplesExpire) {
  ASSERT_EQ(0, f().create(true, true, GetParam())) << log_.text();
  ASSERT_EQ(0, f().setLifespan(10, 100));
  ASSERT_EQ(0, f().write(100, kData, 1));
  ASSERT_EQ(0, f().write(100, kDispose, 1));
  ASSERT_EQ(0, f().write(100, kData, 2));
  ASSERT_EQ(0, f().write(105, kData, 2));
  int32_t reusable = 0;
  ASSERT_EQ(0, f().prune(112, &reusable));
  EXPECT_EQ(1, reusable);
  EXPECT_EQ(Rows({"2:2", "4:2"}), rows());
  EXPECT_EQ(2, f().sampleCount());
  EXPECT_EQ(2, f().firstAvailable());
  // Much later only the dispose sample is left.
  ASSERT_EQ(0, f().prune(1000, &reusable));
  EXPECT_EQ(Rows({"2:2"}), rows());
  EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
}

TEST_P(OdbcHistoryLifespanTest, ASingleInstanceHistoryPrunesByTheWholeTable) {
  ASSERT_EQ(0, f().create(false, true, GetParam())) << log_.text();
  ASSERT_EQ(0, f().setLifespan(10, 100));
  for (int t : {100, 101, 102, 103}) {
    ASSERT_EQ(0, f().write(t, kData, 0)) << log_.text();
  }
  // At 112 everything written at or before 102 has expired.
  ASSERT_EQ(0, f().prune(112));
  EXPECT_EQ(Rows({"4:2"}), rows());
  EXPECT_EQ(1, f().sampleCount());
  EXPECT_EQ(4, f().firstAvailable());
}

INSTANTIATE_TEST_SUITE_P(Holdings, OdbcHistoryLifespanTest,
                         ::testing::Values(Holding::Cached, Holding::Uncached, Holding::InMemory), holdingName);

// ---------------------------------------------------------------------------------------------
// Keep duration, on SQLite (database mode: the rows carry the states).

struct KeepCase {
  const char *name;
  bool durable;
  int32_t acksAwaited;     // while the samples are written
  int32_t acksAwaitedNow;  // when the keep duration is checked
  Rows written;            // the rows after the two writes
  Rows after;              // after the check at 112 (keep duration 10 s)
  int32_t reusable;
  int32_t sampleCount;
};

class OdbcHistoryKeepDurationTest : public SqliteLifespanTest, public ::testing::TestWithParam<Holding> {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  // A fresh history in keep-duration mode with the case's flag and keep duration, and two samples
  // written at 100 and 105.
  void start(const KeepCase &c, int32_t keep) {
    close();
    open();
    ASSERT_EQ(0, f().create(true, c.durable, GetParam())) << log_.text();
    ASSERT_EQ(0, f().scale(seconds(keep)));
    ASSERT_EQ(0, f().mode(c.acksAwaited, 1));
    ASSERT_EQ(0, f().write(100, kData, 1));
    ASSERT_EQ(0, f().write(105, kData, 2));
    ASSERT_EQ(c.written, rows());
  }
};

class OdbcHistoryKeepDurationCountTest : public SqliteLifespanTest, public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  int32_t nonReclaimable() {
    int32_t count = -1;
    const int32_t session = 0;
    ZOVA_WriterHistory_Plugin *p = f().plugin();
    EXPECT_EQ(0, p->get_non_reclaimable_samples_count(p, &count, &f().me(), 1, &session));
    return count;
  }
};

TEST_P(OdbcHistoryKeepDurationTest, TheKeepDurationMovesSamplesOn) {
  const KeepCase cases[] = {
      // Awaiting acknowledgements, a sample whose keep duration elapsed still waits for them.
      {"awaited", true, 1, 1, {"1:1", "2:1"}, {"1:2", "2:1"}, 0, 2},
      // Acknowledged (or none awaited): it becomes reclaimable.
      {"not awaited", true, 0, 0, {"1:3", "2:3"}, {"1:4", "2:3"}, 1, 2},
      // A KEEP sample once acknowledgements are no longer awaited.
      {"no longer awaited", true, 1, 0, {"1:1", "2:1"}, {"1:4", "2:1"}, 1, 2},
      // A VOLATILE history without acknowledgements deletes it.
      {"volatile", false, 0, 0, {"1:3", "2:3"}, {"2:3"}, 1, 1},
  };
  for (const KeepCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start(c, 10));
    f().harness().clock.now = seconds(101);
    ASSERT_EQ(0, f().mode(c.acksAwaitedNow, 1));
    int32_t reusable = -1;
    REDASequenceNumber sn{};
    QEXNtpTime next{};
    ASSERT_EQ(0, f().check(112, &reusable, &sn, &next)) << log_.text();
    EXPECT_EQ(c.after, rows());
    EXPECT_EQ(c.reusable, reusable);
    EXPECT_EQ(c.sampleCount, f().sampleCount());
    // The oldest sample still held by its keep duration, and when it is released.
    EXPECT_EQ(2, value(sn));
    EXPECT_EQ(115, next.sec);
    EXPECT_EQ(0u, next.frac);
    // Once none is held: the next sn, and never.
    ASSERT_EQ(0, f().check(200, &reusable, &sn, &next));
    EXPECT_EQ(3, value(sn));
    EXPECT_EQ(kInfinite.sec, next.sec);
    EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
  }
}

TEST_P(OdbcHistoryKeepDurationTest, SwitchingTheModeOffReleasesEveryHold) {
  const KeepCase cases[] = {
      {"not awaited", true, 0, 0, {"1:3", "2:3"}, {"1:4", "2:4"}, 0, 2},
      {"awaited", true, 1, 1, {"1:1", "2:1"}, {"1:2", "2:2"}, 0, 2},
      {"volatile", false, 0, 0, {"1:3", "2:3"}, {}, 0, 0},
  };
  for (const KeepCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Far from elapsed: an hour.
    ASSERT_NO_FATAL_FAILURE(start(c, 3600));
    f().harness().clock.now = seconds(106);
    ASSERT_EQ(0, f().mode(c.acksAwaited, 0));
    EXPECT_EQ(c.after, rows());
    EXPECT_EQ(c.sampleCount, f().sampleCount());
    // With the mode off a check does nothing and leaves the outputs as they were.
    int32_t reusable = -1;
    REDASequenceNumber sn = REDASequenceNumber_fromInt64(77);
    QEXNtpTime next{7, 7};
    ASSERT_EQ(0, f().check(5000, &reusable, &sn, &next));
    EXPECT_EQ(0, reusable);
    EXPECT_EQ(77, value(sn));
    EXPECT_EQ(7, next.sec);
    EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
  }
}

TEST_P(OdbcHistoryKeepDurationTest, AnInfiniteKeepDurationNeverElapses) {
  ASSERT_EQ(0, f().create(true, true, GetParam())) << log_.text();
  ASSERT_EQ(0, f().scale(kInfinite));
  ASSERT_EQ(0, f().mode(0, 1));
  ASSERT_EQ(0, f().write(100));
  ASSERT_EQ(0, f().write(101));
  int32_t reusable = -1;
  REDASequenceNumber sn{};
  QEXNtpTime next{};
  ASSERT_EQ(0, f().check(2000000000, &reusable, &sn, &next));
  EXPECT_EQ(0, reusable);
  EXPECT_EQ(Rows({"1:3", "2:3"}), rows());
  EXPECT_EQ(1, value(sn));
  EXPECT_EQ(kInfinite.sec, next.sec);
}

// The in-memory state keeps the keep-duration holds in memory (each sample's release time follows
// from the one before it): a check releases the oldest sample, and switching the mode off releases
// every hold.
TEST_F(OdbcHistoryKeepDurationCountTest, TheCheckAndTheModeSwitchReleaseHolds) {
  ASSERT_EQ(0, f().create(true, true, Holding::InMemory)) << log_.text();
  ASSERT_EQ(0, f().scale(seconds(10)));
  ASSERT_EQ(0, f().mode(0, 1));
  ASSERT_EQ(0, f().write(100, kData, 1));
  ASSERT_EQ(0, f().write(105, kData, 2));
  ASSERT_EQ(0, f().write(150, kData, 3));
  const int32_t held = nonReclaimable();
  EXPECT_GT(held, 0);
  int32_t reusable = -1;
  REDASequenceNumber sn{};
  QEXNtpTime next{};
  ASSERT_EQ(0, f().check(112, &reusable, &sn, &next)) << log_.text();
  // sn 1 (released at 110) is no longer held; sn 3 (written at 150) is.
  EXPECT_GT(value(sn), 1);
  EXPECT_LE(value(sn), 3);
  EXPECT_GT(next.sec, 112);
  EXPECT_LT(next.sec, kInfinite.sec);
  // Off: every hold goes at once.
  ASSERT_EQ(0, f().mode(0, 0));
  EXPECT_EQ(0, nonReclaimable());
  EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
}

// Samples that live without a row (a best-effort volatile writer's, still lent) are reclaimable
// from the start: their keep duration elapsing changes nothing in the non-reclaimable count.
TEST_F(OdbcHistoryKeepDurationCountTest, ARowlessReclaimableSampleStaysOutOfTheCount) {
  ASSERT_EQ(0, f().create(true, false, Holding::Cached, {},
                          [](ZOVA_WriterHistory_Property &p) { p.ackOnLoanReturn = 1; }))
      << log_.text();
  ASSERT_EQ(0, f().scale(seconds(10)));
  ASSERT_EQ(0, f().mode(0, 1));
  ASSERT_EQ(0, f().write(100, kData, 1, true));
  ASSERT_EQ(0, f().write(101, kData, 2, true));
  ASSERT_EQ(0, f().me().nonReclaimableSampleCount);
  int32_t reusable = -1;
  REDASequenceNumber sn{};
  QEXNtpTime next{};
  ASSERT_EQ(0, f().check(200, &reusable, &sn, &next)) << log_.text();
  EXPECT_EQ(0, f().me().nonReclaimableSampleCount);
  EXPECT_EQ(0, f().me().protocolUnackedSampleCount);
  EXPECT_EQ(0, f().me().inErrorState.load()) << log_.text();
}

INSTANTIATE_TEST_SUITE_P(Holdings, OdbcHistoryKeepDurationTest, ::testing::Values(Holding::Cached, Holding::Uncached),
                         holdingName);

// ---------------------------------------------------------------------------------------------
// Over the recording driver: the bounds of the keep duration, the arguments and the failures.

class OdbcHistoryLifespanFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver().reset("SQLite", "3.40.1");
    driver().setDefaultRowCount(0);
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<LifespanFixture>("fake");
    ASSERT_EQ(0, fixture_->create(true, true, Holding::Cached)) << log_.text();
  }
  void TearDown() override {
    fixture_.reset();
    heap_.reset();
    EXPECT_EQ(0, driver().openHandles());
    EXPECT_TRUE(driver().misuse().empty());
  }
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }
  LifespanFixture &f() { return *fixture_; }

  korvane::test::HistoryLogCapture log_;
  std::unique_ptr<HeapBalance> heap_;
  std::unique_ptr<LifespanFixture> fixture_;
};

TEST_F(OdbcHistoryLifespanFailureTest, TheKeepDurationMovesIntoNewBoundsAndScalesFreely) {
  struct Case {
    int32_t current, min, max, expected;
  };
  const Case cases[] = {{5, 7, 9, 7}, {5, 1, 3, 3}, {5, 1, 9, 5}, {5, 5, 5, 5}};
  ZOVA_WriterHistory_Plugin *p = f().plugin();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " into [" << c.min << ", " << c.max << "]");
    ASSERT_EQ(0, f().scale(seconds(c.current)));
    const QEXNtpTime min = seconds(c.min);
    const QEXNtpTime max = seconds(c.max);
    ASSERT_EQ(0, p->set_sample_keep_duration(p, &f().me(), &min, &max));
    EXPECT_EQ(c.expected, f().me().sampleKeepDuration.sec);
    EXPECT_EQ(c.min, f().me().property.minKeepDuration.sec);
    EXPECT_EQ(c.max, f().me().property.maxKeepDuration.sec);
  }
  // Scaling ignores the bounds.
  ASSERT_EQ(0, f().scale(seconds(100)));
  EXPECT_EQ(100, f().me().sampleKeepDuration.sec);
}

TEST_F(OdbcHistoryLifespanFailureTest, BadArgumentsChangeNothing) {
  ZOVA_WriterHistory_Plugin *p = f().plugin();
  ZOVA_WriterHistory_Handle *h = &f().me();
  int32_t reusable = 0;
  REDASequenceNumber sn{};
  QEXNtpTime next{};
  const int32_t session = 0;
  const QEXNtpTime t = seconds(1);
  EXPECT_EQ(1, p->set_lifespan(p, h, nullptr, &t));
  EXPECT_EQ(1, p->prune_lifespan_expired_samples(p, nullptr, h, &t, 0));
  EXPECT_EQ(1, p->set_sample_keep_duration(p, h, &t, nullptr));
  EXPECT_EQ(1, p->scale_sample_keep_duration(p, h, 0, nullptr));
  EXPECT_EQ(1, p->set_sample_keep_duration_mode(p, nullptr, 1, &session, 0, 1));
  EXPECT_EQ(1, p->check_sample_keep_duration(p, &reusable, &sn, &next, h, 1, nullptr, &t));
  EXPECT_EQ(1, p->check_sample_keep_duration(p, &reusable, nullptr, &next, h, 1, &session, &t));
  EXPECT_TRUE(log_.contains("!precondition: lifespanDuration_in == ((void *)0)") ||
              log_.contains("lifespanDuration_in == ((void *)0)"))
      << log_.text();
  EXPECT_TRUE(log_.contains("keep_duration_in == ((void *)0)")) << log_.text();
  EXPECT_EQ(0, f().me().inErrorState.load());
}

TEST_F(OdbcHistoryLifespanFailureTest, AFailedPruneIsAnErrorStateUnlessTheLifespanWasShortened) {
  const std::string prune = "kind = 0 AND writer_timestamp <=";
  // Shortening (from infinite): the new lifespan stays, the failure is only logged.
  driver().failCall(OdbcEntry::Execute, prune, "HY000", 1);
  ASSERT_EQ(0, f().setLifespan(10, 100));
  EXPECT_EQ(10, f().me().property.lifespan.sec);
  EXPECT_TRUE(log_.contains("prune lifespan expired samples (lifespan has been set)")) << log_.text();
  EXPECT_EQ(0, f().me().inErrorState.load());
  // Lengthening: the prune under the old lifespan fails; the lifespan stays and the history is
  // unusable from then on.
  driver().failCall(OdbcEntry::Execute, prune, "HY000", 1);
  log_.clear();
  EXPECT_EQ(2, f().setLifespan(20, 100));
  EXPECT_EQ(10, f().me().property.lifespan.sec);
  EXPECT_TRUE(log_.contains("prune lifespan expired samples (lifespan has not been set)")) << log_.text();
  EXPECT_EQ(1, f().me().inErrorState.load());
  log_.clear();
  EXPECT_EQ(2, f().prune(100));
  EXPECT_EQ(2, f().scale(seconds(1)));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"));
}

TEST_F(OdbcHistoryLifespanFailureTest, AFailedPruneOrKeepDurationCheckIsAnErrorState) {
  ASSERT_EQ(0, f().setLifespan(10, 100));
  driver().failCall(OdbcEntry::Execute, "kind = 0 AND writer_timestamp <=", "HY000", 1);
  EXPECT_EQ(2, f().prune(200));
  EXPECT_TRUE(log_.contains("prune lifespan")) << log_.text();
  EXPECT_EQ(1, f().me().inErrorState.load());
}

TEST_F(OdbcHistoryLifespanFailureTest, AFailedKeepDurationUpdateIsAnErrorState) {
  ASSERT_EQ(0, f().mode(0, 1));
  driver().failCall(OdbcEntry::Execute, "writer_timestamp <= ?", "HY000", 1);
  int32_t reusable = -1;
  REDASequenceNumber sn{};
  QEXNtpTime next{};
  EXPECT_EQ(2, f().check(200, &reusable, &sn, &next));
  EXPECT_EQ(0, reusable);
  EXPECT_TRUE(log_.contains("prune sample keep duration")) << log_.text();
  EXPECT_EQ(1, f().me().inErrorState.load());
}

}  // namespace

namespace {

// The counters follow the rows through pruning, volatile and durable, keyed over three instances.
class OdbcHistoryLifespanCountsTest : public SqliteLifespanTest, public ::testing::TestWithParam<Holding> {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  void expectCountsFollowRows(const std::string &step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(0, f().me().inErrorState.load()) << log_.text();
    korvane::test::expectCountersFollowRows(&f().me(), static_cast<int>(rows().size()));
  }
};

TEST_P(OdbcHistoryLifespanCountsTest, PruningKeepsTheCounts) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable ? "durable" : "volatile");
    ASSERT_EQ(0, f().create(true, durable, GetParam())) << log_.text();
    ASSERT_EQ(0, f().setLifespan(10, 100));
    int t = 100;
    for (uint32_t instance : {1u, 2u, 3u, 1u, 2u, 3u}) {
      ASSERT_EQ(0, f().write(t++, kData, instance)) << log_.text();
    }
    expectCountsFollowRows("written");
    ASSERT_EQ(0, f().prune(112));
    expectCountsFollowRows("pruned at 112");
    ASSERT_EQ(0, f().write(113, kData, 2)) << log_.text();
    ASSERT_EQ(0, f().setLifespan(20, 114));
    expectCountsFollowRows("lengthened at 114");
    ASSERT_EQ(0, f().setLifespan(2, 114));
    expectCountsFollowRows("shortened at 114");
    ASSERT_EQ(0, f().prune(200));
    expectCountsFollowRows("pruned at 200");
    EXPECT_EQ(0, f().sampleCount());
    // Every row went: the WH row keeps the last sn for the next life of the writer.
    std::string out;
    EXPECT_EQ(0, korvane::test::runSqliteShell(
                     file_, "SELECT last_available_sn FROM WH WHERE id='" + f().suffix() + "';", &out));
    EXPECT_EQ(std::to_string(value(f().me().lastAvailableSn)) + "\n", out);
    EXPECT_EQ(durable ? 14 : 7, value(f().me().lastAvailableSn));
    f().destroy();
  }
}

INSTANTIATE_TEST_SUITE_P(Holdings, OdbcHistoryLifespanCountsTest,
                         ::testing::Values(Holding::Cached, Holding::Uncached, Holding::InMemory), holdingName);

}  // namespace
