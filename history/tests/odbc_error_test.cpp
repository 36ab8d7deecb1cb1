// The ODBC error check and the prepare retry, over a driver record whose entry points the test
// answers itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "history/durable_subscription.h"
#include "history/odbc_connection.h"
#include "history/virtual_writer_list.h"
#include "history/tests/bookkeeping_fixture.h"

namespace {

// What fakeError answers with: its own return code first, then the state, native number and text,
// which it writes only when that code is SQL_SUCCESS. The defaults give a diagnostic that can be
// read but holds an empty state, number 0 and no text.
struct Diagnostics {
  SQLRETURN rc = SQL_SUCCESS;
  const char *state = "";
  SQLINTEGER native = 0;
  const char *message = "";
};
Diagnostics g_diag;
int g_prepares = 0;
int g_rollbacks = 0;
// How many prepares fail, counted from the last time g_prepares was set to 0, so a case that
// clears g_prepares starts the failures over.
int g_lockedPrepares = 0;

// The diagnostic is not used up by reading it: each call gives the same answer until a case
// changes g_diag.
SQLRETURN fakeError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *message,
                    SQLSMALLINT size, SQLSMALLINT *length) {
  if (g_diag.rc == SQL_SUCCESS) {
    // The state is copied without a bound, so a case has to keep it to the five characters of an
    // ODBC state, which with the terminator fill the six-byte buffer.
    std::strcpy(reinterpret_cast<char *>(state), g_diag.state);
    *native = g_diag.native;
    // The text is cut to the caller's buffer, while the length written next is that of the whole
    // message.
    std::snprintf(reinterpret_cast<char *>(message), static_cast<size_t>(size), "%s", g_diag.message);
    *length = static_cast<SQLSMALLINT>(std::strlen(g_diag.message));
  }
  return g_diag.rc;
}

SQLRETURN fakePrepare(SQLHSTMT, SQLCHAR *, SQLINTEGER) {
  ++g_prepares;
  // The count has already risen here, so with g_lockedPrepares at 2 the calls 1 and 2 fail and
  // call 3 succeeds; with 0 none fails.
  return g_prepares <= g_lockedPrepares ? SQL_ERROR : SQL_SUCCESS;
}

SQLRETURN fakeTransact(SQLHENV, SQLHDBC, SQLUSMALLINT type) {
  // A commit succeeds too but leaves no trace, so the counter shows rollbacks alone.
  if (type == SQL_ROLLBACK) {
    ++g_rollbacks;
  }
  return SQL_SUCCESS;
}

int g_allocated = 0;
int g_dropped = 0;
SQLRETURN fakeAllocStmt(SQLHDBC, SQLHSTMT *stmt) {
  // Counting first makes the handles 0x1001, 0x1002 and so on: not null, different from each
  // other, and never dereferenced by the fakes.
  ++g_allocated;
  *stmt = reinterpret_cast<SQLHSTMT>(static_cast<uintptr_t>(0x1000 + g_allocated));
  return SQL_SUCCESS;
}
SQLRETURN fakeFreeStmt(SQLHSTMT, SQLUSMALLINT option) {
  // Closing a cursor or unbinding keeps the statement allocated, so only a drop counts against
  // g_allocated.
  if (option == SQL_DROP) {
    ++g_dropped;
  }
  return SQL_SUCCESS;
}

class OdbcErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry points not assigned below stay null, so a case can only exercise code that keeps to
    // these five.
    std::memset(static_cast<void *>(&cx_), 0, sizeof cx_);
    cx_.driver.SQLError = &fakeError;
    cx_.driver.SQLPrepare = &fakePrepare;
    cx_.driver.SQLTransact = &fakeTransact;
    cx_.driver.SQLAllocStmt = &fakeAllocStmt;
    cx_.driver.SQLFreeStmt = &fakeFreeStmt;
    // Made-up handles that are merely not null and distinct; the fakes ignore which connection
    // they are given.
    cx_.manualCommitConnection = reinterpret_cast<SQLHDBC>(0x10);
    cx_.autocommitConnection = reinterpret_cast<SQLHDBC>(0x20);
    // The fakes are plain functions and keep their state in globals, which outlive the fixture and
    // would carry over into the next test.
    g_diag = Diagnostics{};
    g_prepares = g_rollbacks = g_lockedPrepares = g_allocated = g_dropped = 0;
  }
  korvane::test::HistoryLogCapture log_;
  WriterHistoryOdbcDatabaseConnection cx_;
  // Not null, because a statement handle kind with a null handle is refused before the diagnostic
  // is read.
  void *stmt_ = reinterpret_cast<void *>(0x30);
};

