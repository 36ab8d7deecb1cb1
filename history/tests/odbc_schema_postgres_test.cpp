// The tables of a database-kept writer history on PostgreSQL: the catalogue as psql reads it back
// (lower-case names, column types, indexes), the WH row, restore 1 keeping and restore 0 resetting
// what a history left, and the keyedness check of a stored samples table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "history/odbc_connection.h"
#include "history/odbc_schema.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_schema_fixture.h"
#include "testsupport/postgres_cluster.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::SchemaHistory;

korvane::test::PostgresClusterEnvironment *const g_postgres =
    korvane::test::PostgresClusterEnvironment::install({"korvane_schema_pg_", {}});

std::string lower(std::string s) {
  for (char &c : s) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return s;
}

class OdbcSchemaPostgresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVANE_REQUIRE_POSTGRES(g_postgres);
    std::string error;
    ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
    std::memset(static_cast<void *>(&cx_), 0, sizeof cx_);
    ASSERT_TRUE(DLDRIVEROdbc_load(&cx_.driver, DLDRIVEROdbc_DEFAULT_LIBRARY));
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocEnv(&cx_.environmentHandle));
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocConnect(cx_.environmentHandle, &cx_.autocommitConnection));
    const std::string &dsn = g_postgres->dsn();
    const std::string &user = g_postgres->user();
    const std::string &password = g_postgres->password();
    SQLRETURN rc = cx_.driver.SQLConnect(cx_.autocommitConnection, (SQLCHAR *)dsn.c_str(), SQL_NTS,
                                         (SQLCHAR *)user.c_str(), SQL_NTS, (SQLCHAR *)password.c_str(), SQL_NTS);
    ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
    connected_ = true;
    cx_.manualCommitConnection = cx_.autocommitConnection;
    cx_.iterationConnection = cx_.autocommitConnection;
    char name[64] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLGetInfo(cx_.autocommitConnection, SQL_DBMS_NAME, name, sizeof name, &length));
    cx_.dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
    ASSERT_EQ(ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL, cx_.dbmsKind) << name;
    ASSERT_EQ(SQL_SUCCESS, cx_.driver.SQLAllocStmt(cx_.autocommitConnection, &stmt_));
    log_.clear();
  }
  void TearDown() override {
    if (stmt_ != SQL_NULL_HSTMT) {
      cx_.driver.SQLFreeStmt(stmt_, SQL_DROP);
    }
    if (connected_) {
      cx_.driver.SQLDisconnect(cx_.autocommitConnection);
    }
    if (cx_.autocommitConnection != SQL_NULL_HDBC) {
      cx_.driver.SQLFreeConnect(cx_.autocommitConnection);
    }
    if (cx_.environmentHandle != SQL_NULL_HENV) {
      cx_.driver.SQLFreeEnv(cx_.environmentHandle);
    }
    DLDRIVEROdbc_unload(&cx_.driver);
  }

  std::string psql(const std::string &sql) {
    std::string out;
    EXPECT_EQ(0, g_postgres->psql(sql, &out)) << sql << ": " << out;
    return out;
  }

  std::string readFile(const std::string &path) {
    std::string s;
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot read " << path;
      return s;
    }
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
      s += static_cast<char>(c);
    }
    std::fclose(f);
    return s;
  }

  WriterHistoryOdbcDatabaseConnection cx_{};
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  bool connected_ = false;
  korvane::test::HistoryLogCapture log_;
};

const char *const kCatalogue =
    "SELECT table_name, column_name, data_type, is_nullable FROM information_schema.columns"
    " WHERE table_schema='public' ORDER BY table_name COLLATE \"C\", ordinal_position;"
    "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname='public' ORDER BY indexname COLLATE \"C\";";

