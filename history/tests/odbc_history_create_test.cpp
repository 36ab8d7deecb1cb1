// Creating and destroying a writer history kept in a database: the attributes with their limits and
// messages, what a failed creation leaves (nothing, and no stored table dropped), the sequence
// numbers, statistics, writer information and crypto tokens of a fresh history, and the tables and
// WH row on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

// Drives the ODBC writer history through a fixture that owns a plug-in, one history and the
// property it is made from. One group of tests runs over a recording driver that can script rows
// and fail chosen calls, and reaches into the history's fields to set up sequence-number states.
// The other group runs the same fixture on real databases and inspects the result through a
// separate command-line connection. In both groups the heap count is taken before the fixture is
// made and compared after it is gone, so that order in set-up and tear-down matters.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;

// The same name is written into the environment's configuration below and passed as the dsn
// attribute, so the two uses have to agree.
constexpr const char *kSqliteDsn = "korvane_history_create";
// Relative to the environment's configuration directory; SetUp of the database tests joins the two
// to find the file.
constexpr const char *kSqliteFile = "history_create.db";

// Installed while the globals are initialised, hence before the tests run. The SQLite cases depend
// on it too, because it also holds the configuration of their data source and the directory of
// their file.
PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_history_create_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

// The two GUIDs differ in all their parts, so a test notices when one is used for the other: table
// names and the WH row are expected under kVirtual, while kWriter serves as a virtual writer the
// history has not seen.
const MIGRtpsGuid kWriter = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x00000102u};
const MIGRtpsGuid kVirtual = {{0x11121314u, 0x15161718u, 0x191A1B1Cu}, 0x000001C2u};

// A writer's exclusive area as the connections key it; these tests never enter it.
int g_area = 0;
// Only the address of g_area counts, as a distinct non-null key. Nothing of an exclusive area lies
// behind it, so it must not be handed to code that takes the area.
REDAExclusiveArea *area() { return reinterpret_cast<REDAExclusiveArea *>(&g_area); }

using Attributes = korvane::test::OdbcAttributes;

// Gives the text that ends the names of the WI and WS tables and is the id of the WH row. The
// buffer has one byte more than the longest GUID text, and that byte is set to zero, so the string
// ends even when the text fills it.
std::string tableSuffix(const MIGRtpsGuid &guid) {
  char text[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&guid, text);
  text[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  return text;
}

// Makes sequence numbers comparable and printable as plain integers: high word 1 and low word 5
// become 4294967296 + 5 = 4294967301.
int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

// The plug-in, one history over it, the listener and clock of the harness, and the writer's
// property: keyed or not, volatile or transient local, with or without application acknowledgement.
class OdbcHistoryFixture {
 public:
  // Starts with a keyed property, so a test that says nothing about keys gets the instance table
  // and its statements too.
  OdbcHistoryFixture() {
    EXPECT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    keyed(true);
  }
  // The history goes before the plug-in that made it, since its destruction is called through that
  // plug-in. The members follow in reverse order, so property_ ends before the harness it was made
  // from.
  ~OdbcHistoryFixture() {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
    }
  }

  ZOVA_WriterHistory_Property &property() { return property_.get(); }
  // The harness's property of a keep-all transient-local writer; keyed or single-instance.
  void keyed(bool keyed) { property_.make(harness_, keyed); }
  void encapsulations(int count) { property_.encapsulations(count); }

  // create_history with these attributes; the history is kept for the test.
  int32_t create(const Attributes &attributes, const MIGRtpsGuid &virtualGuid = kVirtual) {
    // A creation writes straight into history_, so an earlier history has to be destroyed first or
    // its pointer is lost. After a refusal the tests expect null here, which leaves the destructor
    // nothing to destroy.
    return korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_, attributes, kWriter, virtualGuid,
                                             area());
  }
  // Returns 0 when there is no history. The pointer is forgotten even if the destruction reports
  // an error, so the destructor does not destroy the same history a second time.
  int32_t destroy() {
    int32_t rc = 0;
    if (history_ != nullptr) {
      rc = WriterHistoryOdbcPlugin_destroyHistory(plugin_, history_);
      history_ = nullptr;
    }
    return rc;
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  ZOVA_WriterHistory_Handle *handle() { return history_; }
  // Shows the handle as the concrete type, so that tests can read the fields an attribute sets and
  // put the bookkeeping into a chosen state. Null until a creation succeeds.
  WriterHistoryOdbcHistory *history() { return static_cast<WriterHistoryOdbcHistory *>(history_); }
  korvane::history_harness::HistoryHarness &harness() { return harness_; }

 private:
  // Has to stay declared before property_, which is made from it and must be destroyed first.
  korvane::history_harness::HistoryHarness harness_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  korvane::test::OdbcHistoryProperty property_;
};

