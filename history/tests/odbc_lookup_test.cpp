// Reading samples back out of a database-kept writer history: find_sample for a reader's repair
// (reader batch cursor or single-row read, absent samples and where the reader goes on, lifespan
// expiry, the reader's acknowledgement limits), the sample iterations, the loan returns with their
// write-back, and rows tampered with outside the history.
//
// The samples are rows written with the sqlite3 shell and restored by the history's creation (their
// sequence numbers and writer timestamps are n and n seconds; the clock reads 100 s); the write-back
// cases run on the recording driver, which shows every statement executed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "history/durable_subscription.h"
#include "history/odbc_history.h"
#include "history/odbc_lookup.h"
#include "history/odbc_plugin.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "testsupport/hex.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::history_harness::HistoryHarness;
using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcRow;
using korvane::test::FakeOdbcValue;
using korvane::test::guidOf;
using korvane::test::OdbcEntry;

constexpr const char *kSqliteDsn = "korvane_history_lookup";
constexpr const char *kSqliteFile = "lookup.db";

korvane::test::PostgresClusterEnvironment *const g_env = korvane::test::PostgresClusterEnvironment::install(
    {"korvane_history_lookup_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

constexpr int32_t kSession = 0;
const MIGRtpsGuid kOtherWriter = {{0x0A0B0C0Du, 9, 9}, 0x000001C2u};

int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
REDASequenceNumber sn(int64_t n) { return REDASequenceNumber_fromInt64(n); }

std::string hex(const void *bytes, size_t n) { return korvane::test::hexOf(bytes, n, ""); }

// The stored key hash of instance 0 (16 zero bytes, the length word big-endian).
std::string storedKeyHash(uint32_t length = 16) {
  const MIGRtpsKeyHash k = HistoryHarness::keyHash(0);
  const unsigned char word[4] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                 static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  return "X'" + hex(k.value, 16) + hex(word, 4) + "'";
}

std::string storedGuid(const MIGRtpsGuid &guid) {
  MIGRtpsGuid network;
  MIGRtpsGuid_toNetworkOrder(&network, &guid);
  return "X'" + hex(&network, 16) + "'";
}

// What one find_sample answered.
struct Found {
  int32_t rc = -1;
  ZOVA_WriterHistory_Sample *sample = nullptr;
  int64_t first = 0;
  int64_t next = 0;
  int64_t firstVirtual = 0;
  int64_t nextVirtual = 0;
};

// One keyed history over the rows of a SQLite file, with instance 0 as the only instance.
class OdbcHistoryLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, g_env);
    ASSERT_FALSE(g_env->configurationDirectory().empty()) << g_env->reason();
    file_ = g_env->configurationDirectory() + "/" + kSqliteFile;
    for (const char *ext : {"", "-journal", "-wal", "-shm"}) {
      unlink((file_ + ext).c_str());
    }
    char suffix[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&harness_.writerGuid, suffix);
    suffix[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    suffix_ = suffix;
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
  }
  void TearDown() override {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
      plugin_ = nullptr;
    }
    harness_.freeBuffers();
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
  }
  // A fresh database, plug-in and history for the next case of a table.
  void nextCase() {
    TearDown();
    SetUp();
  }

  // A keyed, keep-all, transient-local writer's history on the SQLite file.
  int32_t create(korvane::test::OdbcAttributes attributes = {}) {
    attributes.insert(attributes.begin(), {"dsn", kSqliteDsn});
    property_.make(harness_, true);
    property_.get().supportsRequiredSubscriptions = readers_ ? 1 : 0;
    return korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_, attributes, harness_.writerGuid,
                                             harness_.writerGuid, reinterpret_cast<REDAExclusiveArea *>(&area_));
  }
  void destroy() {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_)) << log_.text();
      history_ = nullptr;
    }
  }
  WriterHistoryOdbcHistory *me() { return static_cast<WriterHistoryOdbcHistory *>(history_); }

  std::string sql(const std::string &text) {
    std::string out;
    EXPECT_EQ(0, korvane::test::runSqliteShell(file_, text, &out)) << text << "\n" << out;
    while (!out.empty() && out.back() == '\n') {
      out.pop_back();
    }
    return out;
  }
  std::string count(const std::string &where) {
    return sql("SELECT COUNT(*) FROM WS" + suffix_ + " WHERE " + where + ";\n");
  }
  // Data rows first..last of instance 0, by the writer's own virtual writer or by another one
  // (virtual sequence numbers shifted by virtualOffset).
  void storeRows(int64_t first, int64_t last, const MIGRtpsGuid *writer = nullptr, int64_t virtualOffset = 0) {
    sql("WITH RECURSIVE n(x) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT x+1 FROM n WHERE x<" +
        std::to_string(last) + ") INSERT INTO WS" + suffix_ +
        " (sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,"
        "deadline,flags,user_data_1,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,"
        "status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack) SELECT x,-1,x+" +
        std::to_string(virtualOffset) + "," + storedGuid(writer != nullptr ? *writer : harness_.writerGuid) + "," +
        storedKeyHash() +
        ",x*4294967296,x*4294967296,9223372036854775807,0,X'0102030405060708',NULL,0,0,0,1,0,0,NULL,NULL,NULL,0,0"
        " FROM n;\n");
  }
  // The registered row of instance 0.
  void storeInstanceRow() {
    sql("INSERT INTO WI" + suffix_ +
        " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive,lastSourceTimestamp)"
        " VALUES (" + storedKeyHash() + ",1,0,NULL,9223372036854775807,0,0,0);\n");
  }
  // The tables of a first run, the rows, and a history that restores them.
  void restore(int64_t last, korvane::test::OdbcAttributes attributes = {}) {
    ASSERT_EQ(0, create()) << log_.text();
    destroy();
    storeRows(1, last);
    storeInstanceRow();
    restoreAgain(std::move(attributes));
  }
  void restoreAgain(korvane::test::OdbcAttributes attributes = {}) {
    ASSERT_EQ(0, create(std::move(attributes))) << log_.text();
  }

  Found find(int64_t request, const MIGRtpsGuid *reader = nullptr, const QEXNtpTime *now = nullptr) {
    Found f;
    REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
    const REDASequenceNumber r = sn(request);
    f.rc = plugin_->find_sample(plugin_, &f.sample, &first, &next, &firstVirtual, &nextVirtual, history_, kSession,
                                &r, reader, now);
    f.first = value(first);
    f.next = value(next);
    f.firstVirtual = value(firstVirtual);
    f.nextVirtual = value(nextVirtual);
    return f;
  }
  int32_t giveBack(ZOVA_WriterHistory_Sample *sample, int32_t *reusable_out = nullptr) {
    int32_t reusable = 0;
    const int32_t rc = plugin_->return_sample_loan(plugin_, &reusable, history_, sample, nullptr);
    if (reusable_out != nullptr) {
      *reusable_out = reusable;
    }
    return rc;
  }
  // A protocol-acknowledging remote reader of a durable subscription (such a reader is known to the
  // history by its subscription), with its batch cursor.
  WriterHistoryRemoteReader *addReader(const MIGRtpsGuid &guid, const char *subscription = "ds") {
    int32_t reusable = 0;
    EXPECT_EQ(0, plugin_->assert_remote_reader(plugin_, &reusable, history_, &guid, &guid, subscription, 0, kSession, 1))
        << log_.text();
    WriterHistoryRemoteReader *reader =
        WriterHistoryRemoteReaderManager_findRemoteReader(me()->remoteReaderManager, &guid, 0);
    EXPECT_NE(nullptr, reader);
    if (reader != nullptr) {
      EXPECT_NE(nullptr, reader->findSampleStmt);
    }
    return reader;
  }
  // The sequence numbers a whole iteration from first lends, every loan given back by the next call.
  std::vector<int64_t> iterate(const REDASequenceNumber *first) {
    std::vector<int64_t> lent;
    EXPECT_EQ(0, plugin_->begin_sample_iteration(plugin_, history_, kSession, first, 0)) << log_.text();
    ZOVA_WriterHistory_Sample *previous = nullptr;
    for (;;) {
      ZOVA_WriterHistory_Sample *s = nullptr;
      EXPECT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession)) << log_.text();
      if (previous != nullptr) {
        EXPECT_EQ(0, previous->loanCount) << "the next sample gives the previous one back";
      }
      if (s == nullptr) {
        break;
      }
      EXPECT_EQ(1, s->loanCount);
      lent.push_back(value(s->sn));
      previous = s;
    }
    EXPECT_EQ(1, me()->inSampleIteration) << "the end of the rows leaves the iteration open";
    EXPECT_EQ(0, plugin_->end_sample_iteration(plugin_, history_, kSession));
    EXPECT_EQ(0, me()->inSampleIteration);
    return lent;
  }
  // add_sample of a data sample of instance 0; the writer's loan goes straight back.
  int32_t write() {
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(0);
    int32_t written = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    const int32_t rc = plugin_->add_sample(plugin_, &written, &sample, &session, nullptr, nullptr, history_,
                                           ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, &harness_.clock.now, nullptr,
                                           &harness_.userData, nullptr, &harness_.filterStatus, nullptr, nullptr,
                                           nullptr, &harness_.clock.now, 0, 1, nullptr, nullptr);
    if (sample != nullptr) {
      EXPECT_EQ(0, giveBack(sample));
    }
    return rc;
  }
  WriterHistoryOdbcSample *cached(int64_t n) {
    void *node = nullptr;
    const REDASequenceNumber key = sn(n);
    return WriterHistoryOdbcCache_findNode(&node, &me()->sampleCache, &key) ? static_cast<WriterHistoryOdbcSample *>(node)
                                                                           : nullptr;
  }
  WriterHistoryOdbcInstance *instance0() {
    void *node = nullptr;
    const MIGRtpsKeyHash key = HistoryHarness::keyHash(0);
    return WriterHistoryOdbcCache_findNode(&node, &me()->instanceCache, &key)
               ? static_cast<WriterHistoryOdbcInstance *>(node)
               : nullptr;
  }

  int64_t heap_ = 0;
  int area_ = 0;  // the writer's exclusive area as the connection keys it; never entered here
  korvane::test::HistoryLogCapture log_;
  HistoryHarness harness_;
  bool readers_ = false;  // remote readers and durable subscriptions
  korvane::test::OdbcHistoryProperty property_;
  std::string file_;
  std::string suffix_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
};

