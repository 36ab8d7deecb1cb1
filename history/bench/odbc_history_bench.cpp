// The database-kept writer history against the database it runs on, over SQLite (write-ahead
// journal) and PostgreSQL:
//
// - keyed rows of 64 bytes of data through the history's bound insert statement (the sample copied
//   into the history's row image, then the prepared insert), committed per row and every 100 rows,
//   beside a bare prepared INSERT of the same row on its own connection to the same data source;
// - the restore of 100,000 stored samples over 1,000 instances (create-history with "restore" 1
//   over tables filled once per run) beside its baseline: one UPDATE of every row and one ordered
//   fetch of their columns;
// - the write road: add_sample and return_sample_loan of 64-byte keyed samples through the
//   plug-in's method table, as the writer-history driver calls them, in a TRANSIENT_LOCAL KEEP_ALL
//   history over 10 instances and a KEEP_LAST 1 history over 1,000, each change committed on its
//   own ("checkpoint_volume" 1, separate connections) or 100 to a commit, beside the in-memory
//   history driven the same way in the same run. Each case reports its rate ("rate", writes a
//   second), the fastest in-memory run's rate over it ("memory_ratio") and its seconds a write over
//   those of the bare insert committed as often ("bare_ratio"); the batched cases with goals show
//   them as "memory_goal" (20 on SQLite, KEEP_ALL; 100 on PostgreSQL) and "bare_goal" (2).
//
// Each history case of the inserts and the restore reports its cost against its baseline as the counter "ratio" beside the
// counter "goal" (inserts within 1.2 times the bare one; the restore within 2 times its baseline on
// SQLite, 3 on PostgreSQL, whose driver buffers whole result sets). Nothing here asserts them: a
// machine's load moves them.
//
// The PostgreSQL cases run on a private cluster made for the run; without its Debian packages they
// are left out with a message saying which are missing (under CI=true that fails the run).
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "containers/worker.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/odbc_sample.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "history/writer_history.h"
#include "platform/odbc_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;
using Clock = std::chrono::steady_clock;

constexpr const char *kSqliteDsn = "korvane_bench_sqlite";
constexpr uint32_t kInstances = 1000;
constexpr int64_t kRestoredSamples = 100000;
constexpr int kDataSize = 64;
constexpr int64_t kUnknownSn = -1;                       // (-1, 0xFFFFFFFF) stored
constexpr int64_t kInfiniteTime = 0x7FFFFFFFFFFFFFFFLL;  // {0x7FFFFFFF, 0xFFFFFFFF} stored

korvane::test::PostgresClusterEnvironment *const g_postgres = korvane::test::PostgresClusterEnvironment::install(
    {"korvane_history_bench_", {{kSqliteDsn, "bench.db", 5000, true}}, "korvane_postgres", "korvane_bench"});

// A data source and what a connection to it needs.
struct Target {
  const char *name;  // "sqlite" or "postgresql"
  std::string dsn;
  std::string user;
  std::string password;
  double restoreGoal;
};

Target sqliteTarget() { return {"sqlite", kSqliteDsn, "", "", 2.0}; }
Target postgresTarget() { return {"postgresql", g_postgres->dsn(), g_postgres->user(), g_postgres->password(), 3.0}; }

// Seconds per item of the last run of each baseline, by baseline name, for the ratio counters of
// the history cases registered after it.
std::map<std::string, double> g_baselines;

void reportRatio(benchmark::State &state, const std::string &baseline, double secondsPerItem, double goal) {
  state.counters["goal"] = goal;
  const auto it = g_baselines.find(baseline);
  if (it != g_baselines.end() && it->second > 0) {
    state.counters["ratio"] = secondsPerItem / it->second;
  }
}

bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The first diagnostic of a failed call, for the error a case stops with.
std::string odbcError(DLDRIVEROdbc &driver, SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, const char *what) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[512] = {};
  SQLSMALLINT length = 0;
  driver.SQLError(env, dbc, stmt, state, &native, message, sizeof message, &length);
  return std::string(what) + ": " + reinterpret_cast<const char *>(state) + " " +
         reinterpret_cast<const char *>(message);
}

// One plain connection of the driver manager, autocommit off: the baselines' side.
class BareConnection {
 public:
  ~BareConnection() { close(); }

