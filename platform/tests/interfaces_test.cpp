/*
 * Checks the interface list query for IPv4 and IPv6 against a fake set of interfaces, and once
 * against the host's real ones. List plays the caller: it keeps the raw buffer and the description
 * array between queries, so the tests can see when these are filled, reused, replaced or given up
 * after a failure. The expected flags and counts follow from the fixture's interfaces, each of
 * which stands for one rule of the two lists. Log_ captures the messages, which show why an entry
 * was skipped or a call refused.
 */
#include "platform/interfaces.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/fake_interfaces.h"
#include "platform/tests/log_capture.h"

namespace {

using korvane::test::addressText;
using korvane::test::FakeInterfaces;

constexpr uint32_t UP = QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP;
constexpr uint32_t BROADCAST = QEX_OSAPI_SOCKET_INTERFACE_FLAG_BROADCAST;
constexpr uint32_t LOOPBACK = QEX_OSAPI_SOCKET_INTERFACE_FLAG_LOOPBACK;
constexpr uint32_t POINTOPOINT = QEX_OSAPI_SOCKET_INTERFACE_FLAG_POINTOPOINT;
constexpr uint32_t MULTICAST = QEX_OSAPI_SOCKET_INTERFACE_FLAG_MULTICAST;
constexpr uint32_t RUNNING = QEX_OSAPI_SOCKET_INTERFACE_FLAG_RUNNING;
// Linux's dormant flag, bit 17, which net/if.h does not define.
constexpr unsigned int kDormant = 0x20000;

// A caller's list, freed at the end.
struct List {
  void *buffer = nullptr;
  int size = 0;
  QEXOsapiSocket_InterfaceDescription *interfaces = nullptr;
  int count = 0;
  // Hands over the current size and count with their pointers. A test that puts its own values
  // into these fields must reset them before this runs, or memory that is not the list's would be
  // freed.
  ~List() { QEXOsapiSocket_freeInterfaces(size, buffer, count, interfaces); }
  // Passes the same four fields each time, so a second call offers the buffers of the first one
  // for reuse.
  int get(int family, uint32_t required, int logSkipped = 1) {
    return QEXOsapiInterfaces_getInterfaces(&buffer, &size, &interfaces, &count, family, required, logSkipped, -1);
  }
  // Compares address texts one by one and returns null if none matches. The result points into the
  // array, so it must not be used after another get.
  const QEXOsapiSocket_InterfaceDescription *find(const std::string &address) const {
    for (int i = 0; i < count; ++i) {
      if (addressText(interfaces[i]) == address) {
        return &interfaces[i];
      }
    }
    return nullptr;
  }
};

class InterfacesTest : public ::testing::Test {
 protected:
  // IPv4 finds five interfaces with an address: lo, eth0, eth1, ppp0 and sit0. IPv6 finds four:
  // lo, eth0, eth1 and wlan0, because the tunnel sit0 is left out. eth1 is down, wlan0 is up but
  // dormant and not running, and noaddr must appear in neither list.
  void SetUp() override {
    fake_.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"127.0.0.1", "::1"}, ARPHRD_LOOPBACK);
    fake_.add("eth0", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING,
              {"10.1.0.5", "10.1.0.6", "fe80::1:5", "2001:db8::5"});
    fake_.add("eth1", 3, IFF_BROADCAST | IFF_MULTICAST, {"10.2.0.7", "fe80::2:7"});
    fake_.add("ppp0", 4, IFF_UP | IFF_POINTOPOINT | IFF_RUNNING | IFF_NOARP, {"10.3.0.1"}, ARPHRD_PPP);
    fake_.add("sit0", 5, IFF_UP | IFF_RUNNING | IFF_NOARP, {"10.4.0.1", "2001:db8:4::1"}, ARPHRD_SIT);
    fake_.add("wlan0", 6, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | kDormant, {"fe80::6:1"});
    fake_.add("noaddr", 7, IFF_UP | IFF_RUNNING, {});
  }
  FakeInterfaces fake_;
  korvane::test::LogCapture log_;
};

