// The data sources the database history's tests connect to: the program's driver-manager
// configuration with a SQLite data source, and the private PostgreSQL cluster with its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/odbc_driver.h"
#include "testsupport/postgres_cluster.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

extern char **environ;

namespace {

using korvane::test::PostgresClusterEnvironment;

constexpr const char *kSqliteDsn = "korvane_sqlite";
constexpr const char *kSqliteFile = "sqlite.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_data_source_", {{kSqliteDsn, kSqliteFile, 3000, true}}});

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One connection through the driver manager, closed again at the end.
class Connection {
 public:
  Connection() { loaded_ = DLDRIVEROdbc_load(&d_, DLDRIVEROdbc_DEFAULT_LIBRARY) == 1; }
  ~Connection() {
    if (stmt_ != nullptr) d_.SQLFreeStmt(stmt_, SQL_DROP);
    if (connected_) d_.SQLDisconnect(dbc_);
    if (dbc_ != nullptr) d_.SQLFreeConnect(dbc_);
    if (env_ != nullptr) d_.SQLFreeEnv(env_);
    DLDRIVEROdbc_unload(&d_);
  }
  // SQLConnect's result; the diagnostic into *error when it fails.
  SQLRETURN connect(const std::string &dsn, const std::string &user, const std::string &password, std::string *error) {
    if (!loaded_) return SQL_ERROR;
    if (d_.SQLAllocEnv(&env_) != SQL_SUCCESS || d_.SQLAllocConnect(env_, &dbc_) != SQL_SUCCESS) return SQL_ERROR;
    auto text = [](const std::string &s) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(s.c_str())); };
    SQLRETURN rc = d_.SQLConnect(dbc_, text(dsn), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
    connected_ = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    if (!connected_ && error != nullptr) *error = diagnostic(nullptr);
    return rc;
  }
  // The first column of the first row of a query, as text; "" with *error on failure.
  std::string queryText(const char *sql, std::string *error) {
    if (stmt_ == nullptr && d_.SQLAllocStmt(dbc_, &stmt_) != SQL_SUCCESS) return "";
    char value[256] = {};
    SQLLEN indicator = 0;
    if (d_.SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS) != SQL_SUCCESS ||
        d_.SQLBindCol(stmt_, 1, SQL_C_CHAR, value, sizeof value, &indicator) != SQL_SUCCESS ||
        d_.SQLFetch(stmt_) != SQL_SUCCESS) {
      if (error != nullptr) *error = diagnostic(stmt_);
      d_.SQLFreeStmt(stmt_, SQL_CLOSE);
      return "";
    }
    d_.SQLFreeStmt(stmt_, SQL_CLOSE);
    d_.SQLFreeStmt(stmt_, SQL_UNBIND);
    return value;
  }
  bool exec(const char *sql, std::string *error) {
    if (stmt_ == nullptr && d_.SQLAllocStmt(dbc_, &stmt_) != SQL_SUCCESS) return false;
    if (d_.SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS) != SQL_SUCCESS) {
      if (error != nullptr) *error = diagnostic(stmt_);
      return false;
    }
    return true;
  }
  std::string dbmsName() {
    char name[64] = {};
    DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, &d_, dbc_);
    return name;
  }

 private:
  std::string diagnostic(SQLHSTMT stmt) {
    char state[6] = {};
    int32_t native = 0;
    char message[512] = {};
    DLDRIVEROdbcHelper_get_error(&d_, env_, stmt == nullptr ? dbc_ : nullptr, stmt, state, &native, message,
                                 sizeof message);
    return std::string(state) + " " + message;
  }
  DLDRIVEROdbc d_{};
  bool loaded_ = false;
  bool connected_ = false;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

