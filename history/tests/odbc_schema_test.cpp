// The tables of a database-kept writer history: the texts of every definition, drop and WH row
// statement in the six dialect variants (recorded by the fake driver, compared with hand-written
// goldens), the answers that mean "exists", the lock retries, the table-suffix check, and the
// same definitions on a real SQLite database (its schema read back with the sqlite3 shell).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/odbc_connection.h"
#include "history/odbc_schema.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_schema_fixture.h"
#include "testsupport/odbc_fake_driver.h"
#include "testsupport/test_env.h"

// Checks the schema code at two levels. The fake driver records each text and its parameters and
// plays back scripted diagnostics, so dialects, lock conflicts and broken links can be tried
// without a server; a SQLite file then shows that a real engine accepts the definitions. In the
// fake fixture, open() builds a connection record by hand and reopen() starts over with another
// dialect, which also empties the driver's recordings. Answers must be scripted after reopen() and
// before the call under test. TearDown also fails a test that leaks a handle or misuses the
// driver.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcValue;
using korvane::test::OdbcEntry;
using korvane::test::goldenSection;
using korvane::test::SchemaHistory;

// ---------------------------------------------------------------------------------------------
// The table suffix.

TEST(OdbcSchemaSuffix, OnlyTwentyEightBase32DigitsAreASuffix) {
  // A suffix becomes part of a table name inside SQL text, so the check has to reject quotes,
  // blanks and semicolons as well as wrong lengths. The second and third rows together use all 32
  // digits, 0 to 9 and A to V.
  struct Case {
    const char *text;
    int expected;
  } cases[] = {
      {"00G40O402GC1O8000000A00000E2", 1},
      {"0123456789ABCDEFGHIJKLMNOPQR", 1},
      {"STUVSTUVSTUVSTUVSTUVSTUVSTUV", 1},
      {"00G40O402GC1O8000000A00000E", 0},    // 27 characters
      {"00G40O402GC1O8000000A00000E22", 0},  // 29
      {"00G40O402GC1O8000000A00000EW", 0},   // W is not a base-32 digit
      {"00g40o402gc1o8000000a00000e2", 0},   // lower case
      {"00G40O402GC1O8000000A0000' OR", 0},
      {"X';DROP TABLE WH;--AAAAAAAAAA", 0},
      {"00G40O402GC1O8000000A 0000E2", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, WriterHistoryOdbcPlugin_isTableSuffix(c.text)) << (c.text ? c.text : "(null)");
  }
}

TEST(OdbcSchemaSuffix, TheSuffixOfAGuidIsItsWordsInBase32) {
  char suffix[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH + 1];
  // The filler leaves no zero byte in the buffer, so the string comparison succeeds only if the
  // function writes the terminator itself.
  std::memset(suffix, 'x', sizeof suffix);
  WriterHistoryOdbcPlugin_formatTableSuffix(suffix, &korvane::test::kKeyedGuid);
  EXPECT_STREQ(korvane::test::kKeyedSuffix, suffix);
  // Each 32-bit word takes seven digits of five bits. That is 35 bits, so the leading digit
  // carries only the top two and is at most 3: 0xFFFFFFFF becomes 3VVVVVV, and four words give the
  // 28 characters.
  const MIGRtpsGuid all = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFFFFFFFu};
  WriterHistoryOdbcPlugin_formatTableSuffix(suffix, &all);
  EXPECT_STREQ("3VVVVVV3VVVVVV3VVVVVV3VVVVVV", suffix);
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_isTableSuffix(suffix));
}

// ---------------------------------------------------------------------------------------------
// The fake driver: a connection record over it, with one statement handle as hStmt.

struct Dialect {
  // Two variants may share a kind, as the TimesTen ones do, so the goldens are looked up by this
  // name and not by the kind.
  const char *name;  // of the golden files
  const char *dbmsName;
  const char *dbmsVersion;
  WriterHistoryOdbcDbmsKind kind;
  // Major and minor only: 11.2.2 is held as 11 and 2. These go into the connection record, while
  // the full string goes to the fake driver.
  int32_t version[2];
};

// Tests below pick entries by position: 0 and 1 for TimesTen, 2 for MySQL, 3 for SQLite. A new
// dialect belongs at the end, and it needs its own sections in both golden files.
const Dialect kDialects[] = {
    {"timesten112", "TimesTen", "11.2.2", ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN, {11, 2}},
    {"timesten121", "TimesTen", "12.1.0", ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN, {12, 1}},
    {"mysql", "MySQL", "8.0.36", ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL, {8, 0}},
    {"sqlite", "SQLite", "3.40.1", ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, {3, 40}},
    {"postgresql", "PostgreSQL", "15.0.18", ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, {15, 0}},
    {"other", "Informix", "14.10", ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER, {14, 10}},
};

// A diagnostic as a database of the dialect gives it.
struct Answer {
  // Null marks an answer the dialect does not give; callers test it before scripting the answer.
  const char *sqlState;
  int32_t nativeError;
  const char *message;
};

// What each dialect answers for an existing table, WH row and index, and a missing column (no
// index answer: the dialect receives no index text, or skips an existing index itself).
struct DialectAnswers {
  Answer table;
  Answer row;
  Answer index;
  Answer missingColumn;
};

// The answers depend on the kind alone, so both TimesTen versions share one set.
DialectAnswers answersOf(WriterHistoryOdbcDbmsKind kind) {
  switch (kind) {
    case ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN:
      return {{"S0001", 2207, "Table already exists"},
              {"23000", 907, "Unique constraint violated"},
              {"S0011", 2231, "Index already exists"},
              {"S0022", 2211, "Referenced column not found"}};
    case ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL:
      return {{"42S01", 1050, "Table already exists"},
              {"23000", 1062, "Duplicate entry for key 'PRIMARY'"},
              {"42000", 1061, "Duplicate key name"},
              {"42S22", 1054, "Unknown column 'instance_key_hash'"}};
    case ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE:
      // SQLite reports all four under the general state S1000. Table, index and missing column
      // even share native code 1, so only the message tells those apart.
      return {{"S1000", 1, "table already exists (1)"},
              {"S1000", 19, "UNIQUE constraint failed: WH.id (19)"},
              {"S1000", 1, "index already exists (1)"},
              {"S1000", 1, "no such column: instance_key_hash (1)"}};
    case ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL:
      return {{"42P07", 7, "ERROR: relation already exists"},
              {"23505", 7, "ERROR: duplicate key value violates unique constraint"},
              {nullptr, 0, nullptr},
              {"42703", 7, "ERROR: column \"instance_key_hash\" does not exist"}};
    default:
      return {{"42S01", 0, "table exists"},
              {"23000", 0, "duplicate"},
              {nullptr, 0, nullptr},
              {"42S22", 0, "no column"}};
  }
}