// Every test ends with the middleware's heap as it found it.
class HeapBalance {
 public:
  // Takes the count at construction and compares at destruction, so whatever is to be checked must
  // be made after this object and be gone before it. A block allocated earlier and freed in
  // between would make the counts differ as much as a leak.
  HeapBalance() : before_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  ~HeapBalance() { EXPECT_EQ(before_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left"; }

 private:
  int64_t before_;
};

// ---------------------------------------------------------------------------------------------
// Over the recording driver.

class OdbcHistoryCreateTest : public ::testing::Test {
 protected:
  // The handle count and the heap count are taken before the fixture exists, so that the plug-in
  // itself is covered by both checks in TearDown.
  void SetUp() override {
    driver().reset("SQLite", "3.40.1");
    handlesBefore_ = driver().openHandles();
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<OdbcHistoryFixture>();
  }
  // Runs SetUp backwards. Resetting the fixture destroys a history the test left open and then the
  // plug-in; only after that can the heap and handle counts match their starting values.
  void TearDown() override {
    fixture_.reset();
    heap_.reset();
    EXPECT_EQ(handlesBefore_, driver().openHandles());
    // front() on an empty list would be undefined, but the message operand of EXPECT_TRUE is
    // evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(driver().misuse().empty()) << driver().misuse().front();
  }
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }
  // The two attributes that lead a creation to the recording driver, followed by those of the
  // test. driver_ptr carries the address of the driver's record as text.
  static Attributes fake(Attributes more = {}) {
    Attributes a = {{"dsn", "fake"}, {"driver_ptr", FakeOdbcDriver::recordText()}};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // Counts statements, not occurrences: a text that holds the pattern twice adds one. Prepared
  // statements count as well as directly executed ones, so a result of 0 means that such a
  // statement was not even prepared.
  int executedContaining(const std::string &text) const {
    int n = 0;
    for (const std::string &sql : driver().preparedAndDirectTexts()) {
      n += sql.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }

  // Keeps the logged messages until clear(), so a test that looks for the message of one step
  // clears it just before that step.
  korvane::test::HistoryLogCapture log_;
  std::unique_ptr<HeapBalance> heap_;
  std::unique_ptr<OdbcHistoryFixture> fixture_;
  int handlesBefore_ = 0;
};

TEST_F(OdbcHistoryCreateTest, BatchingOrSeveralChannelsAreUnsupported) {
  struct Case {
    const char *name;
    std::function<void(ZOVA_WriterHistory_Property &)> change;
    const char *message;
  };
  const Case cases[] = {
      {"batching", [](ZOVA_WriterHistory_Property &p) { p.batchEnabled = 1; },
       "batching is not supported for ODBC writer history"},
      {"two channels", [](ZOVA_WriterHistory_Property &p) { p.numberOfSessions = 2; },
       "multi-channel is not supported for ODBC writer history"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the property again, so that the change of the previous case is not carried over: with
    // batching still on, the second case could be refused for the wrong reason.
    fixture_->keyed(true);
    c.change(fixture_->property());
    log_.clear();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED, fixture_->create(fake()));
    EXPECT_EQ(nullptr, fixture_->handle());
    EXPECT_TRUE(log_.contains(c.message));
    // The refusal comes from the property alone, before the driver is asked for a connection.
    EXPECT_EQ(0, driver().connectCount());
  }
}

TEST_F(OdbcHistoryCreateTest, ArgumentsAndDsnAreChecked) {
  ZOVA_WriterHistory_Handle *out = nullptr;
  // Calls the plug-in's function directly, because the fixture's create() fills in a property and
  // a listener of its own and could not leave one out.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            WriterHistoryOdbcPlugin_createHistory(fixture_->plugin(), &out, nullptr, &fixture_->harness().listener,
                                                  &kWriter, &kVirtual, nullptr, &fixture_->harness().clock.clock,
                                                  area()));
  // The message quotes the failed condition after macro expansion, so NULL appears in it as ((void
  // *)0).
  EXPECT_TRUE(log_.contains("property_in == ((void *)0)"));
  ZOVA_WriterHistory_Listener incomplete = fixture_->harness().listener;
  // One callback is taken out of a copy. The rest of the listener is complete, so the refusal can
  // only come from this member, and the harness's own listener stays usable for the next creation.
  incomplete.allocator.returnBuffer = nullptr;
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            WriterHistoryOdbcPlugin_createHistory(fixture_->plugin(), &out, &fixture_->property(), &incomplete,
                                                  &kWriter, &kVirtual, nullptr, &fixture_->harness().clock.clock,
                                                  area()));
  EXPECT_TRUE(log_.contains("historyListener_in->allocator.returnBuffer"));
  log_.clear();
  // A driver record alone is not enough. A missing attribute gives the failure code, whereas the
  // missing arguments above gave the precondition code.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create({{"driver_ptr", FakeOdbcDriver::recordText()}}));
  EXPECT_TRUE(log_.contains("dsn attribute is required"));
  EXPECT_EQ(0, driver().connectCount());
}

// One attribute value: accepted (the field it sets) or refused (the message).
struct AttributeCase {
  const char *name;
  // Text, as attributes are passed; the conversion to a number is part of what the cases check.
  const char *value;
  bool accepted;
  const char *message;                                  // refused
  std::function<int32_t(const WriterHistoryOdbcHistory &)> field;  // accepted
  int32_t expected;
};

TEST_F(OdbcHistoryCreateTest, EachAttributeAcceptsItsRangeAndNamesWhatItRefuses) {
  using H = const WriterHistoryOdbcHistory &;
  // Each of these reads one field of a created history, so that a table row can name the field its
  // attribute is expected to set.
  auto instanceMax = [](H h) { return h.instanceCacheMax; };
  auto instanceInit = [](H h) { return h.instanceCacheInitial; };
  auto sampleMax = [](H h) { return h.sampleCacheMax; };
  auto sampleInit = [](H h) { return h.sampleCacheInitial; };
  auto bufferMax = [](H h) { return h.databaseSampleBufferMaxSize; };
  auto cleanup = [](H h) { return h.cleanupOnDestroy; };
  auto restore = [](H h) { return h.restore; };
  auto intervals = [](H h) { return h.durableSubscriptionMaxIntervals; };
  auto batch = [](H h) { return h.readBatch; };
  auto disposed = [](H h) { return h.disposedInstanceCacheMax; };
  auto inMemory = [](H h) { return h.inMemoryState; };
  // An accepted value need not be stored as given: an instance cache maximum of 5 ends up as 32,
  // while 40 stays 40. The value 4294967296 is 2 to the 32nd, whose low 32 bits are zero, and it
  // is refused with the same message as 0. For the sample cache and the sample buffer -1 is
  // accepted where 0 is not, so the lower limit is not a plain comparison with zero.
  const AttributeCase cases[] = {
      {"instance_cache_max_size", "5", true, nullptr, instanceMax, 32},
      {"instance_cache_max_size", "40", true, nullptr, instanceMax, 40},
      {"instance_cache_max_size", "0", false, "instanceCacheMax is too small", nullptr, 0},
      {"instance_cache_max_size", "-2", false, "instanceCacheMax is too small", nullptr, 0},
      {"instance_cache_max_size", "4294967296", false, "instanceCacheMax is too small", nullptr, 0},
      {"instance_cache_init_size", "0", true, nullptr, instanceInit, 0},
      {"instance_cache_init_size", "-1", false, "instanceCacheInitial is too small", nullptr, 0},
      {"sample_cache_max_size", "-1", true, nullptr, sampleMax, -1},
      {"sample_cache_max_size", "0", false, "sampleCacheMax is too small", nullptr, 0},
      {"sample_cache_init_size", "1", true, nullptr, sampleInit, 1},
      {"sample_cache_init_size", "0", false, "sampleCacheInitial is too small", nullptr, 0},
      {"database_sample_buffer_max_size", "-1", true, nullptr, bufferMax, -1},
      {"database_sample_buffer_max_size", "0", false, "databaseSampleBufferMaxSize is too small", nullptr, 0},
      {"cleanup_on_destroy", "1", true, nullptr, cleanup, 1},
      {"cleanup_on_destroy", "2", false, "cleanupOnDestroy is not 0 or 1", nullptr, 0},
      {"restore", "0", true, nullptr, restore, 0},
      {"restore", "abc", true, nullptr, restore, 0},  // not a number: read as 0
      {"restore", "-1", false, "restore is not 0 or 1", nullptr, 0},
      {"durable_subscription_max_intervals", "0", true, nullptr, intervals, 0},
      {"durable_subscription_max_intervals", "-1", false,
       "durable_subscription_max_intervals must be greater than zero", nullptr, 0},
      {"read_batch", "1", true, nullptr, batch, 1},
      {"read_batch", "0", false, "read_batch is too small", nullptr, 0},
      {"disposed_cache_max_size", "0", true, nullptr, disposed, 0},
      {"disposed_cache_max_size", "-1", false, "disposed_instance_cache_max_size can't be negative", nullptr, 0},
      {"in_memory_state", "0", true, nullptr, inMemory, 0},
      {"in_memory_state", "2", false, "inMemoryState is not 0 or 1", nullptr, 0},
      {"shared", "1", true, nullptr, [](H h) { return h.connection->shared; }, 1},
      {"shared", "3", false, "shared is not 0 or 1", nullptr, 0},
  };
  for (const AttributeCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    log_.clear();
    // The in-memory state lifts the instance cache's limit; the other cases run without it.
    Attributes attributes = fake({{c.name, c.value}});
    // Added only when the case is not about this attribute itself, so that it appears once in the
    // list and the value under test is the one that counts.
    if (std::string(c.name) != "in_memory_state") {
      attributes.emplace_back("in_memory_state", "0");
    }
    const int32_t rc = fixture_->create(attributes);
    if (c.accepted) {
      // Has to stop the test on failure, because the next line dereferences the history.
      ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, rc);
      EXPECT_EQ(c.expected, c.field(*fixture_->history()));
      // Needed before the next case, whose creation overwrites the fixture's pointer.
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->destroy());
    } else {
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, rc);
      EXPECT_EQ(nullptr, fixture_->handle());
      EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    }
  }
}

