#include "netio/configurator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netio/tests/netio_fixture.h"
#include "platform/heap.h"

namespace {

using korvane::test::addressOf;
using korvane::test::FakePlugin;
using korvane::test::NetioTest;

class NetioConfigurator : public NetioTest {
 protected:
  FakePlugin udpv4{ZOVA_TRANSPORT_CLASSID_UDPv4, 32, 65507, "udpv4"};
  FakePlugin udpv6{ZOVA_TRANSPORT_CLASSID_UDPv6, 128, 65507, "udpv6"};
  FakePlugin shmem{ZOVA_TRANSPORT_CLASSID_SHMEM, 0, 65536, "shmem"};
  // Installed plug-ins must outlive the registry's tables, whose keys they are.
  FakePlugin second{ZOVA_TRANSPORT_CLASSID_UDPv4, 32, 65507, "udpv4"};
  FakePlugin nameless{9, 32, 100, ""};

  std::string aliasOf(FakePlugin &plugin) {
    QEXNetioAliasList list{};
    EXPECT_EQ(1, QEXNetioConfigurator_queryTransportPlugin(registry_, list, nullptr, nullptr, plugin.plugin(), worker_));
    return list;
  }
};

TEST_F(NetioConfigurator, DefaultPropertyAndOnlyTheCompatibleModeIsSettable) {
  QEXNetioConfiguratorProperty p;
  ASSERT_EQ(1, QEXNetioConfigurator_getProperty(registry_, &p));
  EXPECT_EQ(2, p.installedPluginsGrowth.initial);
  EXPECT_EQ(-1, p.installedPluginsGrowth.maximal);
  EXPECT_EQ(4, p.destinationRoutingGrowth.initial);
  EXPECT_EQ(4, p.entryportRoutingGrowth.initial);
  EXPECT_EQ('#', p.addressDelimiter);
  EXPECT_STREQ("://", p.aliasDelimiter);
  EXPECT_EQ(0, p.use510CompatibleLocatorKinds);
  EXPECT_EQ(QEX_NETIO_CONFIGURATOR_STATE_ENABLED, registry_->state.load());

  QEXNetioConfiguratorProperty changed = p;
  changed.addressDelimiter = '@';
  std::strcpy(changed.aliasDelimiter, "--");
  changed.installedPluginsGrowth.initial = 9;
  changed.use510CompatibleLocatorKinds = 1;
  ASSERT_EQ(1, QEXNetioConfigurator_setProperty(registry_, &changed));
  ASSERT_EQ(1, QEXNetioConfigurator_getProperty(registry_, &p));
  EXPECT_EQ('#', p.addressDelimiter);
  EXPECT_STREQ("://", p.aliasDelimiter);
  EXPECT_EQ(2, p.installedPluginsGrowth.initial);
  EXPECT_EQ(1, p.use510CompatibleLocatorKinds);
}

TEST_F(NetioConfigurator, ClassIdsFollowTheCompatibleMode) {
  EXPECT_EQ(0x01000000, QEXNetioConfigurator_getShmemTransportClassId(registry_));
  EXPECT_EQ(2, QEXNetioConfigurator_getUdpv6TransportClassId(registry_));
  EXPECT_EQ(0, QEXNetioConfigurator_isShmemTransport(registry_, 2));
  EXPECT_EQ(1, QEXNetioConfigurator_isUdpv6Transport(registry_, 2));
  QEXNetioConfiguratorProperty p = QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;
  p.use510CompatibleLocatorKinds = 1;
  QEXNetioConfigurator_setProperty(registry_, &p);
  EXPECT_EQ(2, QEXNetioConfigurator_getShmemTransportClassId(registry_));
  EXPECT_EQ(5, QEXNetioConfigurator_getUdpv6TransportClassId(registry_));
  EXPECT_EQ(1, QEXNetioConfigurator_isShmemTransport(registry_, 2));
  EXPECT_EQ(0, QEXNetioConfigurator_isUdpv6Transport(registry_, 2));
  EXPECT_EQ(0, QEXNetioConfigurator_getShmemTransportClassId(nullptr));
}

TEST_F(NetioConfigurator, InstallPrependsTheClassNameAndWarnsAboutAReusedNetworkAddress) {
  REDAWeakReference h1 = install(udpv4, "builtin.udpv4");
  EXPECT_EQ("udpv4,builtin.udpv4", aliasOf(udpv4));
  EXPECT_EQ(0, log().count("previously used"));

  install(second, "udpv4");
  EXPECT_EQ(1, log().count("previously used for plugin installed with alias list \"udpv4,builtin.udpv4\""));

  // The same plug-in again with the same alias list: the same handle. Another list fails.
  REDAWeakReference again{};
  ZOVA_Transport_Address zero{};
  ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry_, &again, udpv4.plugin(), "builtin.udpv4", &zero,
                                                           worker_));
  EXPECT_TRUE(QEXNetioWeakReference_sameReferent(&h1, &again));
  EXPECT_EQ(0, QEXNetioConfigurator_installTransportPlugin(registry_, &again, udpv4.plugin(), "other", &zero, worker_));

  int count = 0;
  ASSERT_EQ(1, QEXNetioConfigurator_getInstalledTransportPluginCount(registry_, &count, worker_));
  EXPECT_EQ(2, count);
  // An incomplete plug-in is refused.
  FakePlugin incomplete{7, 32, 100, "x"};
  incomplete.parent.share_sendresource_srEA = nullptr;
  EXPECT_EQ(0, QEXNetioConfigurator_installTransportPlugin(registry_, nullptr, incomplete.plugin(), "", &zero,
                                                           worker_));
  // Without a class name the list is kept as given.
  install(nameless, "mine");
  EXPECT_EQ("mine", aliasOf(nameless));
}