class OdbcSchemaFakeTest : public ::testing::Test {
 protected:
  // Tests that do not call reopen() run as SQLite 3.40 with separate connections.
  void SetUp() override { open("SQLite", "3.40.1", ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE, 3, 40); }
  void TearDown() override {
    // Closing comes first, because the handle count below is zero only once the fixture has
    // released its own handles.
    close();
    EXPECT_EQ(0, driver_.openHandles());
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(driver_.misuse().empty()) << driver_.misuse().front();
  }

  // Follows the order ODBC demands: environment, connections, connect, then statement. It frees
  // nothing that is already open, so a second call has to go through reopen(). A failed assertion
  // here returns from open() only, and close() copes with the handles obtained so far.
  void open(const char *dbmsName, const char *dbmsVersion, WriterHistoryOdbcDbmsKind kind, int32_t major,
            int32_t minor) {
    driver_.reset(dbmsName, dbmsVersion);
    // Zeroed handles are null handles, which is what close() tests before it frees anything.
    std::memset(static_cast<void *>(&cx_), 0, sizeof cx_);
    cx_.driver = *FakeOdbcDriver::record();
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocEnv(&cx_.environmentHandle));
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocConnect(cx_.environmentHandle, &cx_.manualCommitConnection));
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocConnect(cx_.environmentHandle, &cx_.autocommitConnection));
    for (SQLHDBC dbc : {cx_.manualCommitConnection, cx_.autocommitConnection}) {
      ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLConnect(dbc, (SQLCHAR *)"fake", SQL_NTS, (SQLCHAR *)"", SQL_NTS,
                                                   (SQLCHAR *)"", SQL_NTS));
    }
    // The normal arrangement: definitions and iteration share the autocommit connection and the
    // manual-commit connection stands apart. The batched test below folds them into one.
    cx_.iterationConnection = cx_.autocommitConnection;
    cx_.separateConnections = 1;
    cx_.dbmsKind = kind;
    cx_.dbmsVersion[0] = major;
    cx_.dbmsVersion[1] = minor;
    // The statement belongs to the autocommit connection, the one whose rollbacks the definition
    // and drop tests count.
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt_));
    log_.clear();
  }
  void open(const Dialect &d) { open(d.dbmsName, d.dbmsVersion, d.kind, d.version[0], d.version[1]); }
  // Releases in the reverse order of open(), since ODBC wants statements dropped before
  // disconnecting and connections freed before their environment. Null checks and the final
  // zeroing make a second call harmless. The two connection fields must hold different handles
  // here, or one would be disconnected and freed twice.
  void close() {
    if (stmt_ != SQL_NULL_HSTMT) {
      cx_.driver.SQLFreeStmt(stmt_, SQL_DROP);
      stmt_ = SQL_NULL_HSTMT;
    }
    for (SQLHDBC dbc : {cx_.manualCommitConnection, cx_.autocommitConnection}) {
      if (dbc != SQL_NULL_HDBC) {
        cx_.driver.SQLDisconnect(dbc);
        cx_.driver.SQLFreeConnect(dbc);
      }
    }
    if (cx_.environmentHandle != SQL_NULL_HENV) {
      cx_.driver.SQLFreeEnv(cx_.environmentHandle);
    }
    std::memset(static_cast<void *>(&cx_), 0, sizeof cx_);
  }
  // Starts again with fresh handles, so a history kept across this call still holds the old
  // statement handle and must be given the new one.
  void reopen(const Dialect &d) {
    close();
    open(d);
  }

  void makeHistory(SchemaHistory &h, bool isKeyed) {
    if (isKeyed) {
      korvane::test::makeKeyedHistory(h, &cx_, stmt_);
    } else {
      korvane::test::makeUnkeyedHistory(h, &cx_, stmt_);
    }
  }

  // Scripts an answer for every execution of a text containing part (count -1) or for the first.
  void answer(const std::string &part, const Answer &a, int count = 1) {
    // Only direct executions are matched; a prepare that should fail is scripted on the driver
    // itself. An empty part matches whatever text comes next.
    driver_.failCall(OdbcEntry::ExecDirect, part, a.sqlState, a.nativeError, count, 0, a.message);
  }

  std::vector<std::string> texts() const { return driver_.preparedAndDirectTexts(); }

  // The parameters of the executions of texts beginning with prefix.
  std::vector<std::vector<FakeOdbcValue>> parametersOf(const std::string &prefix) const {
    std::vector<std::vector<FakeOdbcValue>> out;
    for (const auto &r : driver_.statements()) {
      // rfind with position 0 looks at the start only, so this is a prefix test that does not scan
      // the rest of the text.
      if (r.sql.rfind(prefix, 0) == 0) {
        out.push_back(r.parameters);
      }
    }
    return out;
  }

  int rollbacksOn(SQLHDBC dbc) const {
    int n = 0;
    for (const auto &t : driver_.transactions()) {
      // The conditional binds more loosely than the comparisons and the &&, so the whole test
      // yields the 1 or 0 that is added.
      n += t.completion == SQL_ROLLBACK && t.connection == dbc ? 1 : 0;
    }
    return n;
  }

  // One driver instance serves all tests of the process. Scripts and recordings would carry over
  // from one test to the next without the reset in open().
  FakeOdbcDriver &driver_ = FakeOdbcDriver::instance();
  WriterHistoryOdbcDatabaseConnection cx_{};
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  korvane::test::HistoryLogCapture log_;
};

std::string goldenPath(bool isKeyed) {
  return korvane::test::testDataDirectory() + (isKeyed ? "odbc_schema_keyed.sql" : "odbc_schema_unkeyed.sql");
}

