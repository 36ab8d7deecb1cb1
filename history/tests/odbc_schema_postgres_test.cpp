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

// Runs the table definitions against a live PostgreSQL server and judges the outcome from outside,
// through psql, rather than through the ODBC connection under test. The fixture gives each test a
// recreated database and an open connection. Tests build histories on that shared connection and
// statement, call defineTables or dropTables, then compare query output as text. A second history
// built the same way has the same suffix, so it meets the tables and WH row of the first.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::SchemaHistory;

korvane::test::PostgresClusterEnvironment *const g_postgres =
    korvane::test::PostgresClusterEnvironment::install({"korvane_schema_pg_", {}});

// PostgreSQL folds unquoted identifiers to lower case, so the upper-case suffix constants must be
// folded before they are compared with catalogue names. Only A to Z change, whatever the locale.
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
    db_.open(g_postgres->dsn(), g_postgres->user(), g_postgres->password(), ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL);
    log_.clear();
  }
  void TearDown() override { db_.close(); }

  // A failing psql is recorded without ending the test; its output is still returned and appears
  // in the message.
  std::string psql(const std::string &sql) {
    std::string out;
    EXPECT_EQ(0, g_postgres->psql(sql, &out)) << sql << ": " << out;
    return out;
  }

  korvane::test::RealDatabaseConnection db_;
  // References into db_, which must therefore stay declared before them.
  WriterHistoryOdbcDatabaseConnection &cx_ = db_.cx;
  SQLHSTMT &stmt_ = db_.stmt;
  korvane::test::HistoryLogCapture log_;
};

// The C collation sorts names by byte value, so the order does not depend on the locale of the
// cluster.
const char *const kCatalogue =
    "SELECT table_name, column_name, data_type, is_nullable FROM information_schema.columns"
    " WHERE table_schema='public' ORDER BY table_name COLLATE \"C\", ordinal_position;"
    "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname='public' ORDER BY indexname COLLATE \"C\";";

TEST_F(OdbcSchemaPostgresTest, KeyedAndUnkeyedTablesInTheCatalogue) {
  SchemaHistory keyed;
  SchemaHistory unkeyed;
  korvane::test::defineBothHistories(keyed, unkeyed, &cx_, stmt_);
  // A fatal assertion in the helper returns only from the helper, so the test has to stop itself
  // here.
  if (HasFatalFailure()) {
    return;
  }

  EXPECT_EQ(korvane::test::readTextFile(korvane::test::testDataDirectory() + "odbc_schema_postgresql.catalogue"),
            psql(kCatalogue));
  // Fields are separated by a bar. The four token bytes ABCD read back as 41424344, while the NULL
  // tokens of the unkeyed row leave nothing between two bars.
  EXPECT_EQ(lower(korvane::test::kKeyedSuffix) + "|0|0|4|41424344|1|0\n" + lower(korvane::test::kUnkeyedSuffix) +
                "|0|0|0||0|1\n",
            lower(psql("SELECT id,last_available_sn,last_source_timestamp,crypto_tokens_length,"
                       "encode(crypto_tokens,'hex'),source_dst_order_kind,source_dst_order_scope"
                       " FROM wh ORDER BY id;")));
  EXPECT_EQ("1\n", psql("SELECT COUNT(*) FROM wh WHERE crypto_tokens IS NULL;"));

  // A second history of the same writer with restore 1: everything is there already (42P07,
  // 23505, the indexes skipped), nothing changes.
  const std::string before = psql(kCatalogue);
  SchemaHistory again;
  korvane::test::makeKeyedHistory(again, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(again.get())) << log_.text();
  EXPECT_TRUE(log_.all().empty()) << log_.text();
  EXPECT_EQ(1, again->restoreFromDatabase);
  EXPECT_EQ(before, psql(kCatalogue));

  // Destroyed: its tables and row go.
  ASSERT_EQ(1, korvane::test::dropTables(keyed.get()));
  // The unkeyed history has only a samples table, so one ws table remains beside wh.
  EXPECT_EQ("wh\nws" + lower(korvane::test::kUnkeyedSuffix) + "\n",
            psql("SELECT tablename FROM pg_tables WHERE schemaname='public' ORDER BY tablename COLLATE \"C\";"));
  EXPECT_EQ("1\n", psql("SELECT COUNT(*) FROM wh;"));
}

TEST_F(OdbcSchemaPostgresTest, RestoreZeroResetsTheRowAndTheTables) {
  const std::string ws = "ws" + lower(korvane::test::kKeyedSuffix);
  SchemaHistory h;
  korvane::test::makeKeyedHistory(h, &cx_, stmt_);
  ASSERT_EQ(1, korvane::test::defineTables(h.get()));
  // Non-zero counters and one stored sample make the later reset visible.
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
  // LIKE is case-sensitive in PostgreSQL, hence the lower-case i.
  EXPECT_EQ("5\n", psql("SELECT COUNT(*) FROM pg_indexes WHERE schemaname='public' AND indexname LIKE 'i%';"));
}

TEST_F(OdbcSchemaPostgresTest, RestoreOverTheOtherKeyednessFails) {
  korvane::test::expectRestoreOverTheOtherKeyednessFails(&cx_, stmt_, log_, [this] { return psql(kCatalogue); });
}

}  // namespace
