// A database-kept writer history filled by hand for the tests of its records and caches: real
// pools, caches and row images over the harness's listener, and on request a SQLite data source
// with the history's sample and instance tables and the statements the records travel through.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "history/odbc_cache.h"
#include "history/odbc_history.h"
#include "history/odbc_row_statements.h"
#include "history/odbc_sample.h"
#include "history/odbc_schema.h"
#include "history/odbc_state_statements.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_test_connection.h"
#include "platform/heap.h"
#include "platform/odbc_driver.h"
#include "testsupport/hex.h"
#include "testsupport/test_env.h"

namespace korvane::odbc_rows {

// One encapsulation: id, largest serialized data, largest key.
struct Encapsulation {
  // The index in Shape::encapsulations, not this id, selects the key pool, the sizes and the
  // indicators; the id just goes into the encapsulation info.
  uint32_t id;
  int32_t dataSize;
  // An encapsulation with 0 here gets no key pool; the constructor leaves its entry in keyPools_
  // null.
  int32_t keySize;
};

// What a test can vary about its history. The defaults give a keyed history with one encapsulation
// of 64 data bytes and 20 key bytes, and the tests rely on these numbers: 65 bytes of data or 21
// of key are one too many.
struct Shape {
  bool keyed = true;
  int32_t durabilityKind = 0;
  std::vector<Encapsulation> encapsulations = {{1, 64, 20}};
  // With -1 the column is as wide as the encapsulation's dataSize. A smaller positive value
  // narrows it: 40 over a dataSize of 64 refuses 41 bytes.
  int32_t databaseSampleBufferMaxSize = -1;
  int32_t sampleCacheMax = 32;
  int32_t instanceCacheMax = 32;
  // Serves both as the inline QoS limit and as the element size of the pool its buffers come from,
  // so a fetched length of 33 does not fit by default.
  int32_t protocolParametersSize = 32;
  // The largest value of the type; as sec * 2^32 + frac it comes to INT64_MAX.
  QEXNtpTime deadlinePeriod = {0x7FFFFFFF, 0xFFFFFFFFu};
};

// The GUID whose first part is 0x01020304.
constexpr MIGRtpsGuid kWriterGuid = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x000001C2u};

// Upper case, to compare equal with the output of SQLite's hex() and with the literals in the
// tests.
inline std::string hex(const void *bytes, size_t n) { return korvane::test::upperHexOf(bytes, n); }

// Byte i is n * 7 + i cut to eight bits, so keyHashOf(2) starts 0E 0F 10. The length is taken as
// given, which lets a test build a hash that claims 17 bytes.
inline MIGRtpsKeyHash keyHashOf(uint32_t n, uint32_t length = 16) {
  MIGRtpsKeyHash k{};
  for (int i = 0; i < 16; ++i) {
    k.value[i] = static_cast<unsigned char>(n * 7 + static_cast<uint32_t>(i));
  }
  k.length = length;
  return k;
}

