// The database history plug-in on the recording driver: its method table, the "timeout" of
// initialization, the connections of histories (sharing, the three or one ODBC connections, the
// attribute limits, batched commits without an event thread, the dialect), the password kept out
// of the log, and the SQLite file that a batched connection keeps to itself; then the same
// refusal on a real SQLite file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_plugin_fixture.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

// Each test drives the plug-in through one fixture: it makes a plug-in, gets connections through a
// helper that holds the plug-in's mutex, and gives them back one reference at a time. The
// recording driver is a single instance for the whole process, so its counts and scripted answers
// belong to a test or case only from the latest reset on. What a case leaves behind is read from
// pool, list, event token and handle counts. Teardown destroys the plug-in first and then compares
// driver handles and heap allocations with the state before the test.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::Attributes;
using korvane::test::fakeConnection;
using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcValue;
using korvane::test::makePlugin;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;
using korvane::test::WriterSide;

// The program's data sources: a SQLite file and the private PostgreSQL cluster.
constexpr const char *kSqliteDsn = "korvane_plugin";
// Joined to the environment's configuration directory, this gives the full path expected in the
// refusal message of the real SQLite test.
constexpr const char *kSqliteFile = "plugin.db";
// Runs during static initialization, so the environment is installed before the first test starts.
// The tests read the directory, the credentials and the reason for an unavailable environment
// through this pointer.
PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_plugin_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

// Reads the field that initialize fills from the "timeout" attribute. The attribute counts whole
// seconds, so "3" becomes sec 3 with frac 0.
QEXNtpTime asOdbcTimeout(ZOVA_WriterHistory_Plugin *p) { return korvane::test::asOdbc(p)->mutexTimeout; }

// A record given back can stay in its pool for reuse, so the heap count alone would not show
// whether a refused or released connection returned it. This count does.
int32_t poolInUse(REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

class OdbcPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The members log_ and side_ are constructed before SetUp runs, so what they allocate is
    // already part of this baseline. They are destroyed after TearDown, which can therefore expect
    // exactly the same number.
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    driver().reset("SQLite", "3.40.1");
  }
  // The plug-in has to go before the checks, because its own record, mutexes and pools count as
  // outstanding allocations. This also runs when a failed ASSERT ends a test early.
  void TearDown() override {
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
      plugin_ = nullptr;
    }
    EXPECT_EQ(0, driver().openHandles());
    EXPECT_TRUE(driver().misuse().empty()) << (driver().misuse().empty() ? "" : driver().misuse().front());
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  // One driver instance serves all tests, so a test that compares absolute counts in a loop resets
  // it at the start of each case.
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }

  // A connection through the shared look-up, inside the writer's area.
  WriterHistoryOdbcDatabaseConnection *connect(const Attributes &a, REDAExclusiveArea *area) {
    // The area is only passed on as an argument here. A test that wants its worker to hold the
    // area calls side_.enter() itself first.
    WriterHistoryOdbcDatabaseConnection *cx = nullptr;
    // The look-up and the insertion into the connection list run under the plug-in's mutex. The
    // tests that call WriterHistoryOdbcPlugin_createDatabaseConnection directly bypass both this
    // mutex and the shared look-up.
    EXPECT_TRUE(WriterHistoryOdbcPlugin_takeMutex(plugin_, "test"));
    const int ok = WriterHistoryOdbcPlugin_getDatabaseConnection(&cx, plugin_, area, a.seq());
    EXPECT_TRUE(WriterHistoryOdbcPlugin_giveMutex(plugin_, "test"));
    // Result and pointer must agree, which lets callers judge success by the returned pointer
    // alone.
    EXPECT_EQ(ok != 0, cx != nullptr);
    return cx;
  }
  // Gives back one reference. A connection obtained twice through sharing needs two calls, and its
  // ODBC connections close with the second.
  void release(WriterHistoryOdbcDatabaseConnection *cx) {
    EXPECT_EQ(1, WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin_, cx, 0, 0));
  }

  korvane::test::HistoryLogCapture log_;
  WriterSide side_;
  // Owned by the fixture: TearDown destroys whatever is stored here. A test that destroys the
  // plug-in itself must set this to null, or it would be destroyed twice.
  WriterHistoryOdbcPlugin *plugin_ = nullptr;
  int64_t heap_ = 0;
};