TEST_F(OdbcHistoryCreateTest, DefaultsAndTheInMemoryStateRules) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  // Refers to the history itself, so it is valid only until the destruction at the end of this
  // part.
  const WriterHistoryOdbcHistory &h = *fixture_->history();
  EXPECT_EQ(-1, h.instanceCacheMax);  // in-memory state (default 1): unlimited instances
  EXPECT_EQ(32, h.sampleCacheMax);
  EXPECT_EQ(32, h.sampleCacheInitial);
  EXPECT_EQ(0, h.cleanupOnDestroy);
  EXPECT_EQ(1, h.restore);
  EXPECT_EQ(2048, h.durableSubscriptionMaxIntervals);
  EXPECT_EQ(20000, h.readBatch);
  EXPECT_EQ(32, h.disposedInstanceCacheMax);
  EXPECT_EQ(1, h.inMemoryState);
  // The suffix comes from the virtual GUID, not from the writer's own, so a later writer with the
  // same virtual GUID finds the same tables.
  EXPECT_EQ(tableSuffix(kVirtual), std::string(h.tableSuffix));
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->destroy());

  // With application acknowledgement the attribute is not read at all, and the cache keeps its size.
  fixture_->property().supportsAppAck = 1;
  fixture_->property().sampleCount.maximalCount = 100;
  // The table above shows that 2 is refused for in_memory_state, so a 7 that passes proves the
  // attribute was skipped. The field is 0 as a result, and the instance cache keeps its 40 where
  // the in-memory state would have made it -1.
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK,
            fixture_->create(fake({{"in_memory_state", "7"}, {"instance_cache_max_size", "40"}, {"ack_period", "1000"}})));
  EXPECT_EQ(0, fixture_->history()->inMemoryState);
  EXPECT_EQ(40, fixture_->history()->instanceCacheMax);
  // A sample maximum turns the acknowledgement period off: no event was posted.
  EXPECT_EQ(0, fixture_->history()->ackPeriod.sec);
  EXPECT_EQ(0u, fixture_->history()->ackPeriod.frac);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->destroy());

  log_.clear();
  // The sample maximum of 100 is still set here and would turn the period off, yet the negative
  // value is refused: the range is checked regardless.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create(fake({{"ack_period", "-1"}})));
  EXPECT_TRUE(log_.contains("ack_period must be greater or equal to 0"));

  // Without a sample maximum the period stands, and an acknowledgement event must be posted: a
  // plug-in that has no event thread cannot run it.
  fixture_->property().sampleCount.maximalCount = -1;
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create(fake({{"ack_period", "1000"}})));
  EXPECT_TRUE(log_.contains("!post event")) << log_.text();
  // A period of 0 needs no event, so the same plug-in without an event thread can create this
  // history. The fixture's destructor destroys it.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"ack_period", "0"}})));
}

TEST_F(OdbcHistoryCreateTest, AnAutopurgeDelayOtherThanZeroOrInfiniteIsRefused) {
  fixture_->property().autopurgeDisposedInstancesDelay = {5, 0};
  // Five seconds lies between the two supported values. The second creation reuses the same
  // plug-in and property, so it also shows that a refusal leaves both fit for use.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create(fake()));
  EXPECT_TRUE(log_.contains("only supports an autopurge_disposed_instances_delay value of zero or infinite"));
  fixture_->property().autopurgeDisposedInstancesDelay = {0, 0};
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
}

TEST_F(OdbcHistoryCreateTest, ADriverRecordOnTheHeapIsRefused) {
  auto *copy = static_cast<DLDRIVEROdbc *>(std::malloc(sizeof(DLDRIVEROdbc)));
  ASSERT_NE(nullptr, copy);
  // The copy equals the accepted record byte for byte; only its address differs. What is refused
  // is therefore where the record lies, not what it holds.
  std::memcpy(copy, FakeOdbcDriver::record(), sizeof(DLDRIVEROdbc));
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void *>(copy));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create({{"dsn", "fake"}, {"driver_ptr", address}}));
  EXPECT_EQ(nullptr, fixture_->handle());
  // The record is turned down before any of its entry points is used to connect.
  EXPECT_EQ(0, driver().connectCount());
  std::free(copy);
}

TEST_F(OdbcHistoryCreateTest, AColumnListPastItsLimitIsRefused) {
  // "user_data_<id>," (and "key_data_<id>,") for ids 1..40 is far longer than a list's 320
  // characters; a keyed history's instance table is made first.
  for (bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "unkeyed");
    fixture_->keyed(keyed);
    // With 40 ids the user_data list needs 9 x 12 + 31 x 13 = 511 characters, as "user_data_1,"
    // has 12 and "user_data_10," has 13. The key_data list needs 9 x 11 + 31 x 12 = 471. Both are
    // past 320, so each kind of history fails on the list it builds first.
    fixture_->encapsulations(40);
    log_.clear();
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, fixture_->create(fake()));
    EXPECT_TRUE(log_.contains(keyed ? "key_data string too long" : "user_data string too long")) << log_.text();
    EXPECT_EQ(nullptr, fixture_->handle());
  }
}

