// Adding samples to the database-kept writer history: one table of sample kinds over writer kinds
// with the rows each leaves (WS sample rows and their states, WI instance rows, the WH row), read
// back with the sqlite3 CLI or psql; coherent sets; the arguments each operation refuses; and, on
// the recording driver, what a failed insert leaves (the error state) and the commits it makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/odbc_add.h"
#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_ack_fixture.h"
#include "history/tests/odbc_history_property.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

// Each test fills a writer property, creates one history over it, sends writes through
// AddFixture::add and compares return codes, in-memory counters and stored rows. AddFixture owns
// the plug-in and the history, so a history can be destroyed and created again within a test; the
// property has to be complete before create(). OdbcHistoryAddTest runs the same tests against real
// databases and reads the tables through a second connection, while OdbcHistoryAddFakeTest counts
// statements and transactions on a recording driver. The serialized length is a file-wide variable
// that the listener callback reads and each new AddFixture resets.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;
using Attributes = korvane::test::OdbcAttributes;

constexpr const char *kSqliteDsn = "korvane_odbc_add";
constexpr const char *kSqliteFile = "odbc_add.db";

// Initialised at namespace scope, ahead of the tests. The DSN and file name are the ones SetUp
// hands to AckDataSource, so both places have to use the same constants.
PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_odbc_add_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

using korvane::test::AckDatabase;
using korvane::test::AckDataSource;
using HeapBalance = korvane::test::AckHeapBalance;

const MIGRtpsGuid kWriter = korvane::test::kAckWriter;
const MIGRtpsGuid kVirtual = korvane::test::kAckVirtual;
const MIGRtpsGuid kReader = korvane::test::kReaderA;

// The writer's exclusive area as the connections key it; nothing here enters it.
int g_area = 0;
// Only the address serves, as a key: g_area is an int and must not be entered or dereferenced as a
// REDAExclusiveArea.
REDAExclusiveArea *area() { return reinterpret_cast<REDAExclusiveArea *>(&g_area); }

std::string tableSuffix(const MIGRtpsGuid &guid) { return korvane::test::ackTableSuffix(guid); }

// One add_sample of a test: its kind and instance, and what sets it apart.
struct Write {
  ZOVA_WriterHistory_SampleKind kind = ZOVA_WRITERHISTORY_DATA_SAMPLE;
  uint32_t instance = 1;
  // Any negative value makes add() pass a null timestamp; 0 is a real timestamp.
  int32_t sourceSeconds = -1;  // -1: no source timestamp
  bool directed = false;        // for one reader
  // The return code the table test compares with; add() itself does not look at it.
  int32_t expected = ZOVA_WRITERHISTORY_RETCODE_OK;
  // Borrowed, so the info has to outlive the add() call that uses it.
  const ZOVA_WriterHistory_OriginalWriterInfo *original = nullptr;
};

Write data(uint32_t instance, int32_t expected = 0) { return Write{ZOVA_WRITERHISTORY_DATA_SAMPLE, instance, -1, false, expected}; }
// The seconds must not be negative, or the write goes out without a timestamp.
Write at(uint32_t instance, int32_t seconds, int32_t expected = 0) {
  return Write{ZOVA_WRITERHISTORY_DATA_SAMPLE, instance, seconds, false, expected};
}
Write of(ZOVA_WriterHistory_SampleKind kind, uint32_t instance, bool directed = false, int32_t expected = 0) {
  return Write{kind, instance, -1, directed, expected};
}

// The serialized data the listener makes of a sample: the 4 bytes of its user data (an int), then
// filler up to g_dataLength bytes.
int32_t g_dataLength = 4;

// Installed as the listener's initialize_sample, so it runs inside add_sample and decides which
// bytes and which length the history gets to store.
int serializeSample(ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *sample, ZOVA_WriterHistory_Instance *,
                    int, void *, const ZOVA_WriterHistory_OriginalWriterInfo *,
                    const ZOVA_WriterHistory_OriginalWriterInfo *, void *, const ZOVA_WriterHistory_WriteParams *,
                    const void *userData) {
  sample->userData = userData;
  REDABuffer &data = sample->serializedData[0].buffer;
  // A write without user data, or a buffer with no room for the int, leaves buffer and length as
  // they came.
  if (userData != nullptr && data.pointer != nullptr && data.length >= 4) {
    // At this point data.length is still the room in the buffer, so the fill covers exactly the
    // buffer; it has to come before the length is replaced below.
    std::memset(data.pointer, 0xEE, static_cast<size_t>(data.length));
    std::memcpy(data.pointer, userData, 4);
    // The length is set without regard to the room: with g_dataLength at 65 the sample claims more
    // than was written, and nothing is written past the buffer here.
    data.length = g_dataLength;
  }
  return 0;
}