TEST_F(NetioConfigurator, AutomaticAliasThatDoesNotFitIsCutAndWarned) {
  std::string longList(125, 'a');
  install(udpv4, longList.c_str());
  EXPECT_EQ(std::string("udpv4,") + std::string(122, 'a'), aliasOf(udpv4));
  EXPECT_EQ(1, log().count("QEXNetioConfigurator_prependAutomaticAlias"));
}

TEST_F(NetioConfigurator, LookupsAndListsWalkInClassOrder) {
  install(shmem, "builtin.shmem", "0:0:100::");
  REDAWeakReference h4 = install(udpv4, "builtin.udpv4");
  install(udpv6, "builtin.udpv6");
  ZOVA_Transport_Plugin *plugins[3] = {};
  ASSERT_EQ(1, QEXNetioConfigurator_getInstalledTransportPlugins(registry_, plugins, 3, worker_));
  EXPECT_EQ(udpv4.plugin(), plugins[0]);
  EXPECT_EQ(udpv6.plugin(), plugins[1]);
  EXPECT_EQ(shmem.plugin(), plugins[2]);
  EXPECT_EQ(0, QEXNetioConfigurator_getInstalledTransportPlugins(registry_, plugins, 2, worker_));

  EXPECT_EQ(udpv6.plugin(), QEXNetioConfigurator_getTransportPluginByClass(registry_, 2, worker_));
  EXPECT_EQ(nullptr, QEXNetioConfigurator_getTransportPluginByClass(registry_, 3, worker_));
  EXPECT_STREQ("shmem", QEXNetioConfigurator_getTransportClassName(registry_, 0x01000000, worker_));
  EXPECT_EQ(nullptr, QEXNetioConfigurator_getTransportClassName(registry_, 3, worker_));
  ZOVA_Transport_Address network{};
  EXPECT_EQ(shmem.plugin(), QEXNetioConfigurator_getTransportPluginFromAlias(registry_, &network, "shmem", worker_));
  EXPECT_EQ(addressOf("0:0:100::").network_ordered_value[4], network.network_ordered_value[4]);
  EXPECT_EQ(udpv4.plugin(), QEXNetioConfigurator_getTransportPluginFromAlias(registry_, nullptr, "", worker_));
  EXPECT_EQ(2, QEXNetioConfigurator_getTransportClassFromAlias(registry_, "x,builtin.udpv6", worker_));
  EXPECT_EQ(-1, QEXNetioConfigurator_getTransportClassFromAlias(registry_, "tcp", worker_));

  REDAWeakReference queried{};
  ASSERT_EQ(1, QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, nullptr, &queried, udpv4.plugin(),
                                                         worker_));
  EXPECT_TRUE(QEXNetioWeakReference_sameReferent(&h4, &queried));

  QEXNetioTransportInfo infos[3];
  int count = -1;
  ASSERT_EQ(1, QEXNetioConfigurator_getTransportInfo(registry_, infos, &count, 3, worker_));
  ASSERT_EQ(3, count);
  EXPECT_EQ(1, infos[0].classid);
  EXPECT_EQ(65507, infos[0].message_size_max);
  EXPECT_EQ(0x01000000, infos[2].classid);
  ASSERT_EQ(1, QEXNetioConfigurator_getTransportInfo(registry_, infos, &count, 0, worker_));
  EXPECT_EQ(0, count);
  EXPECT_EQ(1, log().count("will only send information about the first 0 transports"));
}