// The WH row's four parameters: token length, tokens (NULL without), destination-order kind, scope.
std::vector<FakeOdbcValue> rowParameters(bool isKeyed) {
  // INSERT and UPDATE are compared with the same list, so both statements must bind the four
  // values in this order. Without tokens the length is 0 and the value is NULL, not an empty
  // binary.
  if (isKeyed) {
    return {FakeOdbcValue::integerValue(4), FakeOdbcValue::binary("ABCD", 4), FakeOdbcValue::integerValue(1),
            FakeOdbcValue::integerValue(0)};
  }
  return {FakeOdbcValue::integerValue(0), FakeOdbcValue::null(), FakeOdbcValue::integerValue(0),
          FakeOdbcValue::integerValue(1)};
}

// Every text of a new history, of its teardown and of a history over stored tables with restore
// 0 and 1, in every dialect, for the keyed and the unkeyed history.
TEST_F(OdbcSchemaFakeTest, EveryDefinitionTextMatchesItsGolden) {
  for (const Dialect &d : kDialects) {
    for (bool isKeyed : {true, false}) {
      SCOPED_TRACE(std::string(d.name) + (isKeyed ? " keyed" : " unkeyed"));
      const std::string golden = goldenPath(isKeyed);
      const DialectAnswers a = answersOf(d.kind);

      // A fresh driver for each of the four scenarios, so that texts() holds the statements of
      // that scenario alone.
      reopen(d);
      SchemaHistory h;
      makeHistory(h, isKeyed);
      EXPECT_EQ(1, korvane::test::defineTables(h.get()));
      EXPECT_EQ(goldenSection(golden, "a new history", d.name), texts());
      EXPECT_EQ(0, h->restoreFromDatabase);
      // Fatal on purpose: the next line indexes the first element.
      ASSERT_EQ(1u, parametersOf("INSERT INTO WH").size());
      EXPECT_EQ(rowParameters(isKeyed), parametersOf("INSERT INTO WH")[0]);
      EXPECT_TRUE(log_.all().empty()) << log_.text();

      reopen(d);
      // reopen() dropped the statement the history was built with. The connection record is the
      // same object, refilled in place, so the statement is the one handle to replace.
      h->hStmt = stmt_;
      EXPECT_EQ(1, korvane::test::dropTables(h.get()));
      EXPECT_EQ(goldenSection(golden, "its tables and WH row dropped", d.name), texts());

      // Everything exists: restore 0 resets the row and replaces the tables.
      reopen(d);
      makeHistory(h, isKeyed);
      h->restore = 0;
      // Starts at 1 so that the 0 expected below can only come from defineTables.
      h->restoreFromDatabase = 1;
      // These answers are given once. The first CREATE of a table reports that it exists; the
      // CREATE that follows its DROP finds no script left and succeeds. For an unkeyed history the
      // WI and DS answers simply go unused if those tables are not defined.
      answer("CREATE TABLE WH", a.table);
      answer("INSERT INTO WH", a.row);
      answer("CREATE TABLE WI", a.table);
      answer("CREATE TABLE WS", a.table);
      answer("CREATE TABLE DS", a.table);
      EXPECT_EQ(1, korvane::test::defineTables(h.get()));
      EXPECT_EQ(goldenSection(golden, "a history over stored tables and WH row, restore 0", d.name), texts());
      EXPECT_EQ(0, h->restoreFromDatabase);
      // Exactly one UPDATE: the existing row is reset in place, not deleted and inserted again.
      ASSERT_EQ(1u, parametersOf("UPDATE WH").size());
      EXPECT_EQ(rowParameters(isKeyed), parametersOf("UPDATE WH")[0]);

      // Restore 1 keeps them: the stored samples table is checked, the indexes exist already.
      reopen(d);
      makeHistory(h, isKeyed);
      answer("CREATE TABLE WH", a.table);
      answer("INSERT INTO WH", a.row);
      answer("CREATE TABLE WI", a.table);
      answer("CREATE TABLE WS", a.table);
      answer("CREATE TABLE DS", a.table);
      // Several CREATE INDEX texts are sent, so the answer repeats without limit. The dialects
      // with no index answer are left to succeed.
      if (a.index.sqlState != nullptr) {
        answer("CREATE INDEX", a.index, -1);
      }
      // The check reads instance_key_hash, a column that only a keyed samples table has. For an
      // unkeyed history its absence is the wanted result; for a keyed one the unscripted SELECT
      // succeeds.
      if (!isKeyed) {
        answer("SELECT instance_key_hash", a.missingColumn);
      }
      EXPECT_EQ(1, korvane::test::defineTables(h.get()));
      EXPECT_EQ(goldenSection(golden, "a history over stored tables and WH row, restore 1", d.name), texts());
      EXPECT_EQ(1, h->restoreFromDatabase);
      // With restore 1 the stored row keeps its counters, so no UPDATE may be sent.
      EXPECT_TRUE(parametersOf("UPDATE WH").empty());
      // The WH row's parameters do not stay bound to the statement.
      EXPECT_TRUE(driver_.bindingsOf(stmt_).empty());
    }
  }
}

// The hash pages of TimesTen follow the maxima; the data columns follow the sizes.
TEST_F(OdbcSchemaFakeTest, TimesTenPagesAndDataColumnsFollowTheProperty) {
  // The page count does not simply grow with the maximum: 100000 gives 390, but 100351 gives only
  // 78. The expected numbers agree with 100000 / 256 = 390.6 and 100351 / 1280 = 78.4, both cut to
  // whole numbers. An unlimited maximum, -1, has a fixed count of its own, and small maxima yield
  // 0.
  struct Case {
    int32_t maximum;
    const char *pages;
  } cases[] = {{-1, "PAGES =7812 "}, {100000, "PAGES =390 "}, {102400, "PAGES =80 "},
               {100351, "PAGES =78 "}, {255, "PAGES =0 "}, {0, "PAGES =0 "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maximum);
    reopen(kDialects[0]);
    SchemaHistory h;
    makeHistory(h, false);
    h->property.sampleCount.maximalCount = c.maximum;
    // A size of 0 gives no column; a size above database_sample_buffer_max_size is lowered to it.
    h.setEncapsulations({{3, 4000, 0}, {5, 0, 0}, {9, 60, 0}});
    // With this limit, encapsulation 3 is lowered from 4000 to 100, encapsulation 9 keeps its 60
    // and encapsulation 5 vanishes.
    h->databaseSampleBufferMaxSize = 100;
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
    const std::string ws = texts().at(0);
    // The blank that ends the expected text fixes the last digit; without it, 78 would also be
    // found in 7812.
    EXPECT_NE(std::string::npos, ws.find(" UNIQUE HASH ON (sn) " + std::string(c.pages))) << ws;
    // The commas at both ends show that the two columns are neighbours and that nothing stands
    // between them and protocol_parameters.
    EXPECT_NE(std::string::npos, ws.find(",user_data_3 VARBINARY(100),user_data_9 VARBINARY(60),protocol_parameters"))
        << ws;
    EXPECT_EQ(std::string::npos, ws.find("user_data_5")) << ws;
  }
}