// The plug-in, one history over it, the harness's listener and clock, and the writer's property.
class AddFixture {
 public:
  // Without a writer side the plug-in has no event thread (and the area is a mere key).
  explicit AddFixture(korvane::test::WriterSide *side = nullptr) : side_(side) {
    // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
    // stand in a constructor. If creation fails plugin_ may stay null, which the destructor allows
    // for.
    if (side == nullptr) {
      EXPECT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    } else if (WriterHistoryOdbcPlugin *p = korvane::test::makePlugin(side, korvane::test::Attributes{})) {
      // The fixture works through the embedded parent, the method table shared with the plug-in
      // made without a writer side.
      plugin_ = &p->parent;
    }
    // Set before create() passes the harness on, so the history has this callback from its first
    // sample.
    harness_.listener.initialize_sample = serializeSample;
    // Undoes the 65 that TheDataIsStoredAsSerialized leaves behind; without it the outcome of
    // later tests would depend on the order they run in.
    g_dataLength = 4;
  }
  // The history goes before the plug-in it was created from. The history's return code is dropped
  // here, so a test that cares about it calls destroy() itself.
  ~AddFixture() {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
    }
  }

  // Keep all, reliable, transient local or volatile, keyed or not.
  ZOVA_WriterHistory_Property &make(bool keyed, bool durable = true) {
    property_.make(harness_, keyed, durable);
    // Returned by reference so that a test can adjust single fields between make() and create().
    return property_.get();
  }
  // For changes between destroy() and create() that should keep the rest of the property, which
  // calling make() again would fill in anew.
  ZOVA_WriterHistory_Property &property() { return property_.get(); }

  // The history is stored in history_ without destroying an earlier one, so destroy() has to come
  // before a second create().
  int32_t create(const Attributes &attributes) {
    return korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_, attributes, kWriter, kVirtual,
                                             side_ != nullptr ? side_->area : area());
  }
  // Can be called repeatedly: without a history it returns 0.
  int32_t destroy() {
    int32_t rc = 0;
    if (history_ != nullptr) {
      rc = WriterHistoryOdbcPlugin_destroyHistory(plugin_, history_);
      // Cleared whatever the return code is, so the destructor does not destroy the same history
      // twice.
      history_ = nullptr;
    }
    return rc;
  }

  // add_sample through the method table; a lent sample goes straight back, as the driver gives it
  // back once it is sent.
  int32_t add(const Write &w, REDASequenceNumber *firstAvailable = nullptr) {
    // An unkeyed writer gets key hash 0 whatever instance the write names, because it refuses any
    // other hash. This lets tests that loop over keyed and unkeyed writers use data(1) for both.
    const MIGRtpsKeyHash key =
        property_.get().singleInstance ? korvane::history_harness::HistoryHarness::keyHash(0)
                                       : korvane::history_harness::HistoryHarness::keyHash(w.instance);
    // Built for every write, even with -1 seconds, but passed on only when the seconds are not
    // negative.
    const QEXNtpTime source = {w.sourceSeconds, 0};
    // Starts at -1 so that the check below also proves the call set the count, to 1 on success and
    // to 0 on a refusal.
    int32_t count = -1;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstVirtual{};
    // An end-of-set marker goes without a key hash. The 1 near the end lets the write register an
    // instance it does not know; AnUnknownInstanceWithoutAutoRegistration passes 0 there and gets
    // "instance not found". The virtual counterpart of the first available number is asked for
    // only together with that number.
    const int32_t rc = plugin_->add_sample(
        plugin_, &count, &sample, &session, firstAvailable, firstAvailable != nullptr ? &firstVirtual : nullptr,
        history_, w.kind, w.kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE ? nullptr : &key,
        w.sourceSeconds >= 0 ? &source : nullptr, nullptr, &harness_.userData, nullptr, &harness_.filterStatus,
        w.directed ? &kReader : nullptr, w.original, nullptr, &harness_.clock.now, 0, 1, nullptr, nullptr);
    EXPECT_EQ(rc == 0 ? 1 : 0, count);
    // A refused write must not lend a sample, since nothing would give it back.
    EXPECT_EQ(rc == 0, sample != nullptr);
    if (sample != nullptr) {
      // Read before the loan is returned, as the sample belongs to the history again afterwards.
      // After a refused write lastSn_ keeps the number of the last successful one.
      lastSn_ = sample->sn;
      int32_t reusable = 0;
      // Returning the loan at once also matters to the result: with ackOnLoanReturn set it is what
      // acknowledges the sample.
      EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, &harness_.clock.now));
    }
    return rc;
  }
  int32_t beginCoherentSet() { return plugin_->begin_coherent_changes(plugin_, history_); }
  // The argument is the first number still needed, so it lies one past the last acknowledged
  // sample: acknowledge(3) releases sn 1 and 2.
  int32_t acknowledge(int64_t firstNonReclaimableSn) {
    int32_t reusable = 0;
    REDASequenceNumber virtualSn{};
    const REDASequenceNumber sn = REDASequenceNumber_fromInt64(firstNonReclaimableSn);
    return plugin_->change_first_non_reclaimable_sn(plugin_, &reusable, &virtualSn, history_, 0, nullptr, 0, &sn,
                                                    &harness_.clock.now);
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  ZOVA_WriterHistory_Handle *handle() { return history_; }
  // Gives access to the in-memory counters and the error flag, to be compared with the rows. Only
  // valid while a history exists.
  WriterHistoryOdbcHistory &me() { return *static_cast<WriterHistoryOdbcHistory *>(history_); }
  korvane::history_harness::HistoryHarness &harness() { return harness_; }
  int64_t lastSn() const { return REDASequenceNumber_toInt64(lastSn_); }

 private:
  korvane::history_harness::HistoryHarness harness_;
  // Borrowed and may be null. The caller keeps it alive until the fixture is gone.
  korvane::test::WriterSide *side_ = nullptr;
  // Owned, and destroyed in the destructor body while the harness and the property are still
  // alive.
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  korvane::test::OdbcHistoryProperty property_;
  REDASequenceNumber lastSn_{};
};

// ---------------------------------------------------------------------------------------------
// On a real database: SQLite through the driver manager, and the private PostgreSQL cluster.

struct Target {
  AckDatabase database;
  // Chooses the value of the in_memory_state attribute; the expected rows are the same either way.
  bool inMemoryState;
};

// Builds the test name suffix, which googletest wants unique and free of punctuation: {Sqlite,
// false} gives "SqliteDatabase".
std::string targetName(const ::testing::TestParamInfo<Target> &info) {
  return std::string(info.param.database == AckDatabase::Sqlite ? "Sqlite" : "Postgres") +
         (info.param.inMemoryState ? "InMemoryState" : "Database");
}

class OdbcHistoryAddTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    if (GetParam().database == AckDatabase::Postgres) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
    }
    source_ = AckDataSource{GetParam().database, g_postgres, kSqliteDsn, kSqliteFile};
    std::string reason;
    // The database has to be ready before a history connects; a failure ends SetUp here, leaving
    // heap_ and fixture_ null.
    ASSERT_TRUE(source_.prepare(&reason)) << reason;
    // Created before the plug-in and released after it, so that everything the plug-in allocates
    // and frees falls within its span.
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<AddFixture>();
  }
  void TearDown() override {
    // The order matters: the plug-in has to be gone before the heap balance ends.
    fixture_.reset();
    heap_.reset();
  }

  // With cleanup on destroy and no restore, a history created again under the same GUIDs starts
  // empty at sn 1. The tests that loop over several histories rely on this.
  Attributes attributes() const {
    return source_.attributes({{"cleanup_on_destroy", "1"},
                               {"restore", "0"},
                               {"in_memory_state", GetParam().inMemoryState ? "1" : "0"}});
  }
  std::string query(const std::string &sql) const { return source_.query(sql); }
  // With separate connections every addition is committed when it returns: another connection can
  // take the database's write lock at once (SQLite, busy timeout 0).
  void expectCommitted() const {
    // BEGIN IMMEDIATE asks for SQLite's write lock, and a zero timeout makes it fail at once if
    // the history still holds a transaction open. The ROLLBACK gives the lock back, so the probe
    // changes nothing. For PostgreSQL nothing is checked.
    if (GetParam().database == AckDatabase::Sqlite) {
      std::string out;
      EXPECT_EQ(0, korvane::test::runSqliteShell(source_.sqliteFile, ".timeout 0\nBEGIN IMMEDIATE;\nROLLBACK;", &out))
          << out;
    }
  }
  // One line per row with a newline after each, so an empty table gives an empty string. The table
  // name ends in the virtual GUID, not the writer's own.
  std::string samples() const {
    return query("SELECT sn, kind, sample_state FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;");
  }
  // Sorted by state and not by key, so the lines do not follow instance numbers: with instance 1
  // unregistered and 2 registered the result is "0|0" and then "1|0".
  std::string instances() const {
    return query("SELECT registered, disposed FROM WI" + tableSuffix(kVirtual) + " ORDER BY alive, registered;");
  }
  // Reads the stored value, which can lag behind lastAvailableSn in memory: it stays 0 through
  // additions that do not rewrite the WH row.
  std::string lastAvailableSn() const {
    return query("SELECT last_available_sn FROM WH WHERE id='" + tableSuffix(kVirtual) + "';");
  }

  korvane::test::HistoryLogCapture log_;
  AckDataSource source_;
  std::unique_ptr<HeapBalance> heap_;
  // Declared after heap_, so that even without TearDown it would be destroyed first.
  std::unique_ptr<AddFixture> fixture_;
};