// A result of 1 lets the caller go on and 0 means failure. With report at 0 even SQL_ERROR gives 1
// and logs nothing, and allowNoData turns SQL_NO_DATA from a logged failure into a silent 1.
TEST_F(OdbcErrorTest, ResultCodesAndWhatIsLogged) {
  struct Case {
    SQLRETURN rc;
    int allowNoData;
    int report;
    int result;
    const char *logged;  // null: nothing
    // Looked at only when something is logged: a warning is logged without the fatal mark, the
    // failures with it.
    bool fatal;
  } cases[] = {
      {SQL_SUCCESS, 0, 1, 1, nullptr, false},
      {SQL_SUCCESS_WITH_INFO, 0, 1, 1, "insert sample - ODBC: warning: S1000 19 driver says", false},
      {SQL_ERROR, 0, 1, 0, "insert sample - ODBC: error: S1000 19 driver says", true},
      {SQL_ERROR, 0, 0, 1, nullptr, false},
      {SQL_NO_DATA, 1, 1, 1, nullptr, false},
      {SQL_NO_DATA, 0, 1, 0, "insert sample - ODBC: no data found", true},
      {SQL_INVALID_HANDLE, 0, 1, 0, "invalid handle", true},
      {SQL_STILL_EXECUTING, 0, 1, 0, "still executing", true},
      {SQL_NEED_DATA, 0, 1, 0, "need data", true},
      {42, 0, 1, 0, "unknown return code", true},
  };
  g_diag = Diagnostics{SQL_SUCCESS, "S1000", 19, "driver says"};
  for (const Case &c : cases) {
    // Without this, a message of an earlier row could satisfy a later one or break a row that
    // expects silence.
    log_.clear();
    EXPECT_EQ(c.result, WriterHistoryOdbcPlugin_handleOdbcError(nullptr, c.rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt_,
                                                                &cx_, c.allowNoData, c.report, "caller",
                                                                "insert sample"))
        << c.rc;
    if (c.logged == nullptr) {
      EXPECT_TRUE(log_.all().empty()) << c.rc << " " << log_.text();
    } else {
      EXPECT_TRUE(log_.contains(c.logged)) << c.rc << " " << log_.text();
      EXPECT_EQ(c.fatal, log_.contains("[FATAL] caller")) << c.rc << " " << log_.text();
    }
  }
}

// On TimesTen the lock conflict gives result 1 and no message, so a caller that passes a locking
// flag has to look at the flag as well as the result.
TEST_F(OdbcErrorTest, LockingProblemsOnlyOnTimesTen) {
  g_diag = Diagnostics{SQL_SUCCESS, "S1T00", 6002, "lock conflict"};
  // Neither of the two answers, so a call that leaves the flag unwritten shows.
  int locking = -1;
  cx_.dbmsKind = ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_handleOdbcError(&locking, SQL_ERROR, WRITERHISTORY_ODBC_HANDLE_STMT, stmt_,
                                                       &cx_, 0, 1, "caller", "prepare statement"));
  EXPECT_EQ(1, locking);
  EXPECT_TRUE(log_.all().empty());
  cx_.dbmsKind = ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_handleOdbcError(&locking, SQL_ERROR, WRITERHISTORY_ODBC_HANDLE_STMT, stmt_,
                                                       &cx_, 0, 1, "caller", "prepare statement"));
  // The flag still held 1 from the call before, so 0 proves that it is written on an ordinary
  // error too.
  EXPECT_EQ(0, locking);
  EXPECT_TRUE(log_.contains("prepare statement - ODBC: error: S1T00 6002 lock conflict"));
}

TEST_F(OdbcErrorTest, DiagnosticsThatCannotBeRead) {
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_handleOdbcError(nullptr, SQL_ERROR, WRITERHISTORY_ODBC_HANDLE_NONE, nullptr,
                                                       &cx_, 0, 1, "caller", "allocate environment handle"));
  // The two spaces surround an empty state: without a handle to ask, the message has no state,
  // native number 0 and a fixed text.
  EXPECT_TRUE(log_.contains("error:  0 no error information available"));
  log_.clear();
  // Now SQLError itself fails and fakeError writes none of its outputs; the result stays 0 and the
  // failed reading is logged.
  g_diag.rc = SQL_ERROR;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_handleOdbcError(nullptr, SQL_ERROR, WRITERHISTORY_ODBC_HANDLE_STMT, stmt_,
                                                       &cx_, 0, 1, "caller", "x"));
  EXPECT_TRUE(log_.contains("retrieve error information"));
  EXPECT_TRUE(log_.contains("get ODBC error"));
  log_.clear();
  // A handle kind and handle that do not go together.
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_handleOdbcError(nullptr, SQL_ERROR, WRITERHISTORY_ODBC_HANDLE_STMT, nullptr,
                                                       &cx_, 0, 1, "caller", "x"));
  EXPECT_TRUE(log_.contains("!precondition"));
}

