// A test program's driver-manager configuration with one SQLite data source, made before the
// program's first ODBC call and removed (with the database file) after its last test:
//
//   korvane::test::SqliteDataSourceEnvironment *const g_odbc =
//       korvane::test::SqliteDataSourceEnvironment::install("korvane_x_", "korvane_x", "x.db");
//
// A test begins with ASSERT_FALSE(g_odbc->directory.empty()) << g_odbc->reason.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testsupport/test_env.h"

namespace korvane::test {

class SqliteDataSourceEnvironment : public ::testing::Environment {
 public:
  // Registers the program's environment with GoogleTest (which owns it); once per program.
  static SqliteDataSourceEnvironment *install(const char *prefix, const char *dsn, const char *file) {
    return static_cast<SqliteDataSourceEnvironment *>(
        ::testing::AddGlobalTestEnvironment(new SqliteDataSourceEnvironment(prefix, dsn, file)));
  }
  void SetUp() override { directory = makeSqliteDataSource(prefix_.c_str(), dsn_.c_str(), file_.c_str(), &reason); }
  void TearDown() override {
    if (!directory.empty()) removeSqliteDataSource(directory);
  }
  // The database file's path.
  std::string file() const { return directory + "/" + file_; }

  std::string directory;  // the configuration's directory, or "" with the reason
  std::string reason;

 private:
  SqliteDataSourceEnvironment(const char *prefix, const char *dsn, const char *file)
      : prefix_(prefix), dsn_(dsn), file_(file) {}
  std::string prefix_, dsn_, file_;
};

}  // namespace korvane::test