// Owns the history and all that it points into: the arrays, the pools, the indicators and the
// connection. Copies are disabled because the history holds raw addresses of these members. The
// harness is held by reference and has to outlive this object, since sample buffers go back to its
// allocator on destruction.
class RowsHistory {
 public:
  // Builds in order of need: properties, pools, caches, indicators and last the row images, which
  // are allocated from the pools. Failures are recorded with EXPECT because gtest's ASSERT macros
  // cannot be used in a constructor.
  RowsHistory(const Shape &shape, history_harness::HistoryHarness &harness) : shape_(shape), harness_(harness) {
    // make_unique value-initialises the history. The destructor and disconnect() count on that
    // when they test for pools and statements that were not created.
    h_ = std::make_unique<WriterHistoryOdbcHistory>();
    WriterHistoryOdbcHistory *h = h_.get();
    const int32_t n = static_cast<int32_t>(shape.encapsulations.size());
    // The arrays get their final size here, before data() is handed to the history; resizing them
    // later would leave its pointers dangling.
    infos_.resize(static_cast<size_t>(n));
    dataSizes_.resize(static_cast<size_t>(n));
    keySizes_.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const Encapsulation &e = shape.encapsulations[static_cast<size_t>(i)];
      infos_[static_cast<size_t>(i)] = QEXEncapsulationInfo{e.id, 0, 0, 0};
      // Size first, then alignment. The 4 given to keys below is also the alignment their pools
      // are created with.
      dataSizes_[static_cast<size_t>(i)] = {e.dataSize, 8};
      keySizes_[static_cast<size_t>(i)] = {e.keySize, 4};
    }
    h->property = harness.property(history_harness::HarnessConfig{});
    h->property.singleInstance = shape.keyed ? 0 : 1;
    h->property.durabilityKind = shape.durabilityKind;
    h->property.deadlinePeriod = shape.deadlinePeriod;
    h->property.inlineQosMaxSize = shape.protocolParametersSize;
    h->property.encapsulationCount = n;
    h->property.encapsulationInfos = infos_.data();
    h->property.serializedSampleMaxSizes = dataSizes_.data();
    h->property.serializedKeyMaxSizes = keySizes_.data();
    h->encapsulationCount = n;
    h->encapsulations = infos_.data();
    h->databaseSampleBufferMaxSize = shape.databaseSampleBufferMaxSize;
    h->sampleCacheMax = shape.sampleCacheMax;
    h->instanceCacheMax = shape.instanceCacheMax;
    h->virtualGuid = kWriterGuid;
    // The writer's GUID as text becomes the common ending of the table names; table() in
    // SqliteRowsTest puts WS or WI in front of it. The terminator written next bounds that text at
    // the fixed suffix length.
    MIGRtpsGuid_toString(&h->virtualGuid, h->tableSuffix);
    h->tableSuffix[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH] = '\0';
    h->listener = harness.listener;
    h->sampleAllocator = harness.listener.listener_data;
    // The pair that is stored as -1, since -1 * 2^32 + 0xFFFFFFFF = -1. It stands for an unknown
    // first sequence number.
    h->coherentSetFirstSn = {-1, 0xFFFFFFFFu};
    // As creation leaves it when the cache is not used: no entries, total unknown.
    EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_initialize(&h->disposedInstanceCache, 0));
    WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(&h->disposedInstanceCache);

    const REDAFastBufferPoolProperty growing = {{2, -1, -1}, 0, 0, 0};
    h->samplePool = REDAFastBufferPool_new(sizeof(WriterHistoryOdbcSample), alignof(WriterHistoryOdbcSample), &growing);
    // One element is a whole array with an entry per encapsulation, so a sample takes its array in
    // one piece.
    h->serializedDataPool = REDAFastBufferPool_new(
        static_cast<int32_t>(sizeof(ZOVA_WriterHistory_SerializedData) * static_cast<size_t>(n)),
        alignof(ZOVA_WriterHistory_SerializedData), &growing);
    h->protocolParameterPool = REDAFastBufferPool_new(shape.protocolParametersSize, 4, &growing);
    h->instancePool =
        REDAFastBufferPool_new(sizeof(WriterHistoryOdbcInstance), alignof(WriterHistoryOdbcInstance), &growing);
    // Filled with null first, so that encapsulations without key bytes keep a null entry, which
    // the destructor skips.
    keyPools_.assign(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
      if (shape.encapsulations[static_cast<size_t>(i)].keySize > 0) {
        keyPools_[static_cast<size_t>(i)] =
            REDAFastBufferPool_new(shape.encapsulations[static_cast<size_t>(i)].keySize, 4, &growing);
      }
    }
    h->keyDataPools = keyPools_.data();
    // With a single encapsulation an instance uses the entry inside its own record, so this pool
    // stays null.
    if (n > 1) {
      h->keyDataArrayPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(REDABuffer) * static_cast<size_t>(n)),
                                                   alignof(REDABuffer), &growing);
    }
    // Samples are found by sequence number and instances by key hash, which is why the two caches
    // get different compare functions.
    EXPECT_TRUE(WriterHistoryOdbcCache_new(&h->sampleCache, &WriterHistoryOdbcPlugin_compareSampleSn,
                                           &WriterHistoryOdbcPlugin_sampleCanRemoveFromCache,
                                           &WriterHistoryOdbcPlugin_sampleCacheOnRemove, h, shape.sampleCacheMax));
    // A single-instance history has no instance cache; the destructor repeats this condition
    // before deleting it.
    if (shape.keyed) {
      EXPECT_TRUE(WriterHistoryOdbcCache_new(&h->instanceCache, &WriterHistoryOdbcPlugin_compareInstanceKeyHash,
                                             &WriterHistoryOdbcPlugin_instanceCanRemoveFromCache,
                                             &WriterHistoryOdbcPlugin_instanceCacheOnRemove, h,
                                             shape.instanceCacheMax));
    }
    // Also sized once, because the history keeps pointers to the elements. SQL_NULL_DATA makes a
    // column NULL until a copy or a fetch puts a length here.
    keyDataIndicators_.assign(static_cast<size_t>(n), SQL_NULL_DATA);
    userDataIndicators_.assign(static_cast<size_t>(n), SQL_NULL_DATA);
    h->indicators.keyData = keyDataIndicators_.data();
    h->indicators.userData = userDataIndicators_.data();
    // Indicators hold byte lengths: a key hash travels as 20 bytes, its 16 value bytes and a
    // four-byte length word, and a GUID as 16.
    h->indicators.params.instanceKeyHash = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
    h->indicators.columns.instanceKeyHash = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
    h->indicators.params.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    h->indicators.columns.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    h->indicators.params.extraGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    h->indicators.columns.extraGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    // The row images are an ordinary instance and sample. Records are copied into them before a
    // statement writes, and out of them after a fetch.
    EXPECT_TRUE(WriterHistoryOdbcPlugin_allocateInstance(&h->odbcInstance, h));
    EXPECT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&h->odbcSample, h, 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1));
    // allocateSample gives a new sample a key hash length of 16; the row image starts with an
    // all-zero key hash instead. The null check lets a failed allocation show as a test failure
    // and not as a crash.
    if (h->odbcSample != nullptr) {
      std::memset(&h->odbcSample->parent.keyHash, 0, sizeof h->odbcSample->parent.keyHash);
    }
  }

  // Takes things down in reverse: statements and connection while the buffers they use still
  // exist, then the caches, then the pools in which the cached records live.
  ~RowsHistory() {
    WriterHistoryOdbcHistory *h = h_.get();
    disconnect();
    // Cached records go back with their pools; their data buffers with the harness's allocator.
    WriterHistoryOdbcCache_delete(&h->sampleCache);
    if (shape_.keyed) {
      WriterHistoryOdbcCache_delete(&h->instanceCache);
    }
    WriterHistoryOdbcDisposedInstanceCache_finalize(&h->disposedInstanceCache);
    for (REDAFastBufferPool *p : {h->samplePool, h->serializedDataPool, h->protocolParameterPool, h->instancePool,
                                  h->keyDataArrayPool}) {
      if (p != nullptr) {
        REDAFastBufferPool_delete(p);
      }
    }
    for (REDAFastBufferPool *p : keyPools_) {
      if (p != nullptr) {
        REDAFastBufferPool_delete(p);
      }
    }
  }
  RowsHistory(const RowsHistory &) = delete;
  RowsHistory &operator=(const RowsHistory &) = delete;

  WriterHistoryOdbcHistory *get() { return h_.get(); }
  WriterHistoryOdbcHistory *operator->() { return h_.get(); }

  // A sample with data buffers, kept by the test (not cached).
  WriterHistoryOdbcSample *newSample(int64_t sn, const char *data = "sample") {
    WriterHistoryOdbcSample *s = nullptr;
    EXPECT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&s, get(), 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1));
    if (s == nullptr) {
      return nullptr;
    }
    // Gives defaults that tests overwrite: the virtual sequence number equal to sn, no coherent
    // set, and keyHashOf(1) as the key.
    s->parent.sn = REDASequenceNumber_fromInt64(sn);
    s->parent.virtualSn = s->parent.sn;
    s->parent.setFirstSn = {-1, 0xFFFFFFFFu};
    s->virtualWriterGuid = kWriterGuid;
    s->parent.keyHash = keyHashOf(1);
    s->sampleState = 1;
    s->parent.inlineQosLength = 0;
    // The bytes go in without a terminator, so "sample" has length 6. The text has to fit the
    // first encapsulation's buffer. With null the buffer keeps the length it was allocated with.
    if (data != nullptr) {
      const size_t n = std::strlen(data);
      std::memcpy(s->parent.serializedData[0].buffer.pointer, data, n);
      s->parent.serializedData[0].buffer.length = static_cast<int32_t>(n);
    }
    return s;
  }

  // The SQLite data source: three connections of the driver manager, the history's tables (the
  // instance table only when keyed) and the statements the tests run.
  void connect(const char *dsn) {
    WriterHistoryOdbcHistory *h = get();
    WriterHistoryOdbcDatabaseConnection &cx = cx_;
    test::openOdbcConnection(&cx, dsn);
    // Set before the assertions below, which return early on failure; disconnect() then still
    // drops what was prepared and closes the connection.
    loaded_ = true;
    ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, cx.dbmsKind);
    h->connection = &cx;
    h->restore = 0;
    ASSERT_EQ(SQL_SUCCESS, cx.driver.SQLAllocStmt(cx.autocommitConnection, &h->hStmt));
    // The tables come before the statements, because SQLite cannot prepare a statement on a table
    // that does not exist.
    if (shape_.keyed) {
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createInstanceTable(h));
    }
    ASSERT_TRUE(WriterHistoryOdbcPlugin_createSampleTable(h));
    ASSERT_TRUE(WriterHistoryOdbcPlugin_createInsertSampleStatement(h));
    ASSERT_TRUE(WriterHistoryOdbcPlugin_createFindSampleStatement(h, &h->findSampleStmt, 1));
    // These serve the instances; without keys their handles stay null.
    if (shape_.keyed) {
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createInsertInstanceStatement(h));
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createUpdateInstanceStatement(h, 1));
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createFindInstanceStatement(h));
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createCountInstanceSamplesStatement(h));
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createCountInstanceNonReclaimableSamplesStatement(h));
      ASSERT_TRUE(WriterHistoryOdbcPlugin_createFindDisposedInstancesStatement(h));
    }
  }

  // Runs a prepared statement of the history and commits the manual-commit connection.
  bool execute(SQLHSTMT stmt) {
    SQLRETURN rc = cx_.driver.SQLExecute(stmt);
    // Committed so that the sqlite3 shell, which opens the file through its own connection, sees
    // the change. The result returned is that of the execute alone.
    cx_.driver.SQLTransact(SQL_NULL_HENV, cx_.manualCommitConnection, SQL_COMMIT);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  }

  // Executes the find statement for the sn and fetches its row into the row image: true with a row.
  bool find(int64_t sn) {
    WriterHistoryOdbcHistory *h = get();
    // Sets the target in both forms, the struct and the stored 64-bit number, before the statement
    // runs.
    h->targetSn = REDASequenceNumber_fromInt64(sn);
    h->bigints.targetSn = sn;
    SQLRETURN rc = cx_.driver.SQLExecute(h->findSampleStmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      return false;
    }
    rc = cx_.driver.SQLFetch(h->findSampleStmt);
    // SQL_CLOSE ends the cursor but keeps the statement prepared for the next call. The fetched
    // values remain in the row image, where sampleCacheAdd picks them up.
    cx_.driver.SQLFreeStmt(h->findSampleStmt, SQL_CLOSE);
    // A missing row gives SQL_NO_DATA, which is neither of these codes, so the result is false.
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  }

  // Does nothing when no connection is open, so the destructor can call it for a history that did
  // not connect. Statements are dropped before their connection is closed.
  void disconnect() {
    WriterHistoryOdbcHistory *h = get();
    if (!loaded_) {
      return;
    }
    for (SQLHSTMT *s : {&h->hStmt, &h->insertSampleStmt, &h->findSampleStmt, &h->insertInstanceStmt,
                        &h->updateInstanceAutoStmt, &h->findInstanceStmt, &h->countInstanceSamplesStmt,
                        &h->countInstanceNonReclaimableSamplesStmt, &h->findDisposedInstancesStmt}) {
      if (*s != SQL_NULL_HSTMT) {
        cx_.driver.SQLFreeStmt(*s, SQL_DROP);
        *s = SQL_NULL_HSTMT;
      }
    }
    test::closeOdbcConnection(&cx_);
    h->connection = nullptr;
    loaded_ = false;
  }

 private:
  // A copy, since the destructor and connect() still need keyed after the constructor's argument
  // is gone.
  Shape shape_;
  history_harness::HistoryHarness &harness_;
  std::unique_ptr<WriterHistoryOdbcHistory> h_;
  std::vector<QEXEncapsulationInfo> infos_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> dataSizes_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes_;
  std::vector<REDAFastBufferPool *> keyPools_;
  std::vector<SQLLEN> keyDataIndicators_;
  std::vector<SQLLEN> userDataIndicators_;
  // The history points here from connect() until disconnect().
  WriterHistoryOdbcDatabaseConnection cx_{};
  bool loaded_ = false;
};

