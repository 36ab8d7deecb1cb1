#include "testsupport/test_env.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace korvane::test {

uint64_t seed() {
  uint64_t s = 0;
  const char *env = std::getenv("KORVANE_TEST_SEED");
  if (env != nullptr && *env != '\0') {
    s = std::strtoull(env, nullptr, 0);
  } else {
    std::random_device rd;
    s = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::printf("random seed: KORVANE_TEST_SEED=%llu\n", static_cast<unsigned long long>(s));
  std::fflush(stdout);
  return s;
}

bool inPrivateNamespace() {
  const char *env = std::getenv("KORVANE_TEST_NETNS");
  return env != nullptr && std::strcmp(env, "1") == 0;
}

bool loopbackMulticastAvailable() {
  if (inPrivateNamespace()) {
    return true;
  }
  const char *env = std::getenv("KORVANE_TEST_MULTICAST");
  return env != nullptr && std::strcmp(env, "1") == 0;
}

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
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  return mkdtemp(path.data()) != nullptr ? std::string(path.data()) : std::string();
}

std::string sqliteOdbcDriverPath() {
  static const char kDriver[] = "libsqlite3odbc.so";
  std::vector<std::string> directories;
#ifdef KORVANE_LIBRARY_ARCHITECTURE
  if (*KORVANE_LIBRARY_ARCHITECTURE != '\0') {
    directories.push_back(std::string("/usr/lib/") + KORVANE_LIBRARY_ARCHITECTURE + "/odbc");
  }
#endif
  for (const char *d : {"/usr/lib/odbc", "/usr/lib64/odbc", "/usr/local/lib/odbc"}) directories.push_back(d);
  for (const std::string &d : directories) {
    std::string path = d + "/" + kDriver;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  // unixODBC's own list of drivers, when it names the driver with a full path.
  FILE *listing = popen("odbcinst -q -d -n SQLite3 2>/dev/null", "re");
  if (listing == nullptr) return "";
  std::string found;
  char line[512];
  while (std::fgets(line, sizeof line, listing) != nullptr) {
    if (std::strncmp(line, "Driver=", 7) != 0 || line[7] != '/') continue;
    std::string path(line + 7);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' ')) path.pop_back();
    if (access(path.c_str(), R_OK) == 0) found = path;
  }
  pclose(listing);
  return found;
}

std::string makeSqliteDataSource(const char *prefix, const char *dsn, const char *databaseFile, std::string *reason) {
  auto fail = [reason](const std::string &why) {
    if (reason != nullptr) *reason = why;
    return std::string();
  };
  const std::string driver = sqliteOdbcDriverPath();
  if (driver.empty()) return fail("the SQLite ODBC driver (Debian package libsqliteodbc) is missing");
  const std::string directory = makeTemporaryDirectory(prefix);
  if (directory.empty()) return fail("no temporary directory");
  // unixODBC's driver manager, by its versioned name or else its plain one.
  const bool managerLoads = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NODELETE) != nullptr ||
                            dlopen("libodbc.so", RTLD_NOW | RTLD_NODELETE) != nullptr;
  if (!managerLoads || dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
    return fail("the driver manager or the driver does not load");
  }
  const struct {
    const char *name;
    std::string text;
  } files[] = {
      {"/odbcinst.ini", "[KorvaneSQLite]\nDriver=" + driver + "\n"},
      {"/odbc.ini", std::string("[") + dsn + "]\nDriver=KorvaneSQLite\nDatabase=" + directory + "/" + databaseFile +
                        "\nTimeout=5000\n"},
  };
  for (const auto &f : files) {
    FILE *out = std::fopen((directory + f.name).c_str(), "we");
    if (out == nullptr) return fail(std::string("cannot write ") + f.name);
    std::fputs(f.text.c_str(), out);
    std::fclose(out);
  }
  setenv("ODBCSYSINI", directory.c_str(), 1);
  setenv("ODBCINI", (directory + "/odbc.ini").c_str(), 1);
  return directory;
}

void removeSqliteDataSource(const std::string &directory, const std::vector<std::string> &files) {
  for (const char *f : {"/odbcinst.ini", "/odbc.ini"}) unlink((directory + f).c_str());
  for (const std::string &f : files) unlink((directory + "/" + f).c_str());
  rmdir(directory.c_str());
}

}  // namespace korvane::test