TEST(OdbcDataSourceTest, SqliteDataSourceConnectsWithItsTimeoutAndJournalMode) {
  const std::string dir = g_postgres->configurationDirectory();
  ASSERT_FALSE(dir.empty()) << g_postgres->reason();
  const std::string odbcIni = readFile(dir + "/odbc.ini");
  EXPECT_NE(std::string::npos, odbcIni.find("Timeout=3000")) << odbcIni;
  EXPECT_NE(std::string::npos, odbcIni.find("JournalMode=WAL")) << odbcIni;
  EXPECT_NE(std::string::npos, readFile(dir + "/odbcinst.ini").find("[SQLite3]"));
  Connection c;
  std::string error;
  ASSERT_EQ(SQL_SUCCESS, c.connect(kSqliteDsn, "", "", &error)) << error;
  EXPECT_EQ("SQLite", c.dbmsName());
  EXPECT_EQ("wal", c.queryText("PRAGMA journal_mode", &error)) << error;
  // The shell reads the same file.
  std::string output;
  if (korvane::test::runSqliteShell(dir + "/" + kSqliteFile, "PRAGMA journal_mode;", &output) < 0) {
    GTEST_SKIP() << "the sqlite3 shell (Debian package sqlite3) is missing";
  }
  EXPECT_EQ("wal\n", output);
}

TEST(OdbcDataSourceTest, ASecondConfigurationIsRefused) {
  std::string reason;
  EXPECT_EQ("", korvane::test::makeSqliteDataSource("korvane_second_", "other", "other.db", &reason));
  EXPECT_NE(std::string::npos, reason.find("once")) << reason;
}

TEST(OdbcDataSourceTest, PostgresClusterServesItsDataSourceWithThePasswordOnly) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  const std::string cluster = g_postgres->clusterDirectory();
  struct stat st {};
  ASSERT_EQ(0, stat(cluster.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  if (geteuid() == 0) {
    EXPECT_EQ("postgres", g_postgres->user());
  }
  ASSERT_EQ(0, stat((cluster + "/pw").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  const std::string password = g_postgres->password();
  ASSERT_EQ(24u, password.size());
  EXPECT_EQ(std::string::npos, password.find_first_not_of("0123456789abcdef"));

  std::string error;
  ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  {
    Connection c;
    ASSERT_EQ(SQL_SUCCESS, c.connect(g_postgres->dsn(), g_postgres->user(), password, &error)) << error;
    EXPECT_NE(std::string::npos, c.dbmsName().find("PostgreSQL"));
    EXPECT_EQ("2s", c.queryText("SHOW lock_timeout", &error)) << error;
    ASSERT_TRUE(c.exec("CREATE TABLE t1 (a INTEGER)", &error)) << error;
  }
  std::string output;
  ASSERT_EQ(0, g_postgres->psql("SELECT count(*) FROM pg_tables WHERE tablename = 't1'", &output)) << output;
  EXPECT_EQ("1\n", output);
  // Re-created: the table is gone, even while a session holds the database.
  {
    Connection holder;
    ASSERT_EQ(SQL_SUCCESS, holder.connect(g_postgres->dsn(), g_postgres->user(), password, &error)) << error;
    ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  }
  ASSERT_EQ(0, g_postgres->psql("SELECT count(*) FROM pg_tables WHERE tablename = 't1'", &output)) << output;
  EXPECT_EQ("0\n", output);

  // A wrong password is refused: the server checks it.
  Connection refused;
  EXPECT_EQ(SQL_ERROR, refused.connect(g_postgres->dsn(), g_postgres->user(), "0123456789abcdef01234567", &error));

  // The password is nowhere but in its file.
  for (const char *file : {"/odbc.ini", "/odbcinst.ini"}) {
    EXPECT_EQ(std::string::npos, readFile(g_postgres->configurationDirectory() + file).find(password)) << file;
  }
  EXPECT_EQ(std::string::npos, readFile(cluster + "/log").find(password));
  EXPECT_EQ(password + "\n", readFile(cluster + "/pw"));
  for (char **e = environ; *e != nullptr; ++e) {
    EXPECT_EQ(nullptr, std::strstr(*e, password.c_str())) << *e;
  }
  const std::string odbcIni = readFile(g_postgres->configurationDirectory() + "/odbc.ini");
  EXPECT_NE(std::string::npos, odbcIni.find("Servername=127.0.0.1"));
  EXPECT_NE(std::string::npos, odbcIni.find("Port=" + std::to_string(g_postgres->port())));
  EXPECT_NE(std::string::npos, readFile(g_postgres->configurationDirectory() + "/odbcinst.ini").find("psqlodbcw.so"));
}

}  // namespace