  bool open(const Target &target, std::string *error) {
    if (!DLDRIVEROdbc_load(&driver_, DLDRIVEROdbc_DEFAULT_LIBRARY)) {
      *error = "cannot load the driver manager";
      return false;
    }
    loaded_ = true;
    if (!succeeded(driver_.SQLAllocEnv(&env_)) || !succeeded(driver_.SQLAllocConnect(env_, &dbc_))) {
      *error = "cannot allocate the connection";
      return false;
    }
    std::string dsn = target.dsn, user = target.user, password = target.password;
    if (!succeeded(driver_.SQLConnect(dbc_, reinterpret_cast<SQLCHAR *>(dsn.data()), SQL_NTS,
                                      reinterpret_cast<SQLCHAR *>(user.data()), SQL_NTS,
                                      reinterpret_cast<SQLCHAR *>(password.data()), SQL_NTS))) {
      *error = odbcError(driver_, env_, dbc_, SQL_NULL_HSTMT, "connect");
      return false;
    }
    connected_ = true;
    if (!succeeded(driver_.SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF))) {
      *error = odbcError(driver_, env_, dbc_, SQL_NULL_HSTMT, "autocommit off");
      return false;
    }
    return true;
  }

  // A statement prepared on the connection, or null with the error.
  SQLHSTMT prepare(const std::string &sql, std::string *error) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!succeeded(driver_.SQLAllocStmt(dbc_, &stmt))) {
      *error = odbcError(driver_, env_, dbc_, SQL_NULL_HSTMT, "allocate statement");
      return SQL_NULL_HSTMT;
    }
    statements_.push_back(stmt);
    std::string text = sql;
    if (!succeeded(driver_.SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS))) {
      *error = odbcError(driver_, env_, dbc_, stmt, sql.c_str());
      return SQL_NULL_HSTMT;
    }
    return stmt;
  }

  bool bind(SQLHSTMT stmt, SQLUSMALLINT n, SQLSMALLINT cType, SQLSMALLINT sqlType, void *buffer, SQLLEN size,
            SQLLEN *indicator) {
    return succeeded(driver_.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, cType, sqlType, 0, 0, buffer, size,
                                              indicator));
  }

  bool execute(SQLHSTMT stmt, std::string *error) {
    if (!succeeded(driver_.SQLExecute(stmt))) {
      *error = odbcError(driver_, env_, dbc_, stmt, "execute");
      return false;
    }
    return true;
  }

  bool commit(std::string *error) {
    if (!succeeded(driver_.SQLTransact(SQL_NULL_HENV, dbc_, SQL_COMMIT))) {
      *error = odbcError(driver_, env_, dbc_, SQL_NULL_HSTMT, "commit");
      return false;
    }
    return true;
  }

  DLDRIVEROdbc &driver() { return driver_; }

  void close() {
    for (SQLHSTMT stmt : statements_) {
      driver_.SQLFreeStmt(stmt, SQL_DROP);
    }
    statements_.clear();
    if (connected_) {
      driver_.SQLTransact(SQL_NULL_HENV, dbc_, SQL_ROLLBACK);
      driver_.SQLDisconnect(dbc_);
      connected_ = false;
    }
    if (dbc_ != SQL_NULL_HDBC) {
      driver_.SQLFreeConnect(dbc_);
      dbc_ = SQL_NULL_HDBC;
    }
    if (env_ != SQL_NULL_HENV) {
      driver_.SQLFreeEnv(env_);
      env_ = SQL_NULL_HENV;
    }
    if (loaded_) {
      DLDRIVEROdbc_unload(&driver_);
      loaded_ = false;
    }
  }

 private:
  DLDRIVEROdbc driver_{};
  bool loaded_ = false;
  bool connected_ = false;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  std::vector<SQLHSTMT> statements_;
};

// The create-history attributes of a history over the target: its data source, restore and
// cleanup_on_destroy as given, and whatever else the case sets.
class HistoryAttributes : public korvane::test::Attributes {
 public:
  HistoryAttributes(const Target &target, bool restore, bool cleanupOnDestroy)
      : Attributes({{"dsn", target.dsn},
                    {"restore", restore ? "1" : "0"},
                    {"cleanup_on_destroy", cleanupOnDestroy ? "1" : "0"}}) {
    if (!target.user.empty()) {
      set("username", target.user);
      set("password", target.password);
    }
  }
};

// A keyed KEEP_ALL history of the database plug-in over the target, made through the plug-in's
// method table, with one data sample record the cases write rows from.
class BenchHistory {
 public:
  explicit BenchHistory(const MIGRtpsGuid &writerGuid) { harness_.writerGuid = writerGuid; }
  ~BenchHistory() { destroy(); }

  // create_history; restore and cleanup_on_destroy as given. 0 on success (the plug-in's code).
  int32_t create(const Target &target, bool restore, bool cleanupOnDestroy) {
    if (plugin_ == nullptr && ZOVA_WriterHistory_OdbcPlugin_create(&plugin_) != 0) {
      return -1;
    }
    HistoryAttributes attributes(target, restore, cleanupOnDestroy);
    HarnessConfig config;
    config.keepAll = true;
    config.initialSamples = 64;
    config.initialInstances = 64;
    config.buckets = 1024;
    property_ = harness_.property(config);
    return plugin_->create_history(plugin_, &history_, &property_, &harness_.listener, &harness_.writerGuid,
                                   &harness_.writerGuid, attributes.seq(), &harness_.clock.clock,
                                   reinterpret_cast<REDAExclusiveArea *>(&area_));
  }

  void destroy() {
    if (sample_ != nullptr) {
      WriterHistoryOdbcPlugin_freeSample(record(), sample_);
      sample_ = nullptr;
    }
    if (instance_ != nullptr) {
      WriterHistoryOdbcPlugin_freeInstance(record(), instance_);
      instance_ = nullptr;
    }
    if (history_ != nullptr) {
      plugin_->destroy_history(plugin_, history_);
      history_ = nullptr;
    }
    if (plugin_ != nullptr) {
      plugin_->destroy(plugin_);
      plugin_ = nullptr;
    }
  }

