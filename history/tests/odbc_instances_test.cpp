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
#include "history/tests/odbc_database_fixture.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "testsupport/hex.h"
#include "testsupport/odbc_fake_driver.h"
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

using Database = korvane::test::OdbcTestDatabase;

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

class OdbcHistoryInstancesTest : public korvane::test::OdbcDatabaseTest {
 protected:
  OdbcHistoryInstancesTest() : OdbcDatabaseTest(g_postgres, kSqliteDsn, kSqliteFile) {}

  void SetUp() override {
    prepareDatabase(harness_.writerGuid);
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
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
      // Every record the history made went back with it.
      EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
    }
  }

  // create_history over the test's database with the given attributes.
  int32_t create(std::vector<std::pair<std::string, std::string>> attributes = {}) {
    property_ = harness_.property(config_);
    property_.singleInstance = singleInstance_ ? 1 : 0;
    property_.deadlinePeriod = deadlinePeriod_;
    property_.destinationOrderBySourceTimestamp = bySourceTimestamp_ ? 1 : 0;
    property_.sourceTimestampTolerance = tolerance_;
    return createOver(plugin_, &history_, property_, harness_.listener, harness_.writerGuid, &harness_.clock.clock,
                      reinterpret_cast<REDAExclusiveArea *>(&area_), std::move(attributes));
  }
  void destroy() {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
      history_ = nullptr;
    }
  }
  WriterHistoryOdbcHistory *record() { return reinterpret_cast<WriterHistoryOdbcHistory *>(history_); }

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
  int64_t heap_ = 0;
  korvane::test::HistoryLogCapture log_;
  HistoryHarness harness_;
  HarnessConfig config_;
  ZOVA_WriterHistory_Property property_{};
  bool singleInstance_ = false;
  bool bySourceTimestamp_ = false;
  QEXNtpTime tolerance_ = kInfinite;
  QEXNtpTime deadlinePeriod_ = kInfinite;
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

// ---------------------------------------------------------------------------------------------
// Registration, lookup and loans

// Register, find, return and unregister, with the history's counts and the WI rows read back: a
// second registration writes nothing, an unregistered instance without samples leaves with its row,
// one with a stored sample keeps its row unregistered until it is registered again.
TEST_P(OdbcHistoryInstancesTest, RegisterUnregisterAndFindKeepCountsAndRows) {
  ASSERT_EQ(0, create());
  WriterHistoryOdbcHistory *me = record();
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(OK, registerInstance(i));
  }
  EXPECT_EQ(3, me->instanceCount);
  EXPECT_EQ(3, me->registeredInstanceCount);
  EXPECT_EQ("00:1:0,01:1:0,02:1:0", instanceRows({"registered", "disposed"}));
  // Registered and stored already: nothing changes.
  sql("UPDATE WI" + suffix_ + " SET alive=7;\n");
  ASSERT_EQ(OK, registerInstance(1));
  EXPECT_EQ(3, me->registeredInstanceCount);
  EXPECT_EQ("3", count("WI", "alive=7"));

  // A find lends the instance unless told not to; the loan comes back once.
  ZOVA_WriterHistory_Instance *one = find(1);
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(1, one->keyHash.value[0]);
  EXPECT_EQ(1, one->registered);
  EXPECT_EQ(one, find(1, 1));
  EXPECT_EQ(1, WriterHistoryOdbcInstance_fromParent(one)->loanCount);
  EXPECT_EQ(OK, giveBack(one));
  EXPECT_EQ(0, WriterHistoryOdbcInstance_fromParent(one)->loanCount);
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, giveBack(one));
  EXPECT_TRUE(log_.contains("instance->loanCount == 0")) << log_.text();
  int32_t rc = -1;
  EXPECT_EQ(nullptr, find(9, 0, &rc));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, rc);

  // Without samples an unregistered instance goes, its row with it.
  ASSERT_EQ(OK, unregisterInstance(1));
  EXPECT_EQ(2, me->instanceCount);
  EXPECT_EQ(2, me->registeredInstanceCount);
  EXPECT_EQ("00:1,02:1", instanceRows({"registered"}));
  EXPECT_EQ(nullptr, find(1, 1, &rc));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, rc);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, unregisterInstance(9));

  // With a stored sample the row stays, unregistered; a second unregistration writes nothing; a
  // registration makes it registered again.
  ASSERT_EQ(OK, write(2));
  ASSERT_EQ(OK, unregisterInstance(2));
  EXPECT_EQ(2, me->instanceCount);
  EXPECT_EQ(1, me->registeredInstanceCount);
  EXPECT_EQ("00:1,02:0", instanceRows({"registered"}));
  // The in-memory state (the default) keeps each instance in the list of its last change.
  ASSERT_EQ(1, me->inMemoryState);
  EXPECT_EQ(1, me->unregisteredInstances._size);
  EXPECT_EQ(1, me->aliveInstances._size);
  sql("UPDATE WI" + suffix_ + " SET alive=8 WHERE registered=0;\n");
  ASSERT_EQ(OK, unregisterInstance(2));
  EXPECT_EQ("1", count("WI", "alive=8"));
  ASSERT_EQ(OK, registerInstance(2));
  EXPECT_EQ(2, me->registeredInstanceCount);
  EXPECT_EQ("00:1,02:1", instanceRows({"registered"}));
  EXPECT_EQ("0", count("WI", "alive=8"));
  EXPECT_EQ(0, me->unregisteredInstances._size);
  ASSERT_EQ(2, me->aliveInstances._size);
  const auto *last = reinterpret_cast<const WriterHistoryOdbcNode *>(REDAInlineList_getLast(&me->aliveInstances));
  EXPECT_EQ(2, static_cast<const WriterHistoryOdbcInstance *>(last->owner)->parent.keyHash.value[0]);
}

