#include "platform/host.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/interfaces.h"
#include "platform/md5.h"
#include "platform/tests/log_capture.h"
#include "testsupport/child_process.h"

#include "testsupport/hex.h"
#include "testsupport/test_env.h"

namespace {


using korvane::test::hexOf;

// An interface list built by a test, handed out in place of getifaddrs.
class FakeInterfaces {
 public:
  void link(const char *name, int index, unsigned short type, std::vector<uint8_t> hw) {
    sockaddr_ll ll{};
    ll.sll_family = AF_PACKET;
    ll.sll_ifindex = index;
    ll.sll_hatype = type;
    ll.sll_halen = static_cast<unsigned char>(hw.size());
    if (!hw.empty()) {
      std::memcpy(ll.sll_addr, hw.data(), std::min(hw.size(), sizeof ll.sll_addr));
    }
    add(name, &ll, sizeof ll);
  }
  void ipv4(const char *name, const char *address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, address, &in.sin_addr);
    add(name, &in, sizeof in);
  }
  void ipv6(const char *name, const char *address) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &in6.sin6_addr);
    add(name, &in6, sizeof in6);
  }
  void install() {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i].ifa_next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
    }
    current_ = this;
    QEXOsapiInterfaces_setSource(&get, &release);
  }
  static int outstanding() { return outstanding_; }

 private:
  void add(const char *name, const void *address, size_t size) {
    names_.emplace_back(name);
    addresses_.emplace_back();
    std::memcpy(&addresses_.back(), address, size);
    ifaddrs node{};
    node.ifa_name = const_cast<char *>(names_.back().c_str());
    node.ifa_addr = reinterpret_cast<sockaddr *>(&addresses_.back());
    nodes_.push_back(node);
  }
  static int get(ifaddrs **list) {
    ++outstanding_;
    *list = current_->nodes_.empty() ? nullptr : &current_->nodes_[0];
    return 0;
  }
  static void release(ifaddrs *) { --outstanding_; }

  std::deque<std::string> names_;
  std::deque<sockaddr_storage> addresses_;
  std::vector<ifaddrs> nodes_;
  static inline FakeInterfaces *current_ = nullptr;
  static inline int outstanding_ = 0;
};

const std::vector<uint8_t> kZeroMac = {0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kMacA = {0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
const std::vector<uint8_t> kMacB = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};

class HostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QEXOsapiInterfaces_setSource(nullptr, nullptr);
    EXPECT_EQ(0, FakeInterfaces::outstanding()) << "every interface list read is released";
  }
  korvane::test::LogCapture log_;
};

TEST_F(HostTest, WithoutHardwareAddressTheUniqueIdIsTheDefault) {
  FakeInterfaces f;
  f.link("lo", 1, ARPHRD_LOOPBACK, kZeroMac);
  f.ipv4("lo", "127.0.0.1");
  f.link("tun0", 2, ARPHRD_NONE, {});
  f.ipv4("tun0", "10.8.0.1");
  f.link("sit0", 3, ARPHRD_SIT, {0, 0, 0, 0});
  f.link("dummy0", 4, ARPHRD_ETHER, kZeroMac);  // an Ethernet link whose address is all zero
  f.install();

  uint8_t hw[8];
  std::memset(hw, 0, sizeof hw);
  QEXOsapiHost_getHWAddressEx(hw, 0);
  EXPECT_EQ("0000000000000000", hexOf(hw, 8, ""));
  QEXOsapiHost_getHWAddress(hw);
  EXPECT_EQ("0000000000000000", hexOf(hw, 8, ""));

  log_.clear();
  uint8_t id[16];
  std::memset(id, 0xEE, sizeof id);
  QEXOsapiHost_getUniqueId(id);
  EXPECT_EQ("7f000001000000000000000000000000", hexOf(id, 16, ""));
  EXPECT_TRUE(log_.contains("no hardware address was found, using default host-id"));
}