TEST_F(OdbcHistoryLookupTest, FindLendsAStoredRowAsATemporarySample) {
  restore(20);
  const int32_t cachedBefore = me()->sampleCache.currentSize;
  const Found f = find(7);
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, f.rc) << log_.text();
  ASSERT_NE(nullptr, f.sample);
  EXPECT_EQ(7, value(f.sample->sn));
  EXPECT_EQ(1, f.first);
  EXPECT_EQ(8, f.next);
  EXPECT_EQ(f.first, f.firstVirtual);
  EXPECT_EQ(f.next, f.nextVirtual);
  ASSERT_NE(nullptr, f.sample->serializedData);
  EXPECT_EQ("0102030405060708",
            hex(f.sample->serializedData[0].buffer.pointer, static_cast<size_t>(f.sample->serializedData[0].buffer.length)));
  EXPECT_EQ(1, f.sample->loanCount);
  EXPECT_EQ(1, WriterHistoryOdbcSample_fromParent(f.sample)->notCached);
  // A repair never pushes recent samples out of the cache.
  EXPECT_EQ(cachedBefore, me()->sampleCache.currentSize);
  WriterHistoryOdbcInstance *instance = instance0();
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(&instance->parent, f.sample->instance);
  EXPECT_EQ(1, instance->lentSampleCount);
  EXPECT_EQ(0, giveBack(f.sample)) << log_.text();
  EXPECT_EQ(0, instance->lentSampleCount);
  // A loan is given back once.
  const Found again = find(7);
  ASSERT_EQ(0, again.rc);
  EXPECT_EQ(0, giveBack(again.sample));
}

