// The recording ODBC driver that the database history's tests run on: what it records, the
// failures and rows it is scripted with, and the misuse it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/odbc_connection.h"
#include "history/tests/bookkeeping_fixture.h"
#include "platform/string_utility.h"
#include "testsupport/odbc_fake_driver.h"

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcRow;
using korvane::test::FakeOdbcScriptedError;
using korvane::test::FakeOdbcValue;
using korvane::test::OdbcEntry;

// The entry points take writable character pointers even for input. Dropping the const holds only
// while the callee just reads, since the texts are string literals.
SQLCHAR *sql(const char *text) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text)); }

// Gives each test an environment, a connection and a statement of the one shared driver instance,
// opened and closed through its record of entry points as the history would do it.
class OdbcFakeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance is shared by all tests, so what an earlier one recorded or scripted has to go
    // first.
    fake_.reset("TimesTen", "11.02.0001");
    // Taken before the first allocation, so that the end check covers the environment, connection
    // and statement opened below.
    baseline_ = fake_.openHandles();
    ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocEnv(&env_));
    ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocConnect(env_, &dbc_));
    ASSERT_EQ(SQL_SUCCESS, d_->SQLConnect(dbc_, sql("dsn1"), SQL_NTS, sql("user1"), SQL_NTS, sql("secret"), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocStmt(dbc_, &stmt_));
  }
  void TearDown() override {
    // A test whose statement has already gone sets stmt_ to null to skip this drop, which would
    // otherwise be refused as misuse.
    if (stmt_ != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, d_->SQLFreeStmt(stmt_, SQL_DROP));
    }
    // The order matters: the driver refuses to free a connection that is still connected and an
    // environment that still has a connection.
    EXPECT_EQ(SQL_SUCCESS, d_->SQLDisconnect(dbc_));
    EXPECT_EQ(SQL_SUCCESS, d_->SQLFreeConnect(dbc_));
    EXPECT_EQ(SQL_SUCCESS, d_->SQLFreeEnv(env_));
    EXPECT_EQ(baseline_, fake_.openHandles());
  }
  // The diagnostic SQLError reports for the statement: "STATE/native/message", or "none".
  std::string diagnostic(SQLHSTMT stmt) {
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[128];
    SQLSMALLINT length = 0;
    // The null environment and connection select the statement's own diagnostic. Reading it
    // removes it, so a second call for the same failure gives "none".
    SQLRETURN rc = d_->SQLError(nullptr, nullptr, stmt, state, &native, message, sizeof message, &length);
    if (rc == SQL_NO_DATA) return "none";
    return std::string(reinterpret_cast<char *>(state)) + "/" + std::to_string(native) + "/" +
           reinterpret_cast<char *>(message);
  }

  FakeOdbcDriver &fake_ = FakeOdbcDriver::instance();
  const DLDRIVEROdbc *d_ = FakeOdbcDriver::record();
  int baseline_ = 0;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

TEST_F(OdbcFakeDriverTest, RecordIsTheLoaderShapeAndItsTextNamesIt) {
  EXPECT_EQ(nullptr, d_->library);
  // Walks the record as an array of pointers, which works only while the entry points are
  // consecutive fields starting with SQLAllocConnect and their number matches the constant.
  const void *const *entries = reinterpret_cast<const void *const *>(&d_->SQLAllocConnect);
  for (int i = 0; i < DLDRIVEROdbc_ENTRY_POINT_COUNT; ++i) EXPECT_NE(nullptr, entries[i]) << "entry " << i;
  void *named = nullptr;
  // The text is the record's address in hexadecimal; parsed back it must give the same pointer, as
  // this is how a test hands the driver to the history in the driver_ptr attribute.
  ASSERT_TRUE(QEXOsapiUtility_hexStringToPointer(FakeOdbcDriver::recordText().c_str(), &named));
  EXPECT_EQ(static_cast<const void *>(d_), named);
  // The product of the case, through the loader's own helpers.
  char name[32];
  ASSERT_EQ(SQL_SUCCESS, DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, d_, dbc_));
  EXPECT_STREQ("TimesTen", name);
  int32_t version[2] = {0, 0};
  // Success is 1 here, unlike the SQL_SUCCESS of the name helper. From "11.02.0001" come 11 and 2:
  // the leading zero is dropped and the third part is not returned.
  ASSERT_EQ(1, DLDRIVEROdbcHelper_get_version(version, d_, dbc_));
  EXPECT_EQ(11, version[0]);
  EXPECT_EQ(2, version[1]);
  // Changes the product under an open connection; unlike a new SetUp it leaves dbc_ as it is, and
  // the next question gets the new name.
  fake_.setDbms("PostgreSQL", "15.00.0018");
  ASSERT_EQ(SQL_SUCCESS, DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, d_, dbc_));
  EXPECT_STREQ("PostgreSQL", name);
}