  // Destroys the history only (the plug-in stays for the next creation).
  void destroyHistory() {
    if (history_ != nullptr) {
      plugin_->destroy_history(plugin_, history_);
      history_ = nullptr;
    }
  }

  WriterHistoryOdbcHistory *record() { return reinterpret_cast<WriterHistoryOdbcHistory *>(history_); }
  WriterHistoryOdbcDatabaseConnection *connection() { return record()->connection; }

  // The data sample every row is written from: 64 bytes of data, no protocol parameters.
  bool prepareSample() {
    WriterHistoryOdbcHistory *me = record();
    if (!WriterHistoryOdbcPlugin_allocateSample(&sample_, me, 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1)) {
      return false;
    }
    WriterHistoryOdbcSample *s = sample_;
    s->parent.setFirstSn = {-1, 0xFFFFFFFFu};
    s->virtualWriterGuid = harness_.writerGuid;
    s->parent.timestamp = {100, 0};
    s->parent.receptionTime = {100, 0};
    s->deadline = {0x7FFFFFFF, 0xFFFFFFFFu};
    s->sampleState = 1;
    s->parent.inlineQosLength = 0;
    s->parent.kind = ZOVA_WRITERHISTORY_DATA_SAMPLE;
    REDABuffer &data = s->parent.serializedData[0].buffer;
    if (data.pointer == nullptr || data.length < kDataSize) {
      return false;
    }
    for (int i = 0; i < kDataSize; ++i) {
      data.pointer[i] = static_cast<char>(i);
    }
    data.length = kDataSize;
    return true;
  }

  // One sample row through the history's bound insert (not committed).
  bool insertSample(int64_t sn, uint32_t instance) {
    WriterHistoryOdbcHistory *me = record();
    sample_->parent.sn = REDASequenceNumber_fromInt64(sn);
    sample_->parent.virtualSn = sample_->parent.sn;
    sample_->parent.keyHash = HistoryHarness::keyHash(instance);
    return WriterHistoryOdbcPlugin_copyToODBCSample(me, sample_) &&
           succeeded(me->connection->driver.SQLExecute(me->insertSampleStmt));
  }

  // One instance row through the history's bound insert (autocommit).
  bool insertInstance(uint32_t instance) {
    WriterHistoryOdbcHistory *me = record();
    if (instance_ == nullptr) {
      if (!WriterHistoryOdbcPlugin_allocateInstance(&instance_, me)) {
        return false;
      }
      instance_->parent.registered = 1;
      instance_->nextDeadline = {0x7FFFFFFF, 0xFFFFFFFFu};
    }
    instance_->parent.keyHash = HistoryHarness::keyHash(instance);
    return WriterHistoryOdbcPlugin_copyToODBCInstance(me, instance_) &&
           succeeded(me->connection->driver.SQLExecute(me->insertInstanceStmt));
  }

  bool commit() {
    WriterHistoryOdbcDatabaseConnection *cx = connection();
    return succeeded(cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT));
  }

  const MIGRtpsGuid &writerGuid() const { return harness_.writerGuid; }

 private:
  HistoryHarness harness_;
  ZOVA_WriterHistory_Property property_{};
  int area_ = 0;  // the writer's exclusive area as the connection keys it; never entered here
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  WriterHistoryOdbcSample *sample_ = nullptr;
  WriterHistoryOdbcInstance *instance_ = nullptr;
};

// The tables of the insert cases belong to this writer, those of the restore to the other.
constexpr MIGRtpsGuid kInsertWriter = {{0x0A0B0C0Du, 0x11, 0x22}, 0x00000102u};
constexpr MIGRtpsGuid kRestoreWriter = {{0x0A0B0C0Du, 0x33, 0x44}, 0x00000102u};

// A key hash or GUID as the rows hold them (network order).
MIGRtpsKeyHash storedKeyHash(uint32_t instance) {
  const MIGRtpsKeyHash host = HistoryHarness::keyHash(instance);
  MIGRtpsKeyHash network;
  MIGRtpsKeyHash_toNetworkOrder(&network, &host);
  return network;
}

// The sample row of the bare statements, bound by hand: the columns the history writes, in its order.
struct BareRow {
  SQLBIGINT sn = 0;
  SQLBIGINT setFirstSn = kUnknownSn;
  SQLBIGINT virtualSn = 0;
  unsigned char virtualGuid[16] = {};
  MIGRtpsKeyHash keyHash{};
  SQLBIGINT sourceTimestamp = static_cast<SQLBIGINT>(100) << 32;
  SQLBIGINT writerTimestamp = static_cast<SQLBIGINT>(100) << 32;
  SQLBIGINT deadline = kInfiniteTime;
  signed char flags = 0;
  unsigned char userData[kDataSize] = {};
  unsigned char protocolParameters[16] = {};
  SQLINTEGER signatureOffset = 0;
  SQLINTEGER bitmap = 0;
  SQLINTEGER kind = 0;
  unsigned char sampleState = 1;
  SQLINTEGER priority = 0;
  SQLINTEGER statusInfo = 0;
  unsigned char sourceGuid[16] = {};
  unsigned char relatedSourceGuid[16] = {};
  unsigned char relatedReaderGuid[16] = {};
  unsigned char isAppAck = 0;
  unsigned char isDurAck = 0;
  SQLLEN guidLength = 16;
  SQLLEN keyHashLength = static_cast<SQLLEN>(sizeof(MIGRtpsKeyHash));
  SQLLEN userDataLength = kDataSize;
  SQLLEN nullLength = SQL_NULL_DATA;
  // Fetch indicators, one per column.
  SQLLEN fetched[22] = {};
};