// A sample the writer wrote is lent as its cached node, without a query, and a change made while it
// was lent reaches its row when it comes back.
TEST_F(OdbcHistoryLookupTest, WrittenSampleIsLentFromTheCacheAndWrittenBack) {
  ASSERT_EQ(0, create()) << log_.text();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, write()) << log_.text();
  }
  WriterHistoryOdbcSample *node = cached(2);
  ASSERT_NE(nullptr, node);
  const std::string stored = sql("SELECT flags FROM WS" + suffix_ + " WHERE sn=2;\n");
  ASSERT_EQ(std::to_string(node->parent.flags), stored);
  const Found f = find(2);
  ASSERT_EQ(0, f.rc) << log_.text();
  EXPECT_EQ(&node->parent, f.sample);
  EXPECT_EQ(1, node->parent.loanCount);
  EXPECT_EQ(3, f.next);
  f.sample->flags ^= ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS;
  const std::string changed = std::to_string(f.sample->flags);
  EXPECT_EQ(0, giveBack(f.sample)) << log_.text();
  EXPECT_EQ(0, node->parent.loanCount);
  EXPECT_EQ(changed, sql("SELECT flags FROM WS" + suffix_ + " WHERE sn=2;\n"));
  EXPECT_EQ(0, me()->inErrorState.load());
}

TEST_F(OdbcHistoryLookupTest, AbsentSampleTellsWhereTheReaderGoesOn) {
  ASSERT_EQ(0, create());
  destroy();
  storeRows(1, 5);
  storeRows(8, 10);
  storeInstanceRow();
  restoreAgain();
  ASSERT_EQ(11, value(me()->nextSn));
  struct Case {
    int64_t request;
    int64_t next;
  };
  const Case cases[] = {
      {6, 8},    // a gap: the next stored row
      {7, 8},
      {11, 11},  // past the rows: nextSn
      {40, 11},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    const Found f = find(c.request);
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, f.rc) << log_.text();
    EXPECT_EQ(nullptr, f.sample);
    EXPECT_EQ(c.next, f.next);
    EXPECT_EQ(1, f.first);
  }
  EXPECT_EQ(0, me()->inErrorState.load());
}

TEST_F(OdbcHistoryLookupTest, SampleHeldOnlyInMemoryIsAbsentAndMovesTheFirstAvailableOn) {
  restore(5);
  const REDASequenceNumber from = sn(0);
  ASSERT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5}), iterate(&from));
  // Sample 1 has lost its row while still cached (a lent sample does so until its last loan ends).
  WriterHistoryOdbcSample *one = cached(1);
  ASSERT_NE(nullptr, one);
  one->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED;
  ASSERT_EQ(1, value(me()->firstAvailableSn));
  const Found f = find(1);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, f.rc) << log_.text();
  EXPECT_EQ(nullptr, f.sample);
  EXPECT_EQ(0, one->parent.loanCount);
  EXPECT_EQ(2, f.first);
  EXPECT_EQ(2, value(me()->firstAvailableSn));
  EXPECT_EQ(2, f.next);
  // Another number's node in that state is only skipped.
  cached(3)->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED;
  const Found two = find(2);
  ASSERT_EQ(0, two.rc);
  EXPECT_EQ(4, two.next);
  EXPECT_EQ(0, giveBack(two.sample));
}