TEST_F(OdbcFakeDriverTest, RecordsTextsBindingsParametersAndTransactionsInOrder) {
  SQLHSTMT other = nullptr;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocStmt(dbc_, &other));
  // Handles have to differ between statements and also between kinds, so that one passed in the
  // wrong place can be told apart.
  EXPECT_NE(other, stmt_);
  EXPECT_NE(static_cast<void *>(other), static_cast<void *>(dbc_));

  // This is 2^32 + 2, so a value cut to 32 bits on the way would come out as 2.
  int64_t sn = 4294967298;
  unsigned char key[16] = {};
  key[15] = 0x10;
  SQLLEN keyLength = 16;
  SQLLEN snIndicator = 0;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLPrepare(stmt_, sql("INSERT INTO WSX (sn, key) VALUES (?, ?)"), SQL_NTS));
  // Binding hands over addresses, not values: sn, key and their indicators are read at each
  // execution and must live until the last one.
  ASSERT_EQ(SQL_SUCCESS, d_->SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &sn, 0,
                                              &snIndicator));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BINARY, 16, 0, key,
                                              sizeof key, &keyLength));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecute(stmt_));
  // Changed without binding again. The second execution must show null for the first parameter,
  // whatever sn holds, and only four octets of the key.
  sn = -1;
  snIndicator = SQL_NULL_DATA;
  keyLength = 4;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecute(stmt_));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecDirect(other, sql("DELETE FROM WH WHERE id='A'"), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLTransact(env_, dbc_, SQL_COMMIT));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLTransact(env_, dbc_, SQL_ROLLBACK));

  const auto statements = fake_.statements();
  // One prepare, two executions and one direct execution; the option and the two transaction ends
  // are kept in lists of their own.
  ASSERT_EQ(4u, statements.size());
  EXPECT_EQ(OdbcEntry::Prepare, statements[0].entry);
  EXPECT_EQ(OdbcEntry::Execute, statements[1].entry);
  EXPECT_EQ(OdbcEntry::Execute, statements[2].entry);
  EXPECT_EQ(OdbcEntry::ExecDirect, statements[3].entry);
  for (const auto &s : statements) EXPECT_EQ(static_cast<void *>(dbc_), static_cast<void *>(s.connection));
  EXPECT_EQ(static_cast<void *>(other), static_cast<void *>(statements[3].statement));
  // An execution carries the text of the prepare before it.
  EXPECT_EQ("INSERT INTO WSX (sn, key) VALUES (?, ?)", statements[1].sql);
  // The values as the buffers held them at each execution.
  ASSERT_EQ(2u, statements[1].parameters.size());
  EXPECT_EQ(FakeOdbcValue::integerValue(4294967298), statements[1].parameters[0]);
  EXPECT_EQ(FakeOdbcValue::binary(key, 16), statements[1].parameters[1]);
  EXPECT_EQ(FakeOdbcValue::null(), statements[2].parameters[0]);
  // The indicator decides the length, not the 16 given when the buffer was bound.
  EXPECT_EQ(FakeOdbcValue::binary(key, 4), statements[2].parameters[1]);
  // Executions add no text here, so four records give two texts.
  EXPECT_EQ((std::vector<std::string>{"INSERT INTO WSX (sn, key) VALUES (?, ?)", "DELETE FROM WH WHERE id='A'"}),
            fake_.preparedAndDirectTexts());

  const auto bindings = fake_.bindingsOf(stmt_);
  ASSERT_EQ(2u, bindings.size());
  // The list is indexed from 0 while ODBC numbers parameters from 1, so entry 1 is parameter 2.
  EXPECT_TRUE(bindings[1].parameter);
  EXPECT_EQ(2, bindings[1].number);
  EXPECT_EQ(SQL_C_BINARY, bindings[1].cType);
  EXPECT_EQ(static_cast<void *>(key), bindings[1].buffer);
  EXPECT_EQ(16, bindings[1].bufferLength);
  EXPECT_EQ(&keyLength, bindings[1].indicator);
  EXPECT_TRUE(fake_.bindingsOf(other).empty());

  ASSERT_EQ(1u, fake_.connects().size());
  EXPECT_EQ("dsn1", fake_.connects()[0].dsn);
  EXPECT_EQ("user1", fake_.connects()[0].user);
  EXPECT_EQ("secret", fake_.connects()[0].password);
  EXPECT_EQ(1, fake_.connectCount());
  EXPECT_EQ(1, fake_.commitCount());
  EXPECT_EQ(1, fake_.rollbackCount());
  ASSERT_EQ(1u, fake_.options().size());
  EXPECT_EQ(SQL_AUTOCOMMIT, fake_.options()[0].option);
  EXPECT_EQ(static_cast<void *>(dbc_), static_cast<void *>(fake_.connectionOf(other)));
  EXPECT_EQ(SQL_SUCCESS, d_->SQLFreeStmt(other, SQL_DROP));
  EXPECT_TRUE(fake_.misuse().empty());
}

