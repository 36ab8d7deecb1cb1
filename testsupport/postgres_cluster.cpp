#include "testsupport/postgres_cluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

extern char **environ;

namespace korvane::test {

namespace {

// Debian's PostgreSQL 15 server programs.
constexpr const char *kServerBin = "/usr/lib/postgresql/15/bin/";
constexpr const char *kServerUser = "postgres";

PostgresClusterEnvironment *g_installed = nullptr;

bool executable(const std::string &path) { return access(path.c_str(), X_OK) == 0; }

// A port of 127.0.0.1 that no socket holds now (the system's choice for port 0); 0 when none.
uint16_t freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

// 24 hexadecimal characters from the system's random source.
std::string randomPassword() {
  std::random_device random;
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  while (text.size() < 24) {
    unsigned v = random();
    for (int i = 0; i < 8 && text.size() < 24; ++i, v >>= 4) text.push_back(kDigits[v & 0xF]);
  }
  return text;
}

// The last lines of a program's output, for a failure's reason.
std::string tail(const std::string &text) {
  return text.size() <= 600 ? text : "..." + text.substr(text.size() - 600);
}

}  // namespace

PostgresClusterEnvironment *PostgresClusterEnvironment::install(const PostgresClusterOptions &options) {
  if (g_installed != nullptr) return g_installed;
  g_installed = new PostgresClusterEnvironment(options);
  ::testing::AddGlobalTestEnvironment(g_installed);
  return g_installed;
}

PostgresClusterEnvironment *PostgresClusterEnvironment::installed() { return g_installed; }

std::vector<std::string> PostgresClusterEnvironment::asServerUser(const std::vector<std::string> &argv) const {
  if (geteuid() != 0) return argv;
  std::vector<std::string> wrapped = {"runuser", "-u", kServerUser, "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

void PostgresClusterEnvironment::SetUp() {
  // What the cluster needs, by Debian package.
  std::vector<std::string> missing;
  const std::string bin = kServerBin;
  if (!executable(bin + "initdb") || !executable(bin + "pg_ctl") || !executable(bin + "psql")) {
    missing.push_back("postgresql");
  }
  if (postgresOdbcDriverPath().empty()) missing.push_back("odbc-postgresql");
  if (!options_.sqlite.empty() && sqliteOdbcDriverPath().empty()) missing.push_back("libsqliteodbc");
  const bool root = geteuid() == 0;
  const passwd *server = root ? getpwnam(kServerUser) : getpwuid(geteuid());
  if (server == nullptr && std::find(missing.begin(), missing.end(), "postgresql") == missing.end()) {
    missing.push_back("postgresql");
  }
  if (!missing.empty()) {
    reason_ = "missing Debian packages:";
    for (const std::string &p : missing) reason_ += " " + p;
    // The SQLite data sources of the program still work.
    if (!options_.sqlite.empty()) {
      std::string why;
      configurationDirectory_ = makeOdbcConfiguration(options_.prefix.c_str(), options_.sqlite, nullptr, &why);
    }
    return;
  }
  user_ = server->pw_name;
  const uid_t serverUid = server->pw_uid;
  const gid_t serverGid = server->pw_gid;
  clusterDirectory_ = makeTemporaryDirectory((options_.prefix + "cluster_").c_str());
  if (clusterDirectory_.empty()) {
    reason_ = "no temporary directory for the cluster";
    return;
  }
  // The server's user owns the directory (a root-private one shuts the server out).
  if ((root && chown(clusterDirectory_.c_str(), serverUid, serverGid) != 0) ||
      chmod(clusterDirectory_.c_str(), 0700) != 0) {
    reason_ = "cannot hand the cluster directory to " + user_ + ": " + std::strerror(errno);
    return;
  }
  password_ = randomPassword();
  const std::string pwfile = clusterDirectory_ + "/pw";
  int fd = open(pwfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && write(fd, password_.data(), password_.size()) ==
                                      static_cast<ssize_t>(password_.size()) &&
                       write(fd, "\n", 1) == 1;
  const bool handed = fd >= 0 && (!root || fchown(fd, serverUid, serverGid) == 0);
  if (fd >= 0) close(fd);
  if (!written || !handed) {
    reason_ = "cannot write the cluster's password file";
    return;
  }
  std::string output;
  if (runProgram(asServerUser({bin + "initdb", "-D", clusterDirectory_ + "/data", "--auth-local=peer",
                               "--auth-host=scram-sha-256", "--pwfile=" + pwfile}),
                 &output, clusterDirectory_) != 0) {
    reason_ = "initdb failed: " + tail(output);
    return;
  }
  // A port another process takes between the choice and the start gives another try.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    port_ = freeLoopbackPort();
    if (port_ == 0) break;
    const std::string serverOptions = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                                      " -c unix_socket_directories=" + clusterDirectory_;
    running_ = runProgram(asServerUser({bin + "pg_ctl", "-D", clusterDirectory_ + "/data", "-l",
                                        clusterDirectory_ + "/log", "-w", "-o", serverOptions, "start"}),
                          &output, clusterDirectory_) == 0;
  }
  if (!running_) {
    reason_ = "pg_ctl start failed: " + tail(output);
    return;
  }
  PostgresDataSourceSpec source{options_.dsn, options_.database, port_, options_.lockTimeoutMs};
  std::string why;
  configurationDirectory_ = makeOdbcConfiguration(options_.prefix.c_str(), options_.sqlite, &source, &why);
  if (configurationDirectory_.empty()) {
    reason_ = why;
    stop();
    return;
  }
  startWatchdog();
}

namespace {

// A word for the shell: in single quotes, each single quote closed, escaped and reopened.
std::string shellWord(const std::string &word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

void PostgresClusterEnvironment::startWatchdog() {
  // A socket pair rather than a pipe: the "done" line is sent without SIGPIPE should the watchdog
  // be gone. Close-on-exec, so that no other child of the program keeps the watchdog waiting.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  // The shell reads a line: TearDown sends "done" when it has cleaned up itself; the program's end
  // without it closes the pipe empty, and the shell stops the server at once and removes what the
  // run made.
  std::string script = "read line; [ -n \"$line\" ] && exit 0;";
  for (const std::string &arg : asServerUser({std::string(kServerBin) + "pg_ctl", "-D", clusterDirectory_ + "/data",
                                              "-m", "immediate", "-w", "stop"})) {
    script += " " + shellWord(arg);
  }
  script += "; rm -rf " + shellWord(clusterDirectory_) + " " + shellWord(configurationDirectory_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: a kill of the test's process group leaves it to clean up.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const char *argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    return;
  }
  watchdog_ = pid;
  watchdogPipe_ = fds[1];
}

void PostgresClusterEnvironment::endWatchdog() {
  if (watchdogPipe_ >= 0) {
    const ssize_t written = send(watchdogPipe_, "done\n", 5, MSG_NOSIGNAL);
    (void)written;  // a watchdog already gone has nothing to do
    close(watchdogPipe_);
  }
  watchdogPipe_ = -1;
  if (watchdog_ > 0) {
    int status = 0;
    while (waitpid(watchdog_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  watchdog_ = -1;
}

void PostgresClusterEnvironment::stop() {
  if (running_) {
    std::string output;
    runProgram(asServerUser({std::string(kServerBin) + "pg_ctl", "-D", clusterDirectory_ + "/data", "-m", "fast",
                             "-w", "stop"}),
               &output, clusterDirectory_);
    running_ = false;
  }
}

void PostgresClusterEnvironment::TearDown() {
  stop();
  if (!clusterDirectory_.empty()) {
    removeTemporaryDirectory(clusterDirectory_);
    clusterDirectory_.clear();
  }
  if (!configurationDirectory_.empty()) {
    removeOdbcConfiguration(configurationDirectory_);
    configurationDirectory_.clear();
  }
  // Nothing is left for the watchdog: it is told so and ends.
  endWatchdog();
  password_.assign(password_.size(), '\0');
  password_.clear();
}

int PostgresClusterEnvironment::psql(const std::string &database, const std::string &sql, std::string *output) {
  if (!running_) return -1;
  return runProgram(asServerUser({std::string(kServerBin) + "psql", "-X", "-q", "-A", "-t", "-F", "|", "-v",
                                  "ON_ERROR_STOP=1", "-h", clusterDirectory_, "-p", std::to_string(port_), "-d",
                                  database, "-c", sql}),
                    output, clusterDirectory_);
}

int PostgresClusterEnvironment::psql(const std::string &sql, std::string *output) {
  return psql(options_.database, sql, output);
}

bool PostgresClusterEnvironment::recreateDatabase(std::string *error) {
  std::string output;
  // The name is the program's own; quoted as an identifier all the same.
  const std::string name = "\"" + options_.database + "\"";
  if (psql("postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", &output) != 0 ||
      psql("postgres", "CREATE DATABASE " + name, &output) != 0) {
    if (error != nullptr) *error = output;
    return false;
  }
  return true;
}

}  // namespace korvane::test