TEST_F(InterfacesTest, IPv4ListHasOneEntryPerInterfaceWithItsFirstAddress) {
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  ASSERT_EQ(5, list.count);
  struct Expected {
    const char *address;
    uint32_t flags;
    const char *name;
  } expected[] = {
      // Loopback is reported multicast-capable; every IPv4 entry is running.
      {"127.0.0.1", UP | LOOPBACK | MULTICAST | RUNNING, "lo"},
      {"10.1.0.5", UP | BROADCAST | MULTICAST | RUNNING, "eth0"},
      // Down, but listed: no flag but UP was required.
      {"10.2.0.7", BROADCAST | MULTICAST | RUNNING, "eth1"},
      {"10.3.0.1", UP | POINTOPOINT | RUNNING, "ppp0"},
      {"10.4.0.1", UP | RUNNING, "sit0"},
  };
  // The loop relies on the list keeping the order in which SetUp added the interfaces.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i].address, addressText(list.interfaces[i])) << i;
    EXPECT_EQ(expected[i].flags, list.interfaces[i].flags) << i;
    // IPv4 entries carry the interface's name too, but no index.
    ASSERT_NE(nullptr, list.interfaces[i].name) << i;
    EXPECT_STREQ(expected[i].name, list.interfaces[i].name) << i;
    // The name must lie in the raw buffer too, so that it lives as long as the list and needs no
    // release of its own.
    EXPECT_GE(list.interfaces[i].name, static_cast<const char *>(list.buffer));
    EXPECT_LT(list.interfaces[i].name, static_cast<const char *>(list.buffer) + list.size);
    EXPECT_EQ(0, list.interfaces[i].index);
    EXPECT_EQ(AF_INET, list.interfaces[i].address->sa_family);
    // The address lives in the caller's raw buffer.
    const char *a = reinterpret_cast<const char *>(list.interfaces[i].address);
    EXPECT_GE(a, static_cast<const char *>(list.buffer));
    EXPECT_LE(a + sizeof(sockaddr_in), static_cast<const char *>(list.buffer) + list.size);
  }
  // The second IPv4 address of eth0 must not get an entry; the first one stands for the interface.
  EXPECT_EQ(nullptr, list.find("10.1.0.6"));
  EXPECT_FALSE(log_.contains("skipped"));
}

TEST_F(InterfacesTest, IPv4ListAppliesOnlyTheUpRequirement) {
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, UP | RUNNING | MULTICAST));
  // Of the five, only eth1 is dropped, for being down. sit0 stays although it lacks multicast as
  // well.
  EXPECT_EQ(4, list.count);
  EXPECT_EQ(nullptr, list.find("10.2.0.7"));
  EXPECT_NE(nullptr, list.find("10.3.0.1"));  // not multicast, still listed
  EXPECT_TRUE(log_.contains("skipped 10.2.0.7"));
  EXPECT_TRUE(log_.contains("interface 0X500010A, flag 0X1043"));  // eth0, address in memory order

  log_.clear();
  List quiet;
  // The last argument turns off the messages about skipped entries; eth1 is still left out for
  // being down.
  ASSERT_EQ(1, quiet.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, UP, 0));
  EXPECT_FALSE(log_.contains("skipped"));
}

TEST_F(InterfacesTest, IPv6ListLeavesOutTunnelsAndInterfacesWithoutAddress) {
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  ASSERT_EQ(4, list.count);
  struct Expected {
    const char *name;
    int index;
    const char *address;
    uint32_t flags;
  } expected[] = {
      {"lo", 1, "::1", UP | LOOPBACK | RUNNING},
      // The address beyond the link wins over the link-local one.
      {"eth0", 2, "2001:db8::5", UP | BROADCAST | MULTICAST | RUNNING},
      {"eth1", 3, "fe80::2:7", BROADCAST | MULTICAST},
      // Dormant counts as up, but not as running.
      {"wlan0", 6, "fe80::6:1", UP | BROADCAST | MULTICAST},
  };
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(nullptr, list.interfaces[i].name);
    EXPECT_STREQ(expected[i].name, list.interfaces[i].name);
    EXPECT_EQ(expected[i].index, list.interfaces[i].index);
    EXPECT_EQ(expected[i].address, addressText(list.interfaces[i]));
    EXPECT_EQ(expected[i].flags, list.interfaces[i].flags) << expected[i].name;
    EXPECT_EQ(AF_INET6, list.interfaces[i].address->sa_family);
  }
}