TEST_F(HostTest, AddressedAdapterSkipsLoopbackAddressesInIndexOrder) {
  FakeInterfaces f;
  // Listed out of index order: the adapters are taken by index.
  f.link("eth1", 3, ARPHRD_ETHER, kMacB);
  f.link("lo", 1, ARPHRD_LOOPBACK, kZeroMac);
  f.link("eth0", 2, ARPHRD_ETHER, kMacA);
  f.link("br0", 4, ARPHRD_ETHER, {0x0e, 1, 2, 3, 4, 5});
  f.ipv4("lo", "127.0.0.1");
  f.ipv4("eth0", "192.168.55.101");  // treated like loopback
  f.ipv4("eth1", "10.1.2.3");
  f.ipv4("br0", "10.9.9.9");
  f.install();

  uint8_t hw[8];
  std::memset(hw, 0xEE, sizeof hw);
  QEXOsapiHost_getHWAddress(hw);
  EXPECT_EQ("525400123456" "0000", hexOf(hw, 8, ""));
  EXPECT_TRUE(log_.contains("skipped interface lo, (loopback interface)"));
  EXPECT_TRUE(log_.contains("skipped interface eth0, (loopback interface)"));

  // The Ethernet form looks at neither addresses nor loopback: the first Ethernet link by index.
  std::memset(hw, 0xEE, sizeof hw);
  QEXOsapiHost_getHWAddressEx(hw, 0);
  EXPECT_EQ("0242ac110002" "0000", hexOf(hw, 8, ""));
}

TEST_F(HostTest, AddressedAdapterTakesIPv6AndSkipsAdaptersWithoutHardwareAddress) {
  FakeInterfaces f;
  f.link("lo", 1, ARPHRD_LOOPBACK, kZeroMac);
  f.ipv6("lo", "::1");
  f.link("tun0", 2, ARPHRD_NONE, {});
  f.ipv6("tun0", "2001:db8::5");
  f.link("wlan0", 3, ARPHRD_ETHER, kMacB);
  f.ipv6("wlan0", "fe80::1");  // loopback by this system's rule
  f.link("eth0", 4, ARPHRD_ETHER, kMacA);
  f.ipv6("eth0", "2001:db8::7");
  f.link("eth1", 5, ARPHRD_ETHER, kMacB);  // no address: not an addressed adapter
  f.install();
  uint8_t hw[8];
  QEXOsapiHost_getHWAddress(hw);
  EXPECT_EQ("0242ac110002" "0000", hexOf(hw, 8, ""));
  EXPECT_TRUE(log_.contains("skipped interface wlan0"));
}

TEST_F(HostTest, UniqueIdIsTheDigestOfTheHardwareAddress) {
  FakeInterfaces f;
  f.link("lo", 1, ARPHRD_LOOPBACK, kZeroMac);
  f.link("ib0", 2, ARPHRD_INFINIBAND, {1, 2, 3, 4, 5, 6, 7, 8});
  f.link("eth0", 3, ARPHRD_ETHER, kMacA);
  f.install();
  uint8_t padded[8] = {0x02, 0x42, 0xac, 0x11, 0x00, 0x02, 0, 0};
  uint8_t expected[16];
  QEXOsapiMD5_compute(expected, padded, 8);

  uint8_t id[16];
  QEXOsapiHost_getIdFromMacAddress(id);
  EXPECT_EQ(hexOf(expected, 16, ""), hexOf(id, 16, ""));
  EXPECT_TRUE(log_.contains("QEXOsapiHost_getIdFromMacAddress: Using hardware address 02:42:AC:11:00:02:00:00 to generate "
                     "unique host id"));
  QEXOsapiHost_getUniqueId(id);
  EXPECT_EQ(hexOf(expected, 16, ""), hexOf(id, 16, ""));
}

TEST_F(HostTest, HostIdFromInterfaceAddresses) {
  {
    FakeInterfaces f;
    f.ipv4("lo", "127.0.0.1");
    f.ipv6("eth0", "2001:db8::1:a0b:c0d");
    f.install();
    log_.clear();
    EXPECT_EQ(QEXOsapiHost_DEFAULT_HOST_ID, QEXOsapiHost_getId(QEXOsapiHost_ID_SOURCE_IPV4));
    EXPECT_TRUE(log_.contains("no valid interface was found, using default host-id (0X7F000001)"));
    // IPv6: the last four bytes as they lie in memory.
    const uint8_t tail[4] = {0x0a, 0x0b, 0x0c, 0x0d};
    uint32_t expected;
    std::memcpy(&expected, tail, 4);
    EXPECT_EQ(expected, QEXOsapiHost_getHostId());
  }
  {
    FakeInterfaces f;
    f.ipv4("lo", "127.0.0.1");
    f.ipv4("eth0", "192.168.55.101");
    f.ipv4("eth1", "10.1.2.3");
    f.ipv6("eth1", "2001:db8::9");
    f.install();
    EXPECT_EQ(0x0A010203u, QEXOsapiHost_getHostId());
    EXPECT_EQ(0x0A010203u, QEXOsapiHost_getId(QEXOsapiHost_ID_SOURCE_IPV4));
  }
  {
    FakeInterfaces f;
    f.ipv6("lo", "::1");
    f.install();
    EXPECT_EQ(QEXOsapiHost_DEFAULT_HOST_ID, QEXOsapiHost_getHostId());
    EXPECT_EQ(QEXOsapiHost_DEFAULT_HOST_ID, QEXOsapiHost_getId(0));
  }
}