// With nextSn 2001 a reader 1001 numbers behind reads through its batch cursor, one 1000 behind row
// by row; the cursor stays open between calls, is executed again when its rows run out, and closes
// when it passes the request.
TEST_F(OdbcHistoryLookupTest, BatchCursorServesReadersFarBehind) {
  readers_ = true;
  restore(2000, {{"read_batch", "100"}});
  ASSERT_EQ(2001, value(me()->nextSn));
  const MIGRtpsGuid far = guidOf(1);
  const MIGRtpsGuid near = guidOf(2);
  WriterHistoryRemoteReader *a = addReader(far);
  WriterHistoryRemoteReader *b = addReader(near);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  ASSERT_FALSE(WriterHistoryOdbcReaderCursor_isOpen(a));
  // (a cursor's rows are those of its execution)
  sql("DELETE FROM WS" + suffix_ + " WHERE sn=1160;\n");

  struct Step {
    const char *name;
    const MIGRtpsGuid *reader;
    int64_t request;
    int32_t rc;
    int64_t next;
    WriterHistoryRemoteReader *cursorOf;
    bool open;
    int64_t cursorSn;  // when open
  };
  const Step steps[] = {
      {"1001 behind: the batch cursor", &far, 1001, 0, 1002, a, true, 1001},
      {"1000 behind: the single-row read", &near, 1002, 0, 1003, b, false, 0},
      {"beyond the 100 rows read: executed again", &far, 1150, 0, 1151, a, true, 1150},
      {"passed: the request is where the reader goes on", &far, 1160, 7, 1160, a, false, 0},
      {"asked again: row by row, the next row", &far, 1160, 7, 1161, a, false, 0},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    const Found f = find(step.request, step.reader);
    ASSERT_EQ(step.rc, f.rc) << log_.text();
    EXPECT_EQ(step.next, f.next);
    if (f.sample != nullptr) {
      EXPECT_EQ(step.request, value(f.sample->sn));
      EXPECT_EQ(0, giveBack(f.sample));
    }
    EXPECT_EQ(step.open, WriterHistoryOdbcReaderCursor_isOpen(step.cursorOf));
    if (step.open) {
      EXPECT_EQ(step.cursorSn, value(WriterHistoryOdbcReaderCursor_getSn(step.cursorOf)));
    }
  }
  EXPECT_EQ(0, me()->inErrorState.load());
}

// A reader is not sent what it acknowledged already: below its first sequence number not
// acknowledged at application level, and up to what its durable subscription acknowledged.
TEST_F(OdbcHistoryLookupTest, ReaderLimitsHoldBackWhatItAcknowledged) {
  readers_ = true;
  restore(20);
  const ZOVA_WriterHistory_DurableSubscription subscriptions[] = {{"ds", 1}, {"other", 1}};
  int32_t reusable = 0;
  ASSERT_EQ(0, plugin_->set_durable_subscriptions(plugin_, &reusable, history_, subscriptions, 2)) << log_.text();
  WriterHistoryDurableSubscription *ds =
      WriterHistoryDurableSubscriptionManager_findDurSub(me()->durableSubscriptionManager, "ds");
  ASSERT_NE(nullptr, ds);
  ds->lastProtocolAckSn = sn(12);
  const MIGRtpsGuid durableGuid = guidOf(1);
  const MIGRtpsGuid appGuid = guidOf(2);
  ASSERT_NE(nullptr, addReader(durableGuid, "ds"));
  WriterHistoryRemoteReader *app = addReader(appGuid, "other");
  ASSERT_NE(nullptr, app);
  struct Case {
    const char *name;
    const MIGRtpsGuid *reader;
    int64_t firstUnacked;  // for the second reader
    int64_t request;
    int32_t rc;
    int64_t next;
  };
  const Case cases[] = {
      {"below f", &appGuid, 8, 5, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, 8},
      {"at f", &appGuid, 8, 8, ZOVA_WRITERHISTORY_RETCODE_OK, 9},
      {"f beyond nextSn", &appGuid, 50, 5, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, 21},
      {"durable up to d", &durableGuid, 1, 12, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, 13},
      {"durable below d", &durableGuid, 1, 3, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, 13},
      {"durable after d", &durableGuid, 1, 13, ZOVA_WRITERHISTORY_RETCODE_OK, 14},
      {"no reader", nullptr, 1, 5, ZOVA_WRITERHISTORY_RETCODE_OK, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app->firstNonAppAckedSn = sn(c.firstUnacked);
    const Found f = find(c.request, c.reader);
    EXPECT_EQ(c.rc, f.rc) << log_.text();
    EXPECT_EQ(c.next, f.next);
    EXPECT_EQ(c.next, f.nextVirtual);
    EXPECT_EQ(c.rc == 0, f.sample != nullptr);
    if (f.sample != nullptr) {
      EXPECT_EQ(c.request, value(f.sample->sn));
      EXPECT_EQ(0, giveBack(f.sample));
    }
  }
  EXPECT_EQ(0, me()->sampleCache.currentSize) << "no loan left behind";
}

// Only data samples expire, at the writer timestamp now - lifespan itself; the expired row of a
// sample that is not cached stays for the lifespan pruning, in either state mode.
TEST_F(OdbcHistoryLookupTest, ExpiredDataSamplesAreNotLent) {
  struct Case {
    const char *name;
    QEXNtpTime lifespan;
    int64_t request;
    int32_t rc;
  };
  const QEXNtpTime ninety = {90, 0};  // now 100 s: the threshold is 10 s
  const Case cases[] = {
      {"at the threshold", ninety, 10, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND},
      {"before it", ninety, 9, ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND},
      {"one fraction longer", {90, 1}, 10, ZOVA_WRITERHISTORY_RETCODE_OK},
      {"after it", ninety, 11, ZOVA_WRITERHISTORY_RETCODE_OK},
      {"not a data sample", ninety, 3, ZOVA_WRITERHISTORY_RETCODE_OK},
      {"infinite", {0x7FFFFFFF, 0xFFFFFFFFu}, 1, ZOVA_WRITERHISTORY_RETCODE_OK},
  };
  for (const char *inMemoryState : {"1", "0"}) {
    SCOPED_TRACE(std::string("in_memory_state ") + inMemoryState);
    restore(20, {{"in_memory_state", inMemoryState}});
    sql("UPDATE WS" + suffix_ + " SET kind=1, user_data_1=NULL WHERE sn=3;\n");
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      me()->property.lifespan = c.lifespan;
      const Found f = find(c.request);
      EXPECT_EQ(c.rc, f.rc) << log_.text();
      EXPECT_EQ(c.rc == 0, f.sample != nullptr);
      if (f.sample != nullptr) {
        EXPECT_EQ(0, giveBack(f.sample));
      }
    }
    EXPECT_EQ("20", count("1=1"));
    EXPECT_EQ(0, me()->inErrorState.load());
    nextCase();
  }
}

