// Instances and deadlines of the database-kept writer history, on SQLite and PostgreSQL: register,
// unregister and find with their counts and the WI rows read back with SQL, the instance iteration
// from a start key, the purge and when it must wait, the autopurge settings, the deadline period
// changes and the missed-deadline check under an injected clock.
//
// Instance rows are written with the database's shell where a case needs stored states the write
// road does not make quickly (deadlines in the past, unregistered and disposed rows); times and key
// hashes in their stored encodings (seconds * 2^32 + fraction; 16 bytes and a big-endian length).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/odbc_cache.h"
#include "history/odbc_history.h"
#include "history/odbc_instances.h"
#include "history/odbc_plugin.h"
#include "history/odbc_sample.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/writer_history.h"
#include "testsupport/hex.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;

constexpr const char *kSqliteDsn = "korvane_history_instances";
constexpr const char *kSqliteFile = "instances.db";

korvane::test::PostgresClusterEnvironment *const g_postgres = korvane::test::PostgresClusterEnvironment::install(
    {"korvane_history_instances_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

enum class Database { Sqlite, Postgres };

constexpr QEXNtpTime kInfinite = {0x7FFFFFFF, 0xFFFFFFFFu};
constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;

QEXNtpTime seconds(int32_t s, uint32_t frac = 0) { return QEXNtpTime{s, frac}; }
int64_t stored(const QEXNtpTime &t) { return WriterHistoryOdbc_timeToBigint(&t); }
std::string hex(const void *bytes, size_t n) { return korvane::test::hexOf(bytes, n, ""); }

// The stored key hash of instance i: its 16 bytes, then the length word big-endian.
std::string storedKeyHashHex(uint32_t instance) {
  const MIGRtpsKeyHash k = HistoryHarness::keyHash(instance);
  const unsigned char word[4] = {0, 0, 0, 16};
  return hex(k.value, 16) + hex(word, 4);
}

struct StoredInstance {
  uint32_t instance;
  int registered = 1;
  int disposed = 0;
  int64_t nextDeadline = INT64_MAX;
};

class OdbcHistoryInstancesTest : public ::testing::TestWithParam<Database> {
 protected:
  bool postgres() const { return GetParam() == Database::Postgres; }
  std::string sqliteFile() const { return g_postgres->configurationDirectory() + "/" + kSqliteFile; }

  void SetUp() override {
    ASSERT_NE(nullptr, g_postgres);
    if (postgres()) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
      std::string error;
      ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
    } else {
      ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
      for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
        unlink((sqliteFile() + ext).c_str());
      }
    }
    char suffix[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&harness_.writerGuid, suffix);
    suffix[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    suffix_ = suffix;
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    config_ = HarnessConfig{};
    config_.keepAll = true;
    config_.durable = true;
    log_.clear();
  }
  void TearDown() override {
    destroy();
    if (plugin_ != nullptr) {
      plugin_->destroy(plugin_);
      plugin_ = nullptr;
    }
  }

  // create_history over the test's database with the given attributes.
  int32_t create(std::vector<std::pair<std::string, std::string>> attributes = {}) {
    if (postgres()) {
      attributes.insert(attributes.begin(), {{"dsn", g_postgres->dsn()},
                                             {"username", g_postgres->user()},
                                             {"password", g_postgres->password()}});
    } else {
      attributes.insert(attributes.begin(), {"dsn", kSqliteDsn});
    }
    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &a : attributes) {
      list.push_back({a.first.data(), a.second.data()});
    }
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};
    property_ = harness_.property(config_);
    property_.singleInstance = singleInstance_ ? 1 : 0;
    property_.deadlinePeriod = deadlinePeriod_;
    property_.destinationOrderBySourceTimestamp = bySourceTimestamp_ ? 1 : 0;
    property_.sourceTimestampTolerance = tolerance_;
    return plugin_->create_history(plugin_, &history_, &property_, &harness_.listener, &harness_.writerGuid,
                                   &harness_.writerGuid, &seq, &harness_.clock.clock,
                                   reinterpret_cast<REDAExclusiveArea *>(&area_));
  }
  void destroy() {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
      history_ = nullptr;
    }
  }
  WriterHistoryOdbcHistory *record() { return reinterpret_cast<WriterHistoryOdbcHistory *>(history_); }

  // The SQL text run by the database's shell; its output, one line per row, "|" between columns.
  // X'..' literals become bytea ones on PostgreSQL.
  std::string sql(std::string text) {
    std::string out;
    if (postgres()) {
      for (size_t at = text.find("X'"); at != std::string::npos; at = text.find("X'", at)) {
        const size_t end = text.find('\'', at + 2);
        text.replace(at, end - at + 1, "'\\x" + text.substr(at + 2, end - at - 2) + "'::bytea");
      }
      EXPECT_EQ(0, g_postgres->psql(text, &out)) << text << "\n" << out;
    } else {
      EXPECT_EQ(0, korvane::test::runSqliteShell(sqliteFile(), text, &out)) << text << "\n" << out;
    }
    while (!out.empty() && out.back() == '\n') {
      out.pop_back();
    }
    return out;
  }
  std::string hexOf(const std::string &column) const {
    return postgres() ? "upper(encode(" + column + ", 'hex'))" : "hex(" + column + ")";
  }
  // The WI rows in key order: "<key hash hex>:<registered>:<disposed>:<next_deadline>" joined by ",".
  std::string instanceRows(const std::vector<std::string> &columns = {"registered", "disposed", "next_deadline"}) {
    std::string expression = "substr(" + hexOf("instance_key_hash") + ",1,2)";
    for (const std::string &c : columns) {
      expression += "||':'||" + c + (postgres() ? "::text" : "");
    }
    if (postgres()) {
      return sql("SELECT string_agg(" + expression + ", ',' ORDER BY instance_key_hash) FROM WI" + suffix_ + ";\n");
    }
    return sql("SELECT group_concat(v, ',') FROM (SELECT " + expression + " AS v FROM WI" + suffix_ +
               " ORDER BY instance_key_hash);\n");
  }
  std::string count(const std::string &table, const std::string &where = "") {
    return sql("SELECT COUNT(*) FROM " + table + suffix_ + (where.empty() ? "" : " WHERE " + where) + ";\n");
  }

  // The tables of a first run, then the given instance rows.
  void storeInstances(const std::vector<StoredInstance> &instances) {
    ASSERT_EQ(0, create());
    destroy();
    std::string text = "BEGIN;\n";
    for (const StoredInstance &i : instances) {
      text += "INSERT INTO WI" + suffix_ +
              " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive,lastSourceTimestamp)"
              " VALUES (X'" +
              storedKeyHashHex(i.instance) + "'," + std::to_string(i.registered) + "," + std::to_string(i.disposed) +
              ",NULL," + std::to_string(i.nextDeadline) + ",0,0,0);\n";
    }
    sql(text + "COMMIT;\n");
  }
  void setNextDeadline(uint32_t instance, int64_t value) {
    sql("UPDATE WI" + suffix_ + " SET next_deadline=" + std::to_string(value) + " WHERE instance_key_hash=X'" +
        storedKeyHashHex(instance) + "';\n");
  }

  // The operations as the driver calls them, at the clock's time.
  int32_t registerInstance(uint32_t instance, const QEXNtpTime *sourceTimestamp = nullptr) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    return plugin_->register_instance(plugin_, history_, &key, nullptr,
                                      sourceTimestamp != nullptr ? sourceTimestamp : &harness_.clock.now,
                                      &harness_.clock.now);
  }
  int32_t unregisterInstance(uint32_t instance, const QEXNtpTime *sourceTimestamp = nullptr) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    return plugin_->unregister_instance(plugin_, history_, &key,
                                        sourceTimestamp != nullptr ? sourceTimestamp : &harness_.clock.now,
                                        &harness_.clock.now);
  }
  int32_t write(uint32_t instance, ZOVA_WriterHistory_Sample **lent = nullptr,
                ZOVA_WriterHistory_SampleKind kind = ZOVA_WRITERHISTORY_DATA_SAMPLE) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    int32_t sampleCount = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstSn{}, firstVirtualSn{};
    const int32_t rc = plugin_->add_sample(plugin_, &sampleCount, &sample, &session, &firstSn, &firstVirtualSn,
                                           history_, kind, &key, &harness_.clock.now, nullptr, &harness_.userData,
                                           nullptr, &harness_.filterStatus, nullptr, nullptr, nullptr,
                                           &harness_.clock.now, 0, 1, nullptr, nullptr);
    if (rc == OK && sample != nullptr) {
      if (lent != nullptr) {
        *lent = sample;
      } else {
        int32_t reusable = 0;
        EXPECT_EQ(OK, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, 0));
      }
    }
    return rc;
  }
  ZOVA_WriterHistory_Instance *find(uint32_t instance, int32_t noLoan = 0, int32_t *rc_out = nullptr) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    ZOVA_WriterHistory_Instance *found = nullptr;
    const int32_t rc = plugin_->find_instance(plugin_, &found, history_, &key, noLoan);
    if (rc_out != nullptr) {
      *rc_out = rc;
    }
    return found;
  }
  int32_t giveBack(ZOVA_WriterHistory_Instance *instance) {
    int32_t reusable = -1;
    return plugin_->return_instance_loan(plugin_, &reusable, history_, instance);
  }
  int32_t purge(uint32_t instance) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    return plugin_->purge_instance(plugin_, history_, &key);
  }
  // The first bytes of the key hashes an iteration from the start key returns, in order.
  std::vector<uint32_t> iterate(const MIGRtpsKeyHash *start) {
    std::vector<uint32_t> seen;
    EXPECT_EQ(OK, plugin_->begin_instance_iteration(plugin_, history_, start, 0));
    ZOVA_WriterHistory_Instance *instance = nullptr;
    while (plugin_->next_instance(plugin_, &instance, history_) == OK && instance != nullptr) {
      seen.push_back(instance->keyHash.value[0]);
      EXPECT_EQ(1, WriterHistoryOdbcInstance_fromParent(instance)->loanCount);
      if (seen.size() > 100) {
        break;
      }
    }
    EXPECT_EQ(OK, plugin_->end_instance_iteration(plugin_, history_));
    return seen;
  }

  int area_ = 0;  // the writer's exclusive area as the connection keys it; never entered here
  korvane::test::HistoryLogCapture log_;
  HistoryHarness harness_;
  HarnessConfig config_;
  ZOVA_WriterHistory_Property property_{};
  bool singleInstance_ = false;
  bool bySourceTimestamp_ = false;
  QEXNtpTime tolerance_ = kInfinite;
  QEXNtpTime deadlinePeriod_ = kInfinite;
  std::string suffix_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Deadlines

