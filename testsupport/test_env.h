// What a test may assume of the machine it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

// The seed of a randomized test: KORVANE_TEST_SEED when set, else a fresh one. Printed either way,
// so a failing run can be repeated.
uint64_t seed();

// True in the instrumented builds (address, undefined or thread sanitizer), where a test that walks
// a large space exhaustively walks a seeded sample of it instead.
constexpr bool instrumentedBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// True inside the private network and mount namespace that scripts/test makes: loopback is up with
// multicast on and a route for 224.0.0.0/4, and /dev/shm is a fresh tmpfs.
bool inPrivateNamespace();

// For a program that runs only in the tests' private namespace (domain 0's default ports are the
// host's elsewhere): 0 inside it; outside it prints why and gives the exit code to end with, 77
// (skipped), or 1 under continuous integration (CI=true), where a skip would hide the check.
int exitOutsidePrivateNamespace();

// True when multicast on the loopback interface can be used (inside the private namespace, or when
// KORVANE_TEST_MULTICAST=1 says the host allows it).
bool loopbackMulticastAvailable();

// True when the IPv6 loopback address ::1 can be bound.
bool ipv6LoopbackAvailable();

// The directory for temporary files: $TMPDIR when set, else /tmp.
std::string temporaryDirectory();

// A fresh private directory under temporaryDirectory() whose name begins with the prefix; empty
// when none could be made.
std::string makeTemporaryDirectory(const char *prefix);
// Removes the directory with everything in it (nothing when the name is empty); what cannot be
// removed stays.
void removeTemporaryDirectory(const std::string &directory);

// The full path of the SQLite ODBC driver (Debian package libsqliteodbc): the driver directory of
// the system's multiarch library directory, or of the other usual library directories, or the
// absolute path that unixODBC's odbcinst lists for it; empty when there is none.
std::string sqliteOdbcDriverPath();

// The full path of psqlODBC's Unicode driver psqlodbcw.so (Debian package odbc-postgresql), found
// as sqliteOdbcDriverPath() finds SQLite's (unixODBC's entry "PostgreSQL Unicode" last); empty when
// there is none.
std::string postgresOdbcDriverPath();

// True when the tests run under continuous integration (CI=true): there a test whose packages are
// missing fails instead of skipping.
bool underContinuousIntegration();

// A SQLite data source of the program's driver-manager configuration.
struct SqliteDataSourceSpec {
  std::string dsn;
  std::string databaseFile;  // a file name in the configuration's directory
  int timeoutMs = 5000;      // the driver's busy time-out ("Timeout")
  bool wal = false;          // write-ahead journal ("JournalMode=WAL")
};

// The PostgreSQL data source of the configuration: psqlODBC's Unicode driver on 127.0.0.1 and the
// port, and lock_timeout set for every session ("ConnSettings"), so that a write that waits for a
// lock left by a missed commit fails instead of hanging. No user or password: those go to SQLConnect.
struct PostgresDataSourceSpec {
  std::string dsn;
  std::string database;
  uint16_t port = 0;
  int lockTimeoutMs = 2000;
};

// The driver manager's configuration of a test program: a fresh private directory (its name
// beginning with the prefix) with odbcinst.ini, which registers the drivers "SQLite3" and, when
// psqlODBC is installed, "PostgreSQL Unicode", and odbc.ini with the data sources, and the driver
// manager pointed at them (ODBCSYSINI, ODBCINI). The driver manager reads its configuration once,
// at the program's first ODBC call, so a program makes one, before that call; a second one is
// refused. The driver manager and the drivers stay mapped, so that a leak report can name them.
// psqlODBC writes its log files into the directory too (its default is the system's /tmp, where
// every program's connection would leave one). The directory, or "" with the reason (a missing
// driver names its Debian package).
std::string makeOdbcConfiguration(const char *prefix, const std::vector<SqliteDataSourceSpec> &sqlite,
                                  const PostgresDataSourceSpec *postgres, std::string *reason);
// Removes the directory with the configuration and everything else in it (the data sources'
// databases, the drivers' logs).
void removeOdbcConfiguration(const std::string &directory);

// The configuration of a program with one SQLite data source dsn over databaseFile.
std::string makeSqliteDataSource(const char *prefix, const char *dsn, const char *databaseFile, std::string *reason);
void removeSqliteDataSource(const std::string &directory);

// Runs a program (argv[0] looked up in PATH) without a shell, its input empty, in the working
// directory when one is given; its standard output and error, together, into *output when given.
// The exit status, 128 + signal when a signal ended it, -1 when it could not be started.
int runProgram(const std::vector<std::string> &argv, std::string *output = nullptr,
               const std::string &workingDirectory = "");

// The sqlite3 shell (Debian package sqlite3) over a database file: runs the SQL text (statements
// or dot-commands) and gives its output. -1 when the shell is missing, else its exit status.
int runSqliteShell(const std::string &databaseFile, const std::string &sql, std::string *output);

}  // namespace korvane::test

// What the driver manager keeps for the life of the process (its parsed configuration) and the
// SQLite and PostgreSQL drivers keep of their connections are not leaks of the test program; those
// libraries have no frame pointers, so allocation stacks are unwound fully for the suppressions to
// see them. Written once at file scope by a test program that opens ODBC connections.
#define KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY                                 \
  extern "C" const char *__lsan_default_suppressions() {                        \
    return "leak:libodbc.so\nleak:libodbcinst.so\nleak:libsqlite3odbc\n"        \
           "leak:psqlodbcw.so\nleak:libpq.so\n";                                \
  }                                                                             \
  extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }
