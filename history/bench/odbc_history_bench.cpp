// The database-kept writer history against plain SQL on the same data source, on SQLite (write-ahead
// journal) and on a private PostgreSQL cluster:
// - inserting 64-byte keyed rows through the history's bound insert (the sample record copied into
//   the row image, the prepared insert run), committed after every row or every 100 rows, beside a
//   bare prepared insert of the same row with its own bound parameters;
// - restoring a history of 100,000 samples over 1,000 instances (creation with "restore" 1), beside
//   one UPDATE of all its rows and one ordered fetch of all their columns.
// The goals are counters, never checks: "ratio" against "goal" (insert 1.2; restore 2 on SQLite,
// 3 on PostgreSQL, whose driver buffers whole result sets).
//
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "containers/worker.h"
#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/odbc_sample.h"
#include "history/tests/history_harness.h"
#include "platform/odbc_driver.h"
#include "rtps/guid.h"
#include "testsupport/odbc_session.h"
#include "testsupport/postgres_cluster.h"

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;
using korvane::test::PostgresClusterEnvironment;
using Clock = std::chrono::steady_clock;

constexpr const char *kSqliteDsn = "korvane_bench_sqlite";
constexpr const char *kSqliteFile = "bench.db";
constexpr int kInstances = 1000;
constexpr int kRestoreSamples = 100000;
constexpr int kBlock = 100;  // rows each side inserts per round
constexpr int kDataSize = 64;

PostgresClusterEnvironment *g_postgres = nullptr;

// The data sources: 0 SQLite, 1 PostgreSQL.
struct Source {
  const char *name;
  std::string dsn;
  std::string user;
  std::string password;
  double restoreGoal;
};

// The source of the benchmark's argument, or null (with the reason given to the state) when it
// cannot run here. Each benchmark starts from an empty database.
const Source *source(benchmark::State &state) {
  static Source sources[2] = {{"sqlite", kSqliteDsn, "", "", 2.0}, {"postgresql", "", "", "", 3.0}};
  const int64_t which = state.range(0);
  if (which == 0) {
    if (g_postgres == nullptr || g_postgres->configurationDirectory().empty()) {
      state.SkipWithError("no SQLite data source (libsqliteodbc)");
      return nullptr;
    }
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
      unlink((g_postgres->configurationDirectory() + "/" + kSqliteFile + suffix).c_str());
    }
    return &sources[0];
  }
  if (g_postgres == nullptr || !g_postgres->available()) {
    state.SkipWithError(("no PostgreSQL cluster: " + (g_postgres ? g_postgres->reason() : std::string())).c_str());
    return nullptr;
  }
  std::string error;
  if (!g_postgres->recreateDatabase(&error)) {
    state.SkipWithError(("cannot re-create the database: " + error).c_str());
    return nullptr;
  }
  sources[1].dsn = g_postgres->dsn();
  sources[1].user = g_postgres->user();
  sources[1].password = g_postgres->password();
  return &sources[1];
}

std::vector<unsigned char> storedKeyHash(uint32_t instance) {
  const MIGRtpsKeyHash k = HistoryHarness::keyHash(instance);
  std::vector<unsigned char> v(k.value, k.value + 16);
  for (int shift : {24, 16, 8, 0}) v.push_back(static_cast<unsigned char>(k.length >> shift));
  return v;
}