// The sqlite3 shell on a database file: its output, one line per row, "|" between columns.
inline std::string sqlite3(const std::string &database, const std::string &text) {
  std::string out;
  // On failure the message shows both the SQL and what the shell printed.
  EXPECT_EQ(0, korvane::test::runSqliteShell(database, text, &out)) << text << "\n" << out;
  // Trailing newlines are removed so that a one-row answer compares equal to a plain string.
  while (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  return out;
}

// The base of the tests: a harness, at most one hand-filled history, and the check that a test
// leaves the middleware heap and the harness's buffers as it found them.
class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override { heapBefore_ = QEXOsapiHeap_g_outstandingAllocations.load(); }
  void TearDown() override {
    // The history is destroyed before the counts are compared, so that its own pools, caches and
    // buffers do not appear as leaks.
    history_.reset();
    EXPECT_EQ(heapBefore_, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(0, harness_.bufferFaults);
  }
  // Replaces any earlier history, and references from an earlier call dangle from then on. The new
  // one is built before the old one is destroyed, so tests that count buffers reset history_
  // first.
  RowsHistory &make(const Shape &shape = Shape{}) {
    history_ = std::make_unique<RowsHistory>(shape, harness_);
    return *history_;
  }
  // Declared before history_, hence destroyed after it, because the history returns buffers to it.
  history_harness::HistoryHarness harness_;
  std::unique_ptr<RowsHistory> history_;
  int64_t heapBefore_ = 0;
};

// A test suite over a SQLite data source of its own (Names: kPrefix, kDsn, kFile): one driver-manager
// configuration for the program, a new database file for every test.
template <typename Base, typename Names>
class SqliteRowsTest : public Base {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = test::makeSqliteDataSource(Names::kPrefix, Names::kDsn, Names::kFile, &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { test::removeSqliteDataSource(dir_); }
  void TearDown() override {
    // The base destroys the history and so closes the connection before the file is removed. The
    // next test then creates its tables in an empty database; "-journal" is the name of SQLite's
    // rollback journal.
    Base::TearDown();
    unlink(database().c_str());
    unlink((database() + "-journal").c_str());
  }
  // An ASSERT that fails inside connect() returns from connect() alone, so the test still gets its
  // history and goes on with the failure recorded.
  RowsHistory &connected(const Shape &shape = Shape{}) {
    RowsHistory &h = this->make(shape);
    h.connect(Names::kDsn);
    return h;
  }
  static std::string database() { return dir_ + "/" + Names::kFile; }
  std::string sql(const std::string &text) { return sqlite3(database(), text); }
  // Needs a history from make() or connected(), whose suffix completes the name.
  std::string table(const char *prefix) { return std::string(prefix) + this->history_->get()->tableSuffix; }
  static std::string dir_;
};
// Each pair of Base and Names has its own directory, so suites with different names do not share a
// database.
template <typename Base, typename Names>
std::string SqliteRowsTest<Base, Names>::dir_;

}  // namespace korvane::odbc_rows