// One writer and a script of writes: the rows they leave.
struct WriterCase {
  const char *name;
  bool keyed;
  bool durable;
  // Runs after make() and before create(). It is called for every case, so it must not be empty.
  std::function<void(ZOVA_WriterHistory_Property &)> configure;
  // Applied in order on a fresh history, so accepted writes are numbered from sn 1.
  std::vector<Write> writes;
  const char *samples;    // "sn|kind|sample_state" lines
  const char *instances;  // "registered|disposed" lines; null: no instance table
  const char *lastAvailableSn;
};

// The sample counts as acknowledged as soon as its loan is returned, which add() does straight
// away.
void bestEffort(ZOVA_WriterHistory_Property &p) { p.ackOnLoanReturn = 1; }
// Kind 0 is keep last; make() sets up keep all, so both fields have to be changed.
void keepLastOne(ZOVA_WriterHistory_Property &p) {
  p.historyKind = 0;
  p.historyDepth = 1;
}
// Stands in for cases without changes, because calling an empty std::function would throw.
void nothing(ZOVA_WriterHistory_Property &) {}

// The kind column reads 0 data, 1 unregister, 2 dispose, 3 dispose and unregister. As an example,
// keep last 1 writes instances 1, 2, 1, 1 as sn 1 to 4: sn 3 replaces 1 and sn 4 replaces 3, so
// rows 2 and 4 remain. An expired sample uses up its number, so the dispose after it is sn 2,
// whereas a write refused for resources or order does not, so the next accepted write follows
// without a gap.
const WriterCase kWriterCases[] = {
    {"reliable keyed transient local keeps every sample as elapsed, one row per instance", true, true, nothing,
     {data(1), data(2), data(1)}, "1|0|2\n2|0|2\n3|0|2\n", "1|0\n1|0\n", "0\n"},
    {"reliable unkeyed", false, true, nothing, {data(0), data(0)}, "1|0|2\n2|0|2\n", nullptr, "0\n"},
    {"reliable volatile", true, false, nothing, {data(1), data(1)}, "1|0|2\n2|0|2\n", "1|0\n", "0\n"},
    {"best effort transient local keeps if possible", true, true, bestEffort, {data(1), data(2)}, "1|0|4\n2|0|4\n",
     "1|0\n1|0\n", "0\n"},
    {"best effort volatile stores no sample and rewrites the WH row each add", true, false, bestEffort,
     {data(1), data(2), data(1)}, "", "1|0\n1|0\n", "3\n"},
    {"best effort volatile unkeyed", false, false, bestEffort, {data(0), data(0)}, "", nullptr, "2\n"},
    {"keep last 1 replaces the instance's sample", true, true, keepLastOne, {data(1), data(2), data(1), data(1)},
     "2|0|2\n4|0|2\n", "1|0\n1|0\n", "0\n"},
    // Each replaced sample was the last row: its removal wrote the WH row with the sn before the new one.
    {"keep last 1 unkeyed", false, true, keepLastOne, {data(0), data(0), data(0)}, "3|0|2\n", nullptr, "2\n"},
    {"a zero lifespan expires the data sample and consumes its sn", true, true,
     [](ZOVA_WriterHistory_Property &p) { p.lifespan = {0, 0}; },
     {data(1, ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED), of(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 1)}, "2|2|2\n",
     "1|1\n", "0\n"},
    {"an instance past the maximum with unregistered-instance replacement is out of resources", true, true,
     [](ZOVA_WriterHistory_Property &p) {
       // Instances 1 and 2 fill the limit, so the write of instance 3 is refused and the last
       // write of instance 1 gets sn 3.
       p.instanceCount.maximalCount = 2;
       // Only unregistered instances may be replaced, and both known ones are still registered.
       p.instanceReplacementKind = 0;
     },
     {data(1), data(2), data(3, ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES), data(1)}, "1|0|2\n2|0|2\n3|0|2\n",
     "1|0\n1|0\n", "0\n"},
    {"a directed unregister keeps the instance registered", true, true, nothing,
     {data(1), of(ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 1, true)}, "1|0|2\n2|1|2\n", "1|0\n", "0\n"},
    {"an undirected unregister rewrites the instance row", true, true, nothing,
     {data(1), of(ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 1)}, "1|0|2\n2|1|2\n", "0|0\n", "0\n"},
    {"the unregistered instance's row goes with its last sample row", true, false,
     [](ZOVA_WriterHistory_Property &p) { p.ackOnLoanReturn = 1; },
     {data(1), data(2), of(ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 1)}, "", "1|0\n", "3\n"},
    {"a dispose marks the instance row", true, true, nothing, {data(1), of(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 1)},
     "1|0|2\n2|2|2\n", "1|1\n", "0\n"},
    {"data after a dispose clears the mark in the row (disposed-instance replacement)", true, true,
     [](ZOVA_WriterHistory_Property &p) { p.instanceReplacementKind = 2; },
     {data(1), of(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 1), data(1)}, "1|0|2\n2|2|2\n3|0|2\n", "1|0\n", "0\n"},
    {"a dispose-unregister unregisters and disposes", true, true, nothing,
     {data(1), of(ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE, 1)}, "1|0|2\n2|3|2\n", "0|1\n", "0\n"},
    {"out of order by source timestamp (no tolerance) is refused", true, true,
     [](ZOVA_WriterHistory_Property &p) {
       p.destinationOrderBySourceTimestamp = 1;
       // With zero tolerance an equal timestamp still passes: 10 after 10 on instance 1 is
       // accepted and 9 after 10 is not. Instance 2 may start at 9, as the order is kept per
       // instance.
       p.sourceTimestampTolerance = {0, 0};
     },
     {at(1, 10), at(1, 9, ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER), at(2, 9), at(1, 10)}, "1|0|2\n2|0|2\n3|0|2\n",
     "1|0\n1|0\n", "0\n"},
};

