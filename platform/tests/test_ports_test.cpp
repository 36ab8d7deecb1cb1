// The port blocks that tests running side by side claim: a block another process holds, or whose
// port is bound elsewhere, is passed over; claims within one test give the same block.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "testsupport/test_env.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

constexpr uint32_t kFirst = 20000;  // a range of this test's own
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kSize = 4;

uint32_t hashedBlock() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  return kFirst + testPortSlot(t->test_suite_name(), t->name(), kBlocks) * kSize;
}

TEST(TestPorts, TheSameTestGetsTheSameBlockAndItsNamesBlockWhenFree) {
  const uint32_t port = claimTestPorts(kFirst, kBlocks, kSize);
  ASSERT_NE(0u, port);
  EXPECT_EQ(0u, (port - kFirst) % kSize);
  EXPECT_EQ(port, claimTestPorts(kFirst, kBlocks, kSize));
}

// A lock held through another open file is what another test process holding the block looks like.
TEST(TestPorts, ABlockLockedElsewhereIsPassedOver) {
  const uint32_t hashed = hashedBlock();
  const std::string path = temporaryDirectory() + "/korvane-test-ports/" + std::to_string(hashed) + ".lock";
  claimTestPorts(kFirst + kBlocks * kSize, 1, kSize);  // makes the directory
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    GTEST_SKIP() << "another test run holds block " << hashed;
  }
  const uint32_t port = claimTestPorts(kFirst, kBlocks, kSize);
  ::close(fd);
  EXPECT_NE(hashed, port);
  EXPECT_NE(0u, port);
}

TEST(TestPorts, ABlockWithABoundPortIsPassedOver) {
  const uint32_t hashed = hashedBlock();
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(hashed + 2));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
    ::close(s);
    GTEST_SKIP() << "port " << hashed + 2 << " is in use";
  }
  const uint32_t port = claimTestPorts(kFirst, kBlocks, kSize);
  ::close(s);
  EXPECT_NE(hashed, port);
  EXPECT_NE(0u, port);
}

}  // namespace
}  // namespace korvane::test