TEST_F(OdbcHistoryCreateTest, AFreshHistoryStartsAtOne) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  ZOVA_WriterHistory_Plugin *p = fixture_->plugin();
  ZOVA_WriterHistory_Handle *h = fixture_->handle();
  // Both -1 and 0 are accepted and lead to the same numbering. The calls with a count of 1 pass
  // only the -1; get_next_sn gets both and fills one element of its output for each.
  const int32_t sessions[2] = {-1, 0};
  REDASequenceNumber first{}, virtualFirst{}, last{}, next[2]{};
  EXPECT_EQ(0, p->get_first_available_sn(p, &first, &virtualFirst, h, 1, sessions));
  EXPECT_EQ(0, p->get_last_available_sn(p, &last, h, 1, sessions));
  EXPECT_EQ(0, p->get_next_sn(p, next, h, 2, sessions));
  EXPECT_EQ(1, value(first));
  EXPECT_EQ(1, value(virtualFirst));
  // In an empty history the last sequence number is one below the first: 0 and 1 here.
  EXPECT_EQ(0, value(last));
  EXPECT_EQ(1, value(next[0]));
  EXPECT_EQ(1, value(next[1]));
  // The history has one session: any other id is a bad argument.
  const int32_t otherSession = 1;
  // 1 is the answer to a bad argument. It differs from the 2 that the error state gives in later
  // tests, and the history remains usable after it.
  EXPECT_EQ(1, p->get_next_sn(p, next, h, 1, &otherSession));
  // Nothing is kept: the first sn not yet reclaimable is the next one, for ever.
  REDASequenceNumber nonReclaimable{};
  QEXNtpTime keep{};
  EXPECT_EQ(0, p->get_first_non_reclaimable_sn(p, &nonReclaimable, &keep, h, 1, sessions));
  EXPECT_EQ(1, value(nonReclaimable));
  // The largest 32-bit signed number of seconds stands for a time that does not come.
  EXPECT_EQ(0x7FFFFFFF, keep.sec);
  // A virtual writer the history never saw has sequence number 0.
  REDASequenceNumber virtualSn{7, 7};
  EXPECT_EQ(0, p->get_last_available_virtual_sn(p, &virtualSn, h, &kWriter));
  EXPECT_EQ(0, value(virtualSn));
}

TEST_F(OdbcHistoryCreateTest, AnInitialVirtualSnStartsTheNumbering) {
  // High word 1, low word 5. Losing the high word on the way would give 5 instead of 4294967301,
  // which a small starting number could not show.
  fixture_->property().firstVirtualSn = REDASequenceNumber{1, 5};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  EXPECT_EQ((int64_t{1} << 32) + 5, value(fixture_->history()->nextSn));
  EXPECT_EQ((int64_t{1} << 32) + 5, value(fixture_->history()->oldestCandidateSn));
}

TEST_F(OdbcHistoryCreateTest, StatisticsAndWriterInformation) {
  fixture_->property().virtualWriterInfoEnabled = 1;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  ZOVA_WriterHistory_Plugin *p = fixture_->plugin();
  ZOVA_WriterHistory_Handle *h = fixture_->handle();
  // Filled with nines so that the zeros of a fresh history are seen to be written, not left over.
  ZOVA_WriterHistory_Statistics stats{9, 9};
  EXPECT_EQ(0, p->get_statistics(p, &stats, h));
  EXPECT_EQ(0, stats.sampleCount);
  EXPECT_EQ(0, stats.sampleCountPeak);
  // Two different values, so that the count and its peak cannot be exchanged unnoticed.
  const ZOVA_WriterHistory_Statistics set{3, 7};
  EXPECT_EQ(0, p->set_statistics(p, &set, h));
  EXPECT_EQ(0, p->get_statistics(p, &stats, h));
  EXPECT_EQ(3, stats.sampleCount);
  EXPECT_EQ(7, stats.sampleCountPeak);
  EXPECT_EQ(1, p->get_statistics(p, nullptr, h));
  EXPECT_TRUE(log_.contains("stats_out == ((void *)0)"));
  EXPECT_EQ(1, p->set_statistics(p, nullptr, h));

  MIGRtpsWriterInfo *info = nullptr;
  EXPECT_EQ(0, p->get_virtual_writer_info_list(p, &info, h, 0));
  EXPECT_NE(nullptr, info);
  EXPECT_EQ(1, p->get_virtual_writer_info_list(p, &info, h, 1));
  // In the error state every operation but destruction refuses.
  fixture_->history()->inErrorState.store(1);
  log_.clear();
  EXPECT_EQ(2, p->get_virtual_writer_info_list(p, &info, h, 0));
  REDASequenceNumber last{};
  const int32_t session = 0;
  EXPECT_EQ(2, p->get_last_available_sn(p, &last, h, 1, &session));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"));
  // Destruction has to work in the error state, otherwise a history that met a database error
  // could not release its handles and blocks.
  EXPECT_EQ(0, fixture_->destroy());
}

TEST_F(OdbcHistoryCreateTest, WithoutVirtualWritersThereIsNoWriterInformation) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  // Starts with a non-null address that is not dereferenced, so the null afterwards must come from
  // the call. The call still returns 0: having no writer information is not an error.
  MIGRtpsWriterInfo *info = reinterpret_cast<MIGRtpsWriterInfo *>(&g_area);
  EXPECT_EQ(0, fixture_->plugin()->get_virtual_writer_info_list(fixture_->plugin(), &info, fixture_->handle(), 0));
  EXPECT_EQ(nullptr, info);
}

TEST_F(OdbcHistoryCreateTest, CryptoTokensAreTheHistorysOwnCopyLentAndFreedByTheLastReturn) {
  std::string tokens = "encoded tokens";
  // Points into the local string. The history has to copy these 14 bytes during creation, because
  // the string is overwritten right after it.
  fixture_->property().encodedCryptoTokens = REDABuffer{static_cast<int32_t>(tokens.size()), tokens.data()};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  tokens.assign(tokens.size(), 'x');  // the driver's buffer is its own again
  ZOVA_WriterHistory_Plugin *p = fixture_->plugin();
  ZOVA_WriterHistory_Handle *h = fixture_->handle();
  REDABuffer lent{};
  REDABuffer again{};
  ASSERT_EQ(0, p->get_crypto_tokens(p, &lent, h));
  ASSERT_EQ(0, p->get_crypto_tokens(p, &again, h));
  EXPECT_EQ(std::string("encoded tokens"), std::string(lent.pointer, static_cast<size_t>(lent.length)));
  // A second loan lends the same copy again and only raises the count to 2. The first return
  // brings it to 1 and keeps the copy; the second brings it to 0, which frees the copy and clears
  // pointer and length.
  EXPECT_EQ(lent.pointer, again.pointer);
  EXPECT_EQ(2, fixture_->history()->cryptoTokensLoanCount);
  EXPECT_EQ(0, p->return_crypto_tokens(p, h));
  EXPECT_NE(nullptr, fixture_->history()->property.encodedCryptoTokens.pointer);
  EXPECT_EQ(0, p->return_crypto_tokens(p, h));
  EXPECT_EQ(nullptr, fixture_->history()->property.encodedCryptoTokens.pointer);
  EXPECT_EQ(0, fixture_->history()->property.encodedCryptoTokens.length);
  EXPECT_EQ(1, p->get_crypto_tokens(p, nullptr, h));
  // lent still holds the address of the copy freed above. A call without a history fails, but
  // clears the output first, which the null below proves.
  EXPECT_EQ(1, p->get_crypto_tokens(p, &lent, nullptr));
  EXPECT_EQ(nullptr, lent.pointer);
}