TEST_P(OdbcHistoryAddTest, EachWriterKindLeavesItsRows) {
  for (const WriterCase &c : kWriterCases) {
    SCOPED_TRACE(c.name);
    c.configure(fixture_->make(c.keyed, c.durable));
    // Fatal, because the writes below need a history.
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
    for (size_t i = 0; i < c.writes.size(); ++i) {
      EXPECT_EQ(c.writes[i].expected, fixture_->add(c.writes[i])) << "write " << i << "\n" << log_.text();
      // Checked after refused writes too: they must not leave a transaction open either.
      expectCommitted();
    }
    // None of the outcomes in the table, refusals included, counts as an error of the history.
    EXPECT_EQ(0, fixture_->me().inErrorState.load()) << log_.text();
    EXPECT_EQ(c.samples, samples());
    // An unkeyed writer has no WI table to query.
    if (c.instances != nullptr) {
      EXPECT_EQ(c.instances, instances());
    }
    EXPECT_EQ(c.lastAvailableSn, lastAvailableSn());
    // Drops this case's tables, so that the next one, which uses the same GUIDs, starts from sn 1.
    ASSERT_EQ(0, fixture_->destroy()) << log_.text();
  }
}

TEST_P(OdbcHistoryAddTest, TheWarningsOfTheOrdinaryOutcomes) {
  fixture_->make(true).lifespan = {0, 0};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // Drops what creation logged, so that a match below can only come from the addition.
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED, fixture_->add(data(1)));
  EXPECT_TRUE(log_.contains("lifespan expired")) << log_.text();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED, fixture_->add(data(1)));
  // The expired samples took sn 1 and 2; the next stored one gets 3, the first available moves on.
  REDASequenceNumber first{};
  // The zero lifespan applies to data samples; a dispose is stored all the same.
  EXPECT_EQ(0, fixture_->add(of(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 1), &first));
  EXPECT_EQ(3, fixture_->lastSn());
  EXPECT_EQ(3, REDASequenceNumber_toInt64(first));
  EXPECT_EQ("3|2|2\n", samples());
}

TEST_P(OdbcHistoryAddTest, KeepLastMovesTheFirstAvailableSnWithTheReplacedSample) {
  for (const bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "keyed" : "unkeyed");
    // Applied after make(), which would otherwise put keep all back.
    keepLastOne(fixture_->make(keyed));
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
    REDASequenceNumber first{};
    for (int64_t sn = 1; sn <= 3; ++sn) {
      // With depth 1 each write displaces the one before it, so the first available number is that
      // of the write itself: 1, 2, 3. For the unkeyed writer add() turns instance 1 into key hash
      // 0.
      EXPECT_EQ(0, fixture_->add(data(1), &first));
      EXPECT_EQ(sn, REDASequenceNumber_toInt64(first));
    }
    // The counter in memory has to agree with the single row left in the table.
    EXPECT_EQ(1, fixture_->me().sampleCount);
    EXPECT_EQ("3|0|2\n", samples());
    ASSERT_EQ(0, fixture_->destroy());
  }
}