// A cached data sample that expired leaves the history: at once when it is found, or when the loan
// it had is given back.
TEST_F(OdbcHistoryLookupTest, ExpiredCachedSampleLeavesTheHistory) {
  restore(20, {{"in_memory_state", "0"}});
  const REDASequenceNumber from = sn(8);
  ASSERT_EQ(13u, iterate(&from).size());
  ASSERT_NE(nullptr, cached(9));
  me()->property.lifespan = {90, 0};
  const int32_t samples = me()->sampleCount;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, find(9).rc) << log_.text();
  EXPECT_EQ(nullptr, cached(9));
  EXPECT_EQ("0", count("sn=9"));
  EXPECT_EQ(samples - 1, me()->sampleCount);

  // Lent twice when it expires: the first return takes it out of the counters and off its row's
  // state, the last one removes it.
  me()->property.lifespan = {0x7FFFFFFF, 0xFFFFFFFFu};
  ASSERT_EQ(0, plugin_->begin_sample_iteration(plugin_, history_, kSession, &from, 0));
  ZOVA_WriterHistory_Sample *s = nullptr;
  ASSERT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession)) << log_.text();
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(8, value(s->sn));
  const Found f = find(8);
  ASSERT_EQ(0, f.rc) << log_.text();
  ASSERT_EQ(s, f.sample) << "the cached node is lent again";
  EXPECT_EQ(2, s->loanCount);
  // Not acknowledged yet: it counts among the non-reclaimable samples.
  WriterHistoryOdbcSample_fromParent(s)->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP;
  const int32_t nonReclaimable = ++me()->nonReclaimableSampleCount;
  ++me()->protocolUnackedSampleCount;
  me()->property.lifespan = {90, 0};
  int32_t reusable = 1;
  EXPECT_EQ(0, giveBack(f.sample, &reusable)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_EQ(ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED, WriterHistoryOdbcSample_fromParent(s)->sampleState);
  const int32_t counted = me()->nonReclaimableSampleCount;
  EXPECT_EQ(nonReclaimable - 1, counted);
  ASSERT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession)) << log_.text();
  EXPECT_EQ(10, value(s->sn));
  EXPECT_EQ(nullptr, cached(8));
  EXPECT_EQ("0", count("sn=8"));
  EXPECT_EQ(counted, me()->nonReclaimableSampleCount) << "counted out once";
  EXPECT_EQ(samples - 2, me()->sampleCount);
  EXPECT_EQ(0, plugin_->end_sample_iteration(plugin_, history_, kSession));
  EXPECT_EQ(0, me()->inErrorState.load());
}

// In the in-memory state an expired sample that comes back runs the lifespan pruning, which takes
// every expired sample out.
TEST_F(OdbcHistoryLookupTest, ExpiredReturnedSampleRunsTheInMemoryPruning) {
  restore(20);
  ASSERT_EQ(1, me()->inMemoryState);
  const REDASequenceNumber from = sn(8);
  ASSERT_EQ(13u, iterate(&from).size());
  const Found f = find(8);
  ASSERT_EQ(0, f.rc) << log_.text();
  ASSERT_EQ(&cached(8)->parent, f.sample);
  me()->property.lifespan = {90, 0};
  int32_t reusable = 0;
  EXPECT_EQ(0, giveBack(f.sample, &reusable)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ(nullptr, cached(8));
  EXPECT_EQ("0", count("sn<=10"));
  EXPECT_EQ("10", count("sn>10"));
  EXPECT_EQ(11, value(me()->firstAvailableSn));
  EXPECT_EQ(0, me()->inErrorState.load());
}

// A dispose sample read back gets its derived data from the listener with its instance; every
// other kind gets it when its record is made.
TEST_F(OdbcHistoryLookupTest, DisposeSamplesReadBackAreInitializedWithTheirInstance) {
  static int withInstance = 0;
  withInstance = 0;
  harness_.listener.initialize_sample = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *,
                                           ZOVA_WriterHistory_Instance *instance, int, void *,
                                           const ZOVA_WriterHistory_OriginalWriterInfo *,
                                           const ZOVA_WriterHistory_OriginalWriterInfo *, void *,
                                           const ZOVA_WriterHistory_WriteParams *, const void *) -> int {
    withInstance += instance != nullptr ? 1 : 0;
    return 0;
  };
  restore(6);
  sql("UPDATE WS" + suffix_ + " SET kind=sn-3, user_data_1=NULL WHERE sn>=4;\n");  // kinds 1, 2, 3
  for (int64_t n = 4; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const Found f = find(n);
    ASSERT_EQ(0, f.rc) << log_.text();
    EXPECT_EQ(n - 3, WriterHistoryOdbcSample_fromParent(f.sample)->parent.kind);
    EXPECT_NE(nullptr, f.sample->instance);
    EXPECT_EQ(0, giveBack(f.sample));
  }
  EXPECT_EQ(2, withInstance) << "the two dispose kinds";
  const REDASequenceNumber from = sn(4);
  EXPECT_EQ((std::vector<int64_t>{4, 5, 6}), iterate(&from));
  EXPECT_EQ(4, withInstance);
}

