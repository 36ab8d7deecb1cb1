// Milestone M5: a durable writer killed with SIGKILL comes back with its samples and its sequence
// numbers. The writer lives in a child process (the test program started again in a child mode,
// participant A with the pair's fixed GUID prefix, on the parent's ports): a keyed reliable
// TRANSIENT_LOCAL KEEP_ALL writer whose history is the database history, with the data source and
// a fixed virtual GUID (which names its tables and its row in WH) in its properties. It writes
// samples 0 to 99 over 10 instances; once the 100th write has returned the parent kills it and
// counts the rows with the database's own client. A second child with the same prefix, virtual
// GUID and data source restores the writer (first and last sequence numbers 1 and 100) and writes
// once more (101); a late reader in the parent (participant B), told of the writer by hand, takes
// all 101 samples in order per instance. The same on PostgreSQL; with batched commits
// ("checkpoint_volume" 10) a writer killed after 95 writes comes back with the 90 committed ones
// and writes 91 next. A VOLATILE writer's rows go once its reader has acknowledged them, a writer
// with a lifespan of 1 s loses its rows at the participant's cleanup pass, and a writer that
// batches is refused and makes no table. Each step is printed; built as
// <build>/presentation/m5_demo and run by CTest as presentation.m5.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "rtps/guid.h"
#include "testsupport/odbc_libraries.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

// The data sources: one SQLite file for the writers that commit every change, one of its own for
// the writer with batched commits (which holds the file's write lock between its commits), and the
// PostgreSQL cluster's.
constexpr const char *kSqliteDsn = "korvane_m5";
constexpr const char *kSqliteFile = "m5.db";
constexpr const char *kBatchedDsn = "korvane_m5_batched";
constexpr const char *kBatchedFile = "m5_batched.db";

// The cluster and the program's driver-manager configuration, made in the parent only (the
// configuration holds the SQLite data sources also where PostgreSQL is not installed): the child
// uses the parent's configuration and cluster, which it inherits with its environment.
PostgresClusterEnvironment *const g_postgres =
    startedInChildMode() ? nullptr
                     : PostgresClusterEnvironment::install(
                           {"korvane_m5_", {{kSqliteDsn, kSqliteFile}, {kBatchedDsn, kBatchedFile}},
                            "korvane_m5_postgres", "korvane_m5"});

// The writer's fixed virtual GUID: its tables are WS<guid>, WI<guid> and DS<guid>.
constexpr MIGRtpsGuid kVirtualGuid = {{0x4B4F5256, 0x414E4535, 0x00000001}, 0x00000102};

std::string tableSuffix() {
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&kVirtualGuid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

constexpr int kInstances = 10;

// Sample i: instance i % 10 (its key octets: the number, then a pattern that makes every octet
// count), the value i.
TestTypeSample sampleOf(int i) {
  TestTypeSample s{};
  s.key[0] = static_cast<uint8_t>(i % kInstances);
  for (int k = 1; k < 8; ++k) s.key[k] = static_cast<uint8_t>(0x50 + k);
  s.value = i;
  return s;
}

// One step of the milestone as the child runs it, handed to the child in its environment
// ("KORVANE_M5_RUN", fields separated by '|').
struct M5Run {
  std::string stage;         // "first", "restart", "volatile" or "lifespan"
  std::string dsn;
  std::string username;      // empty: none
  std::string passwordFile;  // a file (mode 0600) that holds the password; empty: none
  int writes = 100;
  int checkpointVolume = 1;
  int durability = 1;   // 1 TRANSIENT_LOCAL, 0 VOLATILE
  int lifespanSec = -1;  // -1: infinite
  bool batch = false;

  std::string text() const {
    std::ostringstream o;
    o << stage << '|' << dsn << '|' << username << '|' << passwordFile << '|' << writes << '|' << checkpointVolume
      << '|' << durability << '|' << lifespanSec << '|' << (batch ? 1 : 0);
    return o.str();
  }
  static bool parse(const char *text, M5Run *run) {
    if (text == nullptr) return false;
    std::vector<std::string> f;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, '|');) f.push_back(field);
    if (f.size() == 8) f.emplace_back();  // a last empty field
    if (f.size() != 9) return false;
    run->stage = f[0];
    run->dsn = f[1];
    run->username = f[2];
    run->passwordFile = f[3];
    int *const ints[] = {&run->writes, &run->checkpointVolume, &run->durability, &run->lifespanSec};
    for (int i = 0; i < 4; ++i) {
      char *end = nullptr;
      const long v = std::strtol(f[4 + i].c_str(), &end, 10);
      if (end == f[4 + i].c_str() || *end != '\0' || v < -1 || v > 1000000) return false;
      *ints[i] = static_cast<int>(v);
    }
    run->batch = f[8] == "1";
    return !run->dsn.empty() && run->writes > 0 && run->writes < 100000;
  }
};
constexpr const char *kRunVariable = "KORVANE_M5_RUN";