TEST_F(OdbcErrorTest, PrepareRetriesLockingProblemsSixTimesAtMost) {
  cx_.dbmsKind = ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  g_diag = Diagnostics{SQL_SUCCESS, "S1T00", 6002, "lock conflict"};
  // Prepares 1 and 2 fail and the third succeeds: three prepares, one rollback after each failed
  // one, and nothing logged about it.
  g_lockedPrepares = 2;
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_prepareWithRetry(&cx_, stmt_, "SELECT 1", cx_.autocommitConnection, "b"));
  EXPECT_EQ(3, g_prepares);
  EXPECT_EQ(2, g_rollbacks);
  EXPECT_FALSE(log_.contains("ODBC")) << log_.text();
  EXPECT_FALSE(log_.contains("retries")) << log_.text();

  g_prepares = g_rollbacks = 0;
  // More failures than there are attempts, so it is the limit that ends the loop. Six counts all
  // attempts, the first included, and the last one is rolled back like the others.
  g_lockedPrepares = 100;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_prepareWithRetry(&cx_, stmt_, "SELECT 1", cx_.autocommitConnection, "b"));
  EXPECT_EQ(6, g_prepares);
  EXPECT_EQ(6, g_rollbacks);
  EXPECT_TRUE(log_.contains("maximum number of retries reached when encountering locking problem"));

  // The same native error from another database is an ordinary error: no retry.
  g_prepares = g_rollbacks = 0;
  cx_.dbmsKind = ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_prepareWithRetry(&cx_, stmt_, "SELECT 1", cx_.autocommitConnection, "b"));
  EXPECT_EQ(1, g_prepares);
  EXPECT_EQ(0, g_rollbacks);
}

// A statement text that does not fit its buffer is refused, never cut, and what was allocated is
// dropped again.
TEST_F(OdbcErrorTest, ATableSuffixThatMakesTheTextTooLongFailsTheCreation) {
  const std::string suffix(1100, 'A');
  const MIGRtpsGuid writer = korvane::test::guidOf(1);
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_new(0, 1, &writer, &writer, suffix.c_str(), 10, 2, 2, -1, &cx_, 1,
                                                        1));
  EXPECT_TRUE(log_.contains("sql string too long"));
  EXPECT_EQ(g_allocated, g_dropped);
  log_.clear();
  // The manager needs a list to work with; this one gets neither suffix nor connection, so it has
  // no fake to call and leaves the counters alone.
  WriterHistoryVirtualWriterList *list =
      WriterHistoryVirtualWriterList_new(1, 1, &writer, &writer, nullptr, 10, 2, 2, -1, nullptr, 1, 1);
  ASSERT_NE(nullptr, list);
  WriterHistoryDurableSubscriptionManagerProperty property = {-1, 10, 8, writer};
  EXPECT_EQ(nullptr, WriterHistoryDurableSubscriptionManager_new(&property, list, suffix.c_str(), &cx_));
  EXPECT_TRUE(log_.contains("sql string too long"));
  EXPECT_EQ(g_allocated, g_dropped);
  // Not cleared between the two creations, so 0 covers both: no overlong text reached SQLPrepare.
  EXPECT_EQ(0, g_prepares);
  // The refused manager did not take over the list, which is still the test's to delete.
  WriterHistoryVirtualWriterList_delete(list);
}

// Letter case matters, as "mysql" is not taken for MySQL, and text after the name does not, as in
// "PostgreSQL 9.6".
TEST(OdbcDbmsKind, DialectFromTheDbmsName) {
  struct Case {
    const char *name;
    WriterHistoryOdbcDbmsKind kind;
  } cases[] = {{"TimesTen", ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN},
               {"MySQL", ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL},
               {"mysql", ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER},
               {"SQLite", ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE},
               {"PostgreSQL 9.6", ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL},
               {"Oracle", ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.kind, WriterHistoryOdbcDbmsKind_fromName(c.name)) << c.name;
  }
}

}  // namespace