TEST_F(InterfacesTest, IPv6ListAppliesEveryRequiredFlag) {
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, UP | RUNNING | MULTICAST));
  // lo falls out for lacking multicast, which the IPv6 list does not add for loopback, eth1 for
  // being down and wlan0 for not running.
  ASSERT_EQ(1, list.count);
  EXPECT_STREQ("eth0", list.interfaces[0].name);
  EXPECT_TRUE(log_.contains("skipped lo"));
  EXPECT_TRUE(log_.contains("skipped wlan0"));
  EXPECT_TRUE(log_.contains("interface eth0: addr=2001:db8::5, flag 0X33"));
  EXPECT_FALSE(log_.contains("skipped sit0"));  // tunnels are left out silently

  // The adapter query over IPv4 addresses keeps the IPv6 list's rules.
  List v4;
  ASSERT_EQ(1, QEXOsapiInterfaces_getIPv6Interfaces(AF_INET, &v4.buffer, &v4.size, &v4.interfaces, &v4.count,
                                                    UP, 0));
  // lo, eth0 and ppp0 remain: eth1 is not up, sit0 is a tunnel and wlan0 has no IPv4 address. The
  // IPv4 list would have kept sit0.
  ASSERT_EQ(3, v4.count);
  EXPECT_STREQ("lo", v4.interfaces[0].name);
  EXPECT_EQ("10.1.0.5", addressText(v4.interfaces[1]));
  EXPECT_STREQ("ppp0", v4.interfaces[2].name);
  EXPECT_EQ(0, QEXOsapiInterfaces_getIPv6Interfaces(AF_UNIX, &v4.buffer, &v4.size, &v4.interfaces, &v4.count, 0, 0));
}

TEST_F(InterfacesTest, SecondQueryReusesTheBuffersAndALargerListReplacesThem) {
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  void *buffer = list.buffer;
  QEXOsapiSocket_InterfaceDescription *array = list.interfaces;
  int size = list.size;
  ASSERT_EQ(4, list.count);
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  // Equal pointers and size show that the second query wrote into the caller's memory instead of
  // allocating again.
  EXPECT_EQ(buffer, list.buffer);
  EXPECT_EQ(array, list.interfaces);
  EXPECT_EQ(size, list.size);
  EXPECT_EQ(4, list.count);

  // Many more interfaces, with long names: both the raw buffer and the array grow.
  for (int i = 0; i < 40; ++i) {
    std::string name = "veth-long-" + std::to_string(i);
    // With i = 39 this gives veth-long-39, index 139 and the address ending in ::40, which must be
    // the last entry: 4 + 40 = 44 entries, so position 43.
    fake_.add(name, 100 + i, IFF_UP | IFF_RUNNING | IFF_MULTICAST, {"2001:db8:9::" + std::to_string(i + 1)});
  }
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  ASSERT_EQ(44, list.count);
  EXPECT_GT(list.size, size);
  EXPECT_STREQ("veth-long-39", list.interfaces[43].name);
  EXPECT_EQ("2001:db8:9::40", addressText(list.interfaces[43]));
  EXPECT_EQ(139, list.interfaces[43].index);
  // After the growth, addresses and names must point into the new buffer; a pointer kept from the
  // old one would be dangling.
  for (int i = 0; i < list.count; ++i) {
    const char *a = reinterpret_cast<const char *>(list.interfaces[i].address);
    EXPECT_LE(a + sizeof(sockaddr_in6), static_cast<const char *>(list.buffer) + list.size);
    EXPECT_LT(list.interfaces[i].name, static_cast<const char *>(list.buffer) + list.size);
  }

  // A shorter list fits in what the caller has.
  fake_.clear();
  fake_.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"::1"}, ARPHRD_LOOPBACK);
  // Remembers the grown buffers, since those are the ones the shorter list has to reuse.
  buffer = list.buffer;
  array = list.interfaces;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  EXPECT_EQ(1, list.count);
  EXPECT_EQ(buffer, list.buffer);
  EXPECT_EQ(array, list.interfaces);
}

