// Durable reader state on SQLite through unixODBC's driver manager: virtual writers persisted,
// the list destroyed and made again over the same database file, their state restored equal;
// checkpoints, instance rows, rows another program left unreadable, and the sharing of a
// subscriber's connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "presentation/store/odbc_database_connection.h"
#include "presentation/tests/store/virtual_writer_fixture.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::guidOf;
using korvane::test::listProperty;
using korvane::test::snOf;
using korvane::test::text;
using korvane::test::valueOf;

constexpr const char *kDsn = "korvane_reader_state";
constexpr const char *kPassword = "praline-Vault-93";

class DurableReaderStateTest : public ::testing::Test {
 protected:
  // The driver manager reads its configuration once per process: one directory for the program,
  // a new database file for every test.
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_reader_state_", kDsn, "state.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { korvane::test::removeSqliteDataSource(dir_); }
  void SetUp() override { openGroup(); }
  void TearDown() override {
    PRESReaderQueueVirtualWriterList_delete(list_);
    PRESOdbcDatabaseConnectionGroup_delete(group_);
    for (const char *f : {"/state.db", "/state.db-journal"}) {
      unlink((dir_ + f).c_str());
    }
  }
  void openGroup() {
    group_ = PRESOdbcDatabaseConnectionGroup_new();
    ASSERT_NE(nullptr, group_);
    cx_ =
        PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, "operator", kPassword, nullptr, nullptr);
    ASSERT_NE(nullptr, cx_) << "the SQLite data source does not open";
  }
  // A list of the acknowledgment kind with one virtual reader on the connection.
  void makeReader(int32_t acknowledgmentKind, int restore, int checkpoint = 1, int keepInstances = 0,
                  int32_t maxIntervals = 64) {
    PRESReaderQueueVirtualWriterList_delete(list_);
    PRESReaderQueueVirtualWriterListProperty p = listProperty(acknowledgmentKind);
    list_ = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
    ASSERT_NE(nullptr, list_);
    const PRESReaderQueueVirtualReaderProperty property = {restore, checkpoint, keepInstances, {0, 0, 0}, maxIntervals};
    reader_ = PRESReaderQueueVirtualWriterList_assertVirtualReader(list_, &readerGuid_, &property, cx_);
    ASSERT_NE(nullptr, reader_);
  }
  PRESReaderQueueVirtualWriter *writer(uint32_t n, int persist = 1) {
    const MIGRtpsGuid g = guidOf(n);
    return PRESReaderQueueVirtualWriterList_assertVirtualWriter(list_, reader_, nullptr, &g, persist);
  }
  PRESReaderQueueVirtualWriter *find(uint32_t n) {
    const MIGRtpsGuid g = guidOf(n);
    return PRESReaderQueueVirtualWriterList_findVirtualWriter(list_, &g);
  }
  void acknowledge(PRESReaderQueueVirtualWriter *vw, int64_t first, int64_t last) {
    for (int64_t n = first; n <= last; ++n) {
      const REDASequenceNumber sn = snOf(n);
      ASSERT_EQ(1,
                PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(vw, reader_, nullptr, &sn, nullptr, nullptr, 1));
    }
  }
  // Runs a statement on a connection of the test's own.
  void sql(const std::string &statement) {
    const DLDRIVEROdbc &d = cx_->driver;
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, d.SQLAllocStmt(cx_->connectionHandle, &s));
    const SQLRETURN rc = d.SQLExecDirect(s, (SQLCHAR *)statement.c_str(), SQL_NTS);
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA) << statement << " gave " << rc;
    d.SQLFreeStmt(s, SQL_DROP);
  }
  // The last_sequence_number of the virtual writer's row of instance key hash zero, or -1.
  int64_t storedNumber(uint32_t n) {
    const DLDRIVEROdbc &d = cx_->driver;
    SQLHSTMT s = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, d.SQLAllocStmt(cx_->connectionHandle, &s));
    const std::string q = "SELECT last_sequence_number FROM " + table("RS") + " WHERE virtual_guid=" + hexGuid(n);
    SQLBIGINT value = -1;
    SQLLEN indicator = 0;
    EXPECT_EQ(SQL_SUCCESS, d.SQLExecDirect(s, (SQLCHAR *)q.c_str(), SQL_NTS));
    d.SQLBindCol(s, 1, SQL_C_SBIGINT, &value, 0, &indicator);
    if (d.SQLFetch(s) != SQL_SUCCESS) value = -1;
    d.SQLFreeStmt(s, SQL_DROP);
    return value;
  }
  std::string table(const char *prefix) {
    char g[MIG_RTPS_GUID_STRING_LENGTH + 1];
    MIGRtpsGuid_toString(&readerGuid_, g);
    g[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
    return std::string(prefix) + g;
  }
  // The GUID's column value: its words most significant octet first.
  static std::string hexGuid(uint32_t n) {
    const MIGRtpsGuid g = guidOf(n);
    char text[64];
    std::snprintf(text, sizeof text, "X'%08X%08X%08X%08X'", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId,
                  g.objectId);
    return text;
  }

  static inline std::string dir_;
  korvane::test::PresLogCapture log_;
  MIGRtpsGuid readerGuid_ = guidOf(900, 0x000001C7u);
  PRESOdbcDatabaseConnectionGroup *group_ = nullptr;
  PRESOdbcDatabaseConnection *cx_ = nullptr;
  PRESReaderQueueVirtualWriterList *list_ = nullptr;
  PRESReaderQueueVirtualReader *reader_ = nullptr;
};

