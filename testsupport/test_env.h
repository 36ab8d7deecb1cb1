// What a test may assume of the machine it runs on.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::test {

// The seed of a randomized test: KORVANE_TEST_SEED when set, else a fresh one. Printed either way,
// so a failing run can be repeated.
uint64_t seed();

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

}  // namespace korvane::test