TEST_F(HostTest, LoopbackAddresses) {
  struct Case {
    int family;
    const char *address;
    int loopback;
  } cases[] = {
      {AF_INET, "127.0.0.1", 1},     {AF_INET, "127.255.1.2", 1},   {AF_INET, "192.168.55.101", 1},
      {AF_INET, "192.168.55.100", 0}, {AF_INET, "10.0.0.1", 0},      {AF_INET, "128.0.0.1", 0},
      {AF_INET6, "::1", 1},          {AF_INET6, "fe80::1", 1},      {AF_INET6, "fe80::2", 0},
      {AF_INET6, "::", 0},           {AF_INET6, "2001:db8::1", 0},
  };
  for (const Case &c : cases) {
    sockaddr_storage s{};
    if (c.family == AF_INET) {
      auto *in = reinterpret_cast<sockaddr_in *>(&s);
      in->sin_family = AF_INET;
      inet_pton(AF_INET, c.address, &in->sin_addr);
    } else {
      auto *in6 = reinterpret_cast<sockaddr_in6 *>(&s);
      in6->sin6_family = AF_INET6;
      inet_pton(AF_INET6, c.address, &in6->sin6_addr);
    }
    EXPECT_EQ(c.loopback, QEXOsapiHost_isLoopbackInterface(reinterpret_cast<sockaddr *>(&s))) << c.address;
  }
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  EXPECT_EQ(0, QEXOsapiHost_isLoopbackInterface(reinterpret_cast<sockaddr *>(&other)));
  EXPECT_EQ(0, QEXOsapiHost_isLoopbackInterface(nullptr));
  EXPECT_TRUE(log_.contains("!precondition"));
}

std::string prefixHex() {
  uint8_t p[12];
  QEXOsapiHost_generateGuidPrefix(p);
  return hexOf(p, 12, "");
}

KORVANE_CHILD_MODE(guid_prefix) {
  // Writes one prefix, made with the same output buffer address as the parent's, into the file.
  FILE *f = std::fopen(argv[0], "we");
  if (f == nullptr) {
    return 1;
  }
  std::fputs(prefixHex().c_str(), f);
  std::fclose(f);
  return 0;
}

TEST_F(HostTest, GuidPrefixesDifferAcrossCallsAndProcesses) {
  std::vector<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    seen.push_back(prefixHex());
  }
  std::string pattern = korvane::test::temporaryDirectory() + "/korvane_guid_XXXXXX";
  std::vector<char> storage(pattern.begin(), pattern.end());
  storage.push_back('\0');
  char *path = storage.data();
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (int child = 0; child < 3; ++child) {
    pid_t pid = korvane::test::spawnChild("guid_prefix", {path});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, korvane::test::waitChild(pid));
    FILE *f = std::fopen(path, "re");
    ASSERT_NE(nullptr, f);
    char text[64] = {};
    ASSERT_NE(nullptr, std::fgets(text, sizeof text, f));
    std::fclose(f);
    ASSERT_EQ(24u, std::strlen(text));
    seen.emplace_back(text);
  }
  unlink(path);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end())) << "a prefix repeated";
}