TEST_F(InterfacesTest, EmptyList) {
  fake_.clear();
  List list;
  // No interfaces is a success with a count of 0, not a failure.
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  EXPECT_EQ(0, list.count);
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  EXPECT_EQ(0, list.count);
}

TEST_F(InterfacesTest, BadArgumentsAndFailedQueries) {
  List list;
  EXPECT_EQ(0, QEXOsapiInterfaces_getInterfaces(nullptr, &list.size, &list.interfaces, &list.count, 1, 0, 0, -1));
  EXPECT_TRUE(log_.contains("!precondition"));
  EXPECT_EQ(0, QEXOsapiInterfaces_getIPv4Interfaces(&list.buffer, &list.size, nullptr, &list.count, 0, 0, -1));
  EXPECT_TRUE(log_.contains("!Invalid input parameters"));

  // A raw buffer without a size, and a size without a buffer.
  char local[8];
  list.buffer = local;
  log_.clear();
  EXPECT_EQ(0, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  EXPECT_TRUE(log_.contains("!inconsistent buffer size"));
  EXPECT_EQ(local, list.buffer);  // untouched
  // local is on the stack, so the pointer has to be cleared before the list's destructor could try
  // to free it.
  list.buffer = nullptr;
  list.size = 16;
  log_.clear();
  EXPECT_EQ(0, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  EXPECT_TRUE(log_.contains("!inconsistent buffer size"));
  list.size = 0;
  list.count = 3;  // a count without an array
  log_.clear();
  EXPECT_EQ(0, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  EXPECT_TRUE(log_.contains("!Invalid input. NULL buffers but size non zero"));
  // Resets the invented count, so that the destructor is not told of three entries that do not
  // exist.
  list.count = 0;

  for (int family : {0, 3, -1}) {
    log_.clear();
    EXPECT_EQ(0, list.get(family, 0));
    EXPECT_TRUE(log_.contains("!family not supported"));
  }

  // A failed system query leaves the caller owning no raw buffer.
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  ASSERT_NE(nullptr, list.buffer);
  // The list owns a buffer at this point, so the test can see that a failure releases it and
  // resets both pointer and size. ENOMEM is 12, logged as 0XC.
  fake_.failWith(ENOMEM);
  log_.clear();
  EXPECT_EQ(0, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  EXPECT_EQ(nullptr, list.buffer);
  EXPECT_EQ(0, list.size);
  EXPECT_TRUE(log_.contains("OS getifaddrs() failure, error 0XC"));
  fake_.failWith(0);
  // Works again without any clean-up by the caller, because a null buffer with size 0 is a
  // consistent starting state.
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  EXPECT_EQ(5, list.count);
}

TEST(InterfacesSystemTest, TheHostsOwnListHoldsLoopback) {
  // No FakeInterfaces exists in this test, so the query reaches the real system and only facts
  // that hold on any host can be checked.
  List list;
  ASSERT_EQ(1, list.get(QEX_OSAPI_SOCKET_FAMILY_IPv4, 0));
  const QEXOsapiSocket_InterfaceDescription *lo = list.find("127.0.0.1");
  if (lo == nullptr) {
    GTEST_SKIP() << "loopback has no IPv4 address here";
  }
  EXPECT_NE(0u, lo->flags & LOOPBACK);
  EXPECT_NE(0u, lo->flags & MULTICAST);
  List six;
  ASSERT_EQ(1, six.get(QEX_OSAPI_SOCKET_FAMILY_IPv6, 0));
  for (int i = 0; i < six.count; ++i) {
    // Name and index come from the same entry, so the system's own lookup of the name must give
    // that index. Without IPv6 addresses the loop checks nothing.
    EXPECT_EQ(static_cast<int>(if_nametoindex(six.interfaces[i].name)), six.interfaces[i].index);
  }
}

}  // namespace