// The run of this process: the parent's current step, or what the child was handed. The writer's
// and reader's property changes read it (they are plain functions).
M5Run g_run;
std::vector<std::pair<std::string, std::string>> g_writerPropertyText;
std::vector<PRESProperty> g_writerProperties;

std::string readPassword(const std::string &file) {
  std::ifstream in(file);
  std::string password;
  std::getline(in, password);
  return password;
}

// The writer's property list of the run (with the password only in the child, which connects).
void makeWriterProperties(bool withPassword) {
  g_writerPropertyText = {
      {PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME},
      {"dds.data_writer.history.odbc_plugin.builtin.dsn", g_run.dsn},
      {"dds.data_writer.history.odbc_plugin.builtin.checkpoint_volume", std::to_string(g_run.checkpointVolume)},
  };
  if (!g_run.username.empty()) {
    g_writerPropertyText.emplace_back("dds.data_writer.history.odbc_plugin.builtin.username", g_run.username);
  }
  if (withPassword && !g_run.passwordFile.empty()) {
    g_writerPropertyText.emplace_back("dds.data_writer.history.odbc_plugin.builtin.password",
                                      readPassword(g_run.passwordFile));
  }
  g_writerProperties.clear();
  for (auto &[name, value] : g_writerPropertyText) g_writerProperties.push_back({name.data(), value.data(), 0});
}

void adjustWriter(PRESPsWriterProperty *w) {
  w->durability.kind = g_run.durability;
  w->property = PRESPropertyQosPolicy{static_cast<uint32_t>(g_writerProperties.size()),
                                      static_cast<uint32_t>(g_writerProperties.size()), g_writerProperties.data(), 0,
                                      0, nullptr};
  w->protocol.virtualGuid = kVirtualGuid;
  if (g_run.lifespanSec >= 0) w->lifespan.duration = QEXNtpTime{g_run.lifespanSec, 0};
  if (g_run.batch) w->batch.enable = 1;
}
void adjustReader(PRESPsReaderProperty *r) { r->durability.kind = g_run.durability; }

// Room for every run's samples, in the writer's history and the reader's store.
constexpr PRESResourceLimitsQosPolicy kLimits = {128, -1, -1, kInstances, -1, -1, -1, 1};

using Clock = std::chrono::steady_clock;

// What the reader took, checked against the run: count samples, the one of value v numbered v + 1,
// of instance v % 10, in write order per instance. The first faults, or empty.
std::string checkTaken(const std::vector<Arrival> &arrivals, int count) {
  std::ostringstream why;
  if (static_cast<int>(arrivals.size()) != count) why << arrivals.size() << " samples taken, not " << count << "; ";
  std::vector<int> seen(count, 0);
  std::map<int, int> lastOfInstance;
  for (const Arrival &a : arrivals) {
    if (a.value < 0 || a.value >= count) {
      why << "a value " << a.value << " that was never written; ";
      continue;
    }
    if (++seen[a.value] == 2) why << "value " << a.value << " twice; ";
    if (a.instance != a.value % kInstances) why << "value " << a.value << " of instance " << a.instance << "; ";
    auto last = lastOfInstance.find(a.instance);
    if (last != lastOfInstance.end() && last->second > a.value) {
      why << "instance " << a.instance << ": " << a.value << " after " << last->second << "; ";
    }
    lastOfInstance[a.instance] = a.value;
    if (a.sn.high != 0 || a.sn.low != static_cast<uint32_t>(a.value) + 1) {
      why << "value " << a.value << " numbered (" << a.sn.high << "," << a.sn.low << "); ";
    }
  }
  return why.str();
}