TEST_F(NetioConfigurator, MessageSizesByAliasList) {
  install(udpv4, "builtin.udpv4");
  install(shmem, "builtin.shmem");
  struct Case {
    const char *aliasList;
    int32_t expected;
  };
  const Case cases[] = {{nullptr, 65507}, {"", 65507}, {"shmem", 65536}, {"udpv4,shmem", 65507}, {"tcp", 0}};
  for (const Case &c : cases) {
    int32_t size = -1;
    ASSERT_EQ(1, QEXNetioConfigurator_getMinMaxMessageSize(registry_, c.aliasList, &size, worker_));
    EXPECT_EQ(c.expected, size) << (c.aliasList != nullptr ? c.aliasList : "(null)");
  }
  int32_t largest = 0;
  ASSERT_EQ(1, QEXNetioConfigurator_getMaxMaxMessageSize(registry_, &largest, worker_));
  EXPECT_EQ(65536, largest);
}

TEST_F(NetioConfigurator, UninstallAndStaleHandles) {
  REDAWeakReference h = install(udpv4, "builtin.udpv4");
  ASSERT_EQ(1, QEXNetioConfigurator_uninstallTransportPlugin(registry_, &h, worker_));
  EXPECT_EQ(1, QEXNetioConfigurator_uninstallTransportPlugin(registry_, &h, worker_));
  EXPECT_EQ(0, QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, nullptr, nullptr, udpv4.plugin(),
                                                         worker_));
  EXPECT_EQ(0, QEXNetioConfigurator_addDestinationRoute(registry_, 1, nullptr, &h, 0, worker_));
  EXPECT_TRUE(log().contains("could not retrieve an installed plugin instance"));
  install(shmem, "builtin.shmem", "::1");
  QEXNetioLocatorInfo local = info(0x01000000, "::1", 1);
  EXPECT_EQ(0, QEXNetioConfigurator_isLocalLocator(registry_, &local.locator, worker_));
}

TEST_F(NetioConfigurator, DeletingAnEnabledRegistryIsRefused) {
  QEXNetioConfigurator_delete(registry_, worker_);
  EXPECT_TRUE(log().contains("!precondition"));
  // Still intact: it can be used and shut down normally (the fixture does).
  install(udpv4, "builtin.udpv4");
}

TEST_F(NetioConfigurator, ShutdownFinalizesTheTablesAndCallsTheListenerOnce) {
  install(udpv4, "builtin.udpv4");
  ASSERT_EQ(1, QEXNetioConfigurator_shutdown(registry_, worker_));
  EXPECT_EQ(QEX_NETIO_CONFIGURATOR_STATE_SHUTDOWN, registry_->state.load());
  EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry_, worker_));
  cleanup();
  EXPECT_EQ(QEX_NETIO_CONFIGURATOR_STATE_STOPPED, registry_->state.load());
  EXPECT_EQ(1, registryStop_.stopped.load());
  EXPECT_EQ(registry_, registryStop_.object);
  EXPECT_TRUE(log().contains("stopped udpv4,builtin.udpv4"));
  EXPECT_TRUE(log().contains("stopped configurator"));
  QEXNetioConfigurator_delete(registry_, worker_);
  registry_ = nullptr;
}