const char *const kSampleColumns =
    "sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,"
    "user_data_1,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,"
    "source_guid,related_source_guid,related_reader_guid,is_appack,is_durack";

// The bare INSERT of the sample row into the insert cases' table, prepared and bound.
SQLHSTMT prepareBareInsert(BareConnection &bare, BareRow &row, const std::string &suffix, std::string *error) {
  SQLHSTMT stmt = bare.prepare("INSERT INTO WS" + suffix + " (" + kSampleColumns +
                                   ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               error);
  if (stmt == SQL_NULL_HSTMT) {
    return stmt;
  }
  SQLUSMALLINT n = 0;
  auto big = [&](SQLBIGINT *v) { return bare.bind(stmt, ++n, SQL_C_SBIGINT, SQL_BIGINT, v, 0, nullptr); };
  auto bin = [&](void *v, SQLLEN size, SQLLEN *length, SQLSMALLINT type) {
    return bare.bind(stmt, ++n, SQL_C_BINARY, type, v, size, length);
  };
  auto num = [&](SQLSMALLINT cType, SQLSMALLINT sqlType, void *v) {
    return bare.bind(stmt, ++n, cType, sqlType, v, 0, nullptr);
  };
  const bool bound =
      big(&row.sn) && big(&row.setFirstSn) && big(&row.virtualSn) &&
      bin(row.virtualGuid, 16, &row.guidLength, SQL_BINARY) &&
      bin(&row.keyHash, static_cast<SQLLEN>(sizeof row.keyHash), &row.keyHashLength, SQL_BINARY) &&
      big(&row.sourceTimestamp) && big(&row.writerTimestamp) && big(&row.deadline) &&
      num(SQL_C_TINYINT, SQL_TINYINT, &row.flags) &&
      bin(row.userData, kDataSize, &row.userDataLength, SQL_VARBINARY) &&
      bin(row.protocolParameters, 16, &row.nullLength, SQL_VARBINARY) &&
      num(SQL_C_SLONG, SQL_INTEGER, &row.signatureOffset) && num(SQL_C_SLONG, SQL_INTEGER, &row.bitmap) &&
      num(SQL_C_SLONG, SQL_TINYINT, &row.kind) && num(SQL_C_UTINYINT, SQL_TINYINT, &row.sampleState) &&
      num(SQL_C_SLONG, SQL_INTEGER, &row.priority) && num(SQL_C_SLONG, SQL_INTEGER, &row.statusInfo) &&
      bin(row.sourceGuid, 16, &row.nullLength, SQL_BINARY) &&
      bin(row.relatedSourceGuid, 16, &row.nullLength, SQL_BINARY) &&
      bin(row.relatedReaderGuid, 16, &row.nullLength, SQL_BINARY) &&
      num(SQL_C_UTINYINT, SQL_TINYINT, &row.isAppAck) && num(SQL_C_UTINYINT, SQL_TINYINT, &row.isDurAck);
  if (!bound) {
    *error = "cannot bind the bare insert";
    return SQL_NULL_HSTMT;
  }
  return stmt;
}

// The ordered fetch of every column of the stored samples, bound to the row.
bool bindFetchColumns(BareConnection &bare, SQLHSTMT stmt, BareRow &row) {
  SQLUSMALLINT n = 0;
  DLDRIVEROdbc &d = bare.driver();
  auto col = [&](SQLSMALLINT cType, void *v, SQLLEN size) {
    const SQLUSMALLINT column = ++n;
    return succeeded(d.SQLBindCol(stmt, column, cType, v, size, &row.fetched[column - 1]));
  };
  return col(SQL_C_SBIGINT, &row.sn, 0) && col(SQL_C_SBIGINT, &row.setFirstSn, 0) &&
         col(SQL_C_SBIGINT, &row.virtualSn, 0) && col(SQL_C_BINARY, row.virtualGuid, 16) &&
         col(SQL_C_BINARY, &row.keyHash, static_cast<SQLLEN>(sizeof row.keyHash)) &&
         col(SQL_C_SBIGINT, &row.sourceTimestamp, 0) && col(SQL_C_SBIGINT, &row.writerTimestamp, 0) &&
         col(SQL_C_SBIGINT, &row.deadline, 0) && col(SQL_C_TINYINT, &row.flags, 0) &&
         col(SQL_C_BINARY, row.userData, kDataSize) && col(SQL_C_BINARY, row.protocolParameters, 16) &&
         col(SQL_C_SLONG, &row.signatureOffset, 0) && col(SQL_C_SLONG, &row.bitmap, 0) &&
         col(SQL_C_SLONG, &row.kind, 0) && col(SQL_C_UTINYINT, &row.sampleState, 0) &&
         col(SQL_C_SLONG, &row.priority, 0) && col(SQL_C_SLONG, &row.statusInfo, 0) &&
         col(SQL_C_BINARY, row.sourceGuid, 16) && col(SQL_C_BINARY, row.relatedSourceGuid, 16) &&
         col(SQL_C_BINARY, row.relatedReaderGuid, 16) && col(SQL_C_UTINYINT, &row.isAppAck, 0) &&
         col(SQL_C_UTINYINT, &row.isDurAck, 0);
}