// The slots of the table by number (1 to 57), read as the record lays them out.
void *slot(const ZOVA_WriterHistory_Plugin *p, int n) {
  void *v = nullptr;
  // Slot 1 is create_history itself and slot n lies n - 1 pointers further on, so slot 57 is 56
  // pointers away. Copying the bytes avoids reading a function pointer through an lvalue of type
  // void *.
  std::memcpy(&v, reinterpret_cast<const char *>(&p->create_history) + static_cast<size_t>(n - 1) * sizeof(void *),
              sizeof v);
  return v;
}

TEST_F(OdbcPluginTest, MethodTableFillsEverySlotAndAnswersTheUnsupportedOnes) {
  log_.clear();
  // No context is passed, so this also shows that initialization succeeds without a worker factory
  // and clock. The log was emptied just before, so the final check covers creation and
  // initialization too.
  plugin_ = makePlugin(nullptr, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  ZOVA_WriterHistory_Plugin *p = &plugin_->parent;
  EXPECT_EQ(2, p->classId);
  // slot() walks the record by pointer arithmetic. This pins both ends of the table: a method
  // added or removed between them breaks the build instead of shifting the slots unnoticed.
  static_assert(offsetof(ZOVA_WriterHistory_Plugin, return_crypto_tokens) ==
                offsetof(ZOVA_WriterHistory_Plugin, create_history) + 56 * sizeof(void *));
  for (int n = 1; n <= 57; ++n) {
    EXPECT_NE(nullptr, slot(p, n)) << "slot " << n;
  }
  // Apart from the plug-in, the pointers are null, so these methods have to answer with their
  // fixed codes without touching their arguments. They must also log nothing.
  EXPECT_EQ(11, p->add_historical_sample(p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(11, p->get_app_ack_non_reclaimable_samples_count(p, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(11, p->get_session_sample_count(p, nullptr, nullptr, 0));
  EXPECT_EQ(2, p->get_serialization_buffer(p, nullptr, nullptr, 0, 0));
  EXPECT_EQ(2, p->return_serialization_buffer(p, nullptr, nullptr, 0));
  EXPECT_TRUE(log_.all().empty()) << log_.text();
}

TEST_F(OdbcPluginTest, InitializeReadsTheTimeoutAndChecksItsArguments) {
  struct Case {
    const char *timeout;  // null: absent
    int32_t result;
    int32_t seconds;
  };
  // An absent attribute gives the default of 10 seconds, and 0 is a valid timeout. 4294967296 is 2
  // to the power 32: cut down to 32 bits it would become 0 and pass, so the range has to be
  // checked before narrowing.
  const Case cases[] = {{nullptr, 0, 10}, {"0", 0, 0}, {"3", 0, 3}, {"-1", 2, 0}, {"4294967296", 2, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.timeout == nullptr ? "absent" : c.timeout);
    ZOVA_WriterHistory_Plugin *p = nullptr;
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&p));
    Attributes a{};
    if (c.timeout != nullptr) {
      a.set("timeout", c.timeout);
    }
    log_.clear();
    EXPECT_EQ(c.result, p->initialize(p, a.seq(), nullptr));
    if (c.result == 0) {
      EXPECT_EQ(c.seconds, asOdbcTimeout(p).sec);
      EXPECT_EQ(0u, asOdbcTimeout(p).frac);
    } else {
      EXPECT_TRUE(log_.contains("!timeout should be nonnegative")) << log_.text();
    }
    // destroy must also work on a plug-in whose initialize was refused, so it is called for both
    // outcomes.
    EXPECT_EQ(0, p->destroy(p));
  }
  ZOVA_WriterHistory_Plugin *p = nullptr;
  ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&p));
  Attributes none{};
  EXPECT_EQ(1, p->initialize(nullptr, none.seq(), nullptr));
  EXPECT_EQ(1, p->initialize(p, nullptr, nullptr));
  EXPECT_TRUE(log_.contains("dpProperties_in == ((void *)0)"));
  EXPECT_EQ(0, p->destroy(p));
  EXPECT_EQ(1, ZOVA_WriterHistory_OdbcPlugin_create(nullptr));
}

// Whichever allocation fails, creating and initializing the plug-in, or making a connection,
// fails cleanly and leaves nothing allocated.
TEST_F(OdbcPluginTest, FailedAllocationsLeaveNothingBehind) {
  bool created = false;
  int failures = 0;
  // Here n is the countdown to the failing allocation. Each round fails one step later than the
  // round before, until creation gets through. The limit of 500 only ends the loop if that does
  // not happen.
  for (int64_t n = 0; n < 500 && !created; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    // Starts as a non-null value so that the null expected below can only come from the creator
    // writing it on failure.
    ZOVA_WriterHistory_Plugin *p = reinterpret_cast<ZOVA_WriterHistory_Plugin *>(1);
    QEXOsapiHeap_setFailureCountdown(n);
    const int32_t rc = ZOVA_WriterHistory_OdbcPlugin_create(&p);
    // The countdown is switched off before anything else runs, so that destroy and the checks
    // themselves meet no forced failure.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == 0) {
      created = true;
      EXPECT_EQ(0, p->destroy(p));
    } else {
      ++failures;
      EXPECT_EQ(2, rc);
      EXPECT_EQ(nullptr, p);
    }
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  EXPECT_TRUE(created);
  // Every step that allocates was made to fail once: the record, two mutexes, three pools, the
  // list's allocator and the list.
  EXPECT_GE(failures, 8);
  failures = 0;
  bool initialized = false;
  for (int64_t n = 0; n < 500 && !initialized; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    ZOVA_WriterHistory_Plugin *p = nullptr;
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&p));
    // With a context, initialization also makes the event generator. After a failed attempt that
    // field must be null, and the plug-in must still be destroyable without a leak.
    const ZOVA_WriterHistory_PluginContext context = side_.context();
    Attributes none{};
    QEXOsapiHeap_setFailureCountdown(n);
    const int32_t rc = p->initialize(p, none.seq(), &context);
    QEXOsapiHeap_setFailureCountdown(-1);
    initialized = rc == 0;
    if (!initialized) {
      ++failures;
      EXPECT_EQ(2, rc);
      EXPECT_EQ(nullptr, korvane::test::asOdbc(p)->eventGenerator);
    }
    EXPECT_EQ(0, p->destroy(p));
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  EXPECT_TRUE(initialized);
  EXPECT_GE(failures, 3);
  failures = 0;
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  Attributes a = fakeConnection();
  // A period makes the connection a batched one with a commit event, so the failures are tried on
  // that path. The value is in milliseconds, here 100 seconds.
  a.set("checkpoint_period", "100000");
  bool connected = false;
  side_.enter();
  // Two connections use up what the pools hold at first: the next one makes them grow.
  WriterHistoryOdbcDatabaseConnection *held[2] = {connect(fakeConnection("h1"), side_.area),
                                                   connect(fakeConnection("h2"), side_.area)};
  for (int64_t n = 0; n < 500 && !connected; ++n) {
    SCOPED_TRACE(n);
    WriterHistoryOdbcDatabaseConnection *cx = nullptr;
    QEXOsapiHeap_setFailureCountdown(n);
    // Called directly, without mutex or shared look-up, so the countdown covers only the making of
    // the connection.
    const int ok = WriterHistoryOdbcPlugin_createDatabaseConnection(&cx, plugin_, 0, side_.area, a.seq());
    QEXOsapiHeap_setFailureCountdown(-1);
    connected = ok != 0;
    if (connected) {
      release(cx);
    } else {
      ++failures;
      EXPECT_EQ(nullptr, cx);
    }
    // Success or failure, only the two held connections may remain. Each is in separate mode and
    // holds four driver handles, one environment and three connections, which makes 8.
    EXPECT_EQ(2, poolInUse(plugin_->connectionPool));
    EXPECT_EQ(8, driver().openHandles());
  }
  release(held[0]);
  release(held[1]);
  side_.leave();
  EXPECT_TRUE(connected);
  EXPECT_GE(failures, 1);
}