TEST_P(OdbcHistoryAddTest, OriginalWritersNumberTheirSamples) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // The writer's own virtual GUID with a sequence number: the history goes on from there.
  const ZOVA_WriterHistory_OriginalWriterInfo own = {kVirtual, REDASequenceNumber_fromInt64(10)};
  Write w = data(1);
  // Only the address is kept in the write, so own, and later other, must stay in scope until add()
  // returns.
  w.original = &own;
  EXPECT_EQ(0, fixture_->add(w));
  // The given number replaces the history's own next one, which would have been 1.
  EXPECT_EQ(10, fixture_->lastSn());
  // Another writer's sample keeps its virtual sequence number under that writer's GUID.
  const MIGRtpsGuid otherGuid = {{0x51525354u, 0x55565758u, 0x595A5B5Cu}, 0x000001C2u};
  const ZOVA_WriterHistory_OriginalWriterInfo other = {otherGuid, REDASequenceNumber_fromInt64(7)};
  w.original = &other;
  EXPECT_EQ(0, fixture_->add(w));
  // Without original writer info the sample falls back to the writer's own virtual GUID and
  // carries on the history's numbering.
  EXPECT_EQ(0, fixture_->add(data(1)));
  // The GUID column is binary, and PostgreSQL's encode gives lower-case digits where SQLite's hex
  // gives upper-case ones.
  const std::string hex =
      GetParam().database == AckDatabase::Postgres ? "upper(encode(virtual_guid, 'hex'))" : "hex(virtual_guid)";
  // The other writer's sample takes the next history number, 11, and keeps 7 only as its virtual
  // number. That 7 does not disturb the count: the plain write after it is 12 in both columns.
  EXPECT_EQ("10|10|2122232425262728292A2B2C000001C2\n11|7|5152535455565758595A5B5C000001C2\n"
            "12|12|2122232425262728292A2B2C000001C2\n",
            query("SELECT sn, virtual_sn, " + hex + " FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
}

TEST_P(OdbcHistoryAddTest, WithinTheToleranceASampleTakesTheInstancesTime) {
  ZOVA_WriterHistory_Property &p = fixture_->make(true);
  p.destinationOrderBySourceTimestamp = 1;
  // Two seconds, so with the instance at 10 a timestamp of 9 still passes and 7 does not.
  p.sourceTimestampTolerance = {2, 0};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(at(1, 10)));
  EXPECT_EQ(0, fixture_->add(at(1, 9)));   // 1 s late: within 2 s
  EXPECT_EQ(0, fixture_->add(at(2, 5)));   // another instance has its own time
  log_.clear();
  // Measured against 10, the time sample 2 was given, and not against the 9 it was written with.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER, fixture_->add(at(1, 7)));  // 3 s late
  EXPECT_TRUE(log_.contains("out of order")) << log_.text();
  // The column holds the NTP time as one number with the seconds in the upper 32 bits: 10 s is 10
  // * 2^32 = 42949672960 and 5 s is 21474836480. Row 2 was written at 9 s and shows 10 s, the
  // instance's time.
  EXPECT_EQ("1|42949672960\n2|42949672960\n3|21474836480\n",
            query("SELECT sn, source_timestamp FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  // Topic scope: the history's last source timestamp is every instance's reference.
  ASSERT_EQ(0, fixture_->destroy());
  // Changed without calling make(), so that ordering by source timestamp stays switched on.
  fixture_->property().destinationOrderScope = 1;
  fixture_->property().sourceTimestampTolerance = {0, 0};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(at(1, 10)));
  // Instance 2 has no sample yet, but under topic scope it is measured against the 10 that
  // instance 1 left, and the tolerance is now zero.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER, fixture_->add(at(2, 9)));
}

TEST_P(OdbcHistoryAddTest, CoherentSets) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // The instance number has no effect here, as add() passes no key hash for an end marker.
  const Write end = of(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 0);
  // An empty set: 10, nothing stored, the set closed.
  ASSERT_EQ(0, fixture_->beginCoherentSet());
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_EMPTY_COHERENT_SET, fixture_->add(end));
  EXPECT_TRUE(log_.contains("empty coherent set")) << log_.text();
  // Even the refused end marker closes the set; otherwise the beginCoherentSet() below would fail
  // as a second open set.
  EXPECT_EQ(0, fixture_->me().inCoherentChanges);
  EXPECT_EQ("", samples());
  // A set of two samples: each carries the set's first sn, the end marker none; the next set's
  // marker replaces the previous one.
  ASSERT_EQ(0, fixture_->beginCoherentSet());
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ(0, fixture_->add(data(2)));
  // The marker takes a number of its own, sn 3, although its row disappears later.
  EXPECT_EQ(0, fixture_->add(end));
  // Written between two sets, so its set_first_sn is -1.
  EXPECT_EQ(0, fixture_->add(data(1)));
  ASSERT_EQ(0, fixture_->beginCoherentSet());
  // First sample of the second set, sn 5, and therefore its own set_first_sn.
  EXPECT_EQ(0, fixture_->add(data(2)));
  EXPECT_EQ(0, fixture_->add(end));
  // The empty set consumed no sn; the first marker (sn 3) was removed by the second.
  EXPECT_EQ("1|1|1|0\n2|2|1|0\n4|4|-1|0\n5|5|5|0\n6|6|-1|4\n",
            query("SELECT sn, virtual_sn, set_first_sn, kind FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
}

TEST_P(OdbcHistoryAddTest, TheDataIsStoredAsSerialized) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // Set before the write because add() passes the address of this field. The bytes are stored in
  // memory order, lowest first on a little-endian machine, so 0x04030201 reads back as 01020304.
  fixture_->harness().userData = 0x04030201;
  EXPECT_EQ(0, fixture_->add(data(1)));
  fixture_->harness().userData = 0x0A0B0C0D;
  EXPECT_EQ(0, fixture_->add(data(1)));
  const std::string hex = GetParam().database == AckDatabase::Postgres ? "upper(encode(user_data_1, 'hex'))"
                                                                     : "hex(user_data_1)";
  EXPECT_EQ("01020304\n0D0C0B0A\n",
            query("SELECT " + hex + " FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  // One byte more does not fit: a failure, and the history is in its error state.
  g_dataLength = 65;
  log_.clear();
  // Unlike a full history or an expired sample, data that does not fit is a hard failure, and it
  // puts the history into its error state.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->add(data(1)));
  EXPECT_TRUE(log_.contains("Increase database_sample_buffer_max_size value")) << log_.text();
  EXPECT_EQ(1, fixture_->me().inErrorState.load());
  // The failed sample is not counted; the two before it stay.
  EXPECT_EQ(2, fixture_->me().sampleCount);
  // The failure must not leave the write lock held.
  expectCommitted();
}

TEST_P(OdbcHistoryAddTest, LimitsMakeRoomOnlyFromWhatMayGo) {
  // Two samples at most: unacknowledged samples stay, acknowledged ones make room.
  fixture_->make(true, true).sampleCount.maximalCount = 2;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ(0, fixture_->add(data(2)));
  log_.clear();
  // Neither sn 1 nor sn 2 is acknowledged, so nothing may be removed to make room.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL, fixture_->add(data(1)));
  EXPECT_TRUE(log_.contains("writer history full")) << log_.text();
  EXPECT_EQ(2, fixture_->me().sampleCount);
  // A full history is an ordinary outcome and further writes remain possible.
  EXPECT_EQ(0, fixture_->me().inErrorState.load());
  // Releases sn 1 and 2. This writer is transient local, so they are kept until room is needed.
  EXPECT_EQ(0, fixture_->acknowledge(3)) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1))) << log_.text();
  // The refused write used up no number.
  EXPECT_EQ(3, fixture_->lastSn());
  EXPECT_EQ(2, fixture_->me().sampleCount);
  // Only as much goes as is needed: sn 1 makes way for sn 3, and sn 2 stays although it is
  // acknowledged too.
  EXPECT_EQ("2\n3\n", query("SELECT sn FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  expectCommitted();
  ASSERT_EQ(0, fixture_->destroy());

  // One sample per instance: the instance's unacknowledged sample stays, other instances go on.
  fixture_->make(true, true).maxSamplesPerInstance = 1;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1)));
  // The limit is per instance, so this refusal does not affect the write to instance 2 that
  // follows, which gets sn 2.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL, fixture_->add(data(1)));
  EXPECT_EQ(0, fixture_->add(data(2)));
  EXPECT_EQ("1|0|2\n2|0|2\n", samples());
  EXPECT_EQ(0, fixture_->me().inErrorState.load());
}