// The interval-list width is eight bytes per interval of the attribute, whatever its size: the
// largest attribute value does not wrap around 32 bits.
TEST_F(OdbcSchemaFakeTest, TheIntervalListWidthDoesNotWrap) {
  SchemaHistory h;
  makeHistory(h, true);
  // 2147483647 * 8 is 17179869176, more than 32 bits hold; computed in a 32-bit int it would come
  // out as -8. The second call, with one interval, gives the plain 8.
  h->durableSubscriptionMaxIntervals = 0x7FFFFFFF;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_createDurSubTable(h.get()));
  h->durableSubscriptionMaxIntervals = 1;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_createDurSubTable(h.get()));
  const std::vector<std::string> sent = texts();
  ASSERT_EQ(2u, sent.size());
  EXPECT_NE(std::string::npos, sent[0].find(",ack_sn_interval_list VARBINARY(17179869176),")) << sent[0];
  EXPECT_NE(std::string::npos, sent[1].find(",ack_sn_interval_list VARBINARY(8),")) << sent[1];
}

// ---------------------------------------------------------------------------------------------
// The answers that mean "the object exists", and the others.

TEST_F(OdbcSchemaFakeTest, ExistingObjectAnswersByDialect) {
  constexpr WriterHistoryOdbcDefinedObject T = WRITERHISTORY_ODBC_DEFINED_TABLE;
  constexpr WriterHistoryOdbcDefinedObject WI = WRITERHISTORY_ODBC_DEFINED_INSTANCE_TABLE;
  constexpr WriterHistoryOdbcDefinedObject IX = WRITERHISTORY_ODBC_DEFINED_INDEX;
  constexpr WriterHistoryOdbcDefinedObject ROW = WRITERHISTORY_ODBC_DEFINED_ROW;
  constexpr WriterHistoryOdbcDbmsKind TT = ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  constexpr WriterHistoryOdbcDbmsKind MY = ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL;
  constexpr WriterHistoryOdbcDbmsKind SL = ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE;
  constexpr WriterHistoryOdbcDbmsKind PG = ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL;
  constexpr WriterHistoryOdbcDbmsKind OT = ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER;
  // Rows come in pairs that differ in one input, to show what each decision rests on. State 42P07
  // means an existing table on PostgreSQL but not on MySQL. Native code 1061 counts for an index
  // on MySQL but not on SQLite. A locked SQLite database is a failure for an ordinary table yet
  // counts as existing for the instance table.
  struct Case {
    WriterHistoryOdbcDbmsKind kind;
    WriterHistoryOdbcDefinedObject object;
    const char *state;
    int32_t native;
    const char *message;
    int exists;
  } cases[] = {
      // Tables: the standard states everywhere, 42P07 on PostgreSQL only, SQLite by its message.
      {OT, T, "S0001", 0, "", 1},
      {OT, T, "42S01", 0, "", 1},
      {TT, T, "S0001", 2207, "", 1},
      {MY, T, "42S01", 1050, "", 1},
      {PG, T, "42P07", 7, "", 1},
      {MY, T, "42P07", 0, "", 0},
      {OT, T, "42P07", 0, "", 0},
      {SL, T, "S1000", 1, "table WSX already exists (1)", 1},
      {SL, T, "S1000", 5, "database is locked (5)", 0},
      {OT, T, "S1000", 1, "table WSX already exists", 0},
      {PG, T, "42P01", 7, "relation does not exist", 0},
      // The instance table of SQLite: any general error counts.
      {SL, WI, "S1000", 5, "database is locked (5)", 1},
      {MY, WI, "S1000", 0, "already exists", 0},
      {PG, WI, "42P07", 7, "", 1},
      // Indexes.
      {OT, IX, "S0011", 0, "", 1},
      {TT, IX, "42S11", 0, "", 1},
      {MY, IX, "42000", 1061, "Duplicate key name", 1},
      {SL, IX, "42000", 1061, "", 0},
      {SL, IX, "S1000", 1, "anything", 1},
      {MY, IX, "S1000", 1, "already exists", 0},
      {PG, IX, "42P07", 7, "", 1},
      {OT, IX, "42P07", 0, "", 0},
      // The WH row: a duplicate key.
      {OT, ROW, "23000", 0, "", 1},
      {PG, ROW, "23505", 7, "", 1},
      {SL, ROW, "23505", 0, "", 0},
      {SL, ROW, "S1000", 19, "UNIQUE constraint failed", 1},
      {SL, ROW, "S1000", 5, "database is locked", 0},
      {MY, ROW, "S1000", 19, "", 0},
      {TT, ROW, "S0001", 0, "", 0},
  };
  for (const Case &c : cases) {
    // The diagnostic is passed in as arguments, so changing the kind in the record is enough and
    // the dialect need not be reopened.
    cx_.dbmsKind = c.kind;
    EXPECT_EQ(c.exists, WriterHistoryOdbcPlugin_isExistingObjectAnswer(&cx_, c.object, c.state, c.native, c.message))
        << c.kind << " " << c.object << " " << c.state << " " << c.native << " " << c.message;
  }
  // The native code is passed as 0 throughout, so the verdict rests on kind, state and message.
  // SQLite uses S1000 for a missing table too, and only the wording separates that from a missing
  // column.
  struct ColumnCase {
    WriterHistoryOdbcDbmsKind kind;
    const char *state;
    const char *message;
    int missing;
  } columns[] = {
      {OT, "S0022", "", 1},
      {MY, "42S22", "", 1},
      {PG, "42703", "", 1},
      {MY, "42703", "", 0},
      {SL, "S1000", "no such column: instance_key_hash", 1},
      {SL, "S1000", "no such table: WSX", 0},
      {OT, "S1000", "no such column", 0},
  };
  for (const ColumnCase &c : columns) {
    cx_.dbmsKind = c.kind;
    EXPECT_EQ(c.missing, WriterHistoryOdbcPlugin_isMissingColumnAnswer(&cx_, c.state, 0, c.message))
        << c.kind << " " << c.state << " " << c.message;
  }
}