TEST_F(HostTest, HostNameAndTheRealInterfaceList) {
  char name[256];
  ASSERT_EQ(0, QEXOsapiHost_getHostName(name, sizeof name));
  char expected[256];
  ASSERT_EQ(0, gethostname(expected, sizeof expected));
  EXPECT_STREQ(expected, name);
  char tiny[2];
  EXPECT_EQ(-1, QEXOsapiHost_getHostName(tiny, 0));
  EXPECT_EQ(-1, QEXOsapiHost_getHostName(nullptr, 10));

  // Whatever this machine has: a unique id that is the default exactly when no hardware address
  // was found, else the digest of that address.
  uint8_t hw[8] = {};
  QEXOsapiHost_getHWAddressEx(hw, 0);
  uint8_t id[16];
  QEXOsapiHost_getUniqueId(id);
  static const uint8_t kNone[8] = {};
  if (std::memcmp(hw, kNone, 8) == 0) {
    EXPECT_EQ("7f000001000000000000000000000000", hexOf(id, 16, ""));
  } else {
    uint8_t expectedId[16];
    QEXOsapiMD5_compute(expectedId, hw, 8);
    EXPECT_EQ(hexOf(expectedId, 16, ""), hexOf(id, 16, ""));
  }
  EXPECT_NE(0u, QEXOsapiHost_getHostId());
}

TEST_F(HostTest, FunctionPointersFromLibraries) {
  auto fn = reinterpret_cast<size_t (*)(const char *)>(QEXOsapi_getFunctionPtr("libc.so.6", "strlen"));
  ASSERT_NE(nullptr, fn);
  EXPECT_EQ(5u, fn("hello"));

  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapi_getFunctionPtr("libc.so.6", "noSuchFunctionHere"));
  EXPECT_TRUE(log_.contains("OS dlsym() failure"));
  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapi_getFunctionPtr("libkorvane_no_such_library.so", "f"));
  EXPECT_TRUE(log_.contains("OS dlopen() failure"));
  EXPECT_EQ(nullptr, QEXOsapi_getFunctionPtr(nullptr, "f"));
}

}  // namespace

namespace {

TEST(RandomDuration, StaysWithinTheMaximumOverItsWholeRange) {
  struct Case {
    QEXNtpTime maximum;
  } cases[] = {
      {{0, 0}}, {{0, 1}}, {{0, 0x7FFFFFFFu}}, {{0, 0xFFFFFFFFu}}, {{1, 0x80000000u}}, {{5, 0}}, {{2, 0xC0000000u}},
      {{0x7FFFFFFE, 0xFFFFFFFFu}},
  };
  for (const Case &c : cases) {
    uint64_t max = static_cast<uint64_t>(c.maximum.sec) << 32 | c.maximum.frac;
    bool upperHalf = false;
    for (int i = 0; i < 2000; ++i) {
      QEXNtpTime d = {-7, 7};
      QEXOsapiUtility_getRandomDuration(&d, &c.maximum);
      ASSERT_GE(d.sec, 0);
      uint64_t v = static_cast<uint64_t>(d.sec) << 32 | d.frac;
      ASSERT_LE(v, max) << "maximum {" << c.maximum.sec << ", " << c.maximum.frac << "} gave {" << d.sec << ", "
                        << d.frac << "}";
      upperHalf = upperHalf || v > max / 2;
    }
    // The draw reaches the upper half of the range (a signed 32-bit draw of the fraction would not).
    EXPECT_TRUE(max == 0 || upperHalf) << c.maximum.sec << "." << c.maximum.frac;
  }
  QEXNtpTime zero = {0, 0};
  QEXNtpTime d = {3, 3};
  QEXOsapiUtility_getRandomDuration(&d, &zero);
  EXPECT_EQ(0, d.sec);
  EXPECT_EQ(0u, d.frac);
  QEXNtpTime negative = {-1, 0};
  QEXOsapiUtility_getRandomDuration(&d, &negative);
  EXPECT_EQ(0, d.sec);
  EXPECT_EQ(0u, d.frac);
}

TEST(RandomDuration, DrawsDifferAndCoverTheSeconds) {
  QEXNtpTime maximum = {3, 0};
  int seconds[4] = {};
  for (int i = 0; i < 400; ++i) {
    QEXNtpTime d;
    QEXOsapiUtility_getRandomDuration(&d, &maximum);
    ASSERT_GE(d.sec, 0);
    ASSERT_LE(d.sec, 3);
    if (d.sec == 3) {
      ASSERT_EQ(0u, d.frac);
    }
    ++seconds[d.sec];
  }
  // Seconds 0, 1 and 2 each hold a third of the range.
  for (int s = 0; s < 3; ++s) {
    EXPECT_GT(seconds[s], 50) << s;
  }
}

}  // namespace