// Shared connections: the same dsn in the same area is one connection with a reference per
// history; any other combination, or "shared" 0, is a connection of its own. Each connection in
// separate mode opens three ODBC connections.
TEST_F(OdbcPluginTest, ConnectionsAreSharedOnlyForTheSameDsnAndArea) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  // Belongs to the same factory as side_.area. It has to be destroyed before side_ goes, and only
  // after the last connection made with it has been released.
  REDAExclusiveArea *other = REDAWorkerFactory_createExclusiveArea(side_.factory, 11);
  struct Case {
    const char *name;
    const char *secondDsn;
    bool sameArea;
    const char *shared;
    bool oneConnection;
  };
  const Case cases[] = {
      {"same dsn and area", "a", true, "1", true},
      {"other dsn", "b", true, "1", false},
      {"other area", "a", false, "1", false},
      {"not shared", "a", true, "0", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    driver().reset();
    Attributes first = fakeConnection("a");
    first.set("shared", c.shared);
    Attributes second = fakeConnection(c.secondDsn);
    second.set("shared", c.shared);
    WriterHistoryOdbcDatabaseConnection *x = connect(first, side_.area);
    WriterHistoryOdbcDatabaseConnection *y = connect(second, c.sameArea ? side_.area : other);
    ASSERT_NE(nullptr, x);
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(c.oneConnection, x == y);
    // In the "other dsn" case this is two connections of three ODBC connections each, so 6. In the
    // shared case the second request opens nothing and the count stays at 3.
    EXPECT_EQ(c.oneConnection ? 3 : 6, driver().connectCount());
    EXPECT_EQ(c.oneConnection ? 2 : 1, x->referenceCount);
    // Only connections with "shared" 1 enter the list: one node for a shared pair, two for a
    // differing dsn or area, and none with "shared" 0, although two connections exist then.
    EXPECT_EQ(std::string(c.shared) == "1" ? (c.oneConnection ? 1 : 2) : 0,
              REDASkiplist_getNodeCount(plugin_->connectionList));
    EXPECT_EQ(1, x->separateConnections);
    release(x);
    // Releasing x from a shared pair lowers the reference count from 2 to 1 and must disconnect
    // nothing, because y is the same record. Otherwise x closes its own three at once.
    EXPECT_EQ(c.oneConnection ? 0 : 3, driver().disconnectCount());
    release(y);
    EXPECT_EQ(c.oneConnection ? 3 : 6, driver().disconnectCount());
    EXPECT_EQ(0, REDASkiplist_getNodeCount(plugin_->connectionList));
    EXPECT_EQ(0, poolInUse(plugin_->connectionPool));
    EXPECT_EQ(0, WriterHistoryOdbcPlugin_getEventTokenCount(plugin_));
    EXPECT_EQ(0, driver().openHandles());
  }
  // The list orders by dsn first, whichever comes first.
  driver().reset();
  Attributes b = fakeConnection("b");
  b.set("shared", "1");
  Attributes a = fakeConnection("a");
  a.set("shared", "1");
  // "b" is inserted before "a" and the two use different areas, so finding "a" first below shows
  // that neither insertion order nor area outranks the dsn.
  WriterHistoryOdbcDatabaseConnection *cb = connect(b, side_.area);
  WriterHistoryOdbcDatabaseConnection *ca = connect(a, other);
  REDASkiplistNode *node = nullptr;
  // The top node stands before the first entry, so one step forward is needed to reach the first
  // connection.
  REDASkiplist_gotoTopNode(plugin_->connectionList, &node);
  ASSERT_TRUE(REDASkiplist_gotoNextNode(plugin_->connectionList, &node));
  EXPECT_EQ(ca, node->userData);
  ASSERT_TRUE(REDASkiplist_gotoNextNode(plugin_->connectionList, &node));
  EXPECT_EQ(cb, node->userData);
  release(ca);
  release(cb);
  REDAWorkerFactory_destroyExclusiveArea(side_.factory, other);
  Attributes neither = fakeConnection("a");
  neither.set("shared", "2");
  EXPECT_EQ(nullptr, connect(neither, side_.area));
  EXPECT_TRUE(log_.contains("!shared is not 0 or 1")) << log_.text();
  // The shared look-up refuses a data source name that no connection could hold.
  Attributes longName = fakeConnection(std::string(512, 'n'));
  longName.set("shared", "1");
  log_.clear();
  EXPECT_EQ(nullptr, connect(longName, side_.area));
  EXPECT_TRUE(log_.contains("!DSN too long")) << log_.text();
  // The six belong to "b" and "a", made since the last reset. The refused "shared" value and the
  // overlong name therefore never reached the driver.
  EXPECT_EQ(6, driver().connectCount());
}

