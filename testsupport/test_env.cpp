/*
 * Sets up what test programs need around them: a random seed that is printed, checks of what the
 * environment and the host's network allow, temporary directories, a private unixODBC
 * configuration, and child processes whose output is captured. makeOdbcConfiguration ties much of
 * this together: it finds the drivers, if need be by running odbcinst through runProgram, writes
 * two ini files into a new temporary directory and points the process's environment at them before
 * the driver libraries are mapped. It has to run before the program's first ODBC call and succeeds
 * at most once per process, which a flag enforces. A failed configuration comes back as an empty
 * directory name, and the caller removes the directory of a successful one.
 */
#include "testsupport/test_env.h"

#include "testsupport/child_status.h"
#include "testsupport/odbc_libraries.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

// Handed to posix_spawnp, so children inherit variables set here with setenv, ODBCSYSINI and
// ODBCINI included.
extern char **environ;

namespace korvane::test {

uint64_t seed() {
  uint64_t s = 0;
  const char *env = std::getenv("KORVANE_TEST_SEED");
  if (env != nullptr && *env != '\0') {
    // Base 0 takes decimal, 0x-prefixed hexadecimal and 0-prefixed octal: "0x10" gives 16 and
    // "010" gives 8. Text that is not a number gives 0.
    s = std::strtoull(env, nullptr, 0);
  } else {
    std::random_device rd;
    // random_device yields 32 bits a draw, so one draw fills the upper half and a second the
    // lower; the clock is mixed in on top.
    s = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::printf("random seed: KORVANE_TEST_SEED=%llu\n", static_cast<unsigned long long>(s));
  // Flushed at once, so that the seed needed to repeat a run is already out if the test crashes
  // later.
  std::fflush(stdout);
  return s;
}

bool inPrivateNamespace() {
  const char *env = std::getenv("KORVANE_TEST_NETNS");
  return env != nullptr && std::strcmp(env, "1") == 0;
}

// The private namespace is taken to have multicast on its loopback; elsewhere it must be declared
// with KORVANE_TEST_MULTICAST=1, since nothing is probed here.
bool loopbackMulticastAvailable() {
  if (inPrivateNamespace()) {
    return true;
  }
  const char *env = std::getenv("KORVANE_TEST_MULTICAST");
  return env != nullptr && std::strcmp(env, "1") == 0;
}

// Creating the socket is not proof enough: the kernel may support IPv6 while ::1 is not
// configured, and only bind shows that. Port 0 lets the kernel choose, so a port in use cannot
// spoil the answer.
bool ipv6LoopbackAvailable() {
  int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  a.sin6_port = 0;
  bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

std::string temporaryDirectory() {
  const char *dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string makeTemporaryDirectory(const char *prefix) {
  std::string pattern = temporaryDirectory() + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X characters in place, so it gets a writable, null-terminated copy of
  // the pattern.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  return mkdtemp(path.data()) != nullptr ? std::string(path.data()) : std::string();
}

void removeTemporaryDirectory(const std::string &directory) {
  if (directory.empty()) return;
  // The error_code overload keeps a failed removal from throwing during a test's teardown.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

namespace {

// The first readable file of that name in the ODBC driver directories: the multiarch library
// directory's, then the other usual ones; else the absolute path unixODBC's odbcinst lists for
// the entry; empty when there is none.
std::string odbcDriverPath(const char *fileName, const char *odbcinstEntry) {
  std::vector<std::string> directories;
#ifdef KORVANE_LIBRARY_ARCHITECTURE
  if (*KORVANE_LIBRARY_ARCHITECTURE != '\0') {
    directories.push_back(std::string("/usr/lib/") + KORVANE_LIBRARY_ARCHITECTURE + "/odbc");
  }
#endif
  for (const char *d : {"/usr/lib/odbc", "/usr/lib64/odbc", "/usr/local/lib/odbc"}) directories.push_back(d);
  for (const std::string &d : directories) {
    std::string path = d + "/" + fileName;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  // unixODBC's own list of drivers, when it names the driver with a full path.
  std::string listing;
  // A non-zero status covers both an odbcinst that cannot be started (-1) and one that does not
  // know the entry.
  if (runProgram({"odbcinst", "-q", "-d", "-n", odbcinstEntry}, &listing) != 0) return "";
  std::string found;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    at = end + 1;
    // The size test guards line[7]. "Driver=/usr/lib/a.so" passes and yields "/usr/lib/a.so";
    // "Driver=a.so" is skipped, because a bare name cannot be checked with access.
    if (line.compare(0, 7, "Driver=") != 0 || line.size() < 8 || line[7] != '/') continue;
    std::string path = line.substr(7);
    while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.pop_back();
    if (access(path.c_str(), R_OK) == 0) found = path;
  }
  return found;
}

bool writeFile(const std::string &path, const std::string &text) {
  FILE *out = std::fopen(path.c_str(), "we");
  if (out == nullptr) return false;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  // fclose comes first in the condition so that the file is closed even after a failed fputs; it
  // also reports errors that show only when the buffer is flushed.
  return std::fclose(out) == 0 && written;
}

// Set once the program has written its driver-manager configuration.
bool g_odbcConfigured = false;

}  // namespace

std::string sqliteOdbcDriverPath() { return odbcDriverPath("libsqlite3odbc.so", "SQLite3"); }

std::string postgresOdbcDriverPath() { return odbcDriverPath("psqlodbcw.so", "PostgreSQL Unicode"); }

bool underContinuousIntegration() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// The result is meant as an exit status: 0 lets the program go on, 1 fails it under CI, and 77
// marks it as skipped.
int exitOutsidePrivateNamespace() {
  if (inPrivateNamespace()) return 0;
  if (underContinuousIntegration()) {
    std::printf("failed: not in the tests' private namespace under CI (CI=true); domain 0's default ports are the "
                "host's, so this runs only there\n");
    return 1;
  }
  std::printf("skipped: domain 0's default ports are the host's; this runs only in the tests' private namespace\n");
  return 77;
}

std::string makeOdbcConfiguration(const char *prefix, const std::vector<SqliteDataSourceSpec> &sqlite,
                                  const PostgresDataSourceSpec *postgres, std::string *reason) {
  auto fail = [reason](const std::string &why) {
    if (reason != nullptr) *reason = why;
    return std::string();
  };
  if (g_odbcConfigured) return fail("the driver manager reads its configuration once: this program has made it");
  // Both drivers are looked up before ODBCSYSINI is set below, so odbcinst still lists the drivers
  // registered outside this configuration. A missing driver is an error only when a data source
  // needs it.
  const std::string sqliteDriver = sqliteOdbcDriverPath();
  const std::string postgresDriver = postgresOdbcDriverPath();
  if (!sqlite.empty() && sqliteDriver.empty()) {
    return fail("the SQLite ODBC driver (Debian package libsqliteodbc) is missing");
  }
  if (postgres != nullptr && postgresDriver.empty()) {
    return fail("the PostgreSQL ODBC driver (Debian package odbc-postgresql) is missing");
  }
  const std::string directory = makeTemporaryDirectory(prefix);
  if (directory.empty()) return fail("no temporary directory");
  std::string drivers;
  if (!sqliteDriver.empty()) drivers += "[SQLite3]\nDriver=" + sqliteDriver + "\n\n";
  if (!postgresDriver.empty()) {
    drivers += "[PostgreSQL Unicode]\nDriver=" + postgresDriver + "\nLogdir=" + directory + "\n\n";
  }
  std::string sources;
  for (const SqliteDataSourceSpec &d : sqlite) {
    // The database file lies inside the configuration's directory and goes away with it: with the
    // directory /tmp/korvane_x_Ab12Cd and the file x.db, the entry reads
    // Database=/tmp/korvane_x_Ab12Cd/x.db.
    sources += "[" + d.dsn + "]\nDriver=SQLite3\nDatabase=" + directory + "/" + d.databaseFile +
               "\nTimeout=" + std::to_string(d.timeoutMs) + "\n";
    if (d.wal) sources += "JournalMode=WAL\n";
    sources += "\n";
  }
  if (postgres != nullptr) {
    // The entry carries neither user nor password, so the connecting test has to supply them.
    // ConnSettings is SQL the driver runs on each new connection, which bounds lock waits in every
    // session.
    sources += "[" + postgres->dsn + "]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
               std::to_string(postgres->port) + "\nDatabase=" + postgres->database +
               "\nConnSettings=SET lock_timeout = " + std::to_string(postgres->lockTimeoutMs) + "\n\n";
  }
  if (!writeFile(directory + "/odbcinst.ini", drivers) || !writeFile(directory + "/odbc.ini", sources)) {
    removeOdbcConfiguration(directory);
    return fail("cannot write the driver manager's configuration");
  }
  setenv("ODBCSYSINI", directory.c_str(), 1);
  setenv("ODBCINI", (directory + "/odbc.ini").c_str(), 1);
  // Mapped once the configuration is in place: psqlODBC reads its log directory as it loads.
  if (const std::string why = keepOdbcLibrariesMapped(sqlite.empty() ? "" : sqliteDriver,
                                                      postgres == nullptr ? "" : postgresDriver);
      !why.empty()) {
    // The variables must not go on naming a directory that is about to be removed.
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
    removeOdbcConfiguration(directory);
    return fail(why);
  }
  // Set only on full success, so a failed attempt may be repeated. Removing the configuration does
  // not clear it.
  g_odbcConfigured = true;
  return directory;
}

void removeOdbcConfiguration(const std::string &directory) { removeTemporaryDirectory(directory); }

std::string makeSqliteDataSource(const char *prefix, const char *dsn, const char *databaseFile, std::string *reason) {
  return makeOdbcConfiguration(prefix, {SqliteDataSourceSpec{dsn, databaseFile}}, nullptr, reason);
}

void removeSqliteDataSource(const std::string &directory) { removeOdbcConfiguration(directory); }

int runProgram(const std::vector<std::string> &argv, std::string *output, const std::string &workingDirectory) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copies dup2 makes as descriptors 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  std::vector<char *> args;
  // The pointers borrow argv's strings, which outlive the spawn call.
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or read would never see end of file.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string text;
  char buffer[4096];
  // The output is drained before waitpid: a child that fills the pipe would block and never exit
  // if the parent waited first. Reading ends once the last holder of the write end closes it, so a
  // background process that inherited it prolongs the call.
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Reached only once the child has been reaped; on the -1 returns above, *output keeps its old
  // content.
  if (output != nullptr) *output = text;
  return shellStatus(status);
}

int runSqliteShell(const std::string &databaseFile, const std::string &sql, std::string *output) {
  // posix_spawnp reports a missing program as a failed start.
  return runProgram({"sqlite3", "-batch", databaseFile, sql}, output);
}

}  // namespace korvane::test