// A write refused for want of room after its new instance got its row: the row is kept (the
// instance is known from now on) and committed, so the other connections are not locked out.
TEST_P(OdbcHistoryAddTest, ARefusedWriteOfANewInstanceLeavesNothingOpen) {
  fixture_->make(true, true).sampleCount.maximalCount = 2;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ(0, fixture_->add(data(2)));
  // Instance 3 is registered before the lack of room is found, which is why its row exists
  // although its sample does not.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL, fixture_->add(data(3))) << log_.text();
  expectCommitted();
  EXPECT_EQ(0, fixture_->me().inErrorState.load()) << log_.text();
  EXPECT_EQ("1|0\n1|0\n1|0\n", instances());
  // The third instance has no sample, so the counters differ: three instances and two samples.
  EXPECT_EQ(3, fixture_->me().instanceCount);
  EXPECT_EQ(2, fixture_->me().sampleCount);
  EXPECT_EQ(0, fixture_->acknowledge(3)) << log_.text();
  // The instance is known by now and sn 1 can go, so the repeated write succeeds with sn 3.
  EXPECT_EQ(0, fixture_->add(data(3))) << log_.text();
  EXPECT_EQ("2\n3\n", query("SELECT sn FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  expectCommitted();
}

// Rows an acknowledgement deletes without their samples in the cache leave their instance's count
// too: the depth then keeps the newest samples it allows, not fewer.
TEST_P(OdbcHistoryAddTest, KeepLastAfterAcknowledgedRowsKeepsTheWholeDepth) {
  for (const bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "keyed" : "unkeyed");
    // Volatile, so acknowledged rows are deleted at once instead of being kept for later readers.
    ZOVA_WriterHistory_Property &p = fixture_->make(keyed, false);
    p.historyKind = 0;
    p.historyDepth = 2;
    // A cache of one sample cannot hold both of the first two, so the acknowledgement has to
    // delete at least one row whose sample is not in memory.
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK,
              fixture_->create(source_.attributes({{"cleanup_on_destroy", "1"},
                                                   {"restore", "0"},
                                                   {"in_memory_state", GetParam().inMemoryState ? "1" : "0"},
                                                   {"sample_cache_max_size", "1"},
                                                   {"sample_cache_init_size", "1"}})))
        << log_.text();
    EXPECT_EQ(0, fixture_->add(data(1)));
    EXPECT_EQ(0, fixture_->add(data(1)));
    EXPECT_EQ(0, fixture_->acknowledge(3)) << log_.text();
    EXPECT_EQ("", samples());
    // These writes get sn 3, 4 and 5, and depth 2 keeps 4 and 5. If the instance still counted the
    // two deleted rows, it would look full from the start and would give up new samples too early.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(0, fixture_->add(data(1))) << log_.text();
    }
    EXPECT_EQ("4|0|2\n5|0|2\n", samples());
    EXPECT_EQ(2, fixture_->me().sampleCount);
    EXPECT_EQ(0, fixture_->me().inErrorState.load()) << log_.text();
    expectCommitted();
    ASSERT_EQ(0, fixture_->destroy());
  }
}

TEST_P(OdbcHistoryAddTest, AnUnregisteredInstanceGoesWithItsLastSampleRow) {
  fixture_->make(true, false);  // reliable, volatile: acknowledged rows go
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ(0, fixture_->add(data(2)));
  // The unregister is itself a sample, sn 3.
  EXPECT_EQ(0, fixture_->add(of(ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 1)));
  // Instance 1 is unregistered but its samples are still unacknowledged, so its row has to stay.
  // It still counts among the instances, though no longer among the registered ones.
  EXPECT_EQ("0|0\n1|0\n", instances());
  EXPECT_EQ(2, fixture_->me().instanceCount);
  EXPECT_EQ(1, fixture_->me().registeredInstanceCount);
  // Covers sn 1 to 3, the unregister included.
  EXPECT_EQ(0, fixture_->acknowledge(4)) << log_.text();
  EXPECT_EQ("", samples());
  // Instance 2 has lost its sample as well, but it is still registered, so its row stays.
  EXPECT_EQ("1|0\n", instances());
  EXPECT_EQ(1, fixture_->me().instanceCount);
  EXPECT_EQ(0, fixture_->me().inErrorState.load());
  expectCommitted();
}

TEST_P(OdbcHistoryAddTest, ApplicationAcknowledgementIsAwaitedOnlyWithAnAcknowledgingReader) {
  fixture_->make(true, false);
  fixture_->property().supportsAppAck = 1;
  fixture_->property().appAckRemoteReaderCount = 4;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // No reader is known yet, so there is no application acknowledgement to wait for and the row is
  // stored with is_appack already 1.
  EXPECT_EQ(0, fixture_->add(data(1)));
  const MIGRtpsGuid reader = korvane::history_harness::HistoryHarness::readerGuid(1);
  int32_t reusable = 0;
  ASSERT_EQ(0, fixture_->plugin()->assert_remote_reader(fixture_->plugin(), &reusable, fixture_->handle(), &reader,
                                                        &reader, nullptr, 1, 0, 1))
      << log_.text();
  // The same write after the reader has been asserted is stored with is_appack 0. Row 1 keeps its
  // value.
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ("1|1|1\n2|0|1\n",
            query("SELECT sn, is_appack, is_durack FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  expectCommitted();
}

TEST_P(OdbcHistoryAddTest, DurableAcknowledgementIsAwaitedOnlyWithADurableSubscription) {
  fixture_->make(true, true);
  fixture_->property().supportsRequiredSubscriptions = 1;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // Written before a durable subscription exists, so is_durack is 1 from the start.
  EXPECT_EQ(0, fixture_->add(data(1)));
  const ZOVA_WriterHistory_DurableSubscription subscription = {"ds", 1};
  int32_t reusable = 0;
  ASSERT_EQ(0, fixture_->plugin()->set_durable_subscriptions(fixture_->plugin(), &reusable, fixture_->handle(),
                                                             &subscription, 1))
      << log_.text();
  // Now there is a subscription to wait for, so this row starts with is_durack 0.
  EXPECT_EQ(0, fixture_->add(data(1)));
  EXPECT_EQ("1|1|1\n2|1|0\n",
            query("SELECT sn, is_appack, is_durack FROM WS" + tableSuffix(kVirtual) + " ORDER BY sn;"));
  EXPECT_EQ(0, fixture_->me().inErrorState.load());
  expectCommitted();
}

// A replacement that fails is a failure of the addition (2, error state), not a shortage of
// instances: the history must not go on as if nothing had happened.
TEST_P(OdbcHistoryAddTest, AFailedInstanceReplacementFailsTheAddition) {
  for (const bool listenerFails : {false, true}) {
    SCOPED_TRACE(listenerFails ? "the replace notice fails" : "the replace notice succeeds");
    ZOVA_WriterHistory_Property &p = fixture_->make(true);
    // With room for one instance, the write of instance 2 can succeed only by replacing instance
    // 1.
    p.instanceCount.maximalCount = 1;
    p.instanceReplacementKind = 1;  // alive instances may go
    // Set on each pass and before create(). The nonzero return stands for a listener that cannot
    // handle the notice.
    fixture_->harness().listener.on_replace_instance =
        listenerFails ? [](ZOVA_WriterHistory_Listener *, const MIGRtpsKeyHash *) { return 1; }
                      : [](ZOVA_WriterHistory_Listener *, const MIGRtpsKeyHash *) { return 0; };
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
    EXPECT_EQ(0, fixture_->add(data(1)));
    // Releases sn 1; an instance with an unacknowledged sample would not be a candidate for
    // replacement, and the test would end in a shortage instead.
    EXPECT_EQ(0, fixture_->acknowledge(2)) << log_.text();
    log_.clear();
    if (listenerFails) {
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->add(data(2)));
      EXPECT_TRUE(log_.contains("on replace instance")) << log_.text();
      EXPECT_EQ(1, fixture_->me().inErrorState.load());
    } else {
      EXPECT_EQ(0, fixture_->add(data(2))) << log_.text();
      EXPECT_EQ(0, fixture_->me().inErrorState.load());
      // Still one, because instance 2 took the place of instance 1.
      EXPECT_EQ(1, fixture_->me().instanceCount);
    }
    // Destroying works from the error state too.
    ASSERT_EQ(0, fixture_->destroy());
  }
}

// Three targets: SQLite with and without in-memory state, and PostgreSQL with it.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryAddTest,
                         ::testing::Values(Target{AckDatabase::Sqlite, true}, Target{AckDatabase::Sqlite, false},
                                           Target{AckDatabase::Postgres, true}),
                         targetName);