TEST_F(OdbcHistoryCreateTest, DestructionDropsTheTablesOnlyWhenAsked) {
  for (const char *cleanup : {"0", "1"}) {
    SCOPED_TRACE(std::string("cleanup_on_destroy ") + cleanup);
    // Forgets the statements recorded in the previous round, so that the counts below belong to
    // this value of the attribute alone.
    driver().reset("SQLite", "3.40.1");
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"cleanup_on_destroy", cleanup}})));
    // Checked before the destruction, so that a drop found later can only have come from it.
    EXPECT_EQ(0, executedContaining("DROP TABLE WI"));
    EXPECT_EQ(0, fixture_->destroy());
    const int expected = cleanup[0] == '1' ? 1 : 0;
    EXPECT_EQ(expected, executedContaining("DROP TABLE WI" + tableSuffix(kVirtual)));
    EXPECT_EQ(expected, executedContaining("DROP TABLE WS" + tableSuffix(kVirtual)));
    EXPECT_EQ(expected, executedContaining("DELETE FROM WH"));
  }
}

TEST_F(OdbcHistoryCreateTest, AFailedCreationDropsNothingAndLeavesNothing) {
  // The last statement of the creation fails: by then the tables exist and every other statement
  // is prepared. The history asked for its tables to go on destruction; a failed creation is not one.
  driver().failCall(OdbcEntry::Prepare, "writer_timestamp > ?", "HY000", 1, -1);
  const int32_t rc = fixture_->create(fake({{"cleanup_on_destroy", "1"}}));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, rc);
  EXPECT_EQ(nullptr, fixture_->handle());
  // With cleanup_on_destroy set to 1, a failure path that simply ran the normal destruction would
  // show up in these three counts.
  EXPECT_EQ(0, executedContaining("DROP TABLE WI"));
  EXPECT_EQ(0, executedContaining("DROP TABLE WS"));
  EXPECT_EQ(0, executedContaining("DELETE FROM WH"));
  // Equal counts mean that what was connected before the failure was disconnected again.
  EXPECT_EQ(driver().connectCount(), driver().disconnectCount());
}

// Every failure point of the creation of a keyed application-acknowledging history: each heap
// allocation in turn, and each call of each driver entry point in turn. A creation that fails
// leaves no history, heap block or driver handle, drops no table and deletes no WH row.
TEST_F(OdbcHistoryCreateTest, EveryFailurePointOfTheCreationLeavesNothing) {
  fixture_->property().supportsAppAck = 1;
  fixture_->property().supportsRequiredSubscriptions = 1;
  // Taken while only the plug-in exists; each failed creation has to come back to this number.
  const int handles = driver().openHandles();
  // One failure point: true when the creation got past it (the point lay beyond the creation).
  auto attempt = [&](const std::string &point, const std::function<void()> &arm) {
    SCOPED_TRACE(point);
    // Clears the recorded texts and any failure left from the previous attempt, so that the point
    // armed below is the only one.
    driver().reset("SQLite", "3.40.1");
    // Read before the failure is armed and anew for each attempt, so a leak is reported at the
    // point that caused it and not at all the following ones.
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    arm();
    const int32_t rc = fixture_->create(fake({{"cleanup_on_destroy", "1"}}));
    // Switches the allocation countdown off right after the creation. Left running, it could
    // strike in the destruction or in the test's own next steps.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == ZOVA_WRITERHISTORY_RETCODE_OK) {
      // The point lay beyond the creation (the destruction may meet it).
      driver().reset("SQLite", "3.40.1");
      EXPECT_EQ(0, fixture_->destroy());
      return true;
    }
    EXPECT_EQ(nullptr, fixture_->handle());
    EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(handles, driver().openHandles());
    EXPECT_EQ(0, executedContaining("DROP TABLE"));
    EXPECT_EQ(0, executedContaining("DELETE FROM WH"));
    return false;
  };
  int heapPoints = 0;
  // The attempt is made in the loop's condition, and the loop ends at the first creation that
  // succeeds. If a creation made three allocations, attempts 0, 1 and 2 would fail and attempt 3
  // would end the loop with heapPoints at 3. This relies on a failed allocation failing the
  // creation: one that was tolerated would end the walk early.
  for (int64_t n = 0; !attempt("allocation " + std::to_string(n), [n] { QEXOsapiHeap_setFailureCountdown(n); });
       ++n) {
    ++heapPoints;
    // Keeps the test finite should the creation go on failing for some other reason.
    ASSERT_LT(n, 20000) << "the creation never got past its allocations";
  }
  // Shows that the countdown really reached the creation; otherwise the loop would end at once and
  // prove nothing.
  EXPECT_GT(heapPoints, 0);
  for (OdbcEntry entry : {OdbcEntry::AllocConnect, OdbcEntry::AllocEnv, OdbcEntry::AllocStmt, OdbcEntry::BindCol,
                          OdbcEntry::BindParameter, OdbcEntry::Connect, OdbcEntry::ExecDirect, OdbcEntry::Execute,
                          OdbcEntry::Fetch, OdbcEntry::GetInfo, OdbcEntry::Prepare, OdbcEntry::SetConnectOption,
                          OdbcEntry::Transact}) {
    // Calls are counted from 1, unlike the allocations, and the empty text does not narrow the
    // failure to particular statements. An entry point that a creation does not call succeeds on
    // the first attempt and contributes no failure point.
    for (int nth = 1; !attempt(std::string(korvane::test::odbcEntryName(entry)) + " call " + std::to_string(nth),
                               [&] { driver().failCall(entry, "", "HY000", 1, 1, nth); });
         ++nth) {
      ASSERT_LT(nth, 5000);
    }
  }
}

TEST_F(OdbcHistoryCreateTest, EveryStatementOfAKeyedAppAckHistoryIsPreparedOnce) {
  fixture_->property().supportsAppAck = 1;
  fixture_->property().supportsRequiredSubscriptions = 1;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  const WriterHistoryOdbcHistory &h = *fixture_->history();
  int prepared = 0;
  // Walks the statement handles as if they were an array, which holds only while the fields from
  // selectInstanceStmt to selectNextRelevantStmt lie next to each other and have the size of a
  // handle. A field of another kind placed between them must be skipped like the one below.
  for (const SQLHSTMT *s = &h.selectInstanceStmt; s <= &h.selectNextRelevantStmt; ++s) {
    // This slot holds a pointer to a statement, not a handle of its own, so it is neither checked
    // nor counted.
    if (s == reinterpret_cast<const SQLHSTMT *>(&h.sampleIterationStmtPtr)) {
      continue;
    }
    EXPECT_NE(nullptr, *s) << "statement " << (s - &h.selectInstanceStmt);
    prepared += *s != nullptr ? 1 : 0;
  }
  // The range spans 56 slots, of which one is skipped. A statement added to the range changes this
  // number.
  EXPECT_EQ(55, prepared);
  EXPECT_NE(nullptr, h.hStmt);
}

TEST_F(OdbcHistoryCreateTest, AnUnkeyedVolatileHistoryHasNoInstanceStatements) {
  fixture_->keyed(false);
  fixture_->property().durabilityKind = 0;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  const WriterHistoryOdbcHistory &h = *fixture_->history();
  // Statements that this kind of history does not use stay null, so code that runs them has to
  // depend on the same settings that decided their preparation.
  EXPECT_EQ(nullptr, h.selectInstanceStmt);
  EXPECT_EQ(nullptr, h.insertInstanceStmt);
  EXPECT_EQ(nullptr, h.changeAppAckStateStmt);
  EXPECT_NE(nullptr, h.insertSampleStmt);
  EXPECT_NE(nullptr, h.selectNextRelevantStmt);
  EXPECT_EQ(0, executedContaining("CREATE TABLE WI"));
}