// Carrying a next deadline over a period change: with an infinite period the next deadline holds
// the time the deadline counts from.
TEST(OdbcRecomputeNextDeadline, CarriesTheDeadlineOverThePeriodChange) {
  struct Case {
    const char *name;
    QEXNtpTime next, oldPeriod, newPeriod, expected;
  };
  const QEXNtpTime half = seconds(0, 0x80000000u);
  const Case cases[] = {
      {"unchanged period", seconds(10), seconds(2), seconds(2), seconds(10)},
      {"both infinite", seconds(10), kInfinite, seconds(0x7FFFFFFF, 0), seconds(10)},
      {"infinite to finite", seconds(10), kInfinite, seconds(3), seconds(13)},
      {"infinite to finite carries the fraction", seconds(10, 0xC0000000u), kInfinite, seconds(1, 0x80000000u),
       seconds(12, 0x40000000u)},
      {"infinite to finite, infinite next deadline", kInfinite, kInfinite, seconds(3), kInfinite},
      {"finite to infinite", seconds(10), seconds(3), kInfinite, seconds(7)},
      {"finite to infinite borrows", seconds(10), half, kInfinite, seconds(9, 0x80000000u)},
      {"finite to finite", seconds(10), seconds(3), seconds(5), seconds(12)},
      {"finite to shorter", seconds(10), seconds(5), seconds(3), seconds(8)},
      {"finite to finite, infinite next deadline", kInfinite, seconds(3), seconds(5),
       seconds(0x7FFFFFFF - 3, 0xFFFFFFFFu)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QEXNtpTime out{-1, 0};
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_recomputeNextDeadline(&out, &c.next, &c.oldPeriod, &c.newPeriod));
    EXPECT_EQ(c.expected.sec, out.sec);
    EXPECT_EQ(c.expected.frac, out.frac);
  }
}