// The commit mode: the defaults commit every change on three connections; a volume above 1 or a
// period batch the commits on one connection, the period with a commit event.
TEST_F(OdbcPluginTest, CheckpointSettingsChooseThreeConnectionsOrOneBatched) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  struct Case {
    const char *volume;  // null: absent
    const char *period;
    int connects;
    int32_t checkpointVolume;
    QEXNtpTime checkpointPeriod;
    char token;
  };
  // The period is in milliseconds: 1500 gives 1 second and a fraction of 500 * 4294912 =
  // 2147456000, a little under half of 2 to the power 32. That row keeps a volume of 1, so the
  // period alone is enough to choose batching.
  const Case cases[] = {
      {nullptr, nullptr, 3, 1, {0, 0}, 'i'},
      {"1", "0", 3, 1, {0, 0}, 'i'},
      {"2", nullptr, 1, 2, {0, 0}, 'i'},
      {nullptr, "1500", 1, 1, {1, 500u * 4294912u}, 'o'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.volume ? c.volume : "-") + "/" + (c.period ? c.period : "-"));
    driver().reset();
    Attributes a = fakeConnection();
    if (c.volume != nullptr) a.set("checkpoint_volume", c.volume);
    if (c.period != nullptr) a.set("checkpoint_period", c.period);
    side_.enter();
    WriterHistoryOdbcDatabaseConnection *cx = connect(a, side_.area);
    ASSERT_NE(nullptr, cx);
    EXPECT_EQ(c.connects, driver().connectCount());
    EXPECT_EQ(c.connects == 1 ? 0 : 1, cx->separateConnections);
    // In batched mode the three fields name one and the same ODBC connection; in separate mode
    // they differ.
    EXPECT_EQ(c.connects == 1, cx->autocommitConnection == cx->manualCommitConnection);
    EXPECT_EQ(c.connects == 1, cx->iterationConnection == cx->manualCommitConnection);
    EXPECT_EQ(c.checkpointVolume, cx->checkpointVolume);
    EXPECT_EQ(c.checkpointPeriod.sec, cx->checkpointPeriod.sec);
    EXPECT_EQ(c.checkpointPeriod.frac, cx->checkpointPeriod.frac);
    EXPECT_EQ(c.token, cx->eventToken->state);
    // Counted after connecting, so commits made while the connection was set up do not blur the
    // one expected from the release.
    const int commitsBefore = driver().commitCount();
    release(cx);
    side_.leave();
    // Batched changes are committed before the connection goes.
    EXPECT_EQ(c.connects == 1 ? 1 : 0, driver().commitCount() - commitsBefore);
    EXPECT_EQ(c.connects, driver().disconnectCount());
  }
}