// Which of four matching prepares a script makes fail, and what SQLError then says.
TEST_F(OdbcFakeDriverTest, ScriptedErrorsFireByEntryTextAndCall) {
  struct Case {
    const char *name;
    OdbcEntry entry;
    const char *contains;
    // The matching call at which the failures start, with 0 meaning from the first; count is how
    // many then fail, -1 for no end. So 0 and 2 give "xx..", and 3 and 1 give "..x.".
    int nth;
    int count;
    const char *failing;  // "x" for a failing call of the four, "." for a succeeding one
  };
  const Case cases[] = {
      {"first two", OdbcEntry::Prepare, "WS", 0, 2, "xx.."},
      {"the third only", OdbcEntry::Prepare, "WS", 3, 1, "..x."},
      {"without end", OdbcEntry::Prepare, "", 0, -1, "xxxx"},
      {"text elsewhere", OdbcEntry::Prepare, "WI", 0, -1, "...."},
      {"other entry", OdbcEntry::ExecDirect, "WS", 0, -1, "...."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's script and records but keeps the open handles, so stmt_ can be used
    // in every round.
    fake_.reset("TimesTen", "11.2");
    FakeOdbcScriptedError e;
    e.entry = c.entry;
    e.sqlContains = c.contains;
    e.nth = c.nth;
    e.count = c.count;
    e.sqlState = "S1000";
    e.nativeError = 6002;
    e.message = "lock conflict";
    fake_.scriptError(e);
    std::string seen;
    for (int i = 0; i < 4; ++i) {
      SQLRETURN rc = d_->SQLPrepare(stmt_, sql("SELECT sn FROM WSABC"), SQL_NTS);
      seen += rc == SQL_SUCCESS ? '.' : 'x';
      if (rc != SQL_SUCCESS) {
        EXPECT_EQ(SQL_ERROR, rc);
        // The first reading returns the scripted error and takes it away, which is why the check
        // after this block expects "none" for failed and successful calls alike.
        EXPECT_EQ("S1000/6002/lock conflict", diagnostic(stmt_));
      }
      EXPECT_EQ("none", diagnostic(stmt_));
    }
    EXPECT_EQ(c.failing, seen);
    EXPECT_EQ(4u, fake_.sqlTexts(OdbcEntry::Prepare).size());  // failed attempts are recorded too
  }
}

// Runs the history's real retry loop over the driver: the scripted native error has to travel
// through SQLError and be recognized as a lock conflict for the loop to try again.
TEST_F(OdbcFakeDriverTest, LockFailuresReachTheHistorysRetryThroughSqlError) {
  korvane::test::HistoryLogCapture log;
  WriterHistoryOdbcDatabaseConnection cx;
  std::memset(static_cast<void *>(&cx), 0, sizeof cx);
  // Separate connections: the manual-commit one is rolled back after each locked attempt.
  SQLHDBC autocommit = nullptr;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocConnect(env_, &autocommit));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLConnect(autocommit, sql("dsn1"), SQL_NTS, nullptr, 0, nullptr, 0));
  // A copy of the record, so the history's calls reach the same driver instance that the test
  // questions afterwards.
  cx.driver = *d_;
  cx.environmentHandle = env_;
  cx.manualCommitConnection = dbc_;
  cx.autocommitConnection = autocommit;
  cx.iterationConnection = autocommit;
  cx.separateConnections = 1;
  cx.dbmsKind = ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  // Two matching prepares fail and the third succeeds, hence three recorded texts and two
  // rollbacks below.
  fake_.failCall(OdbcEntry::Prepare, "WS", "S1000", 6002, 2);
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_prepareWithRetry(&cx, stmt_, "SELECT sn FROM WSABC", dbc_, "test"));
  EXPECT_EQ(3u, fake_.sqlTexts(OdbcEntry::Prepare).size());
  EXPECT_EQ(2, fake_.rollbackCount());
  // Both rollbacks must be on the manual-commit connection. The count checked above keeps this
  // loop from passing on an empty list.
  for (const auto &t : fake_.transactions()) {
    EXPECT_EQ(static_cast<void *>(dbc_), static_cast<void *>(t.connection));
  }
  // Has to go before TearDown, where the environment could not be freed with this connection still
  // in it.
  EXPECT_EQ(SQL_SUCCESS, d_->SQLDisconnect(autocommit));
  EXPECT_EQ(SQL_SUCCESS, d_->SQLFreeConnect(autocommit));
}