// An answer that does not mean "exists" fails the table and replaces nothing; the same answer on
// SQLite's instance table counts as existing.
TEST_F(OdbcSchemaFakeTest, OtherAnswersFailTheTableWithoutDroppingIt) {
  SchemaHistory h;
  makeHistory(h, true);
  // Restore 0 is the mode that replaces existing tables, so the missing DROP below shows that the
  // lock error was not taken for an existing table.
  h->restore = 0;
  answer("CREATE TABLE WS", Answer{"S1000", 5, "database is locked (5)"});
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
  // Just the refused CREATE: no DROP, no second try and no index after it.
  EXPECT_EQ(1u, texts().size());
  EXPECT_TRUE(log_.contains("[FATAL] WriterHistoryOdbcPlugin_createSampleTable"));
  EXPECT_TRUE(log_.contains("create sample table - ODBC: error: S1000 5 database is locked (5)")) << log_.text();

  // Empties the recorded texts and scripts while the test continues with the same history and
  // statement.
  driver_.reset("SQLite", "3.40.1");
  answer("CREATE TABLE WI", Answer{"S1000", 5, "database is locked (5)"});
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createInstanceTable(h.get()));
  // Text 0 is the CREATE answered with the lock error and text 1 the DROP that prepares its
  // replacement. The error is scripted once, so the next CREATE succeeds.
  EXPECT_NE(std::string::npos, texts().at(1).find("DROP TABLE WI"));

  // A failed index fails its table, which stays.
  driver_.reset("SQLite", "3.40.1");
  log_.clear();
  // HY000 is not among the states that mean an existing index, so this one must count as a real
  // failure.
  answer("CREATE INDEX I4", Answer{"HY000", 0, "disk full"});
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
  EXPECT_TRUE(log_.contains("error creating index"));
  const std::vector<std::string> sent = texts();
  // The work stops at the failed index, and none is sent after I4.
  ASSERT_EQ(4u, sent.size());  // WS, I1, I2, I4
  for (const std::string &t : sent) {
    EXPECT_EQ(std::string::npos, t.find("DROP")) << t;
  }
}