TEST_F(OdbcPluginTest, BatchedCommitsNeedTheEventThread) {
  // Without the writer side the plug-in has neither worker factory nor clock. A volume above 1 is
  // refused as well as a period, although only the period uses a commit event.
  plugin_ = makePlugin(nullptr, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{{"checkpoint_volume", "2"},
                                                                                   {"checkpoint_period", "10"}}) {
    SCOPED_TRACE(name);
    log_.clear();
    Attributes a = fakeConnection();
    a.set(name, value);
    EXPECT_EQ(nullptr, connect(a, side_.area));
    EXPECT_TRUE(log_.contains("me_in->context.wf == ((void *)0) || me_in->context.clock == ((void *)0)"))
        << log_.text();
    EXPECT_EQ(0, poolInUse(plugin_->connectionPool));
    EXPECT_EQ(0, WriterHistoryOdbcPlugin_getEventTokenCount(plugin_));
    EXPECT_EQ(0, driver().openHandles());
  }
}

// Each attribute's limit with its message; a refused connection leaves nothing behind.
TEST_F(OdbcPluginTest, AttributeLimits) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  struct Case {
    const char *name;
    std::string value;
    const char *message;  // null: accepted
  };
  DLDRIVEROdbc *heapRecord = nullptr;
  // The copy holds the same contents as the driver record that is otherwise accepted, and it stays
  // allocated through the loop. Only its address differs, yet that address written as text must be
  // refused.
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&heapRecord, "DLDRIVEROdbc"));
  *heapRecord = *FakeOdbcDriver::record();
  char heapText[32];
  std::snprintf(heapText, sizeof heapText, "%p", static_cast<void *>(heapRecord));
  // The length limits are tested in pairs, the longest accepted text and the one a character
  // longer, such as 511 and 512 for the dsn. 2147483648 is one more than a signed 32-bit number
  // holds and must be refused, not wrapped to a negative volume.
  const std::vector<Case> cases = {
      {"dsn", std::string(511, 'd'), nullptr},
      {"dsn", std::string(512, 'd'), "DSN too long"},
      {"username", std::string(29, 'u'), nullptr},
      {"username", std::string(30, 'u'), "UID too long"},
      {"password", std::string(29, 'p'), nullptr},
      {"password", std::string(30, 'p'), "authorization string too long"},
      {"driver", std::string(254, 'l'), nullptr},
      {"driver", std::string(255, 'l'), "odbc library name too long"},
      {"checkpoint_volume", "0", "checkpoint_volume must be greater than 0"},
      {"checkpoint_volume", "-3", "checkpoint_volume must be greater than 0"},
      {"checkpoint_volume", "2147483648", "checkpoint_volume must be greater than 0"},
      {"checkpoint_period", "-1", "checkpoint_period must be greater or equal to 0"},
      {"checkpoint_period", "9999999999", "checkpoint_period must be greater or equal to 0"},
      {"checkpoint_period", "0", nullptr},
      {"driver_ptr", heapText, "!get ODBC driver pointer from property"},
      {"driver_ptr", "not an address", "!get ODBC driver pointer from property"},
  };
  for (const Case &c : cases) {
    // The trace shows the length instead of the value, which keeps texts of up to 512 characters
    // out of failure messages.
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.value.size()));
    driver().reset();
    log_.clear();
    Attributes a = fakeConnection();
    a.set(c.name, c.value);
    WriterHistoryOdbcDatabaseConnection *cx = nullptr;
    const int ok = WriterHistoryOdbcPlugin_createDatabaseConnection(&cx, plugin_, 0, side_.area, a.seq());
    if (c.message == nullptr) {
      EXPECT_EQ(1, ok) << log_.text();
      ASSERT_NE(nullptr, cx);
      release(cx);
    } else {
      EXPECT_EQ(0, ok);
      EXPECT_EQ(nullptr, cx);
      EXPECT_TRUE(log_.contains(c.message)) << log_.text();
      // The limits are checked before any connect, so a refused attribute costs no contact with
      // the data source.
      EXPECT_EQ(0, driver().connectCount());
    }
    EXPECT_EQ(0, poolInUse(plugin_->connectionPool));
    EXPECT_EQ(0, WriterHistoryOdbcPlugin_getEventTokenCount(plugin_));
    EXPECT_EQ(0, driver().openHandles());
  }
  QEXOsapiHeap_freeStructure(heapRecord);
  log_.clear();
  WriterHistoryOdbcDatabaseConnection *cx = nullptr;
  Attributes noDsn{{"driver_ptr", FakeOdbcDriver::recordText()}};
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createDatabaseConnection(&cx, plugin_, 0, side_.area, noDsn.seq()));
  EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
}