TEST_F(OdbcHistoryLookupTest, IterationsWalkInOrderAndCacheWhatTheyLend) {
  ASSERT_EQ(0, create());
  destroy();
  storeRows(1, 5);
  storeRows(6, 8, &kOtherWriter, 5);  // the other writer's samples 11-13
  storeInstanceRow();
  restoreAgain();
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}), iterate(nullptr));
  EXPECT_EQ(8, me()->sampleCache.currentSize);
  WriterHistoryOdbcInstance *instance = instance0();
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(0, instance->lentSampleCount);
  const REDASequenceNumber three = sn(3);
  EXPECT_EQ((std::vector<int64_t>{3, 4, 5, 6, 7, 8}), iterate(&three));

  // One iteration at a time.
  ASSERT_EQ(0, plugin_->begin_sample_iteration(plugin_, history_, kSession, &three, 0));
  ZOVA_WriterHistory_Sample *s = nullptr;
  ASSERT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            plugin_->begin_sample_iteration(plugin_, history_, kSession, nullptr, 0));
  // Ending it first gives its sample back.
  const REDASequenceNumber twelve = sn(12);
  ASSERT_EQ(0, WriterHistoryOdbcPlugin_beginVirtualSampleIteration(me(), &kOtherWriter, &twelve, 1)) << log_.text();
  EXPECT_EQ(0, s->loanCount);
  std::vector<int64_t> virtualSns;
  for (;;) {
    ASSERT_EQ(0, WriterHistoryOdbcPlugin_nextSampleI(me(), &s, kSession)) << log_.text();
    if (s == nullptr) {
      break;
    }
    virtualSns.push_back(value(s->virtualSn));
  }
  EXPECT_EQ((std::vector<int64_t>{12, 13}), virtualSns);
  // The virtual iteration is walked only by the history itself.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->next_sample(plugin_, &s, history_, kSession));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_endSampleIterationI(me(), kSession));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->next_sample(plugin_, &s, history_, kSession));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, plugin_->end_sample_iteration(plugin_, history_, kSession));
  // A loan is given back once only.
  const Found f = find(2);
  ASSERT_EQ(0, f.rc);
  EXPECT_EQ(0, giveBack(f.sample));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, giveBack(f.sample));
  EXPECT_EQ(0, me()->inErrorState.load());
}

// Rows changed outside the history so that they no longer fit the history's buffers: a 5,000-byte
// user_data (SQLite keeps what it is given) and a key-hash length word of 0x10000000. Neither find
// nor the iteration copies past a buffer: the operation fails and the history enters its error state.
TEST_F(OdbcHistoryLookupTest, TamperedRowsFailTheLookup) {
  struct Case {
    const char *name;
    const char *change;
    bool iteration;
  };
  const Case cases[] = {
      {"long user_data, find", "user_data_1=zeroblob(5000)", false},
      {"long user_data, iteration", "user_data_1=zeroblob(5000)", true},
      {"key-hash length, find", "instance_key_hash=KEY", false},
      {"key-hash length, iteration", "instance_key_hash=KEY", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restore(5);
    std::string change = c.change;
    const size_t key = change.find("KEY");
    if (key != std::string::npos) {
      change.replace(key, 3, storedKeyHash(0x10000000u));
    }
    sql("UPDATE WS" + suffix_ + " SET " + change + " WHERE sn=3;\n");
    if (c.iteration) {
      ASSERT_EQ(0, plugin_->begin_sample_iteration(plugin_, history_, kSession, nullptr, 0));
      ZOVA_WriterHistory_Sample *s = nullptr;
      ASSERT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession));
      ASSERT_EQ(0, plugin_->next_sample(plugin_, &s, history_, kSession));
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, plugin_->next_sample(plugin_, &s, history_, kSession));
      EXPECT_EQ(nullptr, s);
      EXPECT_EQ(nullptr, cached(3)) << "nothing of the row is kept";
      EXPECT_EQ(nullptr, me()->iterationSample);
    } else {
      const Found f = find(3);
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, f.rc);
      EXPECT_EQ(nullptr, f.sample);
    }
    EXPECT_EQ(1, me()->inErrorState.load());
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, find(4).rc) << "the error state stays";
    nextCase();
  }
}