// Source timestamps by source-timestamp order, per instance: earlier than the instance's latest by
// more than the tolerance is out of order (8, logged, nothing changes); within the tolerance it is
// accepted and the instance keeps its latest. Without that order an earlier timestamp is adopted.
TEST_P(OdbcHistoryInstancesTest, RegistrationFollowsTheSourceTimestampOrder) {
  struct Case {
    const char *name;
    bool bySourceTimestamp;
    QEXNtpTime tolerance;
    QEXNtpTime second;  // the second unregistration's timestamp, after one at 100 s
    int32_t result;
    int32_t lastSourceTimestamp;  // the history's, in seconds
  };
  const Case cases[] = {
      {"out of order beyond the tolerance", true, seconds(1), seconds(98), ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER, 100},
      {"within the tolerance", true, seconds(5), seconds(98), OK, 100},
      {"later", true, seconds(1), seconds(120), OK, 120},
      {"no source-timestamp order", false, seconds(1), seconds(50), OK, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    bySourceTimestamp_ = c.bySourceTimestamp;
    tolerance_ = c.tolerance;
    ASSERT_EQ(0, create());
    const QEXNtpTime first = seconds(100);
    ASSERT_EQ(OK, registerInstance(0, &first));
    ASSERT_EQ(OK, write(1));
    ASSERT_EQ(OK, unregisterInstance(1, &first));
    log_.clear();
    EXPECT_EQ(c.result, registerInstance(1, &c.second));
    EXPECT_EQ(c.result == OK, log_.text().find("out of order") == std::string::npos) << log_.text();
    EXPECT_EQ(c.lastSourceTimestamp, record()->lastSourceTimestamp.sec);
    EXPECT_EQ(c.result == OK ? "00:1,01:1" : "00:1,01:0", instanceRows({"registered"}));
  }
}

// ---------------------------------------------------------------------------------------------
// Iteration

// From a start key the iteration returns the stored instances with a key hash not below it, in
// stored-key order, lending one at a time; no start key returns them all. A running iteration is
// refused a second begin unless told to end it.
TEST_P(OdbcHistoryInstancesTest, IterationStartsAtTheStartKey) {
  storeInstances({{4}, {0}, {3, 0}, {1, 1, 1}, {2}});
  ASSERT_EQ(0, create());
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), iterate(nullptr));
  // The unregistered instance holds no sample: it left with the return of its loan.
  EXPECT_EQ("00,01,02,04", instanceRows({}));
  const MIGRtpsKeyHash two = HistoryHarness::keyHash(2);
  EXPECT_EQ((std::vector<uint32_t>{2, 4}), iterate(&two));
  MIGRtpsKeyHash between = two;
  between.value[15] = 1;  // above 2, below 4
  EXPECT_EQ((std::vector<uint32_t>{4}), iterate(&between));
  MIGRtpsKeyHash above = HistoryHarness::keyHash(200);
  EXPECT_EQ(std::vector<uint32_t>{}, iterate(&above));
  // Every loan came back.
  for (uint32_t i : {0u, 1u, 2u, 4u}) {
    ZOVA_WriterHistory_Instance *instance = find(i, 1);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(0, WriterHistoryOdbcInstance_fromParent(instance)->loanCount);
  }

  ASSERT_EQ(OK, plugin_->begin_instance_iteration(plugin_, history_, nullptr, 0));
  ZOVA_WriterHistory_Instance *first = nullptr;
  ASSERT_EQ(OK, plugin_->next_instance(plugin_, &first, history_));
  ASSERT_NE(nullptr, first);
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->begin_instance_iteration(plugin_, history_, &two, 0));
  EXPECT_TRUE(log_.contains("!endPreviousIteration_in && hnd->inInstanceIteration")) << log_.text();
  ASSERT_EQ(OK, plugin_->begin_instance_iteration(plugin_, history_, &two, 1));
  EXPECT_EQ(0, WriterHistoryOdbcInstance_fromParent(first)->loanCount);
  ZOVA_WriterHistory_Instance *next = nullptr;
  ASSERT_EQ(OK, plugin_->next_instance(plugin_, &next, history_));
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(2, next->keyHash.value[0]);
  ASSERT_EQ(OK, plugin_->end_instance_iteration(plugin_, history_));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->next_instance(plugin_, &next, history_));
}