TEST_F(OdbcPluginTest, DialectAndVersionComeFromTheDriver) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  struct Case {
    const char *name;
    const char *version;
    WriterHistoryOdbcDbmsKind kind;
    int32_t major, minor;
  };
  // The product name is matched with its case, so "mysql" is not MySQL, while "PostgreSQL 9.6" is
  // still recognized with text after the name. The version parts are read as decimal: "09.06.0000"
  // gives 9 and 6, and anything after the second part is not kept here.
  const Case cases[] = {
      {"TimesTen", "11.2.1", ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN, 11, 2},
      {"MySQL", "8.0.31", ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL, 8, 0},
      {"mysql", "8.0", ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER, 8, 0},
      {"SQLite", "3.39.3", ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, 3, 39},
      {"PostgreSQL 9.6", "09.06.0000", ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, 9, 6},
      {"Oracle", "19.3", ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER, 19, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    driver().reset(c.name, c.version);
    WriterHistoryOdbcDatabaseConnection *cx = connect(fakeConnection(), side_.area);
    ASSERT_NE(nullptr, cx);
    EXPECT_EQ(c.kind, cx->dbmsKind);
    EXPECT_EQ(c.major, cx->dbmsVersion[0]);
    EXPECT_EQ(c.minor, cx->dbmsVersion[1]);
    release(cx);
  }
}