TEST_F(OdbcFakeDriverTest, ScriptedRowsFillBoundColumnsAndIndicators) {
  const unsigned char guid[5] = {1, 2, 3, 4, 5};
  // Two rows for the first execution whose text contains "FROM WS". The second row's octets are
  // given an indicator of their own in place of their length.
  fake_.scriptRows("FROM WS", {
                                  {FakeOdbcValue::integerValue(4294967298), FakeOdbcValue::binary(guid, 5),
                                   FakeOdbcValue::text("abc")},
                                  {FakeOdbcValue::null(), FakeOdbcValue::binary(guid, 2).withIndicator(SQL_NO_TOTAL),
                                   FakeOdbcValue::integerValue(-7)},
                              });
  fake_.scriptRowCount("UPDATE", 5);
  int64_t sn = 0;
  SQLLEN snIndicator = 0;
  // One octet shorter than the scripted value, to force the cut in the first row.
  unsigned char bytes[4] = {};
  SQLLEN bytesIndicator = 0;
  char text[8] = {};
  SQLLEN textIndicator = 0;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLPrepare(stmt_, sql("SELECT sn, guid, name FROM WSX"), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLBindCol(stmt_, 1, SQL_C_SBIGINT, &sn, 0, &snIndicator));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLBindCol(stmt_, 2, SQL_C_BINARY, bytes, sizeof bytes, &bytesIndicator));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLBindCol(stmt_, 3, SQL_C_CHAR, text, sizeof text, &textIndicator));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecute(stmt_));
  SQLLEN count = 0;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLRowCount(stmt_, &count));
  // For a query the count is that of the scripted rows, known before the first fetch.
  EXPECT_EQ(2, count);

  // Five octets into four: cut, the full length reported, 01004.
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, d_->SQLFetch(stmt_));
  EXPECT_EQ("01004/0/String data, right truncated", diagnostic(stmt_));
  EXPECT_EQ(4294967298, sn);
  // The size of the 64-bit integer; for the text column the indicator is 3, the length without the
  // terminator.
  EXPECT_EQ(8, snIndicator);
  EXPECT_EQ(0, std::memcmp(bytes, guid, 4));
  EXPECT_EQ(5, bytesIndicator);
  EXPECT_STREQ("abc", text);
  EXPECT_EQ(3, textIndicator);

  ASSERT_EQ(SQL_SUCCESS, d_->SQLFetch(stmt_));
  EXPECT_EQ(SQL_NULL_DATA, snIndicator);
  // The scripted indicator replaces the length 2. The fetch is still a plain success, since two
  // octets fit into four.
  EXPECT_EQ(SQL_NO_TOTAL, bytesIndicator);
  // The scripted value is an integer, but the column is bound as characters, so it arrives as
  // text.
  EXPECT_STREQ("-7", text);
  EXPECT_EQ(SQL_NO_DATA, d_->SQLFetch(stmt_));
  // Closing ends the cursor and keeps the prepared text and the bound columns, so the statement
  // can be executed again without a new prepare.
  ASSERT_EQ(SQL_SUCCESS, d_->SQLFreeStmt(stmt_, SQL_CLOSE));

  // Used up: the next execution finds nothing; other statements get the scripted or default count.
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecute(stmt_));
  EXPECT_EQ(SQL_NO_DATA, d_->SQLFetch(stmt_));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecDirect(stmt_, sql("UPDATE WSX SET a=1"), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLRowCount(stmt_, &count));
  // The scripted count serves one execution; the next UPDATE falls back to the default of 1.
  EXPECT_EQ(5, count);
  ASSERT_EQ(SQL_SUCCESS, d_->SQLExecDirect(stmt_, sql("UPDATE WSX SET a=2"), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLRowCount(stmt_, &count));
  EXPECT_EQ(1, count);
  EXPECT_TRUE(fake_.misuse().empty());
}

