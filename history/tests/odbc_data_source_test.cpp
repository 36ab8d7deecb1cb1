// The data sources the database history's tests connect to: the program's driver-manager
// configuration with a SQLite data source, and the private PostgreSQL cluster with its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/odbc_driver.h"
#include "testsupport/child_process.h"
#include "testsupport/odbc_session.h"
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

// One connection through the driver manager (autocommit), with the two statements the tests run.
class Connection {
 public:
  SQLRETURN connect(const std::string &dsn, const std::string &user, const std::string &password, std::string *error) {
    return session_.connect(dsn, user, password, true, error);
  }
  // The first column of the first row of a query, as text; "" with *error on failure.
  std::string queryText(const char *sql, std::string *error) {
    const DLDRIVEROdbc &d = session_.driver();
    SQLHSTMT stmt = session_.statement();
    char value[256] = {};
    SQLLEN indicator = 0;
    const bool fetched =
        d.SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS) == SQL_SUCCESS &&
        d.SQLBindCol(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator) == SQL_SUCCESS &&
        d.SQLFetch(stmt) == SQL_SUCCESS;
    if (!fetched && error != nullptr) *error = session_.diagnostic();
    d.SQLFreeStmt(stmt, SQL_CLOSE);
    d.SQLFreeStmt(stmt, SQL_UNBIND);
    return fetched ? value : "";
  }
  bool exec(const char *sql, std::string *error) {
    const DLDRIVEROdbc &d = session_.driver();
    if (d.SQLExecDirect(session_.statement(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS) !=
        SQL_SUCCESS) {
      if (error != nullptr) *error = session_.diagnostic();
      return false;
    }
    return true;
  }
  std::string dbmsName() {
    char name[64] = {};
    DLDRIVEROdbcHelper_get_dbms_name(name, sizeof name, &session_.driver(), session_.connection());
    return name;
  }

 private:
  korvane::test::OdbcSession session_;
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

// The log files psqlODBC keeps in a directory for this process (it names them after the program,
// the user and the process id), with their sizes.
std::map<std::string, uintmax_t> driverLogsOfThisProcess(const std::string &directory) {
  std::map<std::string, uintmax_t> logs;
  const std::string suffix = std::to_string(getpid()) + ".log";
  std::error_code failed;
  for (const auto &entry : std::filesystem::directory_iterator(directory, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("psqlodbc_", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      logs[name] = entry.file_size(failed);
    }
  }
  return logs;
}

// psqlODBC logs each closed connection into a file of its log directory, /tmp unless its driver
// entry names one: every test program's connections would leave files there. The configuration
// names its own directory, which goes with it.
TEST(OdbcDataSourceTest, ThePostgresDriversLogsStayInTheConfigurationDirectory) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  std::string error;
  ASSERT_TRUE(g_postgres->recreateDatabase(&error)) << error;
  const std::map<std::string, uintmax_t> before = driverLogsOfThisProcess("/tmp");
  for (int i = 0; i < 2; ++i) {
    Connection c;
    ASSERT_EQ(SQL_SUCCESS, c.connect(g_postgres->dsn(), g_postgres->user(), g_postgres->password(), &error)) << error;
    EXPECT_EQ("2s", c.queryText("SHOW lock_timeout", &error)) << error;
  }
  // A name of an earlier program's file can come again with its process id: it must not grow.
  EXPECT_EQ(before, driverLogsOfThisProcess("/tmp"));
  const std::string odbcinst = readFile(g_postgres->configurationDirectory() + "/odbcinst.ini");
  EXPECT_NE(std::string::npos, odbcinst.find("Logdir=" + g_postgres->configurationDirectory() + "\n")) << odbcinst;
}

// A program that ends right after the environment's set-up, without its tear-down, as a crashed
// or killed test program does; argv[0] is the file that gets the cluster's directory.
KORVANE_CHILD_MODE(cluster_without_teardown) {
  g_postgres->SetUp();
  if (!g_postgres->available()) return 2;
  FILE *out = std::fopen(argv[0], "we");
  if (out == nullptr) return 3;
  std::fputs(g_postgres->clusterDirectory().c_str(), out);
  std::fclose(out);
  _exit(0);
}

TEST(OdbcDataSourceTest, AClusterWhoseProgramEndsWithoutTearDownIsStoppedAndRemoved) {
  KORVANE_REQUIRE_POSTGRES(g_postgres);
  const std::string file = g_postgres->configurationDirectory() + "/orphaned_cluster";
  const pid_t child = korvane::test::spawnChild("cluster_without_teardown", {file});
  ASSERT_GT(child, 0);
  ASSERT_EQ(0, korvane::test::waitChild(child, 120000));
  const std::string cluster = readFile(file);
  unlink(file.c_str());
  ASSERT_FALSE(cluster.empty());
  // The watchdog stops the server and removes the directory; generous bound, ends on the condition.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(cluster.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(0, access(cluster.c_str(), F_OK)) << cluster << " left behind";
}

}  // namespace