// ---------------------------------------------------------------------------------------------
// Over the recording driver.

class OdbcHistoryAddFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver is one shared object, so what an earlier test recorded or armed has to go before
    // the plug-in connects.
    driver().reset("SQLite", "3.40.1");
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<AddFixture>();
  }
  void TearDown() override {
    fixture_.reset();
    heap_.reset();
    // Checked once the plug-in is gone, so that calls made during its destruction count as well.
    // The front() is evaluated only when the expectation fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(driver().misuse().empty()) << driver().misuse().front();
  }
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }
  // Extra attributes are appended, not merged: a name given twice appears twice.
  static Attributes fake(Attributes more = {}) {
    Attributes a = {{"dsn", "fake"}, {"driver_ptr", FakeOdbcDriver::recordText()}};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // Counts from the last driver reset, creation of the history included, so tests compare it with
  // a value taken beforehand.
  int commits() const {
    int n = 0;
    for (const auto &t : driver().transactions()) {
      n += t.completion == SQL_COMMIT ? 1 : 0;
    }
    return n;
  }
  int rollbacks() const {
    int n = 0;
    for (const auto &t : driver().transactions()) {
      n += t.completion == SQL_ROLLBACK ? 1 : 0;
    }
    return n;
  }
  // Counts executed statements that contain the text anywhere, so a table name has to be given
  // with enough context to be distinct.
  int executions(const std::string &text) const {
    int n = 0;
    for (const std::string &sql : driver().sqlTexts(OdbcEntry::Execute)) {
      n += sql.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }

  korvane::test::HistoryLogCapture log_;
  std::unique_ptr<HeapBalance> heap_;
  // Declared before fixture_ so that it outlives a plug-in that uses its area and thread.
  korvane::test::WriterSide side_;  // the area and event thread of a batching plug-in
  std::unique_ptr<AddFixture> fixture_;
};

TEST_F(OdbcHistoryAddFakeTest, AFailedInsertPutsTheHistoryIntoItsErrorState) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  EXPECT_EQ(0, fixture_->add(data(1)));
  // Armed after the first write has succeeded, so the failure meets a history that already has a
  // sample and an instance row.
  driver().failCall(OdbcEntry::Execute, "INSERT INTO WS", "HY000", 1);
  const int rollbacksBefore = rollbacks();
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->add(data(1)));
  EXPECT_TRUE(log_.contains("insert sample")) << log_.text();
  // Exactly one rollback: the failed write's transaction is undone once and not left open.
  EXPECT_EQ(rollbacksBefore + 1, rollbacks());
  EXPECT_EQ(1, fixture_->me().inErrorState.load());
  // The failed addition is undone in memory, and the next call is refused.
  EXPECT_EQ(1, fixture_->me().sampleCount);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(fixture_->me().lastAvailableSn));
  // The number the failed write would have taken is free again, so the next sn is 2 and not 3.
  EXPECT_EQ(2, REDASequenceNumber_toInt64(fixture_->me().nextSn));
  log_.clear();
  const int insertsBefore = executions("INSERT INTO WS");
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->add(data(2)));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
      << log_.text();
  // The refusal comes before any insert reaches the driver.
  EXPECT_EQ(insertsBefore, executions("INSERT INTO WS"));
  // The error state blocks other operations as well, not just additions.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->beginCoherentSet());
}

TEST_F(OdbcHistoryAddFakeTest, APlainWriteIsOneInsertAndOneCommit) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  // Kept out of the measurement below, which is about writes to a known instance.
  EXPECT_EQ(0, fixture_->add(data(1)));  // a new instance: its row too
  const size_t executedBefore = driver().sqlTexts(OdbcEntry::Execute).size();
  const int commitsBefore = commits();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(0, fixture_->add(data(1)));
  }
  const std::vector<std::string> executed = driver().sqlTexts(OdbcEntry::Execute);
  // One statement per write also means that neither the WI nor the WH row is touched.
  ASSERT_EQ(executedBefore + 5, executed.size());
  for (size_t i = executedBefore; i < executed.size(); ++i) {
    EXPECT_NE(std::string::npos, executed[i].find("INSERT INTO WS")) << executed[i];
  }
  EXPECT_EQ(commitsBefore + 5, commits());
}