std::string baselineName(const Target &target, const char *what) { return std::string(target.name) + "/" + what; }

// ---------------------------------------------------------------------------------------------
// Inserts

// range(0): rows per commit. Each run starts over empty tables (restore 0), dropped at its end.
void BM_BareInsert(benchmark::State &state, Target target) {
  const int64_t perCommit = state.range(0);
  BenchHistory tables(kInsertWriter);
  if (tables.create(target, false, true) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  const std::string suffix = tables.record()->tableSuffix;
  BareConnection bare;
  std::string error;
  BareRow row;
  MIGRtpsGuid network;
  MIGRtpsGuid_toNetworkOrder(&network, &tables.writerGuid());
  std::memcpy(row.virtualGuid, &network, 16);
  for (int i = 0; i < kDataSize; ++i) {
    row.userData[i] = static_cast<unsigned char>(i);
  }
  std::vector<MIGRtpsKeyHash> keys;
  for (uint32_t i = 0; i < kInstances; ++i) {
    keys.push_back(storedKeyHash(i));
  }
  SQLHSTMT insert = SQL_NULL_HSTMT;
  if (!bare.open(target, &error) || (insert = prepareBareInsert(bare, row, suffix, &error)) == SQL_NULL_HSTMT) {
    state.SkipWithError(error.c_str());
    return;
  }
  int64_t sn = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    ++sn;
    row.sn = sn;
    row.virtualSn = sn;
    row.keyHash = keys[static_cast<size_t>(sn % kInstances)];
    if (!bare.execute(insert, &error) || (sn % perCommit == 0 && !bare.commit(&error))) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  if (!bare.commit(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  g_baselines[baselineName(target, perCommit == 1 ? "insert1" : "insert100")] =
      seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

void BM_HistoryInsert(benchmark::State &state, Target target) {
  const int64_t perCommit = state.range(0);
  BenchHistory h(kInsertWriter);
  if (h.create(target, false, true) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  if (!h.prepareSample()) {
    state.SkipWithError("no sample record");
    return;
  }
  int64_t sn = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    ++sn;
    if (!h.insertSample(sn, static_cast<uint32_t>(sn % kInstances)) || (sn % perCommit == 0 && !h.commit())) {
      state.SkipWithError("insert failed");
      return;
    }
  }
  if (!h.commit()) {
    state.SkipWithError("commit failed");
    return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reportRatio(state, baselineName(target, perCommit == 1 ? "insert1" : "insert100"),
              seconds / static_cast<double>(state.iterations()), 1.2);
  state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------------------------------------
// Restore

std::string restoreSuffix() {
  char suffix[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&kRestoreWriter, suffix);
  suffix[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return suffix;
}

// The restore's tables, filled once per run and target: 1,000 instance rows and the first 1,000
// samples through the history's own statements, then 99 copies of those; sample k belongs to
// instance k % 1000.
std::map<std::string, bool> g_filled;

bool fillRestoreTables(const Target &target, std::string *error) {
  if (g_filled[target.name]) {
    return true;
  }
  BenchHistory h(kRestoreWriter);
  if (h.create(target, false, false) != 0) {
    *error = "create_history failed";
    return false;
  }
  if (!h.prepareSample()) {
    *error = "no sample record";
    return false;
  }
  for (uint32_t i = 0; i < kInstances; ++i) {
    if (!h.insertInstance(i)) {
      *error = "instance insert failed";
      return false;
    }
  }
  for (int64_t sn = 1; sn <= kInstances; ++sn) {
    if (!h.insertSample(sn, static_cast<uint32_t>(sn % kInstances))) {
      *error = "sample insert failed";
      return false;
    }
  }
  if (!h.commit()) {
    *error = "commit failed";
    return false;
  }
  // The other 99 rounds copied in the database, one statement (a row at a time through the driver
  // would make the filling, not the cases, the run's cost).
  BareConnection bare;
  const std::string suffix = restoreSuffix();
  const std::string rounds = std::to_string(kRestoredSamples / kInstances - 1);
  const std::string copy =
      "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " + rounds + ") INSERT INTO WS" +
      suffix + " (" + kSampleColumns + ") SELECT sn + " + std::to_string(kInstances) +
      " * n,set_first_sn,virtual_sn + " + std::to_string(kInstances) +
      " * n,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_1,"
      "protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,"
      "related_source_guid,related_reader_guid,is_appack,is_durack FROM WS" +
      suffix + ", k";
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!bare.open(target, error) || (stmt = bare.prepare(copy, error)) == SQL_NULL_HSTMT ||
      !bare.execute(stmt, error) || !bare.commit(error)) {
    return false;
  }
  g_filled[target.name] = true;
  return true;
}

// Puts the stored samples back as a writer left them (written, not acknowledged) before each
// timed restore or baseline: a restore over rows it has already marked updates none of them.
class RowReset {
 public:
  bool open(const Target &target, std::string *error) {
    return bare_.open(target, error) &&
           (reset_ = bare_.prepare("UPDATE WS" + restoreSuffix() + " SET sample_state=1,is_appack=0", error)) !=
               SQL_NULL_HSTMT;
  }
  bool run(std::string *error) { return bare_.execute(reset_, error) && bare_.commit(error); }

 private:
  BareConnection bare_;
  SQLHSTMT reset_ = SQL_NULL_HSTMT;
};

// Times one step per iteration over rows reset untimed before each (after the untimed tidy of
// the step before): the mean seconds of a step, or -1 after an error the state reports.
template <typename Tidy, typename Step>
double timeOverResetRows(benchmark::State &state, const Target &target, Tidy tidy, Step step) {
  std::string error;
  RowReset reset;
  if (!reset.open(target, &error)) {
    state.SkipWithError(error.c_str());
    return -1;
  }
  double total = 0;
  for (auto _ : state) {
    tidy();
    if (!reset.run(&error)) {
      state.SkipWithError(error.c_str());
      return -1;
    }
    const Clock::time_point start = Clock::now();
    const bool done = step(&error);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (!done) {
      state.SkipWithError(error.c_str());
      return -1;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRestoredSamples);
  return total / static_cast<double>(state.iterations());
}

// One UPDATE of every stored sample (as the restore marks them acknowledged) and one fetch of
// every column of every row in sn order.
void BM_RestoreBaseline(benchmark::State &state, Target target) {
  std::string error;
  if (!fillRestoreTables(target, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string suffix = restoreSuffix();
  BareConnection bare;
  BareRow row;
  SQLHSTMT update = SQL_NULL_HSTMT;
  SQLHSTMT select = SQL_NULL_HSTMT;
  if (!bare.open(target, &error) ||
      (update = bare.prepare("UPDATE WS" + suffix + " SET sample_state=4,is_appack=1", &error)) == SQL_NULL_HSTMT ||
      (select = bare.prepare(std::string("SELECT ") + kSampleColumns + " FROM WS" + suffix + " ORDER BY sn", &error)) ==
          SQL_NULL_HSTMT) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!bindFetchColumns(bare, select, row)) {
    state.SkipWithError("cannot bind the fetch");
    return;
  }
  const double mean = timeOverResetRows(state, target, [] {}, [&](std::string *failure) {
    if (!bare.execute(update, failure) || !bare.commit(failure) || !bare.execute(select, failure)) {
      return false;
    }
    int64_t rows = 0;
    SQLRETURN rc;
    while ((rc = bare.driver().SQLFetch(select)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      ++rows;
    }
    bare.driver().SQLFreeStmt(select, SQL_CLOSE);
    if (rc != SQL_NO_DATA || rows != kRestoredSamples) {
      *failure = "fetched " + std::to_string(rows) + " rows";
      return false;
    }
    return bare.commit(failure);
  });
  if (mean > 0) {
    g_baselines[baselineName(target, "restore")] = mean;
  }
}

// create_history with restore 1 over the filled tables (destroyed untimed, its rows kept).
void BM_Restore(benchmark::State &state, Target target) {
  std::string error;
  if (!fillRestoreTables(target, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  BenchHistory h(kRestoreWriter);
  const double mean = timeOverResetRows(state, target, [&] { h.destroyHistory(); }, [&](std::string *failure) {
    if (h.create(target, true, false) != 0) {
      *failure = "create_history with restore failed";
      return false;
    }
    const WriterHistoryOdbcHistory *me = h.record();
    if (me->sampleCount != kRestoredSamples || me->instanceCount != kInstances) {
      *failure = "restored " + std::to_string(me->sampleCount) + " samples, " + std::to_string(me->instanceCount) +
                 " instances";
      return false;
    }
    return true;
  });
  if (mean > 0) {
    reportRatio(state, baselineName(target, "restore"), mean, target.restoreGoal);
  }
}

// ---------------------------------------------------------------------------------------------
// Write road

// The two histories the write road is timed over: TRANSIENT_LOCAL KEEP_ALL over 10 instances,
// and KEEP_LAST 1 over 1,000, where every write after the first of its instance replaces the one
// before it.
struct RoadShape {
  const char *name;  // "keep_all" or "keep_last"
  bool keepAll;
  uint32_t instances;
};
constexpr RoadShape kKeepAll = {"keep_all", true, 10};
constexpr RoadShape kKeepLast = {"keep_last", false, 1000};

// Writes per case (fixed, so that a KEEP_ALL history holds a known number of samples and the run
// stays within about a minute a data source): in memory, batched, per-change commits.
constexpr int64_t kMemoryWrites = 50000;
constexpr int64_t kBatchedWrites = 20000;
constexpr int64_t kPerChangeWrites = 2000;
constexpr int kCheckpointVolume = 100;

constexpr MIGRtpsGuid kRoadWriter = {{0x0A0B0C0Du, 0x55, 0x66}, 0x00000102u};

// The serialized data the listener makes of every written sample: 64 bytes. The count of samples
// it could not serialize stops the case.
int32_t g_unserialized = 0;

int serializeSample(ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *sample, ZOVA_WriterHistory_Instance *,
                    int newSample, void *, const ZOVA_WriterHistory_OriginalWriterInfo *,
                    const ZOVA_WriterHistory_OriginalWriterInfo *, void *, const ZOVA_WriterHistory_WriteParams *,
                    const void *userData) {
  sample->userData = userData;
  if (!newSample || sample->kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
    return 0;
  }
  REDABuffer &data = sample->serializedData[0].buffer;
  if (data.pointer == nullptr || data.length < kDataSize) {
    ++g_unserialized;
    return 0;
  }
  for (int i = 0; i < kDataSize; ++i) {
    data.pointer[i] = static_cast<char>(i);
  }
  data.length = kDataSize;
  return 0;
}

// A history made through its plug-in's method table and written as the writer-history driver
// writes: add_sample of a keyed data sample, then return_sample_loan of the sample it lent, inside
// the writer's exclusive area. The plug-in is the in-memory one (no target) or the database one,
// initialized with the writer side's worker factory and clock (which batched commits need).
class WriteRoad {
 public:
  // 0 on success (the plug-in's code); checkpointVolume 1 commits every change.
  int32_t create(const RoadShape &shape, const Target *target, int checkpointVolume) {
    harness_.writerGuid = kRoadWriter;
    harness_.listener.initialize_sample = serializeSample;
    HarnessConfig config;
    config.keepAll = shape.keepAll;
    config.depth = 1;
    config.durable = true;
    config.buckets = 1024;
    config.initialInstances = static_cast<int32_t>(shape.instances);
    config.initialSamples = 1024;
    if (target == nullptr) {
      return harness_.create(config);
    }
    side_ = std::make_unique<korvane::test::WriterSide>();
    if (ZOVA_WriterHistory_OdbcPlugin_create(&harness_.plugin) != 0) {
      return -1;
    }
    const ZOVA_WriterHistory_AttributeSeq none{0, 0, nullptr};
    const ZOVA_WriterHistory_PluginContext context = side_->context();
    if (harness_.plugin->initialize(harness_.plugin, &none, &context) != 0) {
      return -1;
    }
    HistoryAttributes attributes(*target, false, true);
    attributes.set("checkpoint_volume", std::to_string(checkpointVolume));
    property_ = harness_.property(config);
    return harness_.plugin->create_history(harness_.plugin, &harness_.history, &property_, &harness_.listener,
                                           &harness_.writerGuid, &harness_.writerGuid, attributes.seq(),
                                           &harness_.clock.clock, side_->area);
  }

  bool enter() {
    int32_t reason = 0;
    return side_ == nullptr || REDAWorker_enterExclusiveArea(side_->worker, &reason, side_->area);
  }
  bool leave() {
    int32_t reason = 0;
    return side_ == nullptr || REDAWorker_leaveExclusiveArea(side_->worker, &reason, side_->area);
  }

  // One write: add_sample and the return of its loan; false when either fails.
  bool write(uint32_t instance) {
    ZOVA_WriterHistory_Plugin *p = harness_.plugin;
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(instance);
    int32_t count = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    if (p->add_sample(p, &count, &sample, &session, nullptr, nullptr, harness_.history, ZOVA_WRITERHISTORY_DATA_SAMPLE,
                      &key, &harness_.clock.now, nullptr, &harness_.userData, nullptr, &harness_.filterStatus,
                      nullptr, nullptr, nullptr, &harness_.clock.now, 0, 1, nullptr, nullptr) != 0 ||
        sample == nullptr) {
      return false;
    }
    int32_t reusable = 0;
    return p->return_sample_loan(p, &reusable, harness_.history, sample, &harness_.clock.now) == 0;
  }

  // The samples the database history holds (its own count).
  int64_t odbcSampleCount() const {
    return reinterpret_cast<const WriterHistoryOdbcHistory *>(harness_.history)->sampleCount;
  }

 private:
  std::unique_ptr<korvane::test::WriterSide> side_;  // outlives the history and its plug-in
  HistoryHarness harness_;
  ZOVA_WriterHistory_Property property_{};
};

std::string memoryBaseline(const RoadShape &shape) { return std::string("memory/") + shape.name; }

// Times the writes of one case after one untimed write per instance (each instance registered by
// its first write): mean wall-clock seconds of a write, or -1 after an error the state reports.
double timeWrites(benchmark::State &state, WriteRoad &road, const RoadShape &shape) {
  g_unserialized = 0;
  if (!road.enter()) {
    state.SkipWithError("cannot enter the writer's area");
    return -1;
  }
  bool ok = true;
  for (uint32_t i = 0; ok && i < shape.instances; ++i) {
    ok = road.write(i);
  }
  uint32_t instance = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (!ok || !road.write(instance)) {
      ok = false;
      break;
    }
    if (++instance == shape.instances) {
      instance = 0;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  road.leave();
  if (!ok || g_unserialized != 0) {
    state.SkipWithError(ok ? "a sample had no room for its data" : "add_sample or return_sample_loan failed");
    return -1;
  }
  state.SetItemsProcessed(state.iterations());
  const double perWrite = seconds / static_cast<double>(state.iterations());
  state.counters["rate"] = 1.0 / perWrite;
  return perWrite;
}

// The in-memory history: the rate the database cases are compared with. A run of it is short
// enough for the machine's load to move it, so it runs a few times and the fastest counts.
constexpr int kMemoryRepetitions = 5;

void BM_MemoryWrite(benchmark::State &state, RoadShape shape) {
  WriteRoad road;
  if (road.create(shape, nullptr, 1) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  const double perWrite = timeWrites(state, road, shape);
  if (perWrite > 0) {
    const auto it = g_baselines.find(memoryBaseline(shape));
    if (it == g_baselines.end() || perWrite < it->second) {
      g_baselines[memoryBaseline(shape)] = perWrite;
    }
  }
}

// range(0): "checkpoint_volume" (1: every change committed on its own connection). Counters:
// "rate" (writes a second), "memory_rate" (the fastest in-memory run's), "memory_ratio" (the
// in-memory rate over this one), "bare_ratio"
// (seconds a write over the seconds of the bare insert committed as often); "memory_goal" and
// "bare_goal" where the write road has goals for them.
void BM_HistoryWrite(benchmark::State &state, Target target, RoadShape shape) {
  const int volume = static_cast<int>(state.range(0));
  WriteRoad road;
  if (road.create(shape, &target, volume) != 0) {
    state.SkipWithError("create_history failed");
    return;
  }
  const double perWrite = timeWrites(state, road, shape);
  if (perWrite <= 0) {
    return;
  }
  const int64_t expected = shape.keepAll ? static_cast<int64_t>(shape.instances) + state.iterations()
                                         : static_cast<int64_t>(shape.instances);
  if (road.odbcSampleCount() != expected) {
    state.SkipWithError(("the history holds " + std::to_string(road.odbcSampleCount()) + " samples, not " +
                         std::to_string(expected))
                            .c_str());
    return;
  }
  const auto memory = g_baselines.find(memoryBaseline(shape));
  if (memory != g_baselines.end()) {
    state.counters["memory_rate"] = 1.0 / memory->second;
    state.counters["memory_ratio"] = perWrite / memory->second;
  }
  const auto bare = g_baselines.find(baselineName(target, volume == 1 ? "insert1" : "insert100"));
  if (bare != g_baselines.end() && bare->second > 0) {
    state.counters["bare_ratio"] = perWrite / bare->second;
  }
  const bool postgres = std::strcmp(target.name, "postgresql") == 0;
  if (volume > 1 && (shape.keepAll || postgres)) {
    state.counters["memory_goal"] = postgres ? 100 : 20;
    state.counters["bare_goal"] = 2;
  }
}

void registerMemoryWrites() {
  for (const RoadShape &shape : {kKeepAll, kKeepLast}) {
    benchmark::RegisterBenchmark((std::string("BM_MemoryWrite/") + shape.name).c_str(), BM_MemoryWrite, shape)
        ->Iterations(kMemoryWrites)
        ->Repetitions(kMemoryRepetitions);
  }
}

void registerHistoryWrites(const Target &target) {
  for (const RoadShape &shape : {kKeepAll, kKeepLast}) {
    for (const int volume : {1, kCheckpointVolume}) {
      benchmark::RegisterBenchmark(
          ("BM_HistoryWrite/" + std::string(target.name) + "/" + shape.name).c_str(), BM_HistoryWrite, target, shape)
          ->ArgName("checkpoint_volume")
          ->Arg(volume)
          ->Iterations(volume == 1 ? kPerChangeWrites : kBatchedWrites);
    }
  }
}

// The cases of one target, each baseline before the history case that compares with it.
void registerCases(const Target &target) {
  const std::string t = std::string("/") + target.name;
  for (const int64_t rowsPerCommit : {1, 100}) {
    benchmark::RegisterBenchmark(("BM_BareInsert" + t).c_str(), BM_BareInsert, target)
        ->ArgName("rows_per_commit")
        ->Arg(rowsPerCommit);
    benchmark::RegisterBenchmark(("BM_HistoryInsert" + t).c_str(), BM_HistoryInsert, target)
        ->ArgName("rows_per_commit")
        ->Arg(rowsPerCommit);
  }
  benchmark::RegisterBenchmark(("BM_RestoreBaseline" + t).c_str(), BM_RestoreBaseline, target)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_Restore" + t).c_str(), BM_Restore, target)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  registerHistoryWrites(target);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // The driver manager's configuration (the SQLite data source, and PostgreSQL's when its
  // packages are there) and the cluster.
  g_postgres->SetUp();
  if (g_postgres->configurationDirectory().empty()) {
    std::fprintf(stderr, "no driver-manager configuration: %s\n", g_postgres->reason().c_str());
    g_postgres->TearDown();
    return 1;
  }
  int status = 0;
  registerMemoryWrites();
  registerCases(sqliteTarget());
  std::string error;
  if (g_postgres->available() && g_postgres->recreateDatabase(&error)) {
    registerCases(postgresTarget());
  } else {
    const std::string why = g_postgres->available() ? "cannot create the database: " + error : g_postgres->reason();
    std::fprintf(stderr, "PostgreSQL cases skipped: %s\n", why.c_str());
    if (korvane::test::underContinuousIntegration()) {
      status = 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_postgres->TearDown();
  return status;
}