// The password reaches SQLConnect and nothing else: a failed connect whose diagnostic echoes it
// is logged without it, and a made connection does not keep it.
TEST_F(OdbcPluginTest, PasswordIsNeverLogged) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  const std::string secret = "s3cr3t-Pa55word";
  Attributes a = fakeConnection();
  a.set("username", "writer");
  a.set("password", secret);
  // A record once connected and given back: the pool hands it out again for the next connection.
  WriterHistoryOdbcDatabaseConnection *const reused = connect(a, side_.area);
  ASSERT_NE(nullptr, reused);
  release(reused);
  // Separate mode connects three times, so each of the three is made to fail in turn. On the
  // second and third, the connections already open have to be closed again.
  for (int nth : {1, 2, 3}) {
    SCOPED_TRACE(nth);
    driver().reset();
    log_.clear();
    // The diagnostic repeats the password, so removing only its first occurrence before logging
    // would not pass.
    driver().failCall(OdbcEntry::Connect, "", "28000", 18456, 1, nth,
                      "login failed for user writer with password " + secret + " (" + secret + ")");
    EXPECT_EQ(nullptr, connect(a, side_.area));
    ASSERT_EQ(nth, driver().connectCount());
    // Shows that the driver really received the password, without which its absence from the log
    // would prove little.
    EXPECT_EQ(secret, driver().connects().back().password);
    EXPECT_TRUE(log_.contains("28000")) << log_.text();
    EXPECT_TRUE(log_.contains("login failed")) << log_.text();
    EXPECT_FALSE(log_.contains(secret)) << log_.text();
    EXPECT_EQ(0, driver().openHandles());
    // The refused record went back to the pool without the password.
    ASSERT_EQ(0, poolInUse(plugin_->connectionPool));
    // The username is still there while the password is gone, so the password was cleared on its
    // own rather than with the whole record.
    EXPECT_EQ(std::string("writer"), std::string(reused->username));
    EXPECT_EQ(std::string(), std::string(reused->password));
  }
  driver().reset();
  log_.clear();
  WriterHistoryOdbcDatabaseConnection *cx = connect(a, side_.area);
  ASSERT_NE(nullptr, cx);
  EXPECT_EQ(std::string(), std::string(cx->password));
  EXPECT_EQ(std::string("writer"), std::string(cx->username));
  release(cx);
  EXPECT_FALSE(log_.contains(secret));
}

// A SQLite file used by a batched connection serves no other connection of the process, and a
// batched connection does not join a file in use; separate connections share a file freely.
TEST_F(OdbcPluginTest, SqliteFileOfABatchedConnectionServesNoOther) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  // Scripts the answer from which a connection learns its SQLite file: sequence number, schema
  // name and path. The path in the third column is what two connections are compared by.
  auto fileRows = [](const std::string &file) {
    driver().scriptRows("PRAGMA database_list",
                        {{FakeOdbcValue::integerValue(0), FakeOdbcValue::text("main"), FakeOdbcValue::text(file)}},
                        -1);
  };
  struct Case {
    const char *name;
    const char *firstVolume;
    const char *secondVolume;
    bool sameFile;
    bool secondRefused;
  };
  const Case cases[] = {
      {"batched then separate", "2", "1", true, true},
      {"separate then batched", "1", "2", true, true},
      {"batched then batched", "2", "2", true, true},
      {"separate then separate", "1", "1", true, false},
      {"batched, other file", "2", "2", false, false},
  };
  // A volume of 2 makes a batched connection and 1 a separate one. The two use different dsns,
  // "one" and "two", so a refusal can only come from the file name they report.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    driver().reset("SQLite", "3.40.1");
    log_.clear();
    fileRows("/data/one.db");
    Attributes first = fakeConnection("one");
    first.set("checkpoint_volume", c.firstVolume);
    side_.enter();
    WriterHistoryOdbcDatabaseConnection *x = connect(first, side_.area);
    ASSERT_NE(nullptr, x);
    driver().reset("SQLite", "3.40.1");
    fileRows(c.sameFile ? "/data/one.db" : "/data/two.db");
    Attributes second = fakeConnection("two");
    second.set("checkpoint_volume", c.secondVolume);
    WriterHistoryOdbcDatabaseConnection *y = connect(second, side_.area);
    EXPECT_EQ(c.secondRefused, y == nullptr);
    if (c.secondRefused) {
      EXPECT_TRUE(log_.contains("SQLite database file /data/one.db already used")) << log_.text();
    } else if (y != nullptr) {
      release(y);
    }
    release(x);
    // Once the first is gone the file is free again.
    fileRows("/data/one.db");
    // Uses the second data source with the first one's file, so success shows that releasing x
    // ended its claim to the file.
    WriterHistoryOdbcDatabaseConnection *z = connect(second, side_.area);
    EXPECT_NE(nullptr, z);
    if (z != nullptr) release(z);
    side_.leave();
  }
}