// Three registered alive instances missed their deadline, an unregistered, a disposed and a future
// one did not: three statements report 3 and the largest stored key hash of the three, and move
// all three (rows) to now + period; the earliest next deadline is then that time.
TEST_P(OdbcHistoryInstancesTest, ThreeMissedDeadlinesMoveToNowPlusPeriod) {
  deadlinePeriod_ = seconds(1);
  storeInstances({{0}, {1}, {2}, {3, 0}, {4, 1, 1}, {5}});
  ASSERT_EQ(0, create());
  WriterHistoryOdbcHistory *me = record();
  ASSERT_EQ(6, me->instanceCount);
  setNextDeadline(0, stored(seconds(50)));
  setNextDeadline(1, stored(seconds(60)));
  setNextDeadline(2, stored(seconds(200)));
  setNextDeadline(3, stored(seconds(50)));
  setNextDeadline(4, stored(seconds(50)));
  setNextDeadline(5, stored(seconds(100)));  // equal to now: missed
  const QEXNtpTime now = seconds(100);
  int32_t missed = -1;
  MIGRtpsKeyHash last{};
  QEXNtpTime minNext{};
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_checkDeadline(plugin_, &missed, &last, &minNext, history_, &now));
  EXPECT_EQ(3, missed);
  const MIGRtpsKeyHash five = HistoryHarness::keyHash(5);
  EXPECT_EQ(hex(five.value, 16), hex(last.value, 16));
  EXPECT_EQ(16u, last.length);
  const std::string moved = std::to_string(stored(seconds(101)));
  const std::string old = std::to_string(stored(seconds(50)));
  EXPECT_EQ("00:1:0:" + moved + ",01:1:0:" + moved + ",02:1:0:" + std::to_string(stored(seconds(200))) + ",03:0:0:" +
                old + ",04:1:1:" + old + ",05:1:0:" + moved,
            instanceRows());
  EXPECT_EQ(101, minNext.sec);
  EXPECT_EQ(0u, minNext.frac);

  // Nothing is missed again before the moved deadlines; the clock gives now when none is passed.
  harness_.clock.now = seconds(100, 0x80000000u);
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_checkDeadline(plugin_, &missed, &last, &minNext, history_, nullptr));
  EXPECT_EQ(0, missed);
  EXPECT_EQ(std::string(40, '0').substr(0, 32), hex(last.value, 16));
  EXPECT_EQ(101, minNext.sec);
}