// The single instance is returned exactly when it exists and the start key is absent or its own.
TEST_P(OdbcHistoryInstancesTest, SingleInstanceIterationReturnsItsInstanceOnce) {
  singleInstance_ = true;
  ASSERT_EQ(0, create());
  const MIGRtpsKeyHash defaultKey = {{0}, 16};
  EXPECT_EQ(std::vector<uint32_t>{}, iterate(nullptr));
  ASSERT_EQ(OK, plugin_->register_instance(plugin_, history_, &defaultKey, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, record()->instanceCount);
  EXPECT_EQ(std::vector<uint32_t>{0}, iterate(nullptr));
  EXPECT_EQ(std::vector<uint32_t>{0}, iterate(&defaultKey));
  const MIGRtpsKeyHash other = HistoryHarness::keyHash(1);
  EXPECT_EQ(std::vector<uint32_t>{}, iterate(&other));
  // Only the default key hash names it.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            plugin_->register_instance(plugin_, history_, &other, nullptr, nullptr, nullptr));
  MIGRtpsKeyHash shorter = defaultKey;
  shorter.length = 12;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            plugin_->register_instance(plugin_, history_, &shorter, nullptr, nullptr, nullptr));
  EXPECT_EQ(OK, plugin_->register_instance(plugin_, history_, &defaultKey, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, record()->instanceCount);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->purge_instance(plugin_, history_, &defaultKey));
}

// ---------------------------------------------------------------------------------------------
// Purge