void step(const char *format, ...) __attribute__((format(printf, 1, 2)));
void step(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::printf("M5: ");
  std::vprintf(format, args);
  std::printf("\n");
  va_end(args);
  std::fflush(stdout);
}

// The pair with the writer's side (A) in the child and the reader's side (B) here.
class M5Durable : public ProcessPairTest {
 protected:
  M5Durable() {
    parentIndex_ = 1;
    pairLimits_ = &kLimits;
    pairReaderKeepsAll_ = true;
    pairWriterAdjust_ = &adjustWriter;
    pairReaderAdjust_ = &adjustReader;
  }
  void SetUp() override {
    if (startedInChildMode()) {
      ASSERT_TRUE(M5Run::parse(std::getenv(kRunVariable), &g_run)) << "the child was handed no run";
      // The parent's driver-manager configuration, with the libraries kept mapped as the parent
      // keeps them.
      ASSERT_EQ("", keepOdbcLibrariesMapped(sqliteOdbcDriverPath(), postgresOdbcDriverPath()));
      makeWriterProperties(true);
    }
    ProcessPairTest::SetUp();
  }

  // --- The parent's side ---

  // A fresh data source for the run: the SQLite file removed, or the PostgreSQL database made
  // anew; false (with the test failed or skipped) when it cannot be had.
  void prepare(const M5Run &run) {
    g_run = run;
    makeWriterProperties(false);
    ASSERT_NE(nullptr, g_postgres);
    if (run.dsn == g_postgres->dsn()) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
      std::string error;
      ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
      return;
    }
    ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) unlink((sqliteFile() + suffix).c_str());
  }
  std::string sqliteFile() const {
    return g_postgres->configurationDirectory() + "/" + (g_run.dsn == kBatchedDsn ? kBatchedFile : kSqliteFile);
  }
  bool onPostgres() const { return g_postgres != nullptr && g_run.dsn == g_postgres->dsn(); }
  const char *databaseName() const { return onPostgres() ? "PostgreSQL" : "SQLite"; }

  // The data source's answer to a query (its first line), through its own client: the sqlite3
  // shell on the file, psql on the cluster. False when the client failed.
  bool query(const std::string &sql, std::string *answer) {
    std::string out;
    const int status = onPostgres() ? g_postgres->psql(sql, &out) : runSqliteShell(sqliteFile(), sql, &out);
    *answer = out.substr(0, out.find('\n'));
    if (status != 0) *answer = out;
    return status == 0;
  }
  // The rows of the writer's sample table; -1 when the client failed (its output then in *why).
  int sampleRows(std::string *why = nullptr) {
    std::string answer;
    if (!query("SELECT COUNT(*) FROM WS" + tableSuffix() + ";", &answer)) {
      if (why != nullptr) *why = answer;
      return -1;
    }
    return std::atoi(answer.c_str());
  }

  // Starts the child for the run's stage.
  void startStage(M5Run run, const char *stage) {
    run.stage = stage;
    g_run.stage = stage;
    ASSERT_EQ(0, setenv(kRunVariable, run.text().c_str(), 1));
    startChild("m5_writer");
    unsetenv(kRunVariable);
  }
  // Waits (at most 60 s) for the child's report: its words.
  std::vector<long> waitForReport(const char *what) {
    std::vector<long> words;
    bool ended = false;
    if (!waitUntil(
            [&] {
              ended = childEnded();
              return ended || access(resultFile().c_str(), F_OK) == 0;
            },
            60000) ||
        access(resultFile().c_str(), F_OK) != 0) {
      ADD_FAILURE() << "the writer's process did not report " << what << (ended ? " (it ended)" : "");
      return words;
    }
    std::ifstream in(resultFile());
    std::string tag;
    in >> tag;
    EXPECT_EQ(what, tag);
    for (long w = 0; in >> w;) words.push_back(w);
    std::remove(resultFile().c_str());
    return words;
  }
  // Whether the child has ended (it is left for its reaping).
  bool childEnded() const {
    siginfo_t info{};
    return child_.running() &&
           waitid(P_PID, static_cast<id_t>(child_.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  }
  // Takes (at most 60 s) until count samples arrived.
  std::vector<Arrival> takeAll(int count) {
    std::vector<Arrival> arrivals;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (static_cast<int>(arrivals.size()) < count && Clock::now() < deadline) {
      const int taken = takeAvailable(b_.endpoint, &arrivals, worker_);
      if (taken < 0) {
        ADD_FAILURE() << "the take failed";
        break;
      }
      if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return arrivals;
  }

  // The first child writes run.writes samples and is killed once its last write has returned; the
  // data source then holds committedRows rows. The second child restores the writer and writes
  // once more; the late reader here takes every sample.
  void killAndRestart(const M5Run &run, int committedRows) {
    prepare(run);
    if (HasFatalFailure() || IsSkipped()) return;
    step("[%s, data source \"%s\", checkpoint_volume %d] tables WS/WI/DS%s", databaseName(), run.dsn.c_str(),
         run.checkpointVolume, tableSuffix().c_str());
    startStage(run, "first");
    if (HasFatalFailure()) return;
    const std::vector<long> wrote = waitForReport("wrote");
    ASSERT_EQ(2u, wrote.size());
    step("writer process %d wrote samples 0-%d over %d instances; its last write returned with sn %ld",
         static_cast<int>(child_.pid()), run.writes - 1, kInstances, wrote[1]);
    EXPECT_EQ(run.writes, wrote[0]);
    EXPECT_EQ(run.writes, wrote[1]);
    const pid_t killed = child_.pid();
    child_.finish(0);  // SIGKILL, then reaped
    step("sent SIGKILL to writer process %d", static_cast<int>(killed));
    std::string why;
    const int rows = sampleRows(&why);
    step("%s's client counts %d rows in WS%s", onPostgres() ? "psql" : "sqlite3", rows, tableSuffix().c_str());
    EXPECT_EQ(committedRows, rows) << why;

    startStage(run, "restart");
    if (HasFatalFailure()) return;
    const std::vector<long> restored = waitForReport("restored");
    ASSERT_EQ(3u, restored.size());
    step("writer process %d, same prefix, virtual GUID and data source: the restored writer's first sn %ld, last "
         "sn %ld; its next write (value %d) got sn %ld",
         static_cast<int>(child_.pid()), restored[0], restored[1], committedRows, restored[2]);
    EXPECT_EQ(1, restored[0]);
    EXPECT_EQ(committedRows, restored[1]);
    EXPECT_EQ(committedRows + 1, restored[2]);

    createAndAssertEndpoints();
    if (HasFatalFailure()) return;
    const std::vector<Arrival> arrivals = takeAll(committedRows + 1);
    std::map<int, std::string> perInstance;
    for (const Arrival &a : arrivals) perInstance[a.instance] += " " + std::to_string(a.value);
    step("the late reader took %zu samples; per instance, in the order taken:", arrivals.size());
    for (const auto &[instance, values] : perInstance) std::printf("M5:   instance %d:%s\n", instance, values.c_str());
    EXPECT_EQ("", checkTaken(arrivals, committedRows + 1)) << log_.text();
    if (arrivals.size() == static_cast<size_t>(committedRows + 1)) {
      step("sn 1-%d in order per instance, values 0-%d", committedRows + 1, committedRows);
    }
    child_.release();
    EXPECT_EQ(0, child_.finish(30000)) << "the writer's process failed";
  }

  M5Run sqliteRun(const char *dsn = kSqliteDsn) const {
    M5Run run;
    run.dsn = dsn;
    return run;
  }

  // --- The child's side ---

  // The own writer's first and last sequence numbers.
  std::pair<int64_t, int64_t> writerSns() {
    std::pair<int64_t, int64_t> sns{-1, -1};
    PairParticipant_withEndpointRecord<PRESPsServiceWriterRW>(a_, worker_, [&](PRESPsServiceWriterRW *rw) {
      const REDASequenceNumber first =
          rw->_rtpsWriters.firstSn != nullptr ? rw->_rtpsWriters.firstSn[0] : rw->_rtpsWriters.inlineSn[0];
      sns = {REDASequenceNumber_toInt64(first), REDASequenceNumber_toInt64(*PRESPsServiceWriterRW_getLastSn(rw, 0))};
    });
    return sns;
  }
  // Writes the values from first to last (not included); the last write's sequence number.
  int64_t writeValues(int first, int last) {
    for (int i = first; i < last; ++i) {
      int32_t failReason = 0;
      EXPECT_EQ(1, writeTestSample(a_.endpoint, sampleOf(i), worker_, &failReason))
          << "value " << i << ": " << std::hex << failReason << "\n" << log_.text();
      if (HasFailure()) return -1;
    }
    return writerSns().second;
  }
  // The file that lets the child end after its second report: beside its result file. The parent
  // makes it; the child removes it, so that the child's directory is left as it was made.
  std::string finishFile() const { return resultFile() + ".finish"; }
  // Leaves the report for the parent, whole or not at all.
  void report(const std::string &text) {
    {
      std::ofstream out(resultFile() + ".part");
      out << text << '\n';
    }
    std::rename((resultFile() + ".part").c_str(), resultFile().c_str());
  }
};

// The writer's process.
KORVANE_CHILD_MODE(m5_writer) { return ProcessPair_runChild(argc, argv, "M5Durable.DISABLED_WriterInTheChild"); }

// A committed change survives the kill: 100 writes, 100 rows, restored as sn 1-100.
TEST_F(M5Durable, AKilledWriterComesBackWithItsSamplesOnSqlite) { killAndRestart(sqliteRun(), 100); }

TEST_F(M5Durable, AKilledWriterComesBackWithItsSamplesOnPostgresql) {
  ASSERT_NE(nullptr, g_postgres);
  M5Run run;
  run.dsn = g_postgres->dsn();
  run.username = g_postgres->user();
  run.passwordFile = g_postgres->clusterDirectory() + "/pw";
  killAndRestart(run, 100);
}

// With batched commits the changes since the last checkpoint are lost with the process: 95
// writes, 90 rows; the restored writer numbers its next sample 91 again.
TEST_F(M5Durable, ABatchedWriterLosesItsUncommittedChangesAndNumbersThemAgain) {
  M5Run run = sqliteRun(kBatchedDsn);
  run.writes = 95;
  run.checkpointVolume = 10;
  killAndRestart(run, 90);
}

// A VOLATILE writer keeps a sample's row only until its reader has acknowledged it.
TEST_F(M5Durable, AVolatileWritersRowsGoOnceItsReaderAcknowledged) {
  M5Run run = sqliteRun();
  run.durability = 0;
  run.writes = 20;
  prepare(run);
  if (HasFatalFailure()) return;
  startStage(run, "volatile");
  if (HasFatalFailure()) return;
  createAndAssertEndpoints();
  if (HasFatalFailure()) return;
  const std::vector<long> wrote = waitForReport("wrote");
  ASSERT_EQ(2u, wrote.size());
  step("[VOLATILE writer] wrote %ld samples to the matched reader, the last with sn %ld", wrote[0], wrote[1]);
  const std::vector<Arrival> arrivals = takeAll(run.writes);
  EXPECT_EQ("", checkTaken(arrivals, run.writes));
  std::string why;
  int rows = -1;
  EXPECT_TRUE(waitUntil([&] { return (rows = sampleRows(&why)) == 0; }, 30000))
      << rows << " rows left: " << why << "\n" << log_.text();
  step("the reader took %zu samples and acknowledged them: %d rows left in WS%s", arrivals.size(), rows,
       tableSuffix().c_str());
  child_.release();
  EXPECT_EQ(0, child_.finish(30000)) << "the writer's process failed";
}

// A writer with a lifespan of 1 s: its rows stay until the participant's cleanup pass after they
// expired, which removes them.
TEST_F(M5Durable, AWriterWithLifespanLosesItsRowsAtTheCleanupPass) {
  M5Run run = sqliteRun();
  run.lifespanSec = 1;
  run.writes = 10;
  prepare(run);
  if (HasFatalFailure()) return;
  startStage(run, "lifespan");
  if (HasFatalFailure()) return;
  const std::vector<long> wrote = waitForReport("wrote");
  ASSERT_EQ(2u, wrote.size());
  std::string why;
  const int before = sampleRows(&why);
  step("[lifespan 1 s] wrote %ld samples: %d rows in WS%s", wrote[0], before, tableSuffix().c_str());
  EXPECT_EQ(run.writes, before) << why;
  child_.release();
  waitForReport("pruned");
  const int after = sampleRows(&why);
  step("after the samples expired, the participant's cleanup pass: %d rows left", after);
  EXPECT_EQ(0, after) << why;
  std::ofstream(finishFile()) << "done\n";
  EXPECT_EQ(0, child_.finish(30000)) << "the writer's process failed";
}

// A writer that batches is refused at its enabling and makes no table.
TEST_F(M5Durable, ABatchingWriterIsRefusedAndMakesNoTable) {
  M5Run run = sqliteRun();
  run.batch = true;
  prepare(run);
  if (HasFatalFailure()) return;
  ASSERT_NE(nullptr, createPairWriter(nullptr, own()));
  // The publisher's enabling enables its writer, which is refused.
  int failReason = 0;
  own()->ops()->enableGroup(own()->ops(), &failReason, own()->group, worker_);
  EXPECT_NE(PRES_ENTITY_STATE_ENABLED, own()->endpoint->parent.state.load());
  EXPECT_EQ(0, own()->ops()->enableLocalEndpoint(own()->ops(), &failReason, own()->endpoint, worker_));
  EXPECT_TRUE(log_.contains("unsupported durable writer history and batching")) << log_.text();
  std::string tables;
  EXPECT_TRUE(query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%" + tableSuffix() + "';", &tables))
      << tables;
  EXPECT_EQ("0", tables);
  step("[batching writer] refused: \"unsupported durable writer history and batching\"; tables named after it: %s",
       tables.c_str());
}

// The writer's side, run only in the child, as the run's stage says.
TEST_F(M5Durable, DISABLED_WriterInTheChild) {
  ASSERT_TRUE(isChild()) << "run only in a child process";
  createAndAssertEndpoints();
  if (HasFatalFailure()) return;
  const std::pair<int64_t, int64_t> sns = writerSns();
  std::printf("M5 writer: enabled over \"%s\" with first sn %lld, last sn %lld\n", g_run.dsn.c_str(),
              static_cast<long long>(sns.first), static_cast<long long>(sns.second));
  std::fflush(stdout);
  if (g_run.stage == "restart") {
    const int restored = static_cast<int>(sns.second);
    const int64_t next = writeValues(restored, restored + 1);
    if (HasFailure()) return;
    report("restored " + std::to_string(sns.first) + " " + std::to_string(sns.second) + " " + std::to_string(next));
    EXPECT_TRUE(waitForRelease(120000)) << "the reader's process did not let the writer finish";
    return;
  }
  if (g_run.stage == "volatile") {
    ASSERT_TRUE(waitUntil([&] { return PairParticipant_writerHeardAcknack(a_, worker_); }, 20000))
        << "no ACKNACK from the parent's reader\n"
        << log_.text();
  }
  const int64_t last = writeValues(0, g_run.writes);
  if (HasFailure()) return;
  const auto lastWrite = Clock::now();
  report("wrote " + std::to_string(g_run.writes) + " " + std::to_string(last));
  // The first stage is killed while it waits.
  EXPECT_TRUE(waitForRelease(120000)) << "the parent did not let the writer finish";
  if (g_run.stage == "lifespan") {
    // The pass the participant's owner runs every cleanup period, once the samples expired.
    std::this_thread::sleep_until(lastWrite + std::chrono::seconds(g_run.lifespanSec) + std::chrono::milliseconds(200));
    PRESParticipant_cleanup(a_.participant, worker_);
    // The parent counts the rows now: the writer's deletion at the test's end disposes its
    // instances, which writes samples of its own.
    report("pruned");
    EXPECT_TRUE(waitUntil([&] { return access(finishFile().c_str(), F_OK) == 0; }, 60000))
        << "the parent did not let the writer finish";
    std::remove(finishFile().c_str());
  }
}

}  // namespace
}  // namespace korvane::test