// The sequence-number bookkeeping over the recording driver, whose scripted rows stand for the
// samples table.
class OdbcHistorySnTest : public OdbcHistoryCreateTest {
 protected:
  ZOVA_WriterHistory_Plugin *p() { return fixture_->plugin(); }
  ZOVA_WriterHistory_Handle *h() { return fixture_->handle(); }
  // Dereferences the fixture's history, so it may be used only after a successful creation.
  WriterHistoryOdbcHistory &me() { return *fixture_->history(); }
  // Hands back the plug-in's return code instead of checking it, because some tests expect the 2
  // of a failed query. The virtual sequence number is required by the call but dropped here.
  int32_t firstAvailable(REDASequenceNumber *sn) {
    REDASequenceNumber virtualSn{};
    const int32_t session = 0;
    return p()->get_first_available_sn(p(), sn, &virtualSn, h(), 1, &session);
  }
  // A sample-information entry of the in-memory state, appended as an added sample would be.
  WriterHistoryOdbcSampleInfo *appendInfo(int64_t sn) {
    // Taken from the history's own pool, because the history itself releases entries when it drops
    // them from the list.
    auto *info = static_cast<WriterHistoryOdbcSampleInfo *>(REDAFastBufferPool_getBuffer(me().sampleInfoPool));
    EXPECT_NE(nullptr, info);
    *info = WriterHistoryOdbcSampleInfo{};
    info->sn = REDASequenceNumber_fromInt64(sn);
    // The way back from a list node to its entry. infoSns() depends on it, so it is set before the
    // node is linked.
    info->listNode.owner = info;
    // Appends without sorting: callers have to add entries in rising order of sequence number, as
    // the tests do with 3, 5 and 7.
    REDAInlineList_addNodeToBackEA(&me().sampleInfoList, &info->listNode.node);
    return info;
  }
  // Lists the sequence numbers from front to back. The cast from the inline node is valid because
  // that node is the first member of WriterHistoryOdbcNode, whose owner then leads to the entry.
  std::vector<int64_t> infoSns() {
    std::vector<int64_t> v;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me().sampleInfoList); n != nullptr; n = n->next) {
      v.push_back(value(static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(n)->owner)->sn));
    }
    return v;
  }
};

TEST_F(OdbcHistorySnTest, AnUnknownFirstAvailableSnIsReadFromTheSamplesTable) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"in_memory_state", "0"}})));
  // Far from the 1 of a fresh history, so that the answer without a row, 40, can be told from both
  // a default and the scripted 17.
  me().nextSn = REDASequenceNumber_fromInt64(40);
  me().firstAvailableSn = SN_UNKNOWN;
  driver().scriptRows("WHERE sn >= ?", {{korvane::test::FakeOdbcValue::integerValue(17)}});
  REDASequenceNumber first{};
  ASSERT_EQ(0, firstAvailable(&first));
  EXPECT_EQ(17, value(first));
  EXPECT_EQ(17, value(me().firstAvailableSn));  // kept: no second query
  // An unchanged count of executions shows that the second call was answered from the field and
  // not from the table.
  const int executions = driver().callCount(OdbcEntry::Execute);
  ASSERT_EQ(0, firstAvailable(&first));
  EXPECT_EQ(executions, driver().callCount(OdbcEntry::Execute));
  // No row: one past the last sample.
  me().firstAvailableSn = SN_UNKNOWN;
  ASSERT_EQ(0, firstAvailable(&first));
  EXPECT_EQ(40, value(first));
  // A failed query puts the history into its error state.
  me().firstAvailableSn = SN_UNKNOWN;
  driver().failCall(OdbcEntry::Execute, "WHERE sn >= ?", "HY000", 1);
  log_.clear();
  // Returns 2 and leaves the state set, so the repeated call at the end is refused as well.
  EXPECT_EQ(2, firstAvailable(&first));
  EXPECT_TRUE(log_.contains("compute first available sn"));
  EXPECT_EQ(1, me().inErrorState.load());
  EXPECT_EQ(2, firstAvailable(&first));
}

TEST_F(OdbcHistorySnTest, OutsideTheInMemoryStateTheAdvanceStepsByOne) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"in_memory_state", "0"}})));
  // The largest low word: 4294967295 plus one has to become high word 1 and low word 0, not wrap
  // to 0.
  me().firstAvailableSn = REDASequenceNumber{0, 0xFFFFFFFFu};
  // These internal functions return 1 for success and 0 for failure, the reverse of the plug-in's
  // methods, where 0 is success.
  ASSERT_EQ(1, WriterHistoryOdbc_advanceFirstAvailableSn(&me()));
  EXPECT_EQ(int64_t{1} << 32, value(me().firstAvailableSn));  // the carry into the high word
  EXPECT_EQ(0, WriterHistoryOdbc_advanceFirstAvailableSn(nullptr));
  EXPECT_EQ(0, WriterHistoryOdbc_removeInvalidSampleInfo(&me()));  // in-memory state only
}

TEST_F(OdbcHistorySnTest, InTheInMemoryStateTheAdvanceFollowsTheSampleInformation) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  ASSERT_EQ(1, me().inMemoryState);
  // The value the first available number falls back to once the list is empty.
  me().nextSn = REDASequenceNumber_fromInt64(10);
  appendInfo(3);
  appendInfo(5);
  WriterHistoryOdbcSampleInfo *seven = appendInfo(7);
  // Points at the last entry, so that the final step has to move this pointer when the entry it
  // names is removed.
  me().firstNonReclaimableSampleInfo = seven;
  // Entries below the first available sn are dropped.
  me().firstAvailableSn = REDASequenceNumber_fromInt64(5);
  // Entry 3 is below 5 and goes; entry 5 is equal and stays, since the first available sample
  // still exists.
  ASSERT_EQ(1, WriterHistoryOdbc_removeInvalidSampleInfo(&me()));
  EXPECT_EQ((std::vector<int64_t>{5, 7}), infoSns());
  // Sample 5 removed: its entry goes, the first available sn is the next entry's.
  ASSERT_EQ(1, WriterHistoryOdbc_advanceFirstAvailableSn(&me()));
  EXPECT_EQ(7, value(me().firstAvailableSn));
  EXPECT_EQ((std::vector<int64_t>{7}), infoSns());
  // An entry above the first available sn (a gap) is where it moves to, and stays.
  me().firstAvailableSn = REDASequenceNumber_fromInt64(6);
  // The front entry is 7, not 6, so there is no entry to remove: the number moves on to 7 and the
  // list is left as it was.
  ASSERT_EQ(1, WriterHistoryOdbc_advanceFirstAvailableSn(&me()));
  EXPECT_EQ(7, value(me().firstAvailableSn));
  EXPECT_EQ((std::vector<int64_t>{7}), infoSns());
  // The last entry removed: the first non-reclaimable one moves on with it, to none.
  ASSERT_EQ(1, WriterHistoryOdbc_advanceFirstAvailableSn(&me()));
  EXPECT_EQ(10, value(me().firstAvailableSn));
  EXPECT_TRUE(infoSns().empty());
  // Left unchanged, the pointer would name an entry that has already been taken from the list.
  EXPECT_EQ(nullptr, me().firstNonReclaimableSampleInfo);
}