// A purge waits (4) while an instance or sample iteration runs or a sample of the instance is
// lent, and refuses an unknown key (6); then it deletes the instance with all its samples.
TEST_P(OdbcHistoryInstancesTest, PurgeWaitsForIterationsAndLoans) {
  for (const char *inMemoryState : {"0", "1"}) {
    SCOPED_TRACE(std::string("in_memory_state ") + inMemoryState);
    TearDown();
    SetUp();
    ASSERT_EQ(0, create({{"in_memory_state", inMemoryState}}));
    WriterHistoryOdbcHistory *me = record();
    ASSERT_EQ(OK, write(0));
    ASSERT_EQ(OK, write(1));
    ASSERT_EQ(OK, write(0));
    ZOVA_WriterHistory_Sample *lent = nullptr;
    ASSERT_EQ(OK, write(0, &lent));
    ASSERT_NE(nullptr, lent);
    ASSERT_EQ(OK, write(2));

    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, purge(7));
    ASSERT_EQ(OK, plugin_->begin_instance_iteration(plugin_, history_, nullptr, 0));
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION, purge(1));
    ASSERT_EQ(OK, plugin_->end_instance_iteration(plugin_, history_));
    const REDASequenceNumber firstSn = REDASequenceNumber_fromInt64(1);
    ASSERT_EQ(OK, plugin_->begin_sample_iteration(plugin_, history_, 0, &firstSn, 0));
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION, purge(1));
    ASSERT_EQ(OK, plugin_->end_sample_iteration(plugin_, history_, 0));
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION, purge(0));
    EXPECT_EQ("5", count("WS"));
    EXPECT_EQ(3, me->instanceCount);

    // Instance 1 with its one sample.
    ASSERT_EQ(OK, purge(1)) << log_.text();
    EXPECT_EQ("00,02", instanceRows({}));
    EXPECT_EQ("4", count("WS"));
    EXPECT_EQ("0", count("WS", "sn=2"));
    EXPECT_EQ(2, me->instanceCount);
    EXPECT_EQ(2, me->registeredInstanceCount);
    EXPECT_EQ(4, me->sampleCount);

    // Instance 0, its first sample the first available one, once its lent sample is back.
    int32_t reusable = 0;
    ASSERT_EQ(OK, plugin_->return_sample_loan(plugin_, &reusable, history_, lent, 0));
    ASSERT_EQ(OK, purge(0));
    EXPECT_EQ("02", instanceRows({}));
    EXPECT_EQ("1", count("WS"));
    EXPECT_EQ(1, me->sampleCount);
    EXPECT_EQ(1, me->instanceCount);
    REDASequenceNumber first{}, firstVirtual{};
    const int32_t session = 0;
    ASSERT_EQ(OK, plugin_->get_first_available_sn(plugin_, &first, &firstVirtual, history_, 1, &session));
    EXPECT_EQ(5, REDASequenceNumber_toInt64(first));
    EXPECT_EQ(1, me->nonReclaimableSampleCount);
    // The history goes on: a write of a purged instance makes it again.
    ASSERT_EQ(OK, write(0));
    EXPECT_EQ("00,02", instanceRows({}));
  }
}

// In the in-memory state the purge also takes the samples that left the sample cache out of the
// counts: the instance then holds no non-reclaimable sample and goes.
TEST_P(OdbcHistoryInstancesTest, PurgeCountsSamplesOutOfTheCacheInTheInMemoryState) {
  ASSERT_EQ(0, create({{"in_memory_state", "1"}, {"sample_cache_max_size", "1"}}));
  WriterHistoryOdbcHistory *me = record();
  for (uint32_t i : {0u, 0u, 0u, 1u}) {
    ASSERT_EQ(OK, write(i));
  }
  ASSERT_EQ(4, me->nonReclaimableSampleCount);
  ASSERT_EQ(OK, purge(0)) << log_.text();
  EXPECT_EQ(1, me->nonReclaimableSampleCount);
  EXPECT_EQ(1, me->protocolUnackedSampleCount);
  EXPECT_EQ("01", instanceRows({}));
  EXPECT_EQ("1", count("WS"));
  EXPECT_EQ(1, me->sampleInfoList._size);
  EXPECT_EQ(0, me->inErrorState.load());
}

// A lent instance is not purged: the purge would free the record the driver still reads. It waits
// (4) and goes once the loan is back.
TEST_P(OdbcHistoryInstancesTest, PurgeWaitsForALentInstance) {
  ASSERT_EQ(0, create());
  ASSERT_EQ(OK, write(3));
  ZOVA_WriterHistory_Instance *lent = find(3);
  ASSERT_NE(nullptr, lent);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION, purge(3));
  EXPECT_EQ(3, lent->keyHash.value[0]);
  EXPECT_EQ("1", count("WI"));
  EXPECT_EQ(OK, giveBack(lent));
  ASSERT_EQ(OK, purge(3));
  EXPECT_EQ("0", count("WI"));
  EXPECT_EQ("0", count("WS"));
  EXPECT_EQ(0, record()->instanceCount);
}