// A keyed history over the data source, made and destroyed through the plug-in, and the sample
// record the insert rounds fill.
class BenchHistory {
 public:
  explicit BenchHistory(const Source &s) : source_(s) {
    factory_ = REDAWorkerFactory_new(8);
    ea_ = REDAWorkerFactory_createExclusiveArea(factory_, 20);
    ZOVA_WriterHistory_OdbcPlugin_create(&plugin_);
    HarnessConfig c;
    c.keepAll = true;
    property_ = harness_.property(c);
  }
  ~BenchHistory() {
    destroy();
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
    REDAWorkerFactory_destroyExclusiveArea(factory_, ea_);
    REDAWorkerFactory_delete(factory_);
  }
  bool create(bool restore) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"dsn", source_.dsn}, {"username", source_.user}, {"password", source_.password},
        {"restore", restore ? "1" : "0"}};
    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &v : values) list.push_back({v.first.data(), v.second.data()});
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};
    return plugin_ != nullptr && plugin_->create_history(plugin_, &handle_, &property_, &harness_.listener,
                                                         &harness_.writerGuid, &harness_.writerGuid, &seq,
                                                         &harness_.clock.clock, ea_) == 0;
  }
  void destroy() {
    if (sample_ != nullptr) WriterHistoryOdbcPlugin_freeSample(record(), sample_);
    sample_ = nullptr;
    if (handle_ != nullptr) plugin_->destroy_history(plugin_, handle_);
    handle_ = nullptr;
  }
  WriterHistoryOdbcHistory *record() { return static_cast<WriterHistoryOdbcHistory *>(handle_); }
  std::string suffix() const {
    char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&harness_.writerGuid, text);
    text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    return text;
  }

  // Inserts the sample of that number through the history's bound insert; commits when asked.
  bool insert(int64_t sn, bool commit) {
    WriterHistoryOdbcHistory *h = record();
    if (sample_ == nullptr &&
        !WriterHistoryOdbcPlugin_allocateSample(&sample_, h, 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1)) {
      return false;
    }
    ZOVA_WriterHistory_Sample &p = sample_->parent;
    p.sn = REDASequenceNumber_fromInt64(sn);
    p.virtualSn = p.sn;
    p.setFirstSn = {-1, 0xFFFFFFFFu};
    p.keyHash = HistoryHarness::keyHash(static_cast<uint32_t>(sn % kInstances));
    p.timestamp = {static_cast<int32_t>(sn), 0};
    p.receptionTime = p.timestamp;
    p.inlineQosLength = 0;
    std::memset(p.serializedData[0].buffer.pointer, static_cast<int>(sn & 0xFF), kDataSize);
    p.serializedData[0].buffer.length = kDataSize;
    sample_->virtualWriterGuid = harness_.writerGuid;
    sample_->sampleState = 1;
    const WriterHistoryOdbcDatabaseConnection *cx = h->connection;
    if (!WriterHistoryOdbcPlugin_copyToODBCSample(h, sample_)) return false;
    const SQLRETURN rc = cx->driver.SQLExecute(h->insertSampleStmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return false;
    return !commit || cx->driver.SQLTransact(cx->environmentHandle, cx->manualCommitConnection, SQL_COMMIT) ==
                          SQL_SUCCESS;
  }

 private:
  const Source &source_;
  HistoryHarness harness_;
  ZOVA_WriterHistory_Property property_{};
  REDAWorkerFactory *factory_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *handle_ = nullptr;
  WriterHistoryOdbcSample *sample_ = nullptr;
};

// The sample row's columns, as the history's keyed table of one encapsulation holds them.
constexpr const char *kSampleColumns =
    "sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,"
    "user_data_1,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,"
    "source_guid,related_source_guid,related_reader_guid,is_appack,is_durack";

// A plain connection of its own to the data source (autocommit off) and the bare statements.
class BareConnection {
 public:
  BareConnection(const Source &s, const std::string &suffix) : suffix_(suffix) {
    session_.connect(s.dsn, s.user, s.password, false);
  }
  bool ok() const { return session_.connected(); }

