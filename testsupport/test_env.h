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

// The full path of the SQLite ODBC driver (Debian package libsqliteodbc): the driver directory of
// the system's multiarch library directory, or of the other usual library directories, or the
// absolute path that unixODBC's odbcinst lists for it; empty when there is none.
std::string sqliteOdbcDriverPath();

// A data source of the SQLite ODBC driver for a test program: a fresh private directory (its name
// beginning with the prefix) with the driver manager's configuration files, which define the data
// source dsn over the database file of that name in the directory, and the driver manager pointed
// at them. The driver manager reads its configuration once per process, so a program makes one.
// The driver manager and the driver stay mapped, so that a leak report can name them. The
// directory, or "" with the reason.
std::string makeSqliteDataSource(const char *prefix, const char *dsn, const char *databaseFile, std::string *reason);
// Removes the configuration files, the named files of the directory and the directory.
void removeSqliteDataSource(const std::string &directory, const std::vector<std::string> &files = {});

}  // namespace korvane::test

// What the driver manager keeps for the life of the process (its parsed configuration) and the
// SQLite driver keeps of its connections are not leaks of the test program; those libraries have no
// frame pointers, so allocation stacks are unwound fully for the suppressions to see them. Written
// once at file scope by a test program that opens ODBC connections.
#define KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY                                 \
  extern "C" const char *__lsan_default_suppressions() {                        \
    return "leak:libodbc.so\nleak:libodbcinst.so\nleak:libsqlite3odbc\n";       \
  }                                                                             \
  extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace korvane::test {

}  // namespace korvane::test