// ---------------------------------------------------------------------------------------------
// Autopurge

// Only no delay and an infinite one are supported: a delay of 1 s is refused with its message;
// zero makes the disposed-instance cache (database mode), infinite gives it up.
TEST_P(OdbcHistoryInstancesTest, AutopurgeDelaysOtherThanZeroOrInfiniteAreRefused) {
  ASSERT_EQ(0, create({{"in_memory_state", "0"}}));
  WriterHistoryOdbcHistory *me = record();
  const QEXNtpTime one = seconds(1), zero = seconds(0), five = seconds(5), tiny = seconds(0, 1);
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin_->set_autopurge_instance_on_dispose_delay(plugin_, history_, &one));
  EXPECT_TRUE(log_.contains("The ODBC writer-history plugin only supports an autopurge_disposed_instances_delay "
                            "value of zero or infinite"))
      << log_.text();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin_->set_autopurge_instance_on_dispose_delay(plugin_, history_, &tiny));
  EXPECT_TRUE(QEXNtpTime_isInfinite(&me->property.autopurgeDisposedInstancesDelay));
  EXPECT_EQ(nullptr, me->disposedInstanceCache.items);

  EXPECT_EQ(OK, plugin_->set_autopurge_instance_on_dispose_delay(plugin_, history_, &zero));
  EXPECT_EQ(0, me->property.autopurgeDisposedInstancesDelay.sec);
  EXPECT_NE(nullptr, me->disposedInstanceCache.items);
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_isComplete(&me->disposedInstanceCache));
  EXPECT_EQ(OK, plugin_->set_autopurge_instance_on_dispose_delay(plugin_, history_, &kInfinite));
  EXPECT_EQ(nullptr, me->disposedInstanceCache.items);

  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin_->set_autopurge_instance_on_unregister_delay(plugin_, history_, &five));
  EXPECT_TRUE(log_.contains("autopurge_instance_on_unregister_delay not supported with ODBC writer history"))
      << log_.text();
  EXPECT_EQ(OK, plugin_->set_autopurge_instance_on_unregister_delay(plugin_, history_, &kInfinite));
  EXPECT_EQ(OK, plugin_->set_autopurge_instance_on_unregister_delay(plugin_, history_, nullptr));
}

// Disposed instances whose samples are all acknowledged are purged from the complete disposed-
// instance cache: each purge moves the cache's last entry into the purged one's slot, and the walk
// steps back so that none is skipped.
TEST_P(OdbcHistoryInstancesTest, ZeroDelayPurgesEveryReclaimableDisposedInstance) {
  ASSERT_EQ(0, create({{"in_memory_state", "0"}}));
  WriterHistoryOdbcHistory *me = record();
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(OK, write(i));
  }
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(OK, write(i, nullptr, ZOVA_WRITERHISTORY_DISPOSE_SAMPLE));
  }
  int32_t reusable = 0;
  REDASequenceNumber virtualSn{};
  const REDASequenceNumber all = REDASequenceNumber_fromInt64(8);
  ASSERT_EQ(OK, plugin_->change_first_non_reclaimable_sn(plugin_, &reusable, &virtualSn, history_, 0, nullptr, 0,
                                                          &all, &harness_.clock.now));
  EXPECT_EQ("3", count("WI", "disposed=1"));
  const QEXNtpTime zero = seconds(0);
  ASSERT_EQ(OK, plugin_->set_autopurge_instance_on_dispose_delay(plugin_, history_, &zero));
  ASSERT_TRUE(WriterHistoryOdbcDisposedInstanceCache_isComplete(&me->disposedInstanceCache));
  ASSERT_EQ(3, me->disposedInstanceCache.currentSize);
  int32_t kept = -1;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(me, &kept));
  EXPECT_EQ(0, kept);
  EXPECT_EQ(0, me->disposedInstanceCache.currentSize);
  EXPECT_EQ("03", instanceRows({}));
  EXPECT_EQ("1", count("WS"));
  EXPECT_EQ(1, me->instanceCount);
}