// Ordered by source timestamp per instance, a write looks its instance up once: the first write
// of a new instance reads the instance table once, a write of a cached instance not at all.
TEST_F(OdbcHistoryAddFakeTest, AnInstanceOrderedWriteLooksItsInstanceUpOnce) {
  fixture_->make(true);
  fixture_->property().destinationOrderBySourceTimestamp = 1;
  fixture_->property().destinationOrderScope = 0;
  fixture_->property().sourceTimestampTolerance = {0, 0};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  // Counts statements that start with SELECT and read a WI table; rfind with position 0 tests for
  // the prefix only.
  auto instanceReads = [&]() {
    int n = 0;
    for (const std::string &sql : driver().sqlTexts(OdbcEntry::Execute)) {
      n += sql.rfind("SELECT", 0) == 0 && sql.find("FROM WI") != std::string::npos ? 1 : 0;
    }
    return n;
  };
  const int before = instanceReads();
  EXPECT_EQ(0, fixture_->add(at(1, 10))) << log_.text();
  // One read even though both the timestamp check and the addition need the instance.
  EXPECT_EQ(before + 1, instanceReads());
  EXPECT_EQ(0, fixture_->add(at(1, 11))) << log_.text();
  EXPECT_EQ(before + 1, instanceReads());
}

TEST_F(OdbcHistoryAddFakeTest, BatchedCommitsComeEveryCheckpointVolume) {
  // Replaces the fixture from SetUp. The new plug-in is created before the old one is destroyed,
  // so for a moment both exist.
  fixture_ = std::make_unique<AddFixture>(&side_);
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"checkpoint_volume", "3"}}))) << log_.text();
  // Makes sure the history really shares a connection, since otherwise each write would commit by
  // itself.
  EXPECT_EQ(0, fixture_->me().connection->separateConnections);
  const int commitsBefore = commits();
  // The plug-in now has an event thread, so the writes are made inside the writer's area.
  side_.enter();
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(0, fixture_->add(data(1))) << log_.text();
  }
  side_.leave();
  // Seven writes at a volume of 3 commit after the third and the sixth, and the seventh stays
  // pending. The first write also inserts an instance row, yet it counts as one change.
  EXPECT_EQ(commitsBefore + 2, commits());
  EXPECT_EQ(1, fixture_->me().connection->pendingChanges);
}

TEST_F(OdbcHistoryAddFakeTest, PreconditionsAndRefusedKinds) {
  fixture_->make(false);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  // A refused call returns at once and leaves the history usable; each case runs on a fresh
  // history all the same.
  struct Case {
    const char *name;
    std::function<int32_t()> call;
    // Text of the failed condition that the log has to contain, which tells one precondition from
    // another.
    const char *message;
  };
  ZOVA_WriterHistory_Plugin *plugin = fixture_->plugin();
  const MIGRtpsKeyHash other = korvane::history_harness::HistoryHarness::keyHash(7);
  // Calls the method table directly because AddFixture::add fills in valid user data and key
  // hashes. The handle is fetched on each call, since the loop below replaces the history.
  auto add = [&](ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *key, const void *userData) {
    int32_t count = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    return plugin->add_sample(plugin, &count, &sample, nullptr, nullptr, nullptr, fixture_->handle(), kind, key,
                              nullptr, nullptr, userData, nullptr, &fixture_->harness().filterStatus, nullptr, nullptr,
                              nullptr, nullptr, 0, 1, nullptr, nullptr);
  };
  const MIGRtpsKeyHash zero = korvane::history_harness::HistoryHarness::keyHash(0);
  const Case cases[] = {
      {"no user data", [&] { return add(ZOVA_WRITERHISTORY_DATA_SAMPLE, &zero, nullptr); }, "userData_in == ((void *)0)"},
      {"a dispose of an unkeyed type", [&] { return add(ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, &zero, &fixture_->harness().userData); },
       "hnd->property.singleInstance"},
      {"an end of set without a set",
       [&] { return add(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, nullptr, nullptr); }, "!hnd->inCoherentChanges"},
      {"another key hash of an unkeyed type",
       [&] { return add(ZOVA_WRITERHISTORY_DATA_SAMPLE, &other, &fixture_->harness().userData); },
       "instanceKeyHash_in"},
      {"a second coherent set", [&] {
         // The first begin has to succeed; the second one is the refused call.
         EXPECT_EQ(0, fixture_->beginCoherentSet());
         return fixture_->beginCoherentSet();
       },
       "hnd->inCoherentChanges == (1)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, c.call());
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_EQ(0, fixture_->me().inErrorState.load());
    // In the last case a coherent set is still open, and destroying the history has to work even
    // so.
    ASSERT_EQ(0, fixture_->destroy());
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  }
  // A value the call would not produce, so that the 0 expected below shows the count is written
  // even when the call is refused.
  int32_t count = 5;
  // The pointer for the lent sample is null here, which is refused before anything is stored.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            WriterHistoryOdbcPlugin_addSample(plugin, &count, nullptr, nullptr, nullptr, nullptr, fixture_->handle(),
                                              ZOVA_WRITERHISTORY_DATA_SAMPLE, &zero, nullptr, nullptr,
                                              &fixture_->harness().userData, nullptr, &fixture_->harness().filterStatus,
                                              nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr, nullptr));
  EXPECT_EQ(0, count);
  // The history never batches.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin->add_batch_sample_group(plugin, nullptr, fixture_->handle(), nullptr, nullptr));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin->flush_batch(plugin, nullptr, nullptr, nullptr, nullptr, nullptr, fixture_->handle(), 0, nullptr));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED,
            plugin->get_batch_in_progress(plugin, nullptr, fixture_->handle(), 0, nullptr, nullptr, nullptr, 0, nullptr,
                                          nullptr));
}

TEST_F(OdbcHistoryAddFakeTest, AnUnknownInstanceWithoutAutoRegistration) {
  fixture_->make(true);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake())) << log_.text();
  ZOVA_WriterHistory_Plugin *plugin = fixture_->plugin();
  const MIGRtpsKeyHash key = korvane::history_harness::HistoryHarness::keyHash(4);
  int32_t count = 0;
  ZOVA_WriterHistory_Sample *sample = nullptr;
  log_.clear();
  // The same call as in AddFixture::add except for the flag that allows registration, which is 0
  // here.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND,
            plugin->add_sample(plugin, &count, &sample, nullptr, nullptr, nullptr, fixture_->handle(),
                               ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, nullptr, nullptr, &fixture_->harness().userData,
                               nullptr, &fixture_->harness().filterStatus, nullptr, nullptr, nullptr, nullptr, 0, 0,
                               nullptr, nullptr));
  EXPECT_TRUE(log_.contains("instance not found")) << log_.text();
  EXPECT_EQ(nullptr, sample);
  EXPECT_EQ(0, fixture_->me().sampleCount);
  EXPECT_EQ(0, fixture_->me().inErrorState.load());
  // The fixture's own call allows registration, so the same instance is now accepted and the
  // history has stayed usable.
  EXPECT_EQ(0, fixture_->add(data(4)));
}

}  // namespace