// ---------------------------------------------------------------------------------------------
// On the recording driver: the statements a loan return runs.

class OdbcHistoryLookupDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver().reset("SQLite", "3.40.1");
    handles_ = driver().openHandles();
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    create(false);
  }
  // A single-instance history, with remote readers and durable subscriptions or without.
  void create(bool readers) {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
      history_ = nullptr;
    }
    property_.make(harness_, false);
    property_.get().supportsRequiredSubscriptions = readers ? 1 : 0;
    ASSERT_EQ(0, korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_,
                                                   {{"dsn", "fake"}, {"driver_ptr", FakeOdbcDriver::recordText()}},
                                                   harness_.writerGuid, harness_.writerGuid,
                                                   reinterpret_cast<REDAExclusiveArea *>(&area_)))
        << log_.text();
    me()->nextSn = sn(10);
  }
  void TearDown() override {
    if (history_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy_history(plugin_, history_));
    }
    EXPECT_EQ(0, plugin_->destroy(plugin_));
    harness_.freeBuffers();
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
    EXPECT_EQ(handles_, driver().openHandles());
    EXPECT_TRUE(driver().misuse().empty());
  }
  static FakeOdbcDriver &driver() { return FakeOdbcDriver::instance(); }
  WriterHistoryOdbcHistory *me() { return static_cast<WriterHistoryOdbcHistory *>(history_); }

  // The row of sample n of the single-instance history, in the order of its sample columns.
  static FakeOdbcRow row(int64_t n) {
    const int64_t t = n << 32;
    FakeOdbcRow r = {FakeOdbcValue::integerValue(n),  FakeOdbcValue::integerValue(-1), FakeOdbcValue::integerValue(n),
                     FakeOdbcValue::null(),           FakeOdbcValue::integerValue(t),  FakeOdbcValue::integerValue(t),
                     FakeOdbcValue::integerValue(-1), FakeOdbcValue::integerValue(0)};
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    r.push_back(FakeOdbcValue::binary(data, sizeof data));
    for (int64_t v : {-1, 0, 0, 0, 4, 0, 0}) {  // protocol parameters NULL, then the integers
      r.push_back(v == -1 ? FakeOdbcValue::null() : FakeOdbcValue::integerValue(v));
    }
    for (int i = 0; i < 3; ++i) {
      r.push_back(FakeOdbcValue::null());
    }
    r.push_back(FakeOdbcValue::integerValue(0));
    r.push_back(FakeOdbcValue::integerValue(0));
    return r;
  }
  // find_sample of n with its row scripted for the exact find.
  ZOVA_WriterHistory_Sample *lend(int64_t n) {
    driver().scriptRows(driver().statementText(me()->findSampleStmt), {row(n)});
    REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
    const REDASequenceNumber request = sn(n);
    ZOVA_WriterHistory_Sample *s = nullptr;
    EXPECT_EQ(0, plugin_->find_sample(plugin_, &s, &first, &next, &firstVirtual, &nextVirtual, history_, kSession,
                                      &request, nullptr, nullptr))
        << log_.text();
    return s;
  }
  int executions(SQLHSTMT statement) const {
    int n = 0;
    for (const auto &s : driver().statements()) {
      n += s.entry == OdbcEntry::Execute && s.statement == statement ? 1 : 0;
    }
    return n;
  }
  int updates() const {
    int n = 0;
    for (const auto &s : driver().statements()) {
      n += s.entry == OdbcEntry::Execute && s.sql.rfind("UPDATE WS", 0) == 0 ? 1 : 0;
    }
    return n;
  }

  int64_t heap_ = 0;
  int handles_ = 0;
  int area_ = 0;
  korvane::test::HistoryLogCapture log_;
  HistoryHarness harness_;
  korvane::test::OdbcHistoryProperty property_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
};

TEST_F(OdbcHistoryLookupDriverTest, ReturnedSampleIsWrittenBackOnlyWhenChanged) {
  ZOVA_WriterHistory_Sample *s = lend(3);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3, value(s->sn));
  int32_t reusable = 1;
  EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, s, nullptr)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_EQ(0, updates()) << "an unchanged sample runs no UPDATE";

  struct Change {
    const char *name;
    void (*apply)(ZOVA_WriterHistory_Sample *);
  };
  const Change changes[] = {
      {"flags", [](ZOVA_WriterHistory_Sample *x) { x->flags ^= ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS; }},
      {"signature offset", [](ZOVA_WriterHistory_Sample *x) { WriterHistoryOdbcSample_fromParent(x)->signatureOffset = 4; }},
      {"bitmap", [](ZOVA_WriterHistory_Sample *x) { WriterHistoryOdbcSample_fromParent(x)->bitmap = 1; }},
      {"protocol parameters", [](ZOVA_WriterHistory_Sample *x) {
         x->inlineQos[0] = 7;
         x->inlineQosLength = 4;
       }},
  };
  int expected = 0;
  for (const Change &c : changes) {
    SCOPED_TRACE(c.name);
    s = lend(3);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, s->inlineQos);
    EXPECT_FALSE(WriterHistoryOdbcPlugin_sampleChanged(me(), WriterHistoryOdbcSample_fromParent(s)));
    c.apply(s);
    EXPECT_TRUE(WriterHistoryOdbcPlugin_sampleChanged(me(), WriterHistoryOdbcSample_fromParent(s)));
    EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, s, nullptr)) << log_.text();
    EXPECT_EQ(++expected, updates());
  }
  const std::vector<korvane::test::FakeOdbcStatementRecord> all = driver().statements();
  for (const auto &record : all) {
    if (record.entry == OdbcEntry::Execute && record.sql.rfind("UPDATE WS", 0) == 0) {
      EXPECT_EQ(record.connection, me()->connection->autocommitConnection);
    }
  }
  EXPECT_EQ(0, me()->inErrorState.load());
}