// ---------------------------------------------------------------------------------------------
// Restore

// A single-instance history created again over its rows registers its instance at once; a write
// goes on after the stored samples.
TEST_P(OdbcHistoryInstancesTest, SingleInstanceRestoreRegistersTheInstance) {
  singleInstance_ = true;
  ASSERT_EQ(0, create());
  const MIGRtpsKeyHash defaultKey = {{0}, 16};
  ASSERT_EQ(OK, plugin_->register_instance(plugin_, history_, &defaultKey, nullptr, nullptr, nullptr));
  ASSERT_EQ(OK, write(0));
  ASSERT_EQ(OK, write(0));
  destroy();
  ASSERT_EQ(0, create());
  WriterHistoryOdbcHistory *me = record();
  EXPECT_EQ(1, me->instanceCount);
  EXPECT_EQ(1, me->registeredInstanceCount);
  ZOVA_WriterHistory_Instance *instance = nullptr;
  ASSERT_EQ(OK, plugin_->find_instance(plugin_, &instance, history_, &defaultKey, 1));
  EXPECT_EQ(1, instance->registered);
  ASSERT_EQ(OK, write(0));
  EXPECT_EQ("3", count("WS"));
  REDASequenceNumber next{};
  const int32_t session = 0;
  ASSERT_EQ(OK, plugin_->get_next_sn(plugin_, &next, history_, 1, &session));
  EXPECT_EQ(4, REDASequenceNumber_toInt64(next));
}

// With an infinite period a durable history's cached instance holds a newer next deadline than its
// row: a finite period p is added to the cached value, in the row and in the record.
TEST_P(OdbcHistoryInstancesTest, ACachedNewerDeadlineIsCarriedOverIntoTheRow) {
  storeInstances({{0, 1, 0, stored(seconds(40))}, {1, 1, 0, stored(seconds(40))}});
  ASSERT_EQ(0, create());
  ZOVA_WriterHistory_Instance *cached = find(0, 1);
  ASSERT_NE(nullptr, cached);
  WriterHistoryOdbcInstance_fromParent(cached)->nextDeadline = seconds(60);
  const QEXNtpTime three = seconds(3);
  ASSERT_EQ(OK, plugin_->set_deadline(plugin_, history_, &three));
  EXPECT_EQ("00:" + std::to_string(stored(seconds(63))) + ",01:" + std::to_string(stored(seconds(43))),
            instanceRows({"next_deadline"}));
  EXPECT_EQ(63, WriterHistoryOdbcInstance_fromParent(cached)->nextDeadline.sec);
}

// ---------------------------------------------------------------------------------------------
// Failed database steps, over the recording driver: the operation answers 2, rolls back what it
// began, undoes its change of memory and leaves the history in its error state.

using korvane::test::FakeOdbcDriver;
using korvane::test::OdbcEntry;

class OdbcHistoryInstancesRecordedTest : public korvane::test::OdbcRecordedHistoryTest {
 protected:
  void SetUp() override {
    OdbcRecordedHistoryTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    property_.make(harness_, true);
    property_.get().deadlinePeriod = seconds(1);
    ASSERT_EQ(OK, createRecorded({{"in_memory_state", "0"}}));
  }
  ZOVA_WriterHistory_Plugin *p() { return &plugin_->parent; }
  WriterHistoryOdbcHistory *record() { return reinterpret_cast<WriterHistoryOdbcHistory *>(history_); }
  int32_t writeSample(uint32_t instance) {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    int32_t sampleCount = 0, session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstSn{}, firstVirtualSn{};
    int32_t rc = p()->add_sample(p(), &sampleCount, &sample, &session, &firstSn, &firstVirtualSn, history_,
                                 ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, &harness_.clock.now, nullptr,
                                 &harness_.userData, nullptr, &harness_.filterStatus, nullptr, nullptr, nullptr,
                                 &harness_.clock.now, 0, 1, nullptr, nullptr);
    if (rc == OK && sample != nullptr) {
      int32_t reusable = 0;
      rc = p()->return_sample_loan(p(), &reusable, history_, sample, 0);
    }
    return rc;
  }