TEST_F(DurableReaderStateTest, AcknowledgedIntervalsComeBackInANewList) {
  EXPECT_EQ(PRES_ODBC_DIALECT_OTHER, cx_->dialect);
  makeReader(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE, 0);
  PRESReaderQueueVirtualWriter *one = writer(1);
  PRESReaderQueueVirtualWriter *two = writer(2);
  ASSERT_TRUE(one != nullptr && two != nullptr);
  EXPECT_EQ(0, storedNumber(1)) << "a new virtual writer's row is inserted at once";
  acknowledge(one, 1, 3);
  acknowledge(one, 5, 5);
  acknowledge(two, 1, 10);
  EXPECT_EQ(3, storedNumber(1));
  EXPECT_EQ(10, storedNumber(2));
  const std::string persistedOne = text(&one->persistList);
  EXPECT_EQ("[1,3][5,5]", persistedOne);

  // The reader's list goes and is made again over the same database, also with a new connection.
  PRESReaderQueueVirtualWriterList_delete(list_);
  list_ = nullptr;
  PRESOdbcDatabaseConnectionGroup_delete(group_);
  openGroup();
  makeReader(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE, 1);
  EXPECT_EQ(2, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list_));
  one = find(1);
  two = find(2);
  ASSERT_TRUE(one != nullptr && two != nullptr);
  EXPECT_EQ(persistedOne, text(&one->persistList));
  EXPECT_EQ(persistedOne, text(&one->appAckList));
  EXPECT_EQ(3, valueOf(one->storedVirtualSn));
  EXPECT_EQ(3, valueOf(one->lastCommittedVirtualSn));
  EXPECT_EQ(5, valueOf(one->highestRestoredAckedVirtualSn));
  EXPECT_EQ("[1,10]", text(&two->persistList));
  EXPECT_EQ(10, valueOf(two->lastCommittedVirtualSn));
  // The reader knows the restored virtual writers.
  std::vector<PRESReaderQueueVirtualWriter *> known;
  for (auto *vw = PRESReaderQueueVirtualReader_getFirstVirtualWriter(reader_); vw != nullptr;
       vw = PRESReaderQueueVirtualReader_getNextVirtualWriter(reader_)) {
    known.push_back(vw);
  }
  EXPECT_EQ((std::vector<PRESReaderQueueVirtualWriter *>{one, two}), known);

  // Without the restore flag the state is dropped.
  makeReader(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE, 0);
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list_));
  EXPECT_EQ(-1, storedNumber(1));
  EXPECT_FALSE(log_.contains(kPassword));
}