// A reader's cursor executed at the request yields no lower rows; should the database give them all
// the same, they are read past, never answered by executing the cursor again (which would go on as
// long as the database answers so).
TEST_F(OdbcHistoryLookupDriverTest, CursorOpenedAtTheRequestIsNotExecutedAgainForLowerRows) {
  create(true);
  me()->nextSn = sn(5000);
  const MIGRtpsGuid guid = guidOf(7);
  int32_t reusable = 0;
  ASSERT_EQ(0, plugin_->assert_remote_reader(plugin_, &reusable, history_, &guid, &guid, "ds", 0, kSession, 1))
      << log_.text();
  WriterHistoryRemoteReader *reader =
      WriterHistoryRemoteReaderManager_findRemoteReader(me()->remoteReaderManager, &guid, 0);
  ASSERT_NE(nullptr, reader);
  ASSERT_NE(nullptr, reader->findSampleStmt);
  driver().scriptRows(driver().statementText(reader->findSampleStmt), {row(1), row(2)}, 50);
  REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
  const REDASequenceNumber request = sn(3000);
  ZOVA_WriterHistory_Sample *s = nullptr;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND,
            plugin_->find_sample(plugin_, &s, &first, &next, &firstVirtual, &nextVirtual, history_, kSession,
                                 &request, &guid, nullptr))
      << log_.text();
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(1, executions(reader->findSampleStmt));
  EXPECT_FALSE(WriterHistoryOdbcReaderCursor_isOpen(reader));
  EXPECT_EQ(0, me()->inErrorState.load());
}

// A history that went into its error state while a sample read from its row was lent: the return
// is refused, yet the loan ends and the temporary sample is freed (nothing else would free it).
TEST_F(OdbcHistoryLookupDriverTest, TemporarySampleReturnedInTheErrorStateIsFreed) {
  const size_t buffers = harness_.outstanding.size();
  ZOVA_WriterHistory_Sample *s = lend(3);
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(1, WriterHistoryOdbcSample_fromParent(s)->notCached);
  me()->inErrorState.store(1);
  log_.clear();
  int32_t reusable = 0;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, plugin_->return_sample_loan(plugin_, &reusable, history_, s, nullptr));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
      << log_.text();
  EXPECT_EQ(buffers, harness_.outstanding.size()) << "the sample's data buffer went back";
  me()->inErrorState.store(0);
}

TEST_F(OdbcHistoryLookupDriverTest, FailedStatementsPutTheHistoryInItsErrorState) {
  struct Case {
    const char *name;
    OdbcEntry entry;
    const char *sql;
    int step;  // 0 the write-back, 1 the iteration's fetch, 2 the find's read
  };
  const Case cases[] = {
      {"write-back", OdbcEntry::Execute, "UPDATE WS", 0},
      {"iteration fetch", OdbcEntry::Fetch, "ORDER BY sn ASC", 1},
      {"find read", OdbcEntry::Execute, "WHERE sn = ?", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    me()->inErrorState.store(0);
    const size_t buffers = harness_.outstanding.size();
    ZOVA_WriterHistory_Sample *s = c.step == 0 ? lend(3) : nullptr;
    driver().failCall(c.entry, c.sql, "HY000", 1);
    int32_t reusable = 0;
    if (c.step == 0) {
      ASSERT_NE(nullptr, s);
      s->flags ^= ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS;
      // The loan ends all the same: the temporary sample is freed (the heap balance shows it).
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, plugin_->return_sample_loan(plugin_, &reusable, history_, s, nullptr));
      EXPECT_EQ(buffers, harness_.outstanding.size()) << "the sample's data buffer went back";
    } else if (c.step == 1) {
      driver().scriptRows("ORDER BY sn ASC", {row(1)});
      ASSERT_EQ(0, plugin_->begin_sample_iteration(plugin_, history_, kSession, nullptr, 0));
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, plugin_->next_sample(plugin_, &s, history_, kSession));
      EXPECT_EQ(nullptr, s);
      EXPECT_EQ(0, me()->sampleCache.currentSize);
      me()->inErrorState.store(0);
      EXPECT_EQ(0, plugin_->end_sample_iteration(plugin_, history_, kSession));
      me()->inErrorState.store(1);
    } else {
      REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
      const REDASequenceNumber request = sn(3);
      EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE,
                plugin_->find_sample(plugin_, &s, &first, &next, &firstVirtual, &nextVirtual, history_, kSession,
                                     &request, nullptr, nullptr));
      EXPECT_EQ(nullptr, s);
    }
    EXPECT_EQ(1, me()->inErrorState.load());
  }
  me()->inErrorState.store(0);
}

}  // namespace