// Restoring over a stored samples table of the other keyedness fails.
TEST_F(OdbcSchemaFakeTest, RestoreRefusesAStoredTableOfTheOtherKeyedness) {
  for (const Dialect &d : kDialects) {
    SCOPED_TRACE(d.name);
    const DialectAnswers a = answersOf(d.kind);
    for (bool isKeyed : {true, false}) {
      reopen(d);
      SchemaHistory h;
      makeHistory(h, isKeyed);
      answer("CREATE TABLE WS", a.table);
      // A keyed history meets a table without the column. In the opposite case nothing is
      // scripted: the SELECT succeeds, which tells an unkeyed history that the stored table is
      // keyed. Both directions log the same message.
      if (isKeyed) {
        answer("SELECT instance_key_hash", a.missingColumn);
      }
      EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
      EXPECT_TRUE(log_.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log_.text();
      for (const std::string &t : texts()) {
        EXPECT_EQ(std::string::npos, t.find("DROP")) << t;
        // The check has to come before the indexes, so that a refused table is left exactly as it
        // was found.
        EXPECT_EQ(std::string::npos, t.find("CREATE INDEX")) << t;
      }
    }
  }
  // Another refusal of the check is an error of its own.
  reopen(kDialects[3]);
  SchemaHistory h;
  makeHistory(h, true);
  answer("CREATE TABLE WS", answersOf(ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE).table);
  // A locked database says nothing about the columns. Taking it for a missing column would report
  // a keyedness conflict that does not exist.
  answer("SELECT instance_key_hash", Answer{"S1000", 5, "database is locked (5)"});
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
  EXPECT_TRUE(log_.contains("log and check ODBC error"));
  EXPECT_FALSE(log_.contains("attempt to restore"));
}

// ---------------------------------------------------------------------------------------------
// Lock retries of prepares, definitions and drops.

TEST_F(OdbcSchemaFakeTest, LockingProblemsAreRetriedSixTimesAtMost) {
  enum class Kind { Prepare, Definition, Drop, QuietDrop };
  struct Case {
    Kind kind;
    const Dialect &dialect;
    int32_t native;
    // Failures scripted before the driver starts to succeed. Six of them use up all attempts.
    int failures;
    int result;
    int attempts;
    int rollbacks;
    // Stays false for the quiet drop, which uses up its six attempts, logs nothing about it and
    // still returns 1.
    bool retriesMessage;
  } cases[] = {
      {Kind::Prepare, kDialects[0], 6002, 2, 1, 3, 2, false},
      {Kind::Prepare, kDialects[0], 6003, 6, 0, 6, 6, true},
      {Kind::Prepare, kDialects[3], 6001, 1, 0, 1, 0, false},
      {Kind::Definition, kDialects[0], 6002, 2, 1, 3, 2, false},
      {Kind::Definition, kDialects[1], 6001, 6, 0, 6, 6, true},
      {Kind::Definition, kDialects[3], 6001, 1, 0, 1, 0, false},
      {Kind::Definition, kDialects[2], 6002, 1, 0, 1, 0, false},
      {Kind::Drop, kDialects[0], 6002, 2, 1, 3, 2, false},
      {Kind::Drop, kDialects[0], 6002, 6, 0, 6, 6, true},
      {Kind::Drop, kDialects[3], 6002, 1, 0, 1, 0, false},
      {Kind::QuietDrop, kDialects[0], 6002, 6, 1, 6, 6, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + c.dialect.name + " " + std::to_string(c.native) +
                 " x" + std::to_string(c.failures));
    reopen(c.dialect);
    const char *sql = "CREATE TABLE T (a INT)";
    // Prepares and direct executions are separate driver entries. Script and call count must name
    // the same one, or the failures would never be met.
    OdbcEntry entry = c.kind == Kind::Prepare ? OdbcEntry::Prepare : OdbcEntry::ExecDirect;
    driver_.failCall(entry, "", "S1T00", c.native, c.failures, 0, "lock conflict");
    int result = 0;
    switch (c.kind) {
      case Kind::Prepare:
        // A prepare is told which connection to roll back, here the manual-commit one. Definitions
        // and drops take no such argument and use the autocommit connection.
        result = WriterHistoryOdbcPlugin_prepareWithRetry(&cx_, stmt_, sql, cx_.manualCommitConnection, "caller");
        EXPECT_EQ(c.rollbacks, rollbacksOn(cx_.manualCommitConnection));
        break;
      case Kind::Definition:
        // The definition returns one of several outcomes, not 1 or 0. Anything but DONE is folded
        // to 0 to fit the table.
        result = WriterHistoryOdbcPlugin_executeDefinitionWithRetry(&cx_, stmt_, sql, WRITERHISTORY_ODBC_DEFINED_TABLE,
                                                                    "caller", "create x") ==
                         WRITERHISTORY_ODBC_DEFINITION_DONE
                     ? 1
                     : 0;
        EXPECT_EQ(c.rollbacks, rollbacksOn(cx_.autocommitConnection));
        break;
      case Kind::Drop:
      case Kind::QuietDrop:
        result = WriterHistoryOdbcPlugin_executeDropWithRetry(&cx_, stmt_, sql, c.kind == Kind::QuietDrop, "caller",
                                                              "drop x");
        EXPECT_EQ(c.rollbacks, rollbacksOn(cx_.autocommitConnection));
        break;
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.attempts, driver_.callCount(entry));
    // The total over all connections equals the count on the expected one, so no rollback went to
    // the other connection.
    EXPECT_EQ(c.rollbacks, driver_.rollbackCount());
    EXPECT_EQ(c.retriesMessage, log_.contains("maximum number of retries reached when encountering locking problem"))
        << log_.text();
  }
}

// With batched commits the one manual-commit connection holds other operations' accepted
// changes: a locking problem is retried without rolling them back.
TEST_F(OdbcSchemaFakeTest, ABatchedConnectionIsNotRolledBackBetweenAttempts) {
  for (bool batched : {false, true}) {
    for (bool prepare : {true, false}) {
      SCOPED_TRACE(std::string(batched ? "batched " : "separate ") + (prepare ? "prepare" : "definition"));
      reopen(kDialects[0]);
      // Kept so that the fixture gets its own handle back after the batched rounds.
      const SQLHDBC separate = cx_.autocommitConnection;
      if (batched) {
        // Batched commits are modelled by letting all three fields name one connection and
        // clearing separateConnections.
        cx_.autocommitConnection = cx_.manualCommitConnection;
        cx_.iterationConnection = cx_.manualCommitConnection;
        cx_.separateConnections = 0;
      }
      const OdbcEntry entry = prepare ? OdbcEntry::Prepare : OdbcEntry::ExecDirect;
      // Two conflicts and then success, so both modes need three attempts. Only the rollbacks
      // between them may differ.
      driver_.failCall(entry, "", "S1T00", 6002, 2, 0, "lock conflict");
      const SQLHDBC rollback = cx_.autocommitConnection;
      const int result =
          prepare ? WriterHistoryOdbcPlugin_prepareWithRetry(&cx_, stmt_, "SELECT 1", rollback, "caller")
                  : WriterHistoryOdbcPlugin_executeDefinitionWithRetry(&cx_, stmt_, "CREATE TABLE T (a INT)",
                                                                       WRITERHISTORY_ODBC_DEFINED_TABLE, "caller",
                                                                       "create x");
      EXPECT_EQ(prepare ? 1 : WRITERHISTORY_ODBC_DEFINITION_DONE, result);
      EXPECT_EQ(3, driver_.callCount(entry));
      EXPECT_EQ(batched ? 0 : 2, driver_.rollbackCount());
      // Counts transaction calls of either kind, so a commit slipped in between attempts would be
      // noticed too.
      EXPECT_EQ(batched ? 0 : 2, driver_.callCount(OdbcEntry::Transact));
      // Without this, close() would release the manual-commit connection twice and leave the
      // separate one open, and TearDown would report the leak.
      cx_.autocommitConnection = separate;
    }
  }
}

TEST_F(OdbcSchemaFakeTest, AFailedRollbackEndsTheRetries) {
  reopen(kDialects[0]);
  // The conflict repeats without limit, so the single execution counted below shows that the
  // failed rollback ended the loop, not a later success or the limit of six.
  driver_.failCall(OdbcEntry::ExecDirect, "", "S1T00", 6002, -1, 0, "lock conflict");
  driver_.failCall(OdbcEntry::Transact, "", "08S01", 0, 1, 0, "link failure");
  EXPECT_EQ(WRITERHISTORY_ODBC_DEFINITION_FAILED,
            WriterHistoryOdbcPlugin_executeDefinitionWithRetry(&cx_, stmt_, "CREATE TABLE T (a INT)",
                                                               WRITERHISTORY_ODBC_DEFINED_TABLE, "caller", "create x"));
  EXPECT_EQ(1, driver_.callCount(OdbcEntry::ExecDirect));
  EXPECT_TRUE(log_.contains("failed to rollback transaction (locking problem)")) << log_.text();
}

// ---------------------------------------------------------------------------------------------
// Drops.

TEST_F(OdbcSchemaFakeTest, AQuietDropOfAnAbsentTableIsNeitherLoggedNorAFailure) {
  SchemaHistory h;
  makeHistory(h, true);
  const Answer absent{"42S02", 0, "no such table"};
  struct Case {
    // The second argument selects the quiet mode, in which an error from the database is neither
    // logged nor returned as a failure.
    int (*drop)(WriterHistoryOdbcHistory *, int);
    const char *action;
  } cases[] = {{WriterHistoryOdbcPlugin_dropSampleTable, "drop sample table"},
               {WriterHistoryOdbcPlugin_dropInstanceTable, "drop instance table"},
               {WriterHistoryOdbcPlugin_dropDurSubTable, "drop durable subscription table"},
               {WriterHistoryOdbcPlugin_deleteWriterHistoryRow, "delete writer history row"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    log_.clear();
    // The empty part matches whichever statement the function sends. The script is used up by one
    // execution, so it is set again before the loud call.
    answer("", absent);
    EXPECT_EQ(1, c.drop(h.get(), 1));
    EXPECT_TRUE(log_.all().empty()) << log_.text();
    answer("", absent);
    EXPECT_EQ(0, c.drop(h.get(), 0));
    EXPECT_TRUE(log_.contains(std::string(c.action) + " - ODBC: error: 42S02 0 no such table")) << log_.text();
  }
}

// ---------------------------------------------------------------------------------------------
// What is refused before anything reaches the database.

TEST_F(OdbcSchemaFakeTest, ABadSuffixOrAnOverlongColumnListSendsNothing) {
  struct Case {
    const char *suffix;
    const char *message;
  } suffixes[] = {{"00G40O402GC1O8000000A0000' OR", "invalid table suffix"},
                  {"00G40O402GC1O8000000A00000e2", "invalid table suffix"},
                  {"", "invalid table suffix"}};
  // Creating functions take the history alone while drops also take the quiet flag, so they need
  // two tables of pointers.
  int (*const operations[])(WriterHistoryOdbcHistory *) = {
      WriterHistoryOdbcPlugin_createWriterHistoryRow, WriterHistoryOdbcPlugin_createInstanceTable,
      WriterHistoryOdbcPlugin_createSampleTable, WriterHistoryOdbcPlugin_createDurSubTable};
  int (*const drops[])(WriterHistoryOdbcHistory *, int) = {
      WriterHistoryOdbcPlugin_dropSampleTable, WriterHistoryOdbcPlugin_dropInstanceTable,
      WriterHistoryOdbcPlugin_dropDurSubTable, WriterHistoryOdbcPlugin_deleteWriterHistoryRow};
  for (const Case &c : suffixes) {
    SchemaHistory h;
    makeHistory(h, true);
    std::memset(h->tableSuffix, 0, sizeof h->tableSuffix);
    // At most the buffer size less one is copied into the zeroed array, so the suffix always stays
    // terminated.
    std::memcpy(h->tableSuffix, c.suffix, std::strlen(c.suffix) < sizeof h->tableSuffix ? std::strlen(c.suffix)
                                                                                         : sizeof h->tableSuffix - 1);
    for (auto op : operations) {
      log_.clear();
      EXPECT_EQ(0, op(h.get()));
      EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    }
    for (auto drop : drops) {
      // Quiet mode covers answers of the database only. A malformed suffix is still a failure,
      // because no statement can be built from it.
      EXPECT_EQ(0, drop(h.get(), 1));
    }
    EXPECT_TRUE(texts().empty());
  }

  // Many encapsulations: the column lists overflow their 320 characters.
  SchemaHistory h;
  makeHistory(h, true);
  std::vector<std::vector<int>> many;
  // Even with a one-digit size, a column such as ,user_data_1000 VARBINARY(1) takes 28 characters,
  // so twenty of them need 560. Both sizes are set, so that the list of key columns overflows as
  // well.
  for (int id = 1000; id < 1020; ++id) {
    many.push_back({id, 65000, 65000});
  }
  h.setEncapsulations(many);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(h.get()));
  EXPECT_TRUE(log_.contains("user_data string too long"));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInstanceTable(h.get()));
  EXPECT_TRUE(log_.contains("key_data string too long"));
  // The column lists are built before the statement is sent, so an overflow leaves the database
  // untouched.
  EXPECT_TRUE(texts().empty());

  // A text longer than its buffer is refused, never cut.
  char small[40];
  // The 13 characters before the suffix and its 28 digits make 41, which together with the
  // terminator do not fit into 40 bytes. The buffer is left empty, so a caller that missed the
  // result would hold no shortened table name.
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_formatSql(h.get(), small, sizeof small, "caller", "DROP TABLE WS%s",
                                                 h->tableSuffix));
  EXPECT_TRUE(log_.contains("sql string too long"));
  EXPECT_STREQ("", small);
}