  // The bare insert of a sample row: every value a bound parameter, as the history binds them.
  bool prepareSampleInsert() {
    std::string sql = std::string("INSERT INTO WS") + suffix_ + " (" + kSampleColumns +
                      ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (!prepare(sql)) return false;
    struct Parameter {
      SQLSMALLINT cType;
      SQLSMALLINT sqlType;
      void *value;
      SQLLEN size;
      SQLLEN *length;
    };
    const Parameter bigint = {SQL_C_SBIGINT, SQL_BIGINT, nullptr, 0, nullptr};
    const Parameter integer = {SQL_C_SLONG, SQL_INTEGER, &row_.zero, 0, nullptr};
    const Parameter guid = {SQL_C_BINARY, SQL_VARBINARY, row_.guid, sizeof row_.guid, &row_.guidLength};
    const Parameter noGuid = {SQL_C_BINARY, SQL_VARBINARY, row_.guid, sizeof row_.guid, &row_.nullLength};
    auto with = [](Parameter p, void *value) {
      p.value = value;
      return p;
    };
    // In kSampleColumns' order.
    const Parameter parameters[] = {
        with(bigint, &row_.sn), with(bigint, &row_.setFirstSn), with(bigint, &row_.sn), guid,
        {SQL_C_BINARY, SQL_VARBINARY, row_.keyHash, sizeof row_.keyHash, &row_.keyHashLength},
        with(bigint, &row_.timestamp), with(bigint, &row_.timestamp), with(bigint, &row_.deadline), integer,
        {SQL_C_BINARY, SQL_VARBINARY, row_.data, sizeof row_.data, &row_.dataLength},
        {SQL_C_BINARY, SQL_VARBINARY, row_.data, sizeof row_.data, &row_.nullLength}, integer, integer, integer,
        with(integer, &row_.one), integer, integer, noGuid, noGuid, noGuid, integer, integer};
    bool bound = true;
    int n = 0;
    for (const Parameter &p : parameters) {
      bound = bound && bind(++n, p.cType, p.sqlType, p.value, p.size, p.length);
    }
    return bound;
  }
  bool insertSample(int64_t sn, const MIGRtpsGuid &writer, bool commit) {
    row_.sn = sn;
    row_.timestamp = sn << 32;
    MIGRtpsGuid network;
    MIGRtpsGuid_toNetworkOrder(&network, &writer);
    std::memcpy(row_.guid, &network, sizeof row_.guid);
    const std::vector<unsigned char> key = storedKeyHash(static_cast<uint32_t>(sn % kInstances));
    std::memcpy(row_.keyHash, key.data(), sizeof row_.keyHash);
    std::memset(row_.data, static_cast<int>(sn & 0xFF), sizeof row_.data);
    return run() && (!commit || this->commit());
  }
  // The instance rows of the restore's history.
  bool insertInstances(int count) {
    if (!prepare("INSERT INTO WI" + suffix_ +
                 " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive,lastSourceTimestamp)"
                 " VALUES (?,1,0,NULL,9223372036854775807,0,0,0)")) {
      return false;
    }
    if (!bind(1, SQL_C_BINARY, SQL_VARBINARY, row_.keyHash, sizeof row_.keyHash, &row_.keyHashLength)) return false;
    for (int i = 0; i < count; ++i) {
      const std::vector<unsigned char> key = storedKeyHash(static_cast<uint32_t>(i));
      std::memcpy(row_.keyHash, key.data(), sizeof row_.keyHash);
      if (!run()) return false;
    }
    return commit();
  }
  // The restore's baseline: one UPDATE of every sample row, then one fetch of all their columns
  // in sequence-number order. The rows fetched.
  int64_t updateAndFetchAll() {
    if (!prepare("UPDATE WS" + suffix_ + " SET sample_state = 1") || !run() || !commit()) return -1;
    if (!prepare(std::string("SELECT ") + kSampleColumns + " FROM WS" + suffix_ + " ORDER BY sn")) return -1;
    struct Column {
      SQLSMALLINT cType;
      unsigned char value[kDataSize];
      SQLLEN length;
    };
    static const SQLSMALLINT kTypes[] = {SQL_C_SBIGINT, SQL_C_SBIGINT, SQL_C_SBIGINT, SQL_C_BINARY, SQL_C_BINARY,
                                         SQL_C_SBIGINT, SQL_C_SBIGINT, SQL_C_SBIGINT, SQL_C_SLONG,  SQL_C_BINARY,
                                         SQL_C_BINARY,  SQL_C_SLONG,   SQL_C_SLONG,   SQL_C_SLONG,  SQL_C_SLONG,
                                         SQL_C_SLONG,   SQL_C_SLONG,   SQL_C_BINARY,  SQL_C_BINARY, SQL_C_BINARY,
                                         SQL_C_SLONG,   SQL_C_SLONG};
    std::vector<Column> columns(sizeof kTypes / sizeof kTypes[0]);
    for (size_t i = 0; i < columns.size(); ++i) {
      columns[i].cType = kTypes[i];
      if (d_.SQLBindCol(stmt(), static_cast<SQLUSMALLINT>(i + 1), kTypes[i], columns[i].value,
                        sizeof columns[i].value, &columns[i].length) != SQL_SUCCESS) {
        return -1;
      }
    }
    if (d_.SQLExecute(stmt()) != SQL_SUCCESS) return -1;
    int64_t rows = 0;
    for (SQLRETURN rc = d_.SQLFetch(stmt()); rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
         rc = d_.SQLFetch(stmt())) {
      ++rows;
    }
    d_.SQLFreeStmt(stmt(), SQL_CLOSE);
    return commit() ? rows : -1;
  }
  bool commit() { return d_.SQLTransact(session_.environment(), session_.connection(), SQL_COMMIT) == SQL_SUCCESS; }