  korvane::test::HistoryLogCapture log_;
};

TEST_F(OdbcHistoryInstancesRecordedTest, AFailedLookupOfThePurgeIsAFailureNotAnUnknownInstance) {
  WriterHistoryOdbcHistory *me = record();
  ASSERT_EQ(OK, writeSample(1));
  // Key 2 is not cached: the purge asks the database for it, and that select fails.
  driver().failCall(OdbcEntry::Execute, "FROM WI", "HY000", 1);
  const MIGRtpsKeyHash key = HistoryHarness::keyHash(2);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, p()->purge_instance(p(), history_, &key));
  EXPECT_EQ(1, me->inErrorState.load());
  EXPECT_EQ(1, me->instanceCount);
}

TEST_F(OdbcHistoryInstancesRecordedTest, AFailedStepLeavesTheErrorState) {
  struct Case {
    const char *name;
    OdbcEntry entry;
    const char *sql;  // the failing statement's text contains this
    int rollbacks;    // rollbacks of the manual-commit connection the failure makes
  };
  const Case cases[] = {
      {"check deadline: last expired instance", OdbcEntry::Execute, "ORDER BY instance_key_hash DESC", 0},
      {"check deadline: move on", OdbcEntry::Execute, "SET next_deadline=?", 0},
      {"set deadline: instance rows", OdbcEntry::Execute, "ORDER BY instance_key_hash", 1},
      {"purge: sample rows", OdbcEntry::Execute, "DELETE FROM WS", 1},
      {"unregister: instance row", OdbcEntry::Execute, "UPDATE WI", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriterHistoryOdbcHistory *me = record();
    ASSERT_EQ(OK, writeSample(1));
    ASSERT_EQ(1, me->instanceCount);
    ASSERT_EQ(1, me->registeredInstanceCount);
    std::vector<uint8_t> storedKey(20, 0);
    storedKey[0] = 1;
    storedKey[19] = 16;
    driver().scriptRows("ORDER BY instance_key_hash DESC", {{korvane::test::FakeOdbcValue::binary(storedKey)}});
    driver().failCall(c.entry, c.sql, "HY000", 1);
    const int before = rollbacks();
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(1);
    const QEXNtpTime now = seconds(500), five = seconds(5);
    int32_t rc = OK;
    const std::string name = c.name;
    if (name.rfind("check deadline", 0) == 0) {
      int32_t missed = 0;
      MIGRtpsKeyHash last{};
      QEXNtpTime minNext{};
      rc = p()->check_deadline(p(), &missed, &last, &minNext, history_, &now);
    } else if (name.rfind("set deadline", 0) == 0) {
      rc = p()->set_deadline(p(), history_, &five);
      EXPECT_EQ(1, me->property.deadlinePeriod.sec);
    } else if (name.rfind("purge", 0) == 0) {
      rc = p()->purge_instance(p(), history_, &key);
    } else {
      rc = p()->unregister_instance(p(), history_, &key, nullptr, nullptr);
      EXPECT_EQ(1, me->registeredInstanceCount);
      ZOVA_WriterHistory_Instance *instance = nullptr;
      me->inErrorState.store(0);
      ASSERT_EQ(OK, p()->find_instance(p(), &instance, history_, &key, 1));
      EXPECT_EQ(1, instance->registered);
      me->inErrorState.store(1);
    }
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, rc);
    EXPECT_EQ(c.rollbacks, rollbacks() - before);
    EXPECT_EQ(1, me->inErrorState.load());
    log_.clear();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, p()->register_instance(p(), history_, &key, nullptr, nullptr, nullptr));
    EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
        << log_.text();
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryInstancesTest, ::testing::Values(Database::Sqlite, Database::Postgres),
                         korvane::test::odbcTestDatabaseName);

}  // namespace