// A creation that fails after it made a table releases what it made: the tables leave the database
// and the registry frees itself once they are finalized.
TEST_F(NetioConfigurator, FailedCreationReleasesItsTables) {
  QEXNetioConfiguratorProperty p = QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;
  p.entryportRoutingGrowth.initial = 0;  // the third table cannot be made
  int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  korvane::test::StopCounter stop;
  EXPECT_EQ(nullptr, QEXNetioConfigurator_new(&p, database_, tableEA_, &stop.listener, worker_));
  EXPECT_TRUE(log().contains("!create table NetioConfigurator_EntryportRouting"));
  cleanup();
  EXPECT_EQ(0, stop.stopped.load());
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  p = QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;
  p.installedPluginsGrowth.initial = 0;  // nothing is made
  EXPECT_EQ(nullptr, QEXNetioConfigurator_new(&p, database_, tableEA_, nullptr, worker_));
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

class NetioRoutes : public NetioConfigurator {
 protected:
  // The handles of every plug-in a match walk returns for the locator info, in order.
  std::vector<ZOVA_Transport_Plugin *> match(const QEXNetioLocatorInfo &i, const char *table) {
    std::vector<ZOVA_Transport_Plugin *> result;
    REDACursor *stack[QEX_NETIO_CURSOR_STACK_SIZE_FOR_TESTS];
    int index = 0;
    REDACursor *routing = nullptr, *installed = nullptr;
    if (QEXNetioConfigurator_startMatch(registry_, &routing, &installed, stack, &index, table, worker_)) {
      REDAWeakReference h;
      while (QEXNetioConfigurator_gotoNextMatch(registry_, &h, &i, routing, installed, worker_)) {
        result.push_back(QEXNetioConfigurator_getTransportPlugin(registry_, nullptr, nullptr, &h, installed));
      }
    }
    while (index > 0) {
      REDACursor_finish(stack[--index]);
    }
    return result;
  }
  static constexpr int QEX_NETIO_CURSOR_STACK_SIZE_FOR_TESTS = 4;
  int routeCount(const char *table) {
    REDACursorPerWorker *perWorker = table == QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME
                                         ? registry_->destinationRoutingCursor
                                         : registry_->entryportRoutingCursor;
    REDACursor *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, perWorker->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }
  const char *const D = QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME;
  const char *const E = QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME;
};

TEST_F(NetioRoutes, DefaultRoutesMatchByClassRangeAndAlias) {
  install(udpv4, "builtin.udpv4");
  install(udpv6, "builtin.udpv6");
  install(shmem, "builtin.shmem", "0:0:100::");
  ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry_, worker_));
  EXPECT_EQ(3, routeCount(D));
  EXPECT_EQ(3, routeCount(E));
  // Twice adds nothing.
  ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry_, worker_));
  EXPECT_EQ(3, routeCount(D));

  using V = std::vector<ZOVA_Transport_Plugin *>;
  EXPECT_EQ(V{udpv4.plugin()}, match(info(1, "239.255.0.1", 7400), D));
  EXPECT_EQ(V{udpv4.plugin()}, match(info(1, "10.1.2.3", 7400, "udpv4"), E));
  EXPECT_EQ(V{}, match(info(1, "1::4", 7400), D));  // first octet 1: outside the UDPv4 range
  EXPECT_EQ(V{}, match(info(1, "239.255.0.1", 7400, "builtin.udpv6"), D));
  EXPECT_EQ(V{udpv6.plugin()}, match(info(2, "fe80::1", 7400), D));
  EXPECT_EQ(V{shmem.plugin()}, match(info(0x01000000, "0:0:100::", 7400), D));
  EXPECT_EQ(V{}, match(info(0x01000000, "0:0:100::1", 7400), D));

  ASSERT_EQ(1, QEXNetioConfigurator_removeDefaultRoutes(registry_, worker_));
  EXPECT_EQ(0, routeCount(D));
  EXPECT_EQ(0, routeCount(E));
}