 private:
  bool prepare(const std::string &sql) {
    d_.SQLFreeStmt(stmt(), SQL_CLOSE);
    d_.SQLFreeStmt(stmt(), SQL_UNBIND);
    d_.SQLFreeStmt(stmt(), SQL_RESET_PARAMS);
    return d_.SQLPrepare(stmt(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS) == SQL_SUCCESS;
  }
  bool bind(int n, SQLSMALLINT cType, SQLSMALLINT sqlType, void *value, SQLLEN size, SQLLEN *length) {
    return d_.SQLBindParameter(stmt(), static_cast<SQLUSMALLINT>(n), SQL_PARAM_INPUT, cType, sqlType,
                               static_cast<SQLULEN>(size), 0, value, size, length) == SQL_SUCCESS;
  }
  bool run() {
    const SQLRETURN rc = d_.SQLExecute(stmt());
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  }

  struct Row {
    int64_t sn = 0;
    int64_t setFirstSn = -1;
    int64_t timestamp = 0;
    int64_t deadline = INT64_MAX;
    int32_t zero = 0;
    int32_t one = 1;
    unsigned char guid[16] = {};
    SQLLEN guidLength = 16;
    unsigned char keyHash[20] = {};
    SQLLEN keyHashLength = 20;
    unsigned char data[kDataSize] = {};
    SQLLEN dataLength = kDataSize;
    SQLLEN nullLength = SQL_NULL_DATA;
  };
  std::string suffix_;
  korvane::test::OdbcSession session_;
  const DLDRIVEROdbc &d_ = session_.driver();
  SQLHSTMT stmt() const { return session_.statement(); }
  Row row_;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Rounds of kBlock rows through the history, then kBlock through the bare insert, into the same
// table; commits after every row (argument 1) or once per round (100).
void BM_InsertThroughHistoryBesideBareInsert(benchmark::State &state) {
  const Source *s = source(state);
  if (s == nullptr) return;
  const bool everyRow = state.range(1) == 1;
  BenchHistory history(*s);
  if (!history.create(false)) {
    state.SkipWithError("create_history failed");
    return;
  }
  BareConnection bare(*s, history.suffix());
  if (!bare.ok() || !bare.prepareSampleInsert()) {
    state.SkipWithError("bare connection or insert failed");
    return;
  }
  MIGRtpsGuid writer = history.record()->virtualGuid;
  int64_t historySn = 0;
  int64_t bareSn = int64_t{1} << 40;
  Clock::duration historyTime{}, bareTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!history.insert(++historySn, everyRow || i == kBlock - 1)) {
        state.SkipWithError("history insert failed");
        return;
      }
    }
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!bare.insertSample(++bareSn, writer, everyRow || i == kBlock - 1)) {
        state.SkipWithError("bare insert failed");
        return;
      }
    }
    historyTime += middle - start;
    bareTime += Clock::now() - middle;
  }
  const double rows = static_cast<double>(historySn);
  state.SetItemsProcessed(2 * historySn);
  state.counters["history_us_per_row"] = seconds(historyTime) * 1e6 / rows;
  state.counters["bare_us_per_row"] = seconds(bareTime) * 1e6 / rows;
  state.counters["ratio"] = seconds(historyTime) / seconds(bareTime);
  state.counters["goal"] = 1.2;
  state.SetLabel(std::string(s->name) + (everyRow ? ", commit per row" : ", commit per 100 rows"));
}
BENCHMARK(BM_InsertThroughHistoryBesideBareInsert)
    ->ArgsProduct({{0, 1}, {1, 100}})
    ->ArgNames({"postgresql", "commit_every"})
    ->Unit(benchmark::kMicrosecond);

