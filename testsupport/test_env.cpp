#include "testsupport/test_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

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

}  // namespace korvane::test