TEST_F(OdbcHistorySnTest, TheFirstNonReclaimableSnOfTheInMemoryState) {
  // The fraction counts in units of 2 to the minus 32 seconds, so 0x80000000 is one half and the
  // whole is 2.5 s.
  fixture_->property().minKeepDuration = {2, 0x80000000u};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake()));
  me().nextSn = REDASequenceNumber_fromInt64(10);
  me().firstAvailableSn = REDASequenceNumber_fromInt64(4);
  appendInfo(4);
  WriterHistoryOdbcSampleInfo *six = appendInfo(6);
  six->writerTimestamp = {10, 0x80000000u};
  // The answer follows this pointer and not the first available number, which is 4. The entry for
  // 4 is there to make the two differ.
  me().firstNonReclaimableSampleInfo = six;
  REDASequenceNumber sn{};
  QEXNtpTime keep{};
  const int32_t session = -1;
  ASSERT_EQ(0, p()->get_first_non_reclaimable_sn(p(), &sn, &keep, h(), 1, &session));
  EXPECT_EQ(6, value(sn));
  // The two halves add up to 2 to the 32nd, which leaves a fraction of 0 and carries one second:
  // 10 + 2 + 1 = 13.
  EXPECT_EQ(13, keep.sec);  // 10.5 s + 2.5 s: the fraction carries
  EXPECT_EQ(0u, keep.frac);
}

TEST_F(OdbcHistorySnTest, TheFirstNonReclaimableSnOfTheDatabase) {
  fixture_->property().minKeepDuration = {1, 0};
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"in_memory_state", "0"}})));
  using korvane::test::FakeOdbcValue;
  // The second column packs a time into 64 bits with the seconds in the upper half, so 20 shifted
  // left by 32 is 20 s. Adding the keep duration of 1 s gives the 21 expected below.
  driver().scriptRows("SELECT sn,writer_timestamp", {{FakeOdbcValue::integerValue(8), FakeOdbcValue::integerValue(int64_t{20} << 32)}});
  REDASequenceNumber sn{};
  QEXNtpTime keep{};
  const int32_t session = -1;
  ASSERT_EQ(0, p()->get_first_non_reclaimable_sn(p(), &sn, &keep, h(), 1, &session));
  EXPECT_EQ(8, value(sn));
  EXPECT_EQ(21, keep.sec);
  // Nothing stored: the next sn, never expiring.
  me().nextSn = REDASequenceNumber_fromInt64(30);
  ASSERT_EQ(0, p()->get_first_non_reclaimable_sn(p(), &sn, &keep, h(), 1, &session));
  EXPECT_EQ(30, value(sn));
  EXPECT_EQ(0x7FFFFFFF, keep.sec);
  driver().failCall(OdbcEntry::Execute, "SELECT sn,writer_timestamp", "HY000", 1);
  EXPECT_EQ(2, p()->get_first_non_reclaimable_sn(p(), &sn, &keep, h(), 1, &session));
  EXPECT_EQ(1, me().inErrorState.load());
}

TEST_F(OdbcHistorySnTest, AnInconsistentStateIsRecountedBeforeItIsRead) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(fake({{"in_memory_state", "0"}})));
  using korvane::test::FakeOdbcValue;
  // Both counters known: the repair only clears the mark.
  me().inconsistentState = 1;
  REDASequenceNumber first{};
  // Taken before the call to show that a repair with both counters known asks the database
  // nothing.
  const int executions = driver().callCount(OdbcEntry::Execute);
  ASSERT_EQ(0, firstAvailable(&first));
  EXPECT_EQ(0, me().inconsistentState);
  EXPECT_EQ(executions, driver().callCount(OdbcEntry::Execute));
  // One unknown: both are counted again (without acknowledgements the two counts are one).
  me().inconsistentState = 1;
  // -1 marks a counter as unknown. One such counter is enough to have both determined again, here
  // from a single scripted count of 3.
  me().nonReclaimableSampleCount = -1;
  driver().scriptRows("COUNT(*) FROM WS", {{FakeOdbcValue::integerValue(3)}});
  ASSERT_EQ(0, firstAvailable(&first));
  EXPECT_EQ(3, me().nonReclaimableSampleCount);
  EXPECT_EQ(3, me().protocolUnackedSampleCount);
  EXPECT_EQ(0, me().inconsistentState);
  // A failed recount: the operation fails and the history is in its error state.
  me().inconsistentState = 1;
  // This time the other counter is the unknown one, so either of the two is seen to trigger the
  // recount.
  me().protocolUnackedSampleCount = -1;
  driver().failCall(OdbcEntry::Execute, "COUNT(*) FROM WS", "HY000", 1);
  log_.clear();
  EXPECT_EQ(2, firstAvailable(&first));
  EXPECT_TRUE(log_.contains("repair inconsistent state"));
  EXPECT_EQ(1, me().inErrorState.load());
}

// ---------------------------------------------------------------------------------------------
// On a real database: SQLite through the driver manager, and the private PostgreSQL cluster.

enum class Database { Sqlite, Postgres };

