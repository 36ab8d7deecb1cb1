// The sample-state, count, delete and oldest-row statements on PostgreSQL: every statement
// prepared and run over the tables the history makes there, and an acknowledgement of an sn range
// deleting or keeping its rows.
#include <gtest/gtest.h>

#include <string>

#include "history/odbc_schema.h"
#include "history/tests/odbc_state_statements_fixture.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::Builder;
using korvane::test::HistoryShape;
using korvane::test::kKeyedVolatileAppAck;
using korvane::test::kSuffix;
using korvane::test::kUnkeyedTransientLocal;

korvane::test::PostgresClusterEnvironment *const g_postgres =
    korvane::test::PostgresClusterEnvironment::install({"korvane_state_pg_", {}});

class OdbcStateStatementsPostgres : public korvane::test::HistoryRecordFixture {
 protected:
  void SetUp() override {
    KORVANE_REQUIRE_POSTGRES(g_postgres);
    std::string error;
    ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
    ASSERT_TRUE(DLDRIVEROdbc_load(&cx_.driver, DLDRIVEROdbc_DEFAULT_LIBRARY));
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocEnv(&cx_.environmentHandle));
    cx_.manualCommitConnection = connect(0);
    cx_.autocommitConnection = connect(1);
    cx_.iterationConnection = connect(1);
    cx_.separateConnections = 1;
    char name[256] = {};
    ASSERT_EQ(SQL_SUCCESS, DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, &cx_.driver, cx_.autocommitConnection));
    cx_.dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
    ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, cx_.dbmsKind) << name;
  }

  // The credentials go to SQLConnect only.
  SQLHDBC connect(int autocommit) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocConnect(cx_.environmentHandle, &dbc));
    const std::string &dsn = g_postgres->dsn();
    const std::string &user = g_postgres->user();
    const std::string &password = g_postgres->password();
    SQLRETURN rc = cx_.driver.SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, (SQLCHAR *)user.c_str(), SQL_NTS,
                                         (SQLCHAR *)password.c_str(), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << rc;
    rc = cx_.driver.SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << rc;
    return dbc;
  }

  // Runs a prepared statement once and reads its rows; a change on the manual-commit connection is
  // committed. The row count of a change, the rows of a query.
  SQLLEN run(const Builder &b) {
    SQLHSTMT stmt = h_.get()->*b.statement;
    const SQLRETURN rc = cx_.driver.SQLExecute(stmt);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << b.field << ": " << diagnostic(stmt);
    SQLLEN n = 0;
    const bool manual = b.on == korvane::test::On::MANUAL_COMMIT;
    if (manual || std::string(b.field).rfind("delete", 0) == 0) {
      EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLRowCount(stmt, &n)) << b.field;
      if (manual) {
        EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLTransact(SQL_NULL_HENV, cx_.manualCommitConnection, SQL_COMMIT));
      }
      return n;
    }
    while (cx_.driver.SQLFetch(stmt) == SQL_SUCCESS) {
      ++n;
    }
    EXPECT_EQ(SQL_SUCCESS, cx_.driver.SQLFreeStmt(stmt, SQL_CLOSE)) << b.field;
    return n;
  }

  std::string psql(const std::string &sql) {
    std::string out;
    EXPECT_EQ(0, g_postgres->psql(sql, &out)) << sql << ": " << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
      out.pop_back();
    }
    return out;
  }

  // The table name as PostgreSQL folds it.
  static std::string ws() {
    std::string name = std::string("ws") + kSuffix;
    for (char &c : name) {
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name;
  }
};

// PostgreSQL prepares and runs every text of both golden histories and of the DELETE forms, with
// the parameters bound as the history binds them.
TEST_F(OdbcStateStatementsPostgres, RunsEveryStatementOverTheHistorysTables) {
  for (const HistoryShape &shape : {kKeyedVolatileAppAck, kUnkeyedTransientLocal, HistoryShape{true, 0, false, false},
                                    HistoryShape{false, 3, true, true}}) {
    SCOPED_TRACE(testing::Message() << "keyed " << shape.keyed << " durability " << shape.durabilityKind);
    makeTables(shape);
    for (const Builder *b : buildersOf(shape)) {
      ASSERT_EQ(1, b->build(h_.get())) << b->field;
      // Empty tables: nothing changed, no row, but the one row of a count.
      const bool count = std::string(b->field).rfind("count", 0) == 0;
      EXPECT_EQ(count ? 1 : 0, run(*b)) << b->field;
    }
  }
}

// The acknowledgement of [5, 9): rows 5 to 8 in state 2 go in a VOLATILE history that waits for
// nothing else and stay in state 4 in a TRANSIENT_LOCAL one.
TEST_F(OdbcStateStatementsPostgres, SnRangeAcknowledgementDeletesOrKeeps) {
  for (const HistoryShape &shape : {HistoryShape{false, 0, false, false}, kUnkeyedTransientLocal}) {
    SCOPED_TRACE(testing::Message() << "durability " << shape.durabilityKind);
    makeTables(shape);
    exec("INSERT INTO " + ws() +
         " (sn,set_first_sn,virtual_sn,source_timestamp,writer_timestamp,deadline,flags,signature_offset,bitmap,kind,"
         "sample_state,priority,status_info_flags,is_appack,is_durack) SELECT n,-1,n,0,0,0,0,0,0,0,2,0,0,1,1 FROM "
         "generate_series(1,10) AS n");
    const Builder &b = korvane::test::builder("changeElapsedToPossibleForReclaimSnStmt");
    ASSERT_EQ(1, b.build(h_.get()));
    h_->lowerSnParam = 5;
    h_->upperSnParam = 9;
    EXPECT_EQ(4, run(b));
    EXPECT_EQ(shape.durabilityKind == 0 ? "6" : "10", psql("SELECT COUNT(*) FROM " + ws()));
    EXPECT_EQ(shape.durabilityKind == 0 ? "0" : "4", psql("SELECT COUNT(*) FROM " + ws() + " WHERE sample_state=4"));
  }
}

}  // namespace
