// A private PostgreSQL cluster for the tests of a program, and the program's driver-manager
// configuration with its data source.
//
// The program installs the environment once, at file scope:
//
//   korvane::test::PostgresClusterEnvironment *const g_postgres =
//       korvane::test::PostgresClusterEnvironment::install({"korvane_pg_", {{"korvane_sqlite", "s.db"}}});
//
// Before the first test it writes the configuration (the SQLite data sources given and the
// PostgreSQL one) and starts a cluster of Debian's PostgreSQL 15 in a directory under the
// temporary directory that the server's user owns (mode 0700): initdb with peer authentication on
// the cluster's own socket and password authentication (SCRAM) on 127.0.0.1, on a free port. As
// root the server's programs run as the "postgres" user (runuser), otherwise as the caller. After
// the last test it stops the cluster and removes both directories; when the program ends without
// that (a crash, a kill), a watchdog process does it.
//
// The superuser's password is 24 random hexadecimal characters, made per run: it lives in the
// cluster's password file (mode 0600, read by initdb) and in memory, and the tests hand it to
// SQLConnect only (the "password" attribute). It is never written to odbc.ini, logged or printed.
//
// A test begins with KORVANE_REQUIRE_POSTGRES(g_postgres), which skips it outside continuous
// integration when packages are missing (naming them) and fails it under CI=true, then re-creates
// its database with recreateDatabase().
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/test_env.h"

namespace korvane::test {

struct PostgresClusterOptions {
  std::string prefix = "korvane_pg_";  // of the temporary directories' names
  std::vector<SqliteDataSourceSpec> sqlite;  // further data sources of the program's configuration
  std::string dsn = "korvane_postgres";
  std::string database = "korvane_test";
  int lockTimeoutMs = 2000;
};

class PostgresClusterEnvironment : public ::testing::Environment {
 public:
  // Registers the program's environment with GoogleTest (which owns it); once per program.
  static PostgresClusterEnvironment *install(const PostgresClusterOptions &options = {});
  // The installed environment, or null.
  static PostgresClusterEnvironment *installed();

  void SetUp() override;
  void TearDown() override;

  // True when the cluster runs and its data source is configured.
  bool available() const { return running_; }
  // Why it is not available: the missing Debian packages, or what failed.
  const std::string &reason() const { return reason_; }

  // The driver manager's configuration directory (odbc.ini, odbcinst.ini, the SQLite files).
  const std::string &configurationDirectory() const { return configurationDirectory_; }
  // The cluster's directory: data/, the server log "log", the password file "pw", the socket.
  const std::string &clusterDirectory() const { return clusterDirectory_; }
  const std::string &dsn() const { return options_.dsn; }
  const std::string &database() const { return options_.database; }
  uint16_t port() const { return port_; }
  // The server's superuser ("postgres" as root, else the caller's login) and its password, for
  // SQLConnect only.
  const std::string &user() const { return user_; }
  const std::string &password() const { return password_; }

  // Drops the data source's database, ending its sessions, and creates it empty. False with the
  // reason (psql's output) otherwise.
  bool recreateDatabase(std::string *error = nullptr);
  // Runs SQL text through psql on the data source's database, as the server's user over the
  // cluster's socket (unaligned, tuples only, fields separated by "|"): the exit status and the
  // output.
  int psql(const std::string &sql, std::string *output);
  // The same on another database of the cluster.
  int psql(const std::string &database, const std::string &sql, std::string *output);

 private:
  explicit PostgresClusterEnvironment(const PostgresClusterOptions &options) : options_(options) {}
  // The server's programs' command line: through runuser as root.
  std::vector<std::string> asServerUser(const std::vector<std::string> &argv) const;
  void stop();
  // A process of its own session that waits for this program to end, however it ends (a crash or
  // a kill included), and then stops the cluster and removes both directories; after TearDown it
  // finds nothing left to do.
  void startWatchdog();
  void endWatchdog();

  PostgresClusterOptions options_;
  bool running_ = false;
  std::string reason_;
  std::string configurationDirectory_;
  std::string clusterDirectory_;
  uint16_t port_ = 0;
  std::string user_;
  std::string password_;
  int watchdogPipe_ = -1;  // this program's end of the watchdog's socket; its closing wakes it
  pid_t watchdog_ = -1;
};

}  // namespace korvane::test

// Skips the test (outside continuous integration) or fails it (CI=true) when the cluster of the
// environment does not run, saying why.
#define KORVANE_REQUIRE_POSTGRES(environment)                                                        \
  do {                                                                                               \
    if ((environment) == nullptr || !(environment)->available()) {                                   \
      const std::string korvaneWhy =                                                                 \
          (environment) == nullptr ? std::string("no PostgreSQL environment") : (environment)->reason(); \
      if (::korvane::test::underContinuousIntegration()) {                                           \
        FAIL() << "PostgreSQL cluster unavailable under CI: " << korvaneWhy;                         \
      }                                                                                              \
      GTEST_SKIP() << "PostgreSQL cluster unavailable: " << korvaneWhy;                              \
    }                                                                                                \
  } while (0)