// The same on a real SQLite database: the file that PRAGMA database_list names.
TEST_F(OdbcPluginTest, SqliteFileOfABatchedConnectionOnARealDatabase) {
  const std::string directory = g_postgres->configurationDirectory();
  // No directory means that the data sources could not be set up. Continuous integration treats
  // that as a failure, so the test cannot be skipped there unnoticed.
  if (directory.empty()) {
    if (korvane::test::underContinuousIntegration()) FAIL() << g_postgres->reason();
    GTEST_SKIP() << g_postgres->reason();
  }
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  // Without "driver_ptr" the connection goes through a real ODBC driver, not the recording one.
  Attributes batched{{"dsn", kSqliteDsn}, {"checkpoint_volume", "2"}};
  Attributes separate{{"dsn", kSqliteDsn}};
  side_.enter();
  WriterHistoryOdbcDatabaseConnection *x = connect(batched, side_.area);
  ASSERT_NE(nullptr, x) << log_.text();
  EXPECT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, x->dbmsKind);
  log_.clear();
  EXPECT_EQ(nullptr, connect(separate, side_.area));
  EXPECT_TRUE(log_.contains("SQLite database file " + directory + "/" + kSqliteFile + " already used"))
      << log_.text();
  release(x);
  // y stays open while z is made, so this shows two separate connections using the file at the
  // same time.
  WriterHistoryOdbcDatabaseConnection *y = connect(separate, side_.area);
  WriterHistoryOdbcDatabaseConnection *z = connect(separate, side_.area);
  EXPECT_NE(nullptr, y);
  EXPECT_NE(nullptr, z);
  if (y != nullptr) release(y);
  if (z != nullptr) release(z);
  side_.leave();
}

// PostgreSQL: three connections with the cluster's user and password, the dialect and version
// from the server; a wrong password is refused by the server and neither password is logged.
TEST_F(OdbcPluginTest, PostgresConnectionsTakeTheirCredentialsOnlyThroughSqlConnect) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  std::string error;
  ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  Attributes a{{"dsn", g_postgres->dsn()}, {"username", g_postgres->user()}, {"password", g_postgres->password()}};
  WriterHistoryOdbcDatabaseConnection *cx = connect(a, side_.area);
  ASSERT_NE(nullptr, cx) << log_.text();
  EXPECT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, cx->dbmsKind);
  EXPECT_EQ(15, cx->dbmsVersion[0]);
  EXPECT_EQ(1, cx->separateConnections);
  EXPECT_NE(cx->manualCommitConnection, cx->autocommitConnection);
  EXPECT_NE(cx->iterationConnection, cx->autocommitConnection);
  release(cx);
  // Reversing the real password gives a wrong one of the same length. The check after it is needed
  // because a password that reads the same backwards would still be accepted.
  const std::string wrong(g_postgres->password().rbegin(), g_postgres->password().rend());
  ASSERT_NE(wrong, g_postgres->password());
  a.set("password", wrong);
  log_.clear();
  EXPECT_EQ(nullptr, connect(a, side_.area));
  EXPECT_TRUE(log_.contains("connect on regular connection handle")) << log_.text();
  EXPECT_FALSE(log_.contains(wrong)) << log_.text();
  EXPECT_FALSE(log_.contains(g_postgres->password()));
}

// Connections still listed when the plug-in goes are released with it.
TEST_F(OdbcPluginTest, DestroyReleasesListedConnections) {
  plugin_ = makePlugin(&side_, Attributes{});
  ASSERT_NE(nullptr, plugin_);
  // Three listed connections, one of them with two references: the walk releases each.
  for (const char *dsn : {"left-a", "left-b", "left-c"}) {
    Attributes a = fakeConnection(dsn);
    a.set("shared", "1");
    ASSERT_NE(nullptr, connect(a, side_.area));
  }
  Attributes again = fakeConnection("left-b");
  again.set("shared", "1");
  ASSERT_NE(nullptr, connect(again, side_.area));
  // Three dsns with three ODBC connections each. The second request for "left-b" only added a
  // reference, so it opened nothing.
  EXPECT_EQ(9, driver().connectCount());
  EXPECT_EQ(3, REDASkiplist_getNodeCount(plugin_->connectionList));
  // No connection was released before this call. The nine disconnects expected afterwards show
  // that the one with two references is closed too, and only once.
  EXPECT_EQ(0, plugin_->parent.destroy(&plugin_->parent));
  plugin_ = nullptr;
  EXPECT_EQ(9, driver().disconnectCount());
}

}  // namespace