// Restores a stored history of kRestoreSamples over kInstances (creation with "restore" 1, then
// destruction keeping the tables), then runs the baseline on the same rows.
void BM_RestoreBesideUpdateAndOrderedFetch(benchmark::State &state) {
  const Source *s = source(state);
  if (s == nullptr) return;
  BenchHistory history(*s);
  if (!history.create(false)) {
    state.SkipWithError("create_history failed");
    return;
  }
  MIGRtpsGuid writer = history.record()->virtualGuid;
  history.destroy();
  {
    BareConnection bare(*s, history.suffix());
    if (!bare.ok() || !bare.insertInstances(kInstances) || !bare.prepareSampleInsert()) {
      state.SkipWithError("cannot store the history's rows");
      return;
    }
    for (int64_t sn = 1; sn <= kRestoreSamples; ++sn) {
      if (!bare.insertSample(sn, writer, sn % 1000 == 0)) {
        state.SkipWithError("cannot store the history's rows");
        return;
      }
    }
  }
  Clock::duration restoreTime{}, baselineTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool restored = history.create(true);
    const Clock::time_point middle = Clock::now();
    if (!restored || REDASequenceNumber_toInt64(history.record()->nextSn) != kRestoreSamples + 1) {
      state.SkipWithError("restore failed");
      return;
    }
    history.destroy();
    const Clock::time_point baselineStart = Clock::now();
    BareConnection bare(*s, history.suffix());
    if (!bare.ok() || bare.updateAndFetchAll() != kRestoreSamples) {
      state.SkipWithError("baseline failed");
      return;
    }
    restoreTime += middle - start;
    baselineTime += Clock::now() - baselineStart;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["restore_ms"] = seconds(restoreTime) * 1e3 / runs;
  state.counters["baseline_ms"] = seconds(baselineTime) * 1e3 / runs;
  state.counters["ratio"] = seconds(restoreTime) / seconds(baselineTime);
  state.counters["goal"] = s->restoreGoal;
  state.SetLabel(s->name);
}
BENCHMARK(BM_RestoreBesideUpdateAndOrderedFetch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  // The program's driver-manager configuration and cluster: the SQLite data source in write-ahead
  // mode, and the PostgreSQL one when its packages are installed.
  g_postgres = PostgresClusterEnvironment::install(
      {"korvane_odbc_bench_", {{kSqliteDsn, kSqliteFile, 5000, true}}, "korvane_bench", "korvane_bench", 2000});
  g_postgres->SetUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_postgres->TearDown();
  return 0;
}