TEST_F(OdbcSchemaPostgresTest, KeyedAndUnkeyedTablesInTheCatalogue) {
  SchemaHistory keyed;
  korvane::test::makeKeyedHistory(keyed, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(keyed.get()));
  SchemaHistory unkeyed;
  korvane::test::makeUnkeyedHistory(unkeyed, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(unkeyed.get()));

  EXPECT_EQ(readFile(korvane::test::testDataDirectory() + "odbc_schema_postgresql.catalogue"), psql(kCatalogue));
  EXPECT_EQ(lower(korvane::test::kKeyedSuffix) + "|0|0|4|41424344|1|0\n" + lower(korvane::test::kUnkeyedSuffix) +
                "|0|0|0||0|1\n",
            lower(psql("SELECT id,last_available_sn,last_source_timestamp,crypto_tokens_length,"
                       "encode(crypto_tokens,'hex'),source_dst_order_kind,source_dst_order_scope FROM wh ORDER BY id;")));
  EXPECT_EQ("1\n", psql("SELECT COUNT(*) FROM wh WHERE crypto_tokens IS NULL;"));

  // A second history of the same writer with restore 1: everything is there already (42P07,
  // 23505, the indexes skipped), nothing changes.
  const std::string before = psql(kCatalogue);
  SchemaHistory again;
  korvane::test::makeKeyedHistory(again, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(again.get())) << log_.text();
  EXPECT_EQ(1, again->restoreFromDatabase);
  EXPECT_EQ(before, psql(kCatalogue));

  // Destroyed: its tables and row go.
  ASSERT_EQ(1, korvane::test::dropTables(keyed.get()));
  EXPECT_EQ("wh\nws" + lower(korvane::test::kUnkeyedSuffix) + "\n",
            psql("SELECT tablename FROM pg_tables WHERE schemaname='public' ORDER BY tablename COLLATE \"C\";"));
  EXPECT_EQ("1\n", psql("SELECT COUNT(*) FROM wh;"));
}

TEST_F(OdbcSchemaPostgresTest, RestoreZeroResetsTheRowAndTheTables) {
  const std::string ws = "ws" + lower(korvane::test::kKeyedSuffix);
  SchemaHistory h;
  korvane::test::makeKeyedHistory(h, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(h.get()));
  psql("UPDATE wh SET last_available_sn=55,last_source_timestamp=77;"
       "INSERT INTO " + ws + " (sn,set_first_sn,virtual_sn,instance_key_hash,source_timestamp,writer_timestamp,"
       "deadline,flags,signature_offset,bitmap,kind,sample_state,is_appack,is_durack)"
       " VALUES (1,1,1,'\\x00',0,0,0,0,0,0,0,1,0,0);");

  SchemaHistory reset;
  korvane::test::makeKeyedHistory(reset, &cx_, stmt_);
  reset->restore = 0;
  ASSERT_EQ(1, korvane::test::defineTables(reset.get())) << log_.text();
  EXPECT_EQ(0, reset->restoreFromDatabase);
  EXPECT_EQ("0|0|4\n", psql("SELECT last_available_sn,last_source_timestamp,crypto_tokens_length FROM wh;"));
  EXPECT_EQ("0\n", psql("SELECT COUNT(*) FROM " + ws + ";"));
  EXPECT_EQ("5\n", psql("SELECT COUNT(*) FROM pg_indexes WHERE schemaname='public' AND indexname LIKE 'i%';"));
}

TEST_F(OdbcSchemaPostgresTest, RestoreOverTheOtherKeyednessFails) {
  SchemaHistory keyed;
  korvane::test::makeKeyedHistory(keyed, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(keyed.get()));
  const std::string before = psql(kCatalogue);

  SchemaHistory unkeyed;
  korvane::test::makeUnkeyedHistory(unkeyed, &cx_, stmt_);
  unkeyed.setGuid(korvane::test::kKeyedGuid);
  EXPECT_EQ(0, korvane::test::defineTables(unkeyed.get()));
  EXPECT_TRUE(log_.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log_.text();
  EXPECT_EQ(before, psql(kCatalogue));

  SchemaHistory plain;
  korvane::test::makeUnkeyedHistory(plain, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(plain.get()));
  log_.clear();
  SchemaHistory nowKeyed;
  korvane::test::makeKeyedHistory(nowKeyed, &cx_, stmt_);
  nowKeyed.setGuid(korvane::test::kUnkeyedGuid);
  EXPECT_EQ(0, korvane::test::defineTables(nowKeyed.get()));
  EXPECT_TRUE(log_.contains("attempt to restore on a keyed topic with an unkeyed topic")) << log_.text();
}

}  // namespace