TEST_F(OdbcFakeDriverTest, MisusedHandlesAreReportedAndRefused) {
  SQLHSTMT dropped = nullptr;
  ASSERT_EQ(SQL_SUCCESS, d_->SQLAllocStmt(dbc_, &dropped));
  ASSERT_EQ(SQL_SUCCESS, d_->SQLFreeStmt(dropped, SQL_DROP));
  EXPECT_EQ(SQL_INVALID_HANDLE, d_->SQLFreeStmt(dropped, SQL_DROP));
  EXPECT_EQ(SQL_INVALID_HANDLE, d_->SQLExecute(dropped));
  EXPECT_EQ(SQL_ERROR, d_->SQLExecute(stmt_));  // nothing prepared
  EXPECT_EQ(SQL_ERROR, d_->SQLFreeConnect(dbc_));  // still connected
  EXPECT_EQ(SQL_ERROR, d_->SQLFreeEnv(env_));      // still has its connection
  // One report for each of the five refused calls above: two on the dropped handle, one execution
  // without a prepare, and two frees out of order.
  EXPECT_EQ(5u, fake_.misuse().size());
  // Disconnecting frees the connection's statements, as the driver manager does.
  const int open = fake_.openHandles();
  ASSERT_EQ(SQL_SUCCESS, d_->SQLDisconnect(dbc_));
  // The one handle fewer is stmt_, the only statement left on the connection; the connection
  // handle itself stays open.
  EXPECT_EQ(open - 1, fake_.openHandles());
  EXPECT_EQ(SQL_INVALID_HANDLE, d_->SQLFreeStmt(stmt_, SQL_DROP));
  // The handle went with the disconnect, so TearDown must not drop it again.
  stmt_ = nullptr;
  // TearDown expects its own disconnect to succeed, so the connection is opened once more; its
  // handle can be reused after a disconnect.
  ASSERT_EQ(SQL_SUCCESS, d_->SQLConnect(dbc_, sql("dsn1"), SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_EQ(1, fake_.disconnectCount());
}

}  // namespace