TEST_F(DurableReaderStateTest, UpdatesReachTheDatabaseAtTheCheckpointFrequency) {
  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 0, 3);
  PRESReaderQueueVirtualWriter *vw = writer(1);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(0, storedNumber(1)) << "inserts are always written";
  std::vector<int64_t> seen;
  for (int64_t n = 1; n <= 7; ++n) {
    vw->storedVirtualSn = snOf(n);
    ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistVirtualWriter(reader_, vw, 1));
    seen.push_back(storedNumber(1));
  }
  EXPECT_EQ((std::vector<int64_t>{0, 0, 3, 3, 3, 6, 6}), seen);

  // Restored: the number of the last checkpoint.
  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 1, 3);
  vw = find(1);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(6, valueOf(vw->storedVirtualSn));
  EXPECT_EQ(6, valueOf(vw->lastCommittedVirtualSn));
}

TEST_F(DurableReaderStateTest, TheProtocolKindStoresOneIntervalAndRestoresTheSmallestOfAnInstance) {
  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 0);
  PRESReaderQueueVirtualWriter *vw = writer(1);
  ASSERT_NE(nullptr, vw);
  // A stored number of 0 is an empty interval value.
  sql("UPDATE " + table("RS") + " SET last_sequence_number=99");
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistVirtualWriter(reader_, vw, 1));
  EXPECT_EQ(0, storedNumber(1));
  vw->storedVirtualSn = snOf(9);
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistVirtualWriter(reader_, vw, 1));
  // A second row of the same virtual GUID for an instance.
  vw->instanceKeyHash.value[0] = 0x42;
  vw->storedVirtualSn = snOf(4);
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistVirtualWriter(reader_, vw, 0));
  int inDatabase = 0;
  vw->storedVirtualSn = snOf(0);
  vw->lastCommittedVirtualSn = snOf(0);
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_restoreVirtualWriter(reader_, vw, &inDatabase));
  EXPECT_EQ(1, inDatabase);
  EXPECT_EQ(4, valueOf(vw->storedVirtualSn));

  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 1);
  vw = find(1);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(4, valueOf(vw->storedVirtualSn));
  // An instance without a row is not in the database.
  vw->instanceKeyHash.value[0] = 0x43;
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_restoreVirtualWriter(reader_, vw, &inDatabase));
  EXPECT_EQ(0, inDatabase);
}

TEST_F(DurableReaderStateTest, RowsWithANullIntervalColumnOrAShortGuidAreLoggedAndSkipped) {
  makeReader(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE, 0);
  acknowledge(writer(1), 1, 4);
  // Rows another program left: a NULL interval list, and GUIDs of eight and twenty octets.
  const std::string zeroKey = "X'00000000000000000000000000000000'";
  sql("INSERT INTO " + table("RS") + " VALUES (" + hexGuid(2) + ", " + zeroKey + ", 7, NULL)");
  sql("INSERT INTO " + table("RS") + " VALUES (X'0102030405060708', " + zeroKey + ", 3, NULL)");
  sql("INSERT INTO " + table("RS") + " VALUES (X'0102030405060708090A0B0C0D0E0F1011121314', " + zeroKey + ", 3, NULL)");
  log_.clear();
  makeReader(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE, 1);
  EXPECT_EQ(2, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list_));
  ASSERT_NE(nullptr, find(1));
  EXPECT_EQ("[1,4]", text(&find(1)->persistList));
  // The NULL column holds no intervals; the row's number is restored.
  ASSERT_NE(nullptr, find(2));
  EXPECT_EQ("", text(&find(2)->persistList));
  EXPECT_EQ(7, valueOf(find(2)->lastCommittedVirtualSn));
  EXPECT_EQ(2, log_.count("skipped stored virtual writer whose virtual_guid is not 16 octets"));
}

