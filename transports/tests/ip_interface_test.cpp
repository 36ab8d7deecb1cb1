#include "transports/ip_interface.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/fake_interfaces.h"
#include "transports/tests/transport_log_capture.h"
#include "transports/udp.h"

namespace {

using korvane::test::FakeInterfaces;
using korvane::test::TransportLogCapture;

using Names = std::vector<std::string>;

// An interface list of the property: the strings, and the length the property states for them.
struct List {
  std::vector<std::string> entries;
  int32_t length = -2;  // -2: as many as there are entries
};

// One row of the pattern table: the four interface lists and what the transport must keep.
struct PatternCase {
  const char *what;
  List allow, deny, allowMulticast, denyMulticast;
  Names kept;       // in the order of the host's list
  Names multicast;  // kept interfaces that may carry multicast
};

// Holds the strings of one list while a property points at them.
struct ListStorage {
  std::vector<std::string> strings;
  std::vector<char *> pointers;
  void fill(const List &list, char ***array, int32_t *length) {
    strings = list.entries;
    pointers.clear();
    for (std::string &s : strings) pointers.push_back(s.data());
    *array = pointers.empty() ? nullptr : pointers.data();
    *length = list.length == -2 ? static_cast<int32_t>(pointers.size()) : list.length;
  }
};

bool ipv6SocketsAvailable() {
  int s = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  close(s);
  return true;
}

// Creates a transport of the family over the fake interfaces with the row's lists and reports
// which interfaces it selected. Multicast stays disabled, so that no socket is opened on the
// made-up addresses; the selection marks the multicast interfaces all the same.
void expectSelection(const PatternCase &c, bool v6) {
  SCOPED_TRACE(c.what);
  ZOVA_Transport_UDP_Property p = v6 ? ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT : ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.disable_interface_tracking = 1;
  p.multicast_enabled = 0;
  ListStorage allow, deny, allowMulticast, denyMulticast;
  allow.fill(c.allow, &p.parent.allow_interfaces_list, &p.parent.allow_interfaces_list_length);
  deny.fill(c.deny, &p.parent.deny_interfaces_list, &p.parent.deny_interfaces_list_length);
  allowMulticast.fill(c.allowMulticast, &p.parent.allow_multicast_interfaces_list,
                      &p.parent.allow_multicast_interfaces_list_length);
  denyMulticast.fill(c.denyMulticast, &p.parent.deny_multicast_interfaces_list,
                     &p.parent.deny_multicast_interfaces_list_length);
  ZOVA_Transport_Plugin *plugin = v6 ? ZOVA_Transport_UDPv6_newI(&p, nullptr, nullptr, nullptr)
                                     : ZOVA_Transport_UDPv4_newI(&p, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, plugin);
  const auto *udp = reinterpret_cast<const ZOVA_Transport_UDP *>(plugin);
  Names kept, multicast;
  for (int i = 0; i < udp->_interfaceCount; ++i) {
    kept.emplace_back(udp->_interfaceArray[i].name);
    if ((udp->_interfaceArray[i].flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST) != 0) {
      multicast.emplace_back(udp->_interfaceArray[i].name);
    }
  }
  plugin->delete_(plugin, nullptr);
  EXPECT_EQ(c.kept, kept);
  EXPECT_EQ(c.multicast, multicast);
}

class InterfacePatterns : public ::testing::Test {
 protected:
  FakeInterfaces fake_;
};

TEST_F(InterfacePatterns, Udpv4KeepsWhatTheListsAllowByAddressAndName) {
  fake_.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"127.0.0.1"}, ARPHRD_LOOPBACK);
  fake_.add("eth0", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"192.168.1.5"});
  fake_.add("eth1", 3, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"10.0.0.1"});
  fake_.add("wlan0", 4, IFF_UP | IFF_BROADCAST | IFF_RUNNING, {"192.168.7.9"});  // no multicast
  const PatternCase cases[] = {
      // Loopback is left out while another interface serves (multicast included).
      {"no lists", {}, {}, {}, {}, {"eth0", "eth1", "wlan0"}, {"eth0", "eth1"}},
      {"address pattern", {{"192.168.*"}}, {}, {}, {}, {"eth0", "wlan0"}, {"eth0"}},
      {"exact address", {{"127.0.0.1"}}, {}, {}, {}, {"lo"}, {"lo"}},
      {"name pattern", {{"eth*"}}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
      {"exact name", {{"lo"}}, {}, {}, {}, {"lo"}, {"lo"}},
      {"two entries in one string", {{"10.0.0.1,192.168.1.5"}}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
      {"a name and an address", {{"wlan0", "10.0.0.1"}}, {}, {}, {}, {"eth1", "wlan0"}, {"eth1"}},
      {"deny by name wins over allow", {{"eth*"}}, {{"eth1"}}, {}, {}, {"eth0"}, {"eth0"}},
      {"deny by address wins over allow", {{"192.168.*"}}, {{"192.168.1.5"}}, {}, {}, {"wlan0"}, {}},
      {"deny what allow names", {{"eth*"}}, {{"eth*"}}, {}, {}, {}, {}},
      // With no other multicast interface left, loopback serves multicast.
      {"deny only", {}, {{"eth*"}}, {}, {}, {"lo", "wlan0"}, {"lo"}},
      {"allow multicast by name", {}, {}, {{"eth0"}}, {}, {"eth0", "eth1", "wlan0"}, {"eth0"}},
      {"deny multicast by name", {}, {}, {}, {{"eth*"}}, {"lo", "eth0", "eth1", "wlan0"}, {"lo"}},
      {"deny multicast by address wins", {}, {}, {{"eth*"}}, {{"192.168.1.5"}}, {"eth0", "eth1", "wlan0"}, {"eth1"}},
      // A list whose length is 0 or less is absent, whatever it holds.
      {"empty allow list", {{"eth0"}, 0}, {}, {}, {}, {"eth0", "eth1", "wlan0"}, {"eth0", "eth1"}},
      {"negative deny length", {}, {{"eth0"}, -1}, {}, {}, {"eth0", "eth1", "wlan0"}, {"eth0", "eth1"}},
      {"empty allow-multicast list", {}, {}, {{"eth0"}, 0}, {}, {"eth0", "eth1", "wlan0"}, {"eth0", "eth1"}},
  };
  for (const PatternCase &c : cases) expectSelection(c, false);
}

TEST_F(InterfacePatterns, Udpv6MatchesExpandedAddressesAndNames) {
  if (!ipv6SocketsAvailable()) GTEST_SKIP() << "no IPv6 sockets here";
  fake_.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"::1"}, ARPHRD_LOOPBACK);
  fake_.add("eth0", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"fe80::1"});
  fake_.add("eth1", 3, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"2001:db8::5"});
  const PatternCase cases[] = {
      {"no lists", {}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
      {"prefix pattern", {{"fe80::*"}}, {}, {}, {}, {"eth0"}, {"eth0"}},
      {"prefix pattern in upper case", {{"FE80::*"}}, {}, {}, {}, {"eth0"}, {"eth0"}},
      {"star padding a short group", {{"fe*::1"}}, {}, {}, {}, {"eth0"}, {"eth0"}},
      {"star in the last group", {{"2001:db8::*"}}, {}, {}, {}, {"eth1"}, {"eth1"}},
      {"short form of the address", {{"2001:db8::5"}}, {}, {}, {}, {"eth1"}, {"eth1"}},
      {"full form of the address", {{"2001:0DB8:0000:0000:0000:0000:0000:0005"}}, {}, {}, {}, {"eth1"}, {"eth1"}},
      {"two entries in one string", {{"fe80::1,2001:db8::5"}}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
      {"name pattern", {{"eth*"}}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
      // IPv6 loopback carries no multicast.
      {"loopback by name", {{"lo"}}, {}, {}, {}, {"lo"}, {}},
      {"loopback by address", {{"::1"}}, {}, {}, {}, {"lo"}, {}},
      {"deny wins over allow", {{"eth*"}}, {{"fe80::*"}}, {}, {}, {"eth1"}, {"eth1"}},
      {"deny multicast by address", {}, {}, {}, {{"fe80::*"}}, {"eth0", "eth1"}, {"eth1"}},
      {"other prefix", {{"fe80::2:*"}}, {}, {}, {}, {}, {}},
      {"empty allow list", {{"eth0"}, 0}, {}, {}, {}, {"eth0", "eth1"}, {"eth0", "eth1"}},
  };
  for (const PatternCase &c : cases) expectSelection(c, true);
}

TEST_F(InterfacePatterns, NothingAllowedWarnsNamingTheTransport) {
  fake_.add("eth0", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"192.168.1.5"});
  TransportLogCapture log;
  expectSelection({"allow no interface of the host", {{"10.*"}}, {}, {}, {}, {}, {}}, false);
  EXPECT_TRUE(log.contains("WARNING: No interfaces for transport udpv4 match allowed patterns"));
  EXPECT_TRUE(log.contains("interface 192.168.1.5 (eth0), enabled=0, multicast=0"));
}

TEST(InterfacePatternContainment, EntriesOfEveryListElement) {
  char a[] = "eth1,10.0.0.*";
  char b[] = "fe80::*";
  char *v4[] = {a};
  char *v6[] = {b};
  struct {
    const char *text;
    char **list;
    int family;
    int contained;
  } cases[] = {
      {"eth1", v4, 1, 1},
      {"10.0.0.77", v4, 1, 1},
      {"10.0.1.1", v4, 1, 0},
      {"eth10", v4, 1, 0},
      {"FE80:0000:0000:0000:0000:0000:0000:ABCD", v6, 2, 1},
      {"fe80::abcd", v6, 2, 1},
      {"FE81:0000:0000:0000:0000:0000:0000:0001", v6, 2, 0},
      // An IPv6 text longer than eight groups is refused by the expansion, not cut.
      {"FE80:0000:0000:0000:0000:0000:0000:0000:0001", v6, 2, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.contained, ZOVA_Transport_IP_isAddressContainedInList(c.text, c.list, 1, c.family)) << c.text;
  }
  EXPECT_EQ(0, ZOVA_Transport_IP_isAddressContainedInList("eth1", v4, 0, 1)) << "length 0 holds nothing";
  EXPECT_EQ(0, ZOVA_Transport_IP_isAddressContainedInList("eth1", nullptr, 1, 1));
}

TEST(InterfaceAddressExpansion, FillsGapsAndPadsGroups) {
  struct {
    const char *input;
    int wildcard;
    const char *expanded;  // null: refused
  } cases[] = {
      {"fe80::*", 1, "fe80:0000:0000:0000:0000:0000:0000:****"},
      {"fe*::1", 1, "fe**:0000:0000:0000:0000:0000:0000:0001"},
      {"*::1", 1, "****:0000:0000:0000:0000:0000:0000:0001"},
      {"*ab::1", 1, "**ab:0000:0000:0000:0000:0000:0000:0001"},
      {"fe80::1", 0, "fe80:0000:0000:0000:0000:0000:0000:0001"},
      {"fe*::1", 0, "0fe*:0000:0000:0000:0000:0000:0000:0001"},
      {"::", 0, "0000:0000:0000:0000:0000:0000:0000:0000"},
      {"1:2:3:4:5:6:7::", 0, "0001:0002:0003:0004:0005:0006:0007:0000"},
      {"1:2:3:4:5:6:7:8", 0, "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"1:2:3:4:5:6::7:8:9", 0, nullptr},  // more than eight groups around the gap
      {"1:2:3:4:5:6:7:8:9", 0, nullptr},   // nine groups
      {"12345::1", 0, nullptr},            // a group of five characters
  };
  for (const auto &c : cases) {
    char out[ZOVA_TRANSPORT_IP_EXPANDED_ADDRESS_SIZE] = "stale";
    int ok = ZOVA_Transport_IP_expandAddress(out, sizeof out, c.input, c.wildcard);
    if (c.expanded == nullptr) {
      EXPECT_EQ(0, ok) << c.input;
      EXPECT_STREQ("", out) << c.input;
    } else {
      EXPECT_EQ(1, ok) << c.input;
      EXPECT_STREQ(c.expanded, out) << c.input;
    }
  }
}

// Selection rules that the host's lists cannot reach (they leave out interfaces that are not up
// and running), over a hand-made array.
struct Selection {
  ZOVA_Transport_Property property{};
  ZOVA_Transport_Plugin plugin{};
  ZOVA_Transport_IP_InterfaceListener listener{&allowAll};
  explicit Selection(int classid) {
    property.classid = classid;
    plugin.property = &property;
  }
  static int allowAll(ZOVA_Transport_IP_InterfaceListener *, ZOVA_Transport_Plugin *, ZOVA_Transport_IP_Interface_t *,
                      int *multicast) {
    *multicast = 1;
    return 1;
  }
  static ZOVA_Transport_IP_Interface_t v4(const char *name, uint32_t address, uint32_t flags) {
    ZOVA_Transport_IP_Interface_t i{};
    i.transport_classid = 1;
    ZOVA_Transport_Address_setIpv4(&i.address, address);
    i.flags = flags;
    std::snprintf(i.name, sizeof i.name, "%s", name);
    return i;
  }
};

constexpr uint32_t kUpRunning = ZOVA_TRANSPORT_IP_FLAG_UP | ZOVA_TRANSPORT_IP_FLAG_RUNNING;
constexpr uint32_t kMulticast = ZOVA_TRANSPORT_IP_FLAG_MULTICAST;

TEST(InterfaceSelection, DropsInterfacesThatAreNotUpAndRunningWhateverTheListsSay) {
  Selection s(1);
  ZOVA_Transport_IP_Interface_t array[] = {
      Selection::v4("eth0", 0xC0A80105u, ZOVA_TRANSPORT_IP_FLAG_UP | kMulticast),
      Selection::v4("eth1", 0x0A000001u, kUpRunning | kMulticast),
  };
  int count = 2;
  TransportLogCapture log;
  ASSERT_EQ(1, ZOVA_Transport_IP_selectValidInterfaces(&s.plugin, array, nullptr, &count, 0, &s.listener));
  ASSERT_EQ(1, count);
  EXPECT_STREQ("eth1", array[0].name);
  EXPECT_TRUE(log.contains("skipped eth0"));
  EXPECT_TRUE(log.contains("interfaces are assumed to be UP and RUNNING"));
}

TEST(InterfaceSelection, KeepsOneLoopbackWhereNothingElseServes) {
  Selection s(1);
  const ZOVA_Transport_IP_Interface_t lo = Selection::v4("lo", 0x7F000001u, kUpRunning | kMulticast);
  const ZOVA_Transport_IP_Interface_t lo2 = Selection::v4("lo:1", 0x7F000002u, kUpRunning | kMulticast);
  const ZOVA_Transport_IP_Interface_t plain = Selection::v4("eth0", 0xC0A80105u, kUpRunning);
  const ZOVA_Transport_IP_Interface_t mcast = Selection::v4("eth1", 0x0A000001u, kUpRunning | kMulticast);
  struct {
    const char *what;
    std::vector<ZOVA_Transport_IP_Interface_t> in;
    int ignoreLoopback;
    Names kept;
    const char *firstLoopback;  // null: none
  } cases[] = {
      {"only loopback", {lo}, 0, {"lo"}, "lo"},
      {"only loopback, ignored", {lo}, 1, {}, nullptr},
      {"two loopbacks: the first", {lo, lo2}, 0, {"lo"}, "lo"},
      {"loopback serves multicast beside a plain interface", {plain, lo}, 0, {"eth0", "lo"}, "lo"},
      {"a multicast interface replaces loopback", {lo, mcast}, 0, {"eth1"}, nullptr},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    int count = static_cast<int>(c.in.size());
    ZOVA_Transport_IP_Interface_t *first = &c.in[0];
    ASSERT_EQ(1, ZOVA_Transport_IP_selectValidInterfaces(&s.plugin, c.in.data(), &first, &count, c.ignoreLoopback,
                                                         &s.listener));
    Names kept;
    for (int i = 0; i < count; ++i) {
      kept.emplace_back(c.in[i].name);
      // Loopback is marked by its 127/8 address.
      EXPECT_EQ(kept.back().rfind("lo", 0) == 0, (c.in[i].flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) != 0)
          << c.in[i].name;
    }
    EXPECT_EQ(c.kept, kept);
    if (c.firstLoopback == nullptr) {
      EXPECT_EQ(nullptr, first);
    } else {
      ASSERT_NE(nullptr, first);
      EXPECT_STREQ(c.firstLoopback, first->name);
    }
  }
}

}  // namespace

namespace {

TEST(InterfaceRecords, EqualityFamilyAndArrayGrowth) {
  ZOVA_Transport_IP_Interface_t a = Selection::v4("eth0", 0x0A000001u, kUpRunning);
  ZOVA_Transport_IP_Interface_t b = Selection::v4("eth1", 0x0A000001u, kUpRunning | kMulticast);
  a.index = 2;
  b.index = 3;
  // IPv4 interfaces are the same interface when their addresses are; IPv6 ones when their indices are.
  EXPECT_EQ(1, ZOVA_Transport_IP_interfacesAreEqual(&a, &b, 1));
  EXPECT_EQ(0, ZOVA_Transport_IP_interfacesAreEqual(&a, &b, 2));
  b.address.network_ordered_value[15] = 2;
  EXPECT_EQ(0, ZOVA_Transport_IP_interfacesAreEqual(&a, &b, 1));
  b.index = 2;
  EXPECT_EQ(1, ZOVA_Transport_IP_interfacesAreEqual(&a, &b, 2)) << "the same index, another address";
  TransportLogCapture log;
  EXPECT_EQ(0, ZOVA_Transport_IP_interfacesAreEqual(&a, &a, 0));
  EXPECT_TRUE(log.contains("family not supported"));
  EXPECT_EQ(0, ZOVA_Transport_IP_interfacesAreEqual(&a, nullptr, 1));

  ZOVA_Transport_Property property{};
  ZOVA_Transport_Plugin plugin{};
  plugin.property = &property;
  const struct {
    int32_t classid;
    int family;
  } families[] = {{1, 1}, {6, 1}, {11, 1}, {2, 2}, {5, 2}, {3, 0}, {0x01000000, 0}, {12, 0}};
  for (const auto &f : families) {
    property.classid = f.classid;
    EXPECT_EQ(f.family, ZOVA_Transport_IP_getFamily(&plugin)) << f.classid;
  }
  EXPECT_EQ(0, ZOVA_Transport_IP_getFamily(nullptr));

  // The array is kept while it is large enough and reallocated to exactly the length otherwise.
  ZOVA_Transport_IP_Interface_t *array = nullptr;
  int size = 0;
  ASSERT_EQ(1, ZOVA_Transport_IP_ensureInterfaceArrayLength(&array, &size, 3));
  ASSERT_NE(nullptr, array);
  EXPECT_EQ(3, size);
  ZOVA_Transport_IP_Interface_t *first = array;
  ASSERT_EQ(1, ZOVA_Transport_IP_ensureInterfaceArrayLength(&array, &size, 2));
  EXPECT_EQ(first, array);
  EXPECT_EQ(3, size);
  ASSERT_EQ(1, ZOVA_Transport_IP_ensureInterfaceArrayLength(&array, &size, 5));
  EXPECT_EQ(5, size);
  QEXOsapiHeap_freeArray(array);
  EXPECT_EQ(0, ZOVA_Transport_IP_ensureInterfaceArrayLength(nullptr, &size, 1));
}

}  // namespace
