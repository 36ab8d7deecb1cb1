#include "testsupport/test_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "testsupport/loopback_address.h"
#include "testsupport/test_env.h"

namespace korvane::test {

namespace {

struct Claim {
  std::string test;
  uint32_t port = 0;
  int fd = -1;
};

std::mutex claimMutex;
std::map<uint32_t, Claim> claims;  // by the first port of the range

std::string currentTestName() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  if (t == nullptr) return std::string();
  return std::string(t->test_suite_name()) + "." + t->name();
}

// True when every port of the block can be bound for UDP on the loopback address just now.
bool portsBindable(uint32_t port, uint32_t count) {
  for (uint32_t p = port; p < port + count; ++p) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return true;  // nothing to learn here: the test finds out itself
    const sockaddr_in a = loopbackTo(static_cast<int>(p));
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    if (!bound) return false;
  }
  return true;
}

// The lock of one block: an open descriptor holding an exclusive lock, or -1 when another process
// holds it (or the file cannot be had, which leaves the block to the caller's next choice).
int lockBlock(const std::string &directory, uint32_t port) {
  const std::string path = directory + "/" + std::to_string(port) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string lockDirectory() {
  const std::string directory = temporaryDirectory() + "/korvane-test-ports";
  if (::mkdir(directory.c_str(), 01777) == 0) {
    ::chmod(directory.c_str(), 01777);  // every user's test runs share it
  }
  return directory;
}

}  // namespace

uint32_t testPortSlot(const char *suite, const char *name, uint32_t blockCount) {
  uint32_t h = 2166136261u;
  for (const char *s : {suite, name}) {
    for (; *s != 0; ++s) h = (h ^ static_cast<uint8_t>(*s)) * 16777619u;
  }
  return blockCount == 0 ? 0 : h % blockCount;
}

uint32_t claimTestPorts(uint32_t first, uint32_t blockCount, uint32_t blockSize) {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = currentTestName();
  std::lock_guard<std::mutex> lock(claimMutex);
  Claim &claim = claims[first];
  if (claim.fd >= 0 && claim.test == test) {
    return claim.port;
  }
  if (claim.fd >= 0) {
    ::close(claim.fd);  // the earlier test of this process is over
    claim = Claim{};
  }
  const uint32_t start = t == nullptr ? 0 : testPortSlot(t->test_suite_name(), t->name(), blockCount);
  const std::string directory = lockDirectory();
  for (uint32_t i = 0; i < blockCount; ++i) {
    const uint32_t port = first + ((start + i) % blockCount) * blockSize;
    const int fd = lockBlock(directory, port);
    if (fd < 0) continue;
    if (!portsBindable(port, blockSize)) {
      ::close(fd);
      continue;
    }
    claim = Claim{test, port, fd};
    return port;
  }
  return 0;
}

}  // namespace korvane::test
