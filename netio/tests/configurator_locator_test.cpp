/*
 * Exercises the network registry from two sides: turning locator texts into locators, and setting
 * transports up and taking them down again. A text passes through the plug-ins installed in the
 * registry, which supply interfaces or convert addresses, and the resulting locators are appended
 * to an array that the fixture keeps between calls. Two tests need no registry and check the
 * address arithmetic alone: splitting an address at a bit position, and writing numbers as octal
 * digits. The set-up tests follow a plug-in's record, aliases, network address and routes from
 * installation to removal. A plug-in object outlives its registration, so it is uninstalled first
 * and deleted afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "netio/configurator_util.h"
#include "netio/receiver.h"
#include "netio/tests/netio_fixture.h"
#include "transports/tests/shmem_fixture.h"

namespace {

// A host name that cannot resolve and is refused before any query leaves the host: its first
// label is longer than the 63 characters a DNS label may hold.
constexpr const char *kUnresolvableHost = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.invalid";


using korvane::test::addressOf;
using korvane::test::FakePlugin;
using korvane::test::loopbackProperty;
using korvane::test::NetioTest;
using korvane::test::shmemProperty;

// Keeps the output of the locator parser across calls. Since count_ goes in as well as out, a
// second call appends to the first one's locators, and a test that wants a fresh result sets
// count_ back to 0 itself.
class NetioLocators : public NetioTest {
 protected:
  // Each plug-in is taken out of the registry through its handle before it is deleted, so the
  // registry does not keep a record of a freed plug-in. The base fixture is torn down last because
  // the clean-up still needs registry_ and worker_.
  void TearDown() override {
    for (auto &[plugin, handle] : udp_) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &handle, worker_));
      plugin->delete_(plugin, nullptr);
    }
    NetioTest::TearDown();
  }
  // Installs a UDPv4 plug-in limited to the loopback interface and remembers it for TearDown. The
  // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a
  // null plug-in is therefore kept out of udp_ by hand.
  ZOVA_Transport_Plugin *setupUdp(const char *aliasList) {
    ZOVA_Transport_UDP_Property p = loopbackProperty();
    REDAWeakReference h{};
    ZOVA_Transport_Plugin *plugin =
        QEXNetioConfiguratorUtil_setupUDPv4Plugin(&h, registry_, nullptr, nullptr, aliasList, &p, worker_);
    EXPECT_NE(nullptr, plugin);
    if (plugin != nullptr) {
      udp_.push_back({plugin, h});
    }
    return plugin;
  }
  // Parses one text into locators_, behind the count_ entries already there. Every locator gets
  // port 7400. The default alias list matters for a text that names no alias, and multicastOnly
  // drops addresses that are not multicast without making the call fail.
  int fromString(const char *text, int multicastOnly, const char *defaultAlias = "") {
    return QEXNetioConfigurator_populateLocatorsFromLocatorString(registry_, &excess_, &count_, locators_, capacity_,
                                                                  text, 7400, defaultAlias, "", 1, 0, multicastOnly,
                                                                  worker_);
  }
  // Pairs of plug-in and registry handle: the handle uninstalls, the pointer deletes.
  std::vector<std::pair<ZOVA_Transport_Plugin *, REDAWeakReference>> udp_;
  QEXNetioLocator locators_[8] = {};
  int count_ = 0;
  // Set to 1 when locators were dropped for lack of room; the call itself still returns 1.
  int excess_ = 0;
  // The room the parser is told of. A test may lower it to force a cut, but it must not exceed the
  // 8 entries of locators_.
  int capacity_ = 8;
};

TEST_F(NetioLocators, BuiltinMulticastPeerGivesOneUdpv4Locator) {
  setupUdp("builtin.udpv4");
  ASSERT_EQ(1, fromString("builtin.udpv4://239.255.0.1", 1));
  ASSERT_EQ(1, count_);
  EXPECT_EQ(1, locators_[0].kind);
  EXPECT_EQ(7400u, locators_[0].port);
  // An IPv4 address sits in the last four of the 16 octets, and the twelve before it are zero.
  const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 239, 255, 0, 1};
  EXPECT_EQ(0, std::memcmp(expected, locators_[0].address.network_ordered_value, 16));
  // The same text again adds nothing; a unicast address is not multicast.
  ASSERT_EQ(1, fromString("builtin.udpv4://239.255.0.1", 1));
  ASSERT_EQ(1, fromString("127.0.0.1", 1));
  // Both calls report success, so only the count tells a duplicate or a filtered address from one
  // that was added.
  EXPECT_EQ(1, count_);
  // Another alias list takes nothing from this plug-in, and still succeeds.
  ASSERT_EQ(1, fromString("builtin.udpv6://239.255.0.1", 1));
  EXPECT_EQ(1, count_);
}

TEST_F(NetioLocators, AliasOnlyGivesOneLocatorPerInterface) {
  ZOVA_Transport_Plugin *plugin = setupUdp("builtin.udpv4");
  // The text says udpv4 although the plug-in was set up as builtin.udpv4: set-up puts the class
  // name in front of the given aliases, so both names find it. Asked for multicast only, the
  // loopback interface address does not qualify, and the result is an empty success.
  ASSERT_EQ(1, fromString("udpv4://", 1));
  EXPECT_EQ(0, count_);
  ASSERT_EQ(1, fromString("udpv4://", 0));
  ASSERT_EQ(1, count_);  // restricted to 127.0.0.1
  EXPECT_EQ(127, locators_[0].address.network_ordered_value[12]);
  EXPECT_EQ(1, locators_[0].address.network_ordered_value[15]);
  ZOVA_Transport_Interface interfaces[4];
  int n = 0;
  int excess = 0;
  ASSERT_EQ(1, QEXNetioConfigurator_queryInterface(registry_, &excess, interfaces, &n, "udpv4", 4, worker_));
  EXPECT_EQ(1, n);
  QEXNetioLocatorInfo entryports[2];
  // n still holds 1 from the interface query. The count of 1 afterwards shows that this call sets
  // it, where the locator parser would have added to it.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_populateEntryports(registry_, entryports, &n, 2, "builtin.udpv4", 7410, 3,
                                                           worker_));
  ASSERT_EQ(1, n);
  EXPECT_EQ(3, entryports[0].transport_priority);
  // The entry port carries the alias list that was asked for, not the plug-in's full list with the
  // class name in front.
  EXPECT_STREQ("builtin.udpv4", entryports[0].aliasList);
  QEXNetioLocator local = locators_[0];
  EXPECT_EQ(1, QEXNetioConfigurator_isLocalLocator(registry_, &local, worker_));
  local.address = addressOf("10.99.99.99");
  EXPECT_EQ(0, QEXNetioConfigurator_isLocalLocator(registry_, &local, worker_));
  (void)plugin;
}

// Each malformed text must fail with a message naming the part that is wrong: the whole locator,
// the alias before "://", the network address before "#" or the transport address after it.
TEST_F(NetioLocators, MalformedTexts) {
  setupUdp("builtin.udpv4");
  struct Case {
    const char *text;
    const char *message;
  };
  // One character more than the 128 an alias may have; the next string does the same to the limit
  // of 40 for a network address. Both are named variables because the table below keeps pointers
  // into them, which must stay valid through the loop.
  std::string longAlias = std::string(129, 'a') + "://1.2.3.4";
  std::string longNetwork = std::string(41, '1') + "#x";
  const Case cases[] = {
      {"", "<locator>"},
      {"://1.2.3.4", "<alias>"},
      {longAlias.c_str(), "available space 128 < 129"},
      {longNetwork.c_str(), "available space 40 < 41"},
      {"1.2.3.4#", "<transport_address>"},
      {"nonsense#x", "<network_address>"},
  };
  for (const Case &c : cases) {
    // Without this, a message logged for an earlier text could satisfy the check for this one.
    log().clear();
    EXPECT_EQ(0, fromString(c.text, 0)) << c.text;
    EXPECT_TRUE(log().contains(c.message)) << c.text;
  }
  // A host name no plug-in converts: a warning per plug-in, nothing added, success.
  log().clear();
  EXPECT_EQ(1, fromString(kUnresolvableHost, 0));
  // count_ has not been reset since the test began, so this also shows that none of the malformed
  // texts left a locator behind.
  EXPECT_EQ(0, count_);
}

// An address text that both IP plug-ins accept, asked for multicast locators only: the UDPv6
// candidate holds the same 16 octets but is not multicast for its kind.
TEST_F(NetioLocators, MulticastOnlyKeepsTheKindWhoseAddressIsMulticast) {
  FakePlugin v4{1, 32, 65507, "udpv4"};
  FakePlugin v6{2, 128, 65507, "udpv6"};
  install(v4, "builtin.udpv4");
  install(v6, "builtin.udpv6");
  ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry_, worker_));
  ASSERT_EQ(1, fromString("239.255.0.1", 1));
  ASSERT_EQ(1, count_);
  EXPECT_EQ(1, locators_[0].kind);
  // count_ is still 1 from the multicast call. The class 1 locator is found again and not
  // repeated, so only the class 2 one is appended, at index 1.
  ASSERT_EQ(1, fromString("239.255.0.1", 0));
  ASSERT_EQ(2, count_);
  EXPECT_EQ(2, locators_[1].kind);
  EXPECT_EQ(0, std::memcmp(&locators_[0].address, &locators_[1].address, sizeof locators_[0].address));
  // A default alias list narrows the plug-ins that take part.
  count_ = 0;
  // The text names no alias of its own, which is when the default list decides. With count_ back
  // at 0 the one result lands at index 0, and its kind 2 shows that the class 1 plug-in was passed
  // over.
  ASSERT_EQ(1, fromString("239.255.0.1", 0, "builtin.udpv6"));
  ASSERT_EQ(1, count_);
  EXPECT_EQ(2, locators_[0].kind);
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias(registry_, "", worker_));
}

TEST_F(NetioLocators, CapacityCutsShortAndSetsTheExcessFlag) {
  FakePlugin fake{1, 32, 65507, "udpv4"};
  fake.interfaces = {addressOf("10.0.0.1"), addressOf("10.0.0.2")};
  install(fake, "fake");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  // An alias without an address: one locator per receive interface, in the plug-in's order.
  ASSERT_EQ(1, fromString("fake://", 0));
  ASSERT_EQ(2, count_);
  EXPECT_EQ(0, excess_);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(1, locators_[i].kind);
    EXPECT_EQ(7400u, locators_[i].port);
    EXPECT_EQ(0, std::memcmp(&fake.interfaces[static_cast<size_t>(i)], &locators_[i].address, 16)) << i;
  }
  count_ = 0;
  capacity_ = 1;
  // The same two interfaces now meet room for one: the first is written, the second dropped, the
  // flag raised and the event logged, yet the call returns 1. A caller who needs every locator
  // must look at the flag.
  ASSERT_EQ(1, fromString("fake://", 0));
  EXPECT_EQ(1, count_);
  EXPECT_EQ(1, excess_);
  EXPECT_TRUE(log().contains("ignoring excess locators > capacity 1"));
  // Network part given, transport part converted by the plug-in.
  fake.convertible = "host";
  fake.converted = addressOf("0.0.0.9");
  capacity_ = 8;
  count_ = 0;
  ASSERT_EQ(1, fromString("fake://#host", 0));
  ASSERT_EQ(1, count_);
  EXPECT_EQ(9, locators_[0].address.network_ordered_value[15]);
  REDAWeakReference h{};
  // Looks up the handle by the plug-in's pointer, since the test did not keep one from the
  // installation. The fake is a local and is gone before TearDown runs, so it has to leave the
  // registry here.
  QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, nullptr, &h, fake.plugin(), worker_);
  QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &h, worker_);
}

// The bit count says how many low-order bits come from the transport address; the rest come from
// the network address. The fill patterns 0xAA and 0x55 have no set bit in common, so the origin of
// every bit can be read from the result.
TEST(NetioFullyQualifiedAddress, AssembleAndDisassemble) {
  ZOVA_Transport_Address network, transport, out;
  std::memset(network.network_ordered_value, 0xAA, 16);
  std::memset(transport.network_ordered_value, 0x55, 16);
  struct Case {
    int bits;
    int networkOctets;  // whole octets from the network address
  };
  // With 32 bits, octets 0 to 11 are network and 12 to 15 transport. The two ends are valid as
  // well: 0 bits gives the network address whole, 128 the transport address whole.
  for (Case c : {Case{32, 12}, Case{0, 16}, Case{128, 0}}) {
    ASSERT_EQ(1, QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(&out, &network, &transport, c.bits));
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(i < c.networkOctets ? 0xAA : 0x55, out.network_ordered_value[i]) << c.bits << " " << i;
    }
  }
  // The split may fall inside an octet: with 4 bits, the last one takes its high half from 0xAA
  // and its low half from 0x55, giving 0xA5.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(&out, &network, &transport, 4));
  EXPECT_EQ(0xA5, out.network_ordered_value[15]);
  ZOVA_Transport_Address n2, t2;
  // Splitting at the same 4 bits undoes the join, and each half has zeros where the other's bits
  // were: 0xA5 becomes 0xA0 and 0x05, and octet 14 of the transport part is 0.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_disassembleFullyQualifiedAddress(&n2, &t2, &out, 4));
  EXPECT_EQ(0xA0, n2.network_ordered_value[15]);
  EXPECT_EQ(0x05, t2.network_ordered_value[15]);
  EXPECT_EQ(0x00, t2.network_ordered_value[14]);
  korvane::test::NetioLogCapture log;
  // An address has 128 bits, so a count of 129 is refused.
  EXPECT_EQ(0, QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(&out, &network, &transport, 129));
}

// Each value gets a fixed number of octets, one octal digit in each: 07654 fills octets 2 to 5,
// 0321 octets 6 to 8, 5 octet 9 and 012 octets 10 and 11. The first value has octets 0 and 1.
// Digits beyond a value's width are dropped.
TEST(NetioDefaultNetworkAddress, OctalDigitsOfTheValues) {
  ZOVA_Transport_Address a;
  std::memset(a.network_ordered_value, 0x77, 16);
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(&a, 3, 07654, 0321, 5, 012));
  const uint8_t expected[12] = {0, 3, 7, 6, 5, 4, 3, 2, 1, 5, 1, 2};
  EXPECT_EQ(0, std::memcmp(expected, a.network_ordered_value, 12));
  // Only 96 bits are generated; the last four octets keep what the caller had there.
  EXPECT_EQ(0x77, a.network_ordered_value[12]);
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(&a, 3, 017654, 0, 0, 0));
  EXPECT_EQ(7, a.network_ordered_value[2]);  // the leading 1 is lost
  // A first value as large as 0x01000000 leaves octets 0 and 1 both zero, so it does not show in
  // the address at all; a small one such as 2 shows in octet 1.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(&a, 0x01000000, 0x1234, 0, 0, 0));
  const uint8_t shmem[6] = {0, 0, 1, 0, 6, 4};
  EXPECT_EQ(0, std::memcmp(shmem, a.network_ordered_value, 6));
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(&a, 2, 0, 0, 0, 0));
  EXPECT_EQ(2, a.network_ordered_value[1]);
}

class NetioSetup : public NetioTest {
 protected:
  int installedCount() {
    // Starts at -1 so that a query which fails or writes nothing cannot pass for an empty
    // registry.
    int count = -1;
    EXPECT_EQ(1, QEXNetioConfigurator_getInstalledTransportPluginCount(registry_, &count, worker_));
    return count;
  }
};

// A set-up that fails leaves nothing behind: no record, no route.
TEST_F(NetioSetup, FailedSetupLeavesNothingInstalledOrRouted) {
  // The destination route of a plug-in of class -1 cannot be added: the install is undone.
  FakePlugin invalidClass{-1, 32, 65507, "odd"};
  ZOVA_Transport_Address zero{};
  REDAWeakReference h{};
  EXPECT_EQ(0, QEXNetioConfiguratorUtil_setupTransportPlugin(&h, registry_, "odd", &zero, nullptr,
                                                            invalidClass.plugin(), worker_));
  EXPECT_TRUE(log().contains("!add destination route"));
  EXPECT_EQ(0, installedCount());
  ZOVA_Transport_Address v4 = addressOf("10.0.0.1");
  // The routing table is asked separately because a count of no installed plug-ins would not
  // reveal a route left behind.
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(
                   registry_, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, &h, &v4, worker_));

  // The UDPv4 set-up of a worker that cannot lock the registry's tables (it holds an area of a
  // higher level): the install fails, the new plug-in is deleted and null returned.
  REDAExclusiveArea *higher = REDAWorkerFactory_createExclusiveArea(factory_, 40);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, higher));
  ZOVA_Transport_UDP_Property udp = loopbackProperty();
  // The messages expected next must come from this set-up and not from the failed one above.
  log().clear();
  EXPECT_EQ(nullptr, QEXNetioConfiguratorUtil_setupUDPv4Plugin(&h, registry_, nullptr, nullptr, "builtin.udpv4", &udp,
                                                               worker_));
  EXPECT_TRUE(log().contains("!install transport plugin"));
  EXPECT_TRUE(log().contains("!setup"));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, higher));
  REDAWorkerFactory_destroyExclusiveArea(factory_, higher);
  EXPECT_EQ(0, installedCount());
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(
                   registry_, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, &h, &v4, worker_));
}

// Two plug-ins of the same class and network address may be installed together; the second only
// causes a log message.
TEST_F(NetioSetup, SetupRoutesAndCleanupByAliasRemovesEverything) {
  FakePlugin a{1, 32, 65507, "udpv4"};
  FakePlugin b{1, 32, 65507, "udpv4"};
  ZOVA_Transport_Address zero{};
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_setupTransportPlugin(nullptr, registry_, "builtin.udpv4", &zero, nullptr,
                                                            a.plugin(), worker_));
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_setupTransportPlugin(nullptr, registry_, "udpv4", &zero, nullptr, b.plugin(),
                                                            worker_));
  EXPECT_TRUE(log().contains("previously used"));
  int count = 0;
  QEXNetioConfigurator_getInstalledTransportPluginCount(registry_, &count, worker_);
  EXPECT_EQ(2, count);
  // Removes both, although only the second was given this alias: the first has it from its class
  // name, which set-up puts in front of builtin.udpv4.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias(registry_, "udpv4", worker_));
  QEXNetioConfigurator_getInstalledTransportPluginCount(registry_, &count, worker_);
  EXPECT_EQ(0, count);
  // An alias that matches no plug-in is not an error.
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias(registry_, "nobody", worker_));
  // The routes went with them: a third plug-in's routes are the only ones.
  FakePlugin c{1, 32, 65507, "udpv4"};
  REDAWeakReference h{};
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_setupTransportPlugin(&h, registry_, nullptr, &zero, nullptr, c.plugin(),
                                                            worker_));
  ZOVA_Transport_Address v4 = addressOf("10.0.0.1");
  EXPECT_EQ(1, QEXNetioConfigurator_isAddressAllowedByRoutingTable(
                   registry_, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, &h, &v4, worker_));
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &h, worker_));
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(
                   registry_, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, &h, &v4, worker_));
}

// The three built-in transports of one host set up side by side: each installed under its class
// name and alias, with the network address it gets, and routed to exactly what it serves.
TEST_F(NetioSetup, BuiltinUdpv4SharedMemoryAndIntraProcessTransports) {
  ZOVA_Transport_UDP_Property udpProperty = loopbackProperty();
  ZOVA_Transport_Shmem_Property shmemProp = shmemProperty();
  REDAWeakReference udpHandle{}, shmemHandle{}, intraHandle{};
  ZOVA_Transport_Plugin *udp = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&udpHandle, registry_, nullptr, nullptr,
                                                                         "builtin.udpv4", &udpProperty, worker_);
  ZOVA_Transport_Address shmemAddress{};  // all zero: filled with the default of the class and host id
  ZOVA_Transport_Plugin *shmem = QEXNetioConfiguratorUtil_setupShmemPlugin(
      &shmemHandle, &shmemAddress, registry_, 0x1234, nullptr, "builtin.shmem", &shmemProp, worker_);
  ZOVA_Transport_Plugin *intra = QEXNetioConfiguratorUtil_setupIntraPlugin(&intraHandle, nullptr, registry_, 07654,
                                                                           0321, 5, nullptr, nullptr, nullptr, worker_);
  ASSERT_NE(nullptr, udp);
  ASSERT_NE(nullptr, shmem);
  ASSERT_NE(nullptr, intra);

  const uint8_t expectedShmem[16] = {0, 0, 1, 0, 6, 4};  // 0x1234 is octal 11064
  EXPECT_EQ(0, std::memcmp(expectedShmem, shmemAddress.network_ordered_value, 16));
  // The expected state of each plug-in. UDPv4 was given no network address and has all zeros. For
  // intra-process, octets 0 and 1 come from the class, and the digits 7654, 321 and 5 from the
  // three numbers passed to its set-up.
  struct Installed {
    ZOVA_Transport_Plugin *plugin;
    const char *aliasList;
    uint8_t networkAddress[16];
  } installed[] = {
      {udp, "udpv4,builtin.udpv4", {}},
      {shmem, "shmem,builtin.shmem", {0, 0, 1, 0, 6, 4}},
      {intra, "intra,intra", {0, 3, 7, 6, 5, 4, 3, 2, 1, 5, 0, 0}},  // the default alias list
  };
  for (const Installed &i : installed) {
    QEXNetioAliasList aliasList{};
    ZOVA_Transport_Address network{};
    ASSERT_EQ(1, QEXNetioConfigurator_queryTransportPlugin(registry_, aliasList, &network, nullptr, i.plugin, worker_));
    EXPECT_STREQ(i.aliasList, aliasList);
    EXPECT_EQ(0, std::memcmp(i.networkAddress, network.network_ordered_value, 16)) << i.aliasList;
  }
  // Listed in class order; the smallest and the largest message sizes come from intra-process
  // (9216) and shared memory (65536).
  QEXNetioTransportInfo infos[4];
  int count = 0;
  ASSERT_EQ(1, QEXNetioConfigurator_getTransportInfo(registry_, infos, &count, 4, worker_));
  ASSERT_EQ(3, count);
  // Shared memory was installed before intra-process but is listed after it, so the order is not
  // that of installation.
  EXPECT_EQ(ZOVA_TRANSPORT_CLASSID_UDPv4, infos[0].classid);
  EXPECT_EQ(ZOVA_TRANSPORT_CLASSID_INTRA, infos[1].classid);
  EXPECT_EQ(ZOVA_TRANSPORT_CLASSID_SHMEM, infos[2].classid);
  int32_t size = 0;
  // A null alias list takes in all three transports, so the smallest limit, 9216, wins; naming
  // builtin.shmem leaves one candidate, and its own limit comes back.
  ASSERT_EQ(1, QEXNetioConfigurator_getMinMaxMessageSize(registry_, nullptr, &size, worker_));
  EXPECT_EQ(9216, size);
  ASSERT_EQ(1, QEXNetioConfigurator_getMinMaxMessageSize(registry_, "builtin.shmem", &size, worker_));
  EXPECT_EQ(65536, size);
  ASSERT_EQ(1, QEXNetioConfigurator_getMaxMaxMessageSize(registry_, &size, worker_));
  EXPECT_EQ(65536, size);

  // The transports without an IP network serve exactly their network address.
  ZOVA_Transport_Address neighbour = shmemAddress;
  // Differs from the served address in the last octet alone, which is enough for both routing
  // tables to refuse it.
  neighbour.network_ordered_value[15] = 1;
  for (const char *table : {QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME,
                            QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME}) {
    EXPECT_EQ(1, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, table, &shmemHandle, &shmemAddress,
                                                                     worker_));
    EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, table, &shmemHandle, &neighbour,
                                                                     worker_));
  }
  ZOVA_Transport_Plugin *invalid = nullptr;
  EXPECT_EQ(1, QEXNetioConfiguratorUtil_isShmemPluginValid(registry_, &invalid, worker_));
  // The output stays null as long as the plug-in is valid; it is filled only along with a result
  // of 0.
  EXPECT_EQ(nullptr, invalid);

  for (REDAWeakReference *h : {&udpHandle, &shmemHandle, &intraHandle}) {
    EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, h, worker_));
  }
  EXPECT_EQ(0, installedCount());
  // Uninstalling does not delete: the plug-ins returned by the set-up calls still belong to the
  // test, and they go only after the registry has let go of all three.
  for (ZOVA_Transport_Plugin *p : {udp, shmem, intra}) {
    p->delete_(p, worker_);
  }
}

TEST_F(NetioSetup, GivenAndCompatibleModeNetworkAddressesOfSharedMemory) {
  // A given address that is not all zero is used as it stands.
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ZOVA_Transport_Address given = addressOf("0:0:100::7");
  REDAWeakReference h{};
  ZOVA_Transport_Plugin *shmem =
      QEXNetioConfiguratorUtil_setupShmemPlugin(&h, &given, registry_, 0x1234, nullptr, nullptr, &p, worker_);
  ASSERT_NE(nullptr, shmem);
  ZOVA_Transport_Address network{};
  QEXNetioAliasList aliasList{};
  ASSERT_EQ(1, QEXNetioConfigurator_queryTransportPlugin(registry_, aliasList, &network, nullptr, shmem, worker_));
  EXPECT_EQ(0, std::memcmp(&given, &network, sizeof given));
  EXPECT_STREQ("shmem,shmem", aliasList);  // the default alias list behind the class name
  EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &h, worker_));
  shmem->delete_(shmem, worker_);

  // In the 5.1.0-compatible mode shared memory is class 2: its default address says so, and the
  // validity check looks at it.
  QEXNetioConfiguratorProperty compatible = QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;
  compatible.use510CompatibleLocatorKinds = 1;
  // Comes before the set-up below, which has to find the mode already in force. The class in the
  // plug-in's own property is changed to match.
  ASSERT_EQ(1, QEXNetioConfigurator_setProperty(registry_, &compatible));
  p.parent.classid = ZOVA_TRANSPORT_CLASSID_SHMEM_510;
  p.CORE_6518_unit_test_disable_shmem = 1;  // its first receive resource makes it invalid
  shmem = QEXNetioConfiguratorUtil_setupShmemPlugin(&h, nullptr, registry_, 0x1234, nullptr, "builtin.shmem", &p,
                                                    worker_);
  ASSERT_NE(nullptr, shmem);
  ASSERT_EQ(1, QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, &network, nullptr, shmem, worker_));
  const uint8_t expected[16] = {0, 2, 1, 0, 6, 4};
  EXPECT_EQ(0, std::memcmp(expected, network.network_ordered_value, 16));
  ZOVA_Transport_Plugin *invalid = nullptr;
  // Still valid at this point: no receive resource has been created yet, and creating one is what
  // fails.
  EXPECT_EQ(1, QEXNetioConfiguratorUtil_isShmemPluginValid(registry_, &invalid, worker_));

  korvane::test::ShmemPorts ports(p, {31421});
  QEXNetioReceiver *receiver = QEXNetioReceiver_new(nullptr, tableEA_, database_, nullptr, registry_, nullptr, worker_);
  ASSERT_NE(nullptr, receiver);
  QEXNetioLocatorInfo entryport{};
  entryport.locator.kind = ZOVA_TRANSPORT_CLASSID_SHMEM_510;
  // The address is the one read back from the registry, because shared memory is routed for
  // exactly its network address and another would not reach the plug-in.
  entryport.locator.address = network;
  entryport.locator.port = 31421;
  REDAWeakReference e{};
  // Adding the entry port asks the plug-in for its first receive resource. That fails, so the add
  // returns 0, and from then on the validity check returns 0 and hands out the plug-in at fault.
  EXPECT_EQ(0, QEXNetioReceiver_addEntryport(receiver, &e, &entryport, worker_));
  EXPECT_EQ(0, QEXNetioConfiguratorUtil_isShmemPluginValid(registry_, &invalid, worker_));
  EXPECT_EQ(shmem, invalid);

  // The receiver is woken, shut down and deleted while its plug-in is still installed; then the
  // plug-in is uninstalled, and deleted last. Each step takes away a user of what the next one
  // removes.
  EXPECT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver, worker_));
  EXPECT_EQ(1, QEXNetioReceiver_shutdown(receiver, worker_));
  cleanup();
  QEXNetioReceiver_delete(receiver, worker_);
  EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &h, worker_));
  shmem->delete_(shmem, worker_);
}

}  // namespace