// The logged text is the condition that led to the refusal, not the one that should hold: a null
// handle logs hnd_in == NULL in its expanded form. An unkeyed history is a single-instance one and
// has no instance table to create or drop.
TEST_F(OdbcSchemaFakeTest, Preconditions) {
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createSampleTable(nullptr));
  EXPECT_TRUE(log_.contains("!precondition: hnd_in == ((void *)0)"));
  SchemaHistory h;
  makeHistory(h, false);
  log_.clear();
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInstanceTable(h.get()));
  EXPECT_TRUE(log_.contains("!precondition: hnd_in->property.singleInstance"));
  // Needed because the drop logs the same condition as the create above; the old entry would
  // satisfy the check by itself.
  log_.clear();
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_dropInstanceTable(h.get(), 1));
  EXPECT_TRUE(log_.contains("!precondition: hnd_in->property.singleInstance"));
  log_.clear();
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createIndexWithRetry(h.get(), nullptr));
  EXPECT_TRUE(log_.contains("!precondition: hnd_in == ((void *)0) || sql == ((void *)0)"));
  EXPECT_TRUE(texts().empty());
}

// ---------------------------------------------------------------------------------------------
// A real SQLite database.

class OdbcSchemaSqliteTest : public ::testing::Test {
 protected:
  // The data source is set up once for all tests of the suite, while the database file in it is
  // removed after each test.
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_schema_", "korvane_schema", "schema.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { korvane::test::removeSqliteDataSource(dir_); }

  void SetUp() override {
    db_.open("korvane_schema", "", "", ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE);
    log_.clear();
  }
  void TearDown() override {
    db_.close();
    // The file goes after the connection is closed, so the next test starts without tables. A
    // journal exists only at times, and a failed unlink is ignored.
    for (const char *f : {"/schema.db", "/schema.db-journal"}) {
      unlink((dir_ + f).c_str());
    }
  }