// Nothing to check: no instance, an infinite period, or no registered alive instance.
TEST_P(OdbcHistoryInstancesTest, NoDeadlineToCheckReportsNothingMissed) {
  struct Case {
    const char *name;
    QEXNtpTime period;
    std::vector<StoredInstance> instances;
  };
  const std::vector<Case> cases = {
      {"no instance", seconds(1), {}},
      {"infinite period", kInfinite, {{0, 1, 0, 0}, {1, 1, 0, 0}}},
      {"unregistered or disposed", seconds(1), {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    deadlinePeriod_ = c.period;
    storeInstances(c.instances);
    ASSERT_EQ(0, create());
    for (const StoredInstance &i : c.instances) {
      setNextDeadline(i.instance, 0);
    }
    const QEXNtpTime now = seconds(500);
    int32_t missed = -1;
    MIGRtpsKeyHash last;
    std::memset(&last, 0xEE, sizeof last);
    QEXNtpTime minNext{};
    ASSERT_EQ(OK, WriterHistoryOdbcPlugin_checkDeadline(plugin_, &missed, &last, &minNext, history_, &now));
    EXPECT_EQ(0, missed);
    EXPECT_EQ(std::string(32, '0'), hex(last.value, 16));
    EXPECT_EQ(16u, last.length);
    EXPECT_EQ(0x7FFFFFFF, minNext.sec);
    EXPECT_EQ(0xFFFFFFFFu, minNext.frac);
  }
}

// The period changes carry every row over: infinite to finite adds the period to the time the
// deadline counts from, finite to finite adds the difference, finite to infinite takes the period
// off again; the same period writes nothing.
TEST_P(OdbcHistoryInstancesTest, PeriodChangesCarryTheRowsOver) {
  storeInstances({{0, 1, 0, stored(seconds(40))}, {1, 0, 0, stored(seconds(70))}});
  ASSERT_EQ(0, create());
  auto rows = [&](int64_t a, int64_t b) {
    return "00:" + std::to_string(stored(seconds(static_cast<int32_t>(a)))) + ",01:" +
           std::to_string(stored(seconds(static_cast<int32_t>(b))));
  };
  ASSERT_EQ(rows(40, 70), instanceRows({"next_deadline"}));
  const QEXNtpTime two = seconds(2), five = seconds(5);
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_setDeadline(plugin_, history_, &two));
  EXPECT_EQ(rows(42, 72), instanceRows({"next_deadline"}));
  EXPECT_EQ(2, record()->property.deadlinePeriod.sec);
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_setDeadline(plugin_, history_, &five));
  EXPECT_EQ(rows(45, 75), instanceRows({"next_deadline"}));
  // The same period: nothing is read or written (a row changed behind the history stays so).
  setNextDeadline(1, stored(seconds(90)));
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_setDeadline(plugin_, history_, &five));
  EXPECT_EQ(rows(45, 90), instanceRows({"next_deadline"}));
  ASSERT_EQ(OK, WriterHistoryOdbcPlugin_setDeadline(plugin_, history_, &kInfinite));
  EXPECT_EQ(rows(40, 85), instanceRows({"next_deadline"}));
  EXPECT_TRUE(QEXNtpTime_isInfinite(&record()->property.deadlinePeriod));
  // With separate connections the manual-commit writes are committed: another connection sees
  // them (the shell above) and can write at once.
  sql("UPDATE WI" + suffix_ + " SET registered=1;\n");
  EXPECT_EQ("2", count("WI", "registered=1"));
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryInstancesTest, ::testing::Values(Database::Sqlite, Database::Postgres),
                         [](const ::testing::TestParamInfo<Database> &info) {
                           return info.param == Database::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