TEST_F(DurableReaderStateTest, AnIntervalListLongerThanTheColumnIsRefused) {
  makeReader(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE, 0, 1, 0, 32);  // two intervals
  PRESReaderQueueVirtualWriter *vw = writer(1);
  acknowledge(vw, 1, 1);
  acknowledge(vw, 3, 3);
  const REDASequenceNumber five = snOf(5);
  EXPECT_EQ(0, PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(vw, reader_, nullptr, &five, nullptr, nullptr, 1));
  EXPECT_TRUE(log_.contains("!copy acknowledge intervals to buffer"));
}

TEST_F(DurableReaderStateTest, InstanceRowsKeepTheNewestSourceTimeStamp) {
  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 0, 1, 1);
  PRESReaderQueueInstanceEntryState a{};
  a.keyHash.length = 16;
  a.keyHash.value[15] = 1;
  a.lastSourceTimestamp = {1700000000, 0x80000000u};
  PRESReaderQueueInstanceEntryState b = a;
  b.keyHash.value[15] = 2;
  b.lastSourceTimestamp = {1700000100, 5};
  int found = -1;
  PRESReaderQueueInstanceEntryState probe = a;
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_restoreInstanceEntry(reader_, &probe, &found));
  EXPECT_EQ(0, found);
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistInstanceEntry(reader_, &a, 0));
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistInstanceEntry(reader_, &b, 0));
  a.lastSourceTimestamp = {1700000050, 7};
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistInstanceEntry(reader_, &a, 1));

  makeReader(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 1, 1, 1);
  probe = a;
  probe.lastSourceTimestamp = {0, 0};
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_restoreInstanceEntry(reader_, &probe, &found));
  EXPECT_EQ(1, found);
  EXPECT_EQ(1700000050, probe.lastSourceTimestamp.sec);
  EXPECT_EQ(7u, probe.lastSourceTimestamp.frac);
  // The single instance of an unkeyed reader: the newest time stamp of the table.
  PRESReaderQueueInstanceEntryState unkeyed{};
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_restoreInstanceEntry(reader_, &unkeyed, &found));
  EXPECT_EQ(1, found);
  EXPECT_EQ(1700000100, unkeyed.lastSourceTimestamp.sec);
  EXPECT_EQ(5u, unkeyed.lastSourceTimestamp.frac);
}

TEST_F(DurableReaderStateTest, TheReadersOfOneSubscriberShareItsConnection) {
  // A second reader of the subscriber asks for the same data source.
  PRESOdbcDatabaseConnection *second =
      PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, "operator", kPassword, nullptr, nullptr);
  EXPECT_EQ(cx_, second);
  // Another password for the open data source fails: that reader keeps no durable state.
  EXPECT_EQ(nullptr, PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, "operator", "guess",
                                                                              nullptr, nullptr));
  // Both readers keep their state through the one connection, in tables of their own.
  makeReader(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE, 0);
  PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE);
  PRESReaderQueueVirtualWriterList *otherList = PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr);
  const MIGRtpsGuid otherGuid = guidOf(901, 0x000002C7u);
  const PRESReaderQueueVirtualReaderProperty property = {0, 1, 0, {0, 0, 0}, 64};
  PRESReaderQueueVirtualReader *other =
      PRESReaderQueueVirtualWriterList_assertVirtualReader(otherList, &otherGuid, &property, second);
  ASSERT_NE(nullptr, other);
  acknowledge(writer(1), 1, 2);
  const MIGRtpsGuid g = guidOf(1);
  PRESReaderQueueVirtualWriter *theirs =
      PRESReaderQueueVirtualWriterList_assertVirtualWriter(otherList, other, nullptr, &g, 1);
  ASSERT_NE(nullptr, theirs);
  const REDASequenceNumber sn = snOf(1);
  ASSERT_EQ(1, PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(theirs, other, nullptr, &sn, nullptr, nullptr, 1));
  EXPECT_EQ(2, storedNumber(1));
  PRESReaderQueueVirtualWriterList_delete(otherList);
  // Deleting a reader leaves the connection open for the others.
  EXPECT_EQ(1, cx_->connected);
  acknowledge(find(1), 3, 3);
  EXPECT_EQ(3, storedNumber(1));
  EXPECT_FALSE(log_.contains(kPassword));
}

}  // namespace