  // The sqlite3 shell's answer; the test stops when the shell is missing or fails.
  std::string shell(const std::string &sql) {
    std::string out;
    const int status = korvane::test::runSqliteShell(dir_ + "/schema.db", sql, &out);
    EXPECT_EQ(0, status) << sql << ": " << out;
    return out;
  }

  // Static because the suite-level functions have no fixture object to keep it in.
  static std::string dir_;
  korvane::test::RealDatabaseConnection db_;
  WriterHistoryOdbcDatabaseConnection &cx_ = db_.cx;
  SQLHSTMT &stmt_ = db_.stmt;
  korvane::test::HistoryLogCapture log_;
};

std::string OdbcSchemaSqliteTest::dir_;

TEST_F(OdbcSchemaSqliteTest, KeyedAndUnkeyedTablesAsTheShellShowsThem) {
  SchemaHistory keyed;
  SchemaHistory unkeyed;
  korvane::test::defineBothHistories(keyed, unkeyed, &cx_, stmt_);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(log_.all().empty()) << log_.text();

  // The whole schema is compared, so an extra or missing table, column or index in either history
  // shows up.
  EXPECT_EQ(korvane::test::readTextFile(korvane::test::testDataDirectory() + "odbc_schema_sqlite.schema"),
            shell(".schema"));
  EXPECT_EQ(std::string(korvane::test::kKeyedSuffix) + "|0|0|4|41424344|1|0\n" + korvane::test::kUnkeyedSuffix +
                "|0|0|0||0|1\n",
            shell("SELECT id,last_available_sn,last_source_timestamp,crypto_tokens_length,hex(crypto_tokens),"
                  "source_dst_order_kind,source_dst_order_scope FROM WH ORDER BY id;"));
  EXPECT_EQ("1\n", shell("SELECT COUNT(*) FROM WH WHERE crypto_tokens IS NULL;"));

  // Destroyed: its tables and row go, WH and the other history stay.
  ASSERT_EQ(1, korvane::test::dropTables(keyed.get()));
  // The unkeyed history never had instance or durable subscription tables, so WH and its one WS
  // table are all that is left.
  EXPECT_EQ(std::string("WH\nWS") + korvane::test::kUnkeyedSuffix + "\n",
            shell("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"));
  EXPECT_EQ(std::string(korvane::test::kUnkeyedSuffix) + "\n", shell("SELECT id FROM WH;"));
}

TEST_F(OdbcSchemaSqliteTest, RestoreKeepsWhatRestoreZeroResets) {
  const std::string ws = std::string("WS") + korvane::test::kKeyedSuffix;
  SchemaHistory h;
  korvane::test::makeKeyedHistory(h, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(h.get()));
  // The token length is set to 9, which no history here would write. A later 9 proves the row was
  // kept and a 4 that it was written again.
  shell("UPDATE WH SET last_available_sn=55,last_source_timestamp=77,crypto_tokens_length=9;"
        "INSERT INTO " + ws + " (sn,set_first_sn,virtual_sn,instance_key_hash,source_timestamp,writer_timestamp,"
        "deadline,flags,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,is_appack,is_durack)"
        " VALUES (1,1,1,X'00',0,0,0,0,0,0,0,1,0,0,0,0);");

  // restore 1: kept, and the history knows it restores.
  SchemaHistory again;
  korvane::test::makeKeyedHistory(again, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(again.get()));
  EXPECT_EQ(1, again->restoreFromDatabase);
  EXPECT_EQ("55|77|9\n", shell("SELECT last_available_sn,last_source_timestamp,crypto_tokens_length FROM WH;"));
  EXPECT_EQ("1\n", shell("SELECT COUNT(*) FROM " + ws + ";"));
  // The refused CREATE and INSERT statements are expected with restore 1 and must not reach the
  // log.
  EXPECT_TRUE(log_.all().empty()) << log_.text();

  // restore 0: the row starts over, the tables are new, and the indexes are there again.
  SchemaHistory reset;
  korvane::test::makeKeyedHistory(reset, &cx_, stmt_);
  reset->restore = 0;
  ASSERT_EQ(1, korvane::test::defineTables(reset.get()));
  EXPECT_EQ(0, reset->restoreFromDatabase);
  EXPECT_EQ("0|0|4|41424344\n",
            shell("SELECT last_available_sn,last_source_timestamp,crypto_tokens_length,hex(crypto_tokens) FROM WH;"));
  EXPECT_EQ("0\n", shell("SELECT COUNT(*) FROM " + ws + ";"));
  // Indexes that SQLite makes itself for keys have names beginning with sqlite_autoindex, so the
  // pattern leaves them out and counts the five named ones.
  EXPECT_EQ("5\n", shell("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'I%';"));
}

TEST_F(OdbcSchemaSqliteTest, RestoreOverTheOtherKeyednessFailsAndKeepsTheTables) {
  // The shared check receives the schema reader as a callable, so the same steps serve SQLite and
  // PostgreSQL.
  korvane::test::expectRestoreOverTheOtherKeyednessFails(&cx_, stmt_, log_, [this] { return shell(".schema"); });
}

TEST_F(OdbcSchemaSqliteTest, ADurableSubscriptionTableOfAnEarlierLifeIsDroppedQuietly) {
  SchemaHistory h;
  korvane::test::makeKeyedHistory(h, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(h.get()));
  const std::string ds = std::string("DS") + korvane::test::kKeyedSuffix;
  EXPECT_EQ(ds + "\n", shell("SELECT name FROM sqlite_master WHERE name LIKE 'DS%';"));

  // The writer no longer supports required subscriptions.
  SchemaHistory later;
  korvane::test::makeKeyedHistory(later, &cx_, stmt_);
  // With this property cleared, defineTables drops the subscription table instead of creating it.
  // The stored one has the same suffix, so it would otherwise outlive the setting.
  later->property.supportsRequiredSubscriptions = 0;
  ASSERT_EQ(1, korvane::test::defineTables(later.get()));
  EXPECT_EQ("", shell("SELECT name FROM sqlite_master WHERE name LIKE 'DS%';"));
  // Once more: the table is absent now, and the quiet drop says nothing.
  ASSERT_EQ(1, korvane::test::defineTables(later.get()));
  EXPECT_TRUE(log_.all().empty()) << log_.text();
}

}  // namespace