TEST_F(NetioRoutes, RemoveDefaultKeepsOtherRangesAndRemoveAllTakesEverything) {
  REDAWeakReference h = install(udpv4, "builtin.udpv4");
  ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry_, worker_));
  QEXNetioAddressFilter narrow;
  ZOVA_Transport_Address net = addressOf("10.0.0.0");
  QEXNetioAddressFilter_from(&narrow, &net, 24);
  ASSERT_EQ(1, QEXNetioConfigurator_addDestinationRoute(registry_, 1, &narrow, &h, 1, worker_));
  ASSERT_EQ(1, QEXNetioConfigurator_addEntryportRoute(registry_, &narrow, &h, worker_));
  // The same route twice gives two records.
  ASSERT_EQ(1, QEXNetioConfigurator_addEntryportRoute(registry_, &narrow, &h, worker_));
  EXPECT_EQ(2, routeCount(D));
  EXPECT_EQ(3, routeCount(E));
  // Two routes to one plug-in: the walk returns it twice.
  EXPECT_EQ(2u, match(info(1, "10.0.0.9", 1), D).size());

  ASSERT_EQ(1, QEXNetioConfigurator_removeDefaultRoutes(registry_, worker_));
  EXPECT_EQ(1, routeCount(D));
  EXPECT_EQ(2, routeCount(E));
  ASSERT_EQ(1, QEXNetioConfigurator_removeEntryportRoutesX(registry_, &h, worker_));
  ASSERT_EQ(1, QEXNetioConfigurator_removeDestinationRoutes(registry_, &h, worker_));
  EXPECT_EQ(0, routeCount(D));
  EXPECT_EQ(0, routeCount(E));
}

TEST_F(NetioRoutes, UseGivenClassAndAddressAllowedIgnoresTheClass) {
  REDAWeakReference h = install(udpv4, "builtin.udpv4");
  ASSERT_EQ(1, QEXNetioConfigurator_addDestinationRoute(registry_, 7, nullptr, &h, 1, worker_));
  using V = std::vector<ZOVA_Transport_Plugin *>;
  EXPECT_EQ(V{udpv4.plugin()}, match(info(7, "10.0.0.1", 1), D));
  EXPECT_EQ(V{}, match(info(1, "10.0.0.1", 1), D));
  ZOVA_Transport_Address a = addressOf("10.0.0.1");
  EXPECT_EQ(1, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, D, &h, &a, worker_));
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, E, &h, &a, worker_));
  ZOVA_Transport_Address v6 = addressOf("1::1");
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, D, &h, &v6, worker_));
  // The class -1 is refused even when it would not be used.
  EXPECT_EQ(0, QEXNetioConfigurator_addDestinationRoute(registry_, -1, nullptr, &h, 0, worker_));
}

TEST_F(NetioRoutes, StartMatchTellsTablesApartByIdentity) {
  std::string sameText = QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME;
  REDACursor *stack[4];
  int index = 0;
  REDACursor *r = nullptr, *i = nullptr;
  EXPECT_EQ(0, QEXNetioConfigurator_startMatch(registry_, &r, &i, stack, &index, sameText.c_str(), worker_));
  EXPECT_EQ(0, index);
  EXPECT_TRUE(log().contains("routingTableIn must be either"));
  ZOVA_Transport_Address a{};
  REDAWeakReference h = install(udpv4, "");
  EXPECT_EQ(0, QEXNetioConfigurator_isAddressAllowedByRoutingTable(registry_, sameText.c_str(), &h, &a, worker_));
}

// A route whose plug-in was uninstalled is skipped: later routes are still found.
TEST_F(NetioRoutes, StaleRouteDoesNotEndTheWalk) {
  FakePlugin first{ZOVA_TRANSPORT_CLASSID_UDPv4, 32, 65507, "udpv4"};
  REDAWeakReference gone = install(first, "first");
  install(udpv4, "second");
  ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry_, worker_));
  // Uninstall without removing the routes first, as only a careless caller would.
  ASSERT_EQ(1, QEXNetioConfigurator_uninstallTransportPlugin(registry_, &gone, worker_));
  using V = std::vector<ZOVA_Transport_Plugin *>;
  V found = match(info(1, "10.0.0.1", 1), D);
  EXPECT_EQ(V{udpv4.plugin()}, found);
  EXPECT_TRUE(log().contains("invalid routingRecordEntry"));
  // With only the stale route, the walk ends with nothing.
  log().clear();
  REDAWeakReference second{};
  QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, nullptr, &second, udpv4.plugin(), worker_);
  ASSERT_EQ(1, QEXNetioConfigurator_removeDestinationRoutes(registry_, &second, worker_));
  EXPECT_EQ(V{}, match(info(1, "10.0.0.1", 1), D));
  EXPECT_TRUE(log().contains("invalid routingRecordEntry"));
}

}  // namespace