// Runs its tests once for each database. The stored state is read through psql or the SQLite
// shell, a connection apart from the history's, so the tests see only what the history has
// committed.
class OdbcHistoryDatabaseTest : public ::testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    if (GetParam() == Database::Postgres) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
      std::string error;
      // Begins with an empty database, so the table lists compared in the tests hold nothing from
      // an earlier test.
      ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
    } else {
      ASSERT_NE(nullptr, g_postgres);
      // The directory is needed for the file's path even though no PostgreSQL server is; when it
      // is missing, the environment's reason is shown.
      ASSERT_FALSE(g_postgres->configurationDirectory().empty()) << g_postgres->reason();
      file_ = g_postgres->configurationDirectory() + "/" + kSqliteFile;
      // The side files go together with the database, because SQLite could apply a journal left
      // behind to a new file of the same name. Files that do not exist are no error here, so the
      // result is ignored.
      for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
        unlink((file_ + ext).c_str());
      }
    }
    heap_ = std::make_unique<HeapBalance>();
    fixture_ = std::make_unique<OdbcHistoryFixture>();
  }
  void TearDown() override {
    // Runs even when SetUp stopped early. Both pointers are then null and resetting them does
    // nothing.
    fixture_.reset();
    heap_.reset();
  }

  Attributes attributes(Attributes more = {}) const {
    Attributes a;
    if (GetParam() == Database::Postgres) {
      a = {{"dsn", g_postgres->dsn()}, {"username", g_postgres->user()}, {"password", g_postgres->password()}};
    } else {
      a = {{"dsn", kSqliteDsn}};
    }
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // One query's output lines ("|" between columns).
  std::string query(const std::string &sql) const {
    std::string out;
    if (GetParam() == Database::Postgres) {
      // A failed statement fails the test with the tool's output as its message, so callers need
      // not check for errors themselves.
      EXPECT_EQ(0, g_postgres->psql(sql, &out)) << out;
    } else {
      EXPECT_EQ(0, korvane::test::runSqliteShell(file_, sql, &out)) << out;
    }
    return out;
  }
  void execute(const std::string &sql) const { (void)query(sql); }
  // The history's tables, in lower case, one per line in name order.
  std::string tables() const {
    // PostgreSQL folds unquoted names to lower case while SQLite keeps them as written, hence
    // lower() in the second query only. Both lists can then be compared with one expected text.
    std::string sql = GetParam() == Database::Postgres
                          ? "SELECT tablename FROM pg_tables WHERE schemaname='public' ORDER BY tablename;"
                          : "SELECT lower(name) FROM sqlite_master WHERE type='table' ORDER BY name;";
    return query(sql);
  }
  // Gives one line such as "0|0", or an empty string when the row is gone. The id is compared in
  // its original case, since it is stored data and not a table name.
  std::string whRow() const {
    return query("SELECT last_available_sn, last_source_timestamp FROM WH WHERE id='" + tableSuffix(kVirtual) + "';");
  }
  static std::string lower(std::string s) {
    // The conversion to unsigned char is required: tolower has undefined behaviour for a negative
    // value other than EOF.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // What tables() prints for a keyed history: three names in sorted order, each ended by a
  // newline.
  static std::string keyedTables() {
    const std::string s = lower(tableSuffix(kVirtual));
    return "wh\nwi" + s + "\nws" + s + "\n";
  }

  korvane::test::HistoryLogCapture log_;
  std::string file_;
  std::unique_ptr<HeapBalance> heap_;
  std::unique_ptr<OdbcHistoryFixture> fixture_;
};

TEST_P(OdbcHistoryDatabaseTest, KeyedAndUnkeyedCreationMakeTheirTablesAndWhRow) {
  for (bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "keyed" : "unkeyed");
    fixture_->keyed(keyed);
    // cleanup_on_destroy lets the second round start without the keyed tables. If they stayed, the
    // unkeyed creation would count as an attempt to take over a keyed history and fail.
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes({{"cleanup_on_destroy", "1"}})))
        << log_.text();
    const std::string s = lower(tableSuffix(kVirtual));
    EXPECT_EQ(keyed ? keyedTables() : "wh\nws" + s + "\n", tables());
    EXPECT_EQ("0|0\n", whRow());
    // Restoring is on by default, but without a stored row for this GUID there is nothing to
    // restore, so the field stays 0.
    EXPECT_EQ(0, fixture_->history()->restoreFromDatabase);
    EXPECT_EQ(0, fixture_->destroy()) << log_.text();
    // The history's own tables go, while the WH table itself stays and loses only this history's
    // row.
    EXPECT_EQ("wh\n", tables());
    EXPECT_EQ("", whRow());
  }
}

TEST_P(OdbcHistoryDatabaseTest, CleanupOnDestroyZeroKeepsTablesAndRow) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes({{"cleanup_on_destroy", "0"}})))
      << log_.text();
  EXPECT_EQ(0, fixture_->destroy());
  EXPECT_EQ(keyedTables(), tables());
  EXPECT_EQ("0|0\n", whRow());
}

TEST_P(OdbcHistoryDatabaseTest, RestoreZeroStartsAFreshHistoryOverStoredRows) {
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->destroy());
  // Puts recognisable values into the stored row. A history that restored them would not report a
  // last number of 0 and a next number of 1.
  execute("UPDATE WH SET last_available_sn=50, last_source_timestamp=7 WHERE id='" + tableSuffix(kVirtual) + "';");
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes({{"restore", "0"}}))) << log_.text();
  EXPECT_EQ(0, fixture_->history()->restoreFromDatabase);
  // The row is already reset when the creation returns, before any sample is written.
  EXPECT_EQ("0|0\n", whRow());
  ZOVA_WriterHistory_Plugin *p = fixture_->plugin();
  const int32_t session = 0;
  REDASequenceNumber first{}, virtualFirst{}, last{}, next{};
  EXPECT_EQ(0, p->get_first_available_sn(p, &first, &virtualFirst, fixture_->handle(), 1, &session));
  EXPECT_EQ(0, p->get_last_available_sn(p, &last, fixture_->handle(), 1, &session));
  EXPECT_EQ(0, p->get_next_sn(p, &next, fixture_->handle(), 1, &session));
  EXPECT_EQ(1, value(first));
  EXPECT_EQ(0, value(last));
  EXPECT_EQ(1, value(next));
}

TEST_P(OdbcHistoryDatabaseTest, AFailedRestoreLeavesTheStoredHistoryIntact) {
  // A keyed history leaves its tables; an unkeyed writer with the same virtual GUID may not take
  // them over, and its failure must not drop them, whatever its cleanup_on_destroy says.
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  EXPECT_EQ(0, fixture_->destroy());
  // A value other than 0, so that a row the failed creation had reset or made anew could be told
  // from the one left untouched.
  execute("UPDATE WH SET last_available_sn=3 WHERE id='" + tableSuffix(kVirtual) + "';");
  // Changes only the kind of topic. The virtual GUID is the same, so the creation meets the tables
  // of the keyed history.
  fixture_->keyed(false);
  log_.clear();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE,
            fixture_->create(attributes({{"restore", "1"}, {"cleanup_on_destroy", "1"}})));
  EXPECT_TRUE(log_.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log_.text();
  EXPECT_EQ(keyedTables(), tables());
  EXPECT_EQ("3|0\n", whRow());
}

TEST_P(OdbcHistoryDatabaseTest, NoWriteLockOutlivesCreationOrDestruction) {
  // A second connection that will not wait gets SQLite's write lock at once, or updates the
  // history's WH row on PostgreSQL within a short lock timeout.
  const std::string probe =
      GetParam() == Database::Postgres
          ? "SET lock_timeout = '200ms'; UPDATE WH SET last_available_sn = last_available_sn WHERE id='" +
                tableSuffix(kVirtual) + "';"
          : ".timeout 0\nBEGIN IMMEDIATE;\nROLLBACK;";
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, fixture_->create(attributes())) << log_.text();
  // First with the history still open, when its connection could hold a lock, and again after its
  // destruction. The default cleanup_on_destroy of 0 keeps the WH row for the second probe;
  // without it the PostgreSQL update would match no row and meet no lock.
  EXPECT_EQ("", query(probe));
  EXPECT_EQ(0, fixture_->destroy());
  EXPECT_EQ("", query(probe));
}

// The function at the end names the cases Sqlite and Postgres in place of their indexes 0 and 1.
// Such names may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcHistoryDatabaseTest, ::testing::Values(Database::Sqlite, Database::Postgres),
                         [](const ::testing::TestParamInfo<Database> &info) {
                           return info.param == Database::Sqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
