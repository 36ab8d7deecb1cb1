// Two whole participants of one process, each made of its sub-modules in creation order, enabled
// and torn down by the finalize chain, on a test block of ports and the loopback interface only:
// the automatic participant index gives 0 and 1 and their ports, the four locator lists, the QoS
// read back through the participant and the property images the sub-modules made from it; the two
// find each other (and a third participant of the discovery harness finds them) with the vendor
// id, built-in endpoints and locators they announce; a load-list entry naming a built-in instance
// is skipped; repeated create/enable/finalize cycles leave no thread; an explicit participant id
// names the database's cleanup thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/wait_until.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_string_seq.h"
#include "protocol/tests/facade_fixture.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// A block of 16 ports per test: the domain's two multicast ports at the base (unused: no multicast
// receive address), the unicast pairs of indexes 0, 1 and 2 at base+10 to base+15.
constexpr uint32_t kPortBlock = 16;
uint32_t claimPairPorts() { return claimTestPorts(31000, 64, kPortBlock); }

std::set<std::string> threadNamesNow() {
  std::set<std::string> names;
  for (const std::string &n : threadNames()) names.insert(n);
  return names;
}

// The (kind, port) pairs of a locator list, and whether every UDPv4 one is 127.0.0.1.
template <typename List>
std::set<std::pair<int32_t, uint32_t>> kindsAndPorts(const List &list, bool *udpOnLoopbackOnly) {
  std::set<std::pair<int32_t, uint32_t>> out;
  *udpOnLoopbackOnly = true;
  for (int32_t i = 0; i < list.count; ++i) {
    const QEXNetioLocator &l = list.locators[i];
    out.insert({l.kind, l.port});
    if (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4) {
      const uint8_t *a = &l.address.network_ordered_value[12];
      if (!(a[0] == 127 && a[1] == 0 && a[2] == 0 && a[3] == 1)) *udpOnLoopbackOnly = false;
    }
  }
  return out;
}

class ParticipantPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    // A thread started and joined first, so that a sanitizer's own background thread is there
    // before any count.
    std::thread([] {}).join();
    base_ = claimPairPorts();
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&default_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &default_), DDS_RETCODE_OK);
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos_, &default_), DDS_RETCODE_OK);
    qos_.wire_protocol.participant_id = -1;
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1", "builtin.shmem://"};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.initial_peers, peers, 2));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    // Quick announcements, so that the participants meet within a second.
    qos_.discovery_config.min_initial_participant_announcement_period = {0, 50000000};
    qos_.discovery_config.max_initial_participant_announcement_period = {0, 200000000};
    // Threads polled for their end every 50 ms, so that each teardown takes a fraction of a second.
    qos_.database.shutdown_cleanup_period = {0, 50000000};
    addProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    addProperty("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
    addProperty("dds.domain_participant.auto_enable_builtin_entities", "false");
  }
  void TearDown() override {
    sides_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    DDS_DomainParticipantQos_finalize(&default_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  void addProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  // A participant made from qos_ (not enabled); null after a failed assertion.
  ParticipantModules *make() {
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, 0, qos_);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    return rc == DDS_RETCODE_OK ? side : nullptr;
  }
  static void enable(ParticipantModules *side) {
    ASSERT_EQ(side->enable(), DDS_RETCODE_OK) << "enabling failed at " << side->failedStep();
  }
  static const char *attach(DiscoveryRecorder *recorder, ParticipantModules *side) {
    return recorder->attach(side->pluginManager(), PRESPsService_asService(side->service()),
                            DDS_DomainParticipantService_get_service_id(&side->participant()->_service),
                            side->worker());
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos default_;
  DDS_DomainParticipantQos qos_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
};

TEST_F(ParticipantPairTest, AutomaticIndexesZeroAndOneWithTheirPortsLocatorsQosAndProperties) {
  ParticipantModules *first = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(enable(first));
  ParticipantModules *second = make();
  ASSERT_NE(second, nullptr);
  ASSERT_NO_FATAL_FAILURE(enable(second));

  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE("participant index " + std::to_string(index));
    DDS_DomainParticipant *p = sides_[index]->participant();
    EXPECT_EQ(p->_participantId.load(), index);
    const DDS_DomainParticipantPresentation &glue = p->_presentation;
    const uint32_t meta = base_ + 10 + 2 * index;
    const uint32_t user = meta + 1;
    bool loopbackOnly = false;
    // Both transports on the index's ports; UDPv4 on 127.0.0.1 only.
    const std::set<std::pair<int32_t, uint32_t>> metaExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, meta},
                                                                 {QEX_NETIO_LOCATOR_KIND_SHMEM, meta}};
    const std::set<std::pair<int32_t, uint32_t>> userExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, user},
                                                                 {QEX_NETIO_LOCATOR_KIND_SHMEM, user}};
    EXPECT_EQ(kindsAndPorts(glue._cachedMetatrafficUnicastLocator, &loopbackOnly), metaExpected);
    EXPECT_TRUE(loopbackOnly);
    EXPECT_EQ(kindsAndPorts(glue._cachedDefaultUnicastLocator, &loopbackOnly), userExpected);
    EXPECT_TRUE(loopbackOnly);
    // No multicast receive address: no multicast locator of either kind.
    EXPECT_EQ(glue._cachedMetatrafficMulticastLocator.count, 0);
    EXPECT_EQ(glue._cachedDefaultMulticastLocator.count, 0);
    EXPECT_NE(DDS_DomainParticipantPresentation_are_entryports_reserved(&glue), DDS_BOOLEAN_FALSE);

    // The QoS read back is the one it was made from, with the index in force.
    DDS_DomainParticipantQos readBack;
    DDS_DomainParticipantQos_initialize(&readBack);
    ASSERT_EQ(DDS_DomainParticipant_get_qos(p, &readBack), DDS_RETCODE_OK);
    EXPECT_EQ(readBack.wire_protocol.participant_id, index);
    DDS_DomainParticipantQos expected;
    DDS_DomainParticipantQos_initialize(&expected);
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&expected, &qos_), DDS_RETCODE_OK);
    // The ids in force: the index and the prefix the automatic ids gave.
    expected.wire_protocol.participant_id = index;
    expected.wire_protocol.rtps_host_id = sides_[index]->prefix().hostId;
    expected.wire_protocol.rtps_app_id = sides_[index]->prefix().appId;
    expected.wire_protocol.rtps_instance_id = sides_[index]->prefix().instanceId;
    {
      ApiLogCapture log;
      EXPECT_TRUE(DDS_DomainParticipantQos_equals(&expected, &readBack)) << log.text();
    }
    DDS_DomainParticipantQos_finalize(&expected);
    DDS_DomainParticipantQos_finalize(&readBack);

    // The plug-in properties: the participant's own prefix and domain, the default QoS's leases,
    // and the manager's default ceiling for an unlimited remote-participant allocation.
    const MIGRtpsGuidPrefix &prefix = sides_[index]->prefix();
    DISCPluginManager *manager = sides_[index]->pluginManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->property.participantGuidPrefix.hostId, prefix.hostId);
    EXPECT_EQ(manager->property.participantGuidPrefix.appId, prefix.appId);
    EXPECT_EQ(manager->property.participantGuidPrefix.instanceId, prefix.instanceId);
    EXPECT_EQ(manager->property.domainId, 0);
    EXPECT_EQ(default_.resource_limits.remote_participant_allocation.max_count, DDS_LENGTH_UNLIMITED);
    EXPECT_EQ(manager->property.remoteParticipantAllocation.maximal, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT);
    const DDS_DomainParticipantDiscovery &discovery = p->_discovery;
    ASSERT_NE(discovery.spdpPlugin, nullptr);
    ASSERT_NE(discovery.sedpPlugin, nullptr);
    EXPECT_EQ(discovery.spdpProperty.guidPrefix.instanceId, prefix.instanceId);
    const DDS_Duration_t &lease = default_.discovery_config.participant_liveliness_lease_duration;
    EXPECT_EQ(discovery.spdpProperty.participant_liveliness_lease_duration.sec, lease.sec);
    EXPECT_EQ(discovery.sedpProperty.hostId, prefix.hostId);
    EXPECT_EQ(discovery.sedpProperty.serviceId, DDS_DOMAIN_PARTICIPANT_SERVICE_ID);
    // The transports: the default mask's two built-in plug-ins, the UDPv4 record restricted to the
    // loopback interface without interface tracking.
    const DDS_DomainParticipantConfigurator &configurator = p->_configurator;
    EXPECT_EQ(configurator.state, 1);
    EXPECT_EQ(configurator.transportBuiltinMask, default_.transport_builtin.mask);
    int builtins = 0;
    for (ZOVA_Transport_Plugin *plugin : configurator.builtinPlugins) builtins += plugin != nullptr ? 1 : 0;
    EXPECT_EQ(builtins, 2);
    const ZOVA_Transport_UDP_Property &udp = configurator.udpv4Property;
    ASSERT_EQ(udp.parent.allow_interfaces_list_length, 1);
    EXPECT_STREQ(udp.parent.allow_interfaces_list[0], "127.0.0.1");
    EXPECT_EQ(udp.disable_interface_tracking, 1);
    // The liveliness channel keeps the QoS's inter-participant data limit.
    ASSERT_NE(p->_liveliness.channel, nullptr);
    EXPECT_EQ(p->_liveliness.keptResourceLimit, default_.resource_limits.inter_participant_data_max_length);
    const PRESInterParticipantProperty &channel = p->_liveliness.channel->property;
    EXPECT_EQ(channel.maxInterParticipantDataLength, default_.resource_limits.inter_participant_data_max_length);
    EXPECT_EQ(channel.serviceId, DDS_DOMAIN_PARTICIPANT_SERVICE_ID);
    EXPECT_EQ(channel.isReaderReliable,
              default_.discovery_config.participant_message_reader_reliability_kind == 1 ? 1 : 0);
    // The default reachability lease is infinite: no locator ping channel.
    EXPECT_EQ(default_.discovery_config.locator_reachability_lease_duration.sec, DDS_DURATION_INFINITE_SEC);
    EXPECT_EQ(p->_locatorPing.channel, nullptr);
  }
}

TEST_F(ParticipantPairTest, EachManagerRecordsTheOtherWithVendorEndpointsAndLocators) {
  ParticipantModules *sides[2] = {make(), make()};
  ASSERT_NE(sides[0], nullptr);
  ASSERT_NE(sides[1], nullptr);
  DiscoveryRecorder recorders[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(attach(&recorders[i], sides[i]), nullptr);
  }
  for (ParticipantModules *side : sides) ASSERT_NO_FATAL_FAILURE(enable(side));

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("participant " + std::to_string(i));
    const MIGRtpsGuidPrefix &other = sides[1 - i]->prefix();
    ASSERT_TRUE(waitUntil([&] { return recorders[i].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, other) > 0; },
                          10000))
        << "the other participant was never discovered";
    const DiscoveryEvent e = recorders[i].eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, other).front();
    EXPECT_EQ(e.vendorId, 0x0f01);
    EXPECT_EQ(e.endpointSet & 0x3Cu, 0x3Cu) << std::hex << e.endpointSet;
    // The other's index is 1 - i: its metatraffic and user-traffic unicast ports.
    const uint32_t meta = base_ + 10 + 2 * static_cast<uint32_t>(1 - i);
    std::set<std::pair<int32_t, uint32_t>> metaSeen, userSeen;
    for (const QEXNetioLocator &l : e.metatrafficUnicast) metaSeen.insert({l.kind, l.port});
    for (const QEXNetioLocator &l : e.defaultUnicast) userSeen.insert({l.kind, l.port});
    const std::set<std::pair<int32_t, uint32_t>> metaExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, meta},
                                                                 {QEX_NETIO_LOCATOR_KIND_SHMEM, meta}};
    const std::set<std::pair<int32_t, uint32_t>> userExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, meta + 1},
                                                                 {QEX_NETIO_LOCATOR_KIND_SHMEM, meta + 1}};
    EXPECT_EQ(metaSeen, metaExpected);
    EXPECT_EQ(userSeen, userExpected);
  }
  // Torn down while the recorders still listen.
  sides_.clear();
}

TEST_F(ParticipantPairTest, HarnessParticipantOnIndexTwoFindsBothAndIsFound) {
  ParticipantModules *sides[2] = {make(), make()};
  ASSERT_NE(sides[0], nullptr);
  ASSERT_NE(sides[1], nullptr);
  DiscoveryRecorder recorders[2];
  for (int i = 0; i < 2; ++i) ASSERT_EQ(attach(&recorders[i], sides[i]), nullptr);
  for (ParticipantModules *side : sides) ASSERT_NO_FATAL_FAILURE(enable(side));

  // The harness's participant on index 2's ports of the same layout, announcing to both.
  DiscoveryHarnessSettings settings;
  settings.prefix = {0x4b4f5402, static_cast<uint32_t>(getpid()), 0x2u};
  settings.participantIndex = 2;
  settings.ports.metatrafficMulticast = base_;
  settings.ports.userMulticast = base_ + 1;
  settings.ports.metatrafficUnicast = base_ + 14;
  settings.ports.userUnicast = base_ + 15;
  settings.domainBroadcast = false;
  settings.peers = {DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), base_ + 10),
                    DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), base_ + 12)};
  DiscoveryParticipant harness;
  DiscoveryRecorder harnessRecorder;
  const char *failed = DiscoveryHarness_create(&harness, settings);
  if (failed == nullptr) {
    failed = harnessRecorder.attach(harness.manager, &harness.service->_parent, kDiscoveryHarnessServiceId,
                                    harness.worker);
  }
  if (failed == nullptr) failed = DiscoveryHarness_enable(&harness);
  EXPECT_EQ(failed, nullptr) << "harness " << failed;

  if (failed == nullptr) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("participant " + std::to_string(i));
      EXPECT_TRUE(waitUntil(
          [&] { return harnessRecorder.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, sides[i]->prefix()) > 0; },
          10000))
          << "the harness never found the participant";
      EXPECT_TRUE(waitUntil(
          [&] { return recorders[i].count(DiscoveryEvent::PARTICIPANT_DISCOVERED, settings.prefix) > 0; }, 10000))
          << "the participant never found the harness";
    }
    const std::vector<DiscoveryEvent> seen =
        harnessRecorder.eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, sides[0]->prefix());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().vendorId, 0x0f01);
  }
  sides_.clear();
  const char *destroyFailed = DiscoveryHarness_destroy(&harness);
  EXPECT_EQ(destroyFailed, nullptr) << "harness teardown: " << destroyFailed;
}

TEST_F(ParticipantPairTest, LoadListEntryNamingABuiltinInstanceIsLoggedAndSkipped) {
  addProperty("dds.transport.load_plugins", "dds.transport.UDPv4.builtin");
  ParticipantModules *side = make();
  ASSERT_NE(side, nullptr);
  // After creation, which sets up the logger's output.
  ApiLogCapture log;
  ASSERT_NO_FATAL_FAILURE(enable(side));
  EXPECT_EQ(log.count("ERROR: Cannot specify builtin transport instance in dds.transport.load_plugins"), 1)
      << log.text();
  // The built-in transports stand as without the entry.
  bool loopbackOnly = false;
  const std::set<std::pair<int32_t, uint32_t>> metaExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, base_ + 10},
                                                               {QEX_NETIO_LOCATOR_KIND_SHMEM, base_ + 10}};
  EXPECT_EQ(kindsAndPorts(side->participant()->_presentation._cachedMetatrafficUnicastLocator, &loopbackOnly),
            metaExpected);
}

TEST_F(ParticipantPairTest, ThreeCyclesOfCreateEnableFinalizeLeaveNoThreadBehind) {
  const std::set<std::string> before = threadNamesNow();
  const size_t countBefore = threadNames().size();
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ParticipantModules *first = make();
    ASSERT_NE(first, nullptr);
    ParticipantModules *second = make();
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(enable(first));
    ASSERT_NO_FATAL_FAILURE(enable(second));
    EXPECT_EQ(first->participant()->_participantId.load(), 0);
    EXPECT_EQ(second->participant()->_participantId.load(), 1);
    EXPECT_GT(threadNames().size(), countBefore);
    {
      // The receive side is left no entry port of the index's reservations.
      ApiLogCapture log;
      first->destroy();
      second->destroy();
      EXPECT_EQ(log.count("unremoved EP"), 0) << log.text();
    }
    EXPECT_EQ(first->configuratorFinalizeResult(), DDS_RETCODE_OK);
    EXPECT_EQ(second->configuratorFinalizeResult(), DDS_RETCODE_OK);
    sides_.clear();
    EXPECT_EQ(threadNames().size(), countBefore) << "a thread of the participants outlived them";
  }
  EXPECT_EQ(threadNamesNow(), before);
}

TEST_F(ParticipantPairTest, FailuresPartWayRunTheFinalizeChainAndLeaveNoThreadBehind) {
  const size_t countBefore = threadNames().size();
  {
    // Creation: a 129-character enabled-transports list is refused by discovery's conversion,
    // after the database thread, the presentation participant and the service were made.
    const std::string alias(129, 'u');
    const char *aliases[] = {alias.c_str()};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.enabled_transports, aliases, 1));
    ParticipantModules side;
    EXPECT_NE(side.create(factory_, 0, qos_), DDS_RETCODE_OK);
    EXPECT_EQ(side.failedStep(), "discovery");
    EXPECT_EQ(side.participant(), nullptr);
    EXPECT_EQ(threadNames().size(), countBefore) << "a thread of the failed creation outlived it";
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.enabled_transports, 0));
  }
  {
    // Enabling: a second participant asking for the index the first holds; its transports are
    // disabled again and both go without a trace.
    qos_.wire_protocol.participant_id = 0;
    ParticipantModules *first = make();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(enable(first));
    ParticipantModules *second = make();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->enable(), DDS_RETCODE_OK);
    EXPECT_EQ(second->failedStep(), "participant index");
    EXPECT_EQ(second->participant()->_configurator.state, 0);
    EXPECT_FALSE(second->enabled());
    sides_.clear();
    EXPECT_EQ(threadNames().size(), countBefore) << "a thread of the participants outlived them";
  }
}

// (Enabling the channel needs the participant's service-request writer, which the built-in
// service-request channel brings with the built-in entities.)
TEST_F(ParticipantPairTest, FiniteReachabilityLeaseMakesALocatorPingChannelThatTheChainDeletes) {
  qos_.discovery_config.locator_reachability_lease_duration = {30, 0};
  ParticipantModules *side = make();
  ASSERT_NE(side, nullptr);
  EXPECT_NE(side->participant()->_locatorPing.channel, nullptr);
  side->destroy();
  EXPECT_EQ(side->participant(), nullptr);
}

TEST_F(ParticipantPairTest, ExplicitParticipantIdTwoNamesTheCleanupThreadAndTakesItsPorts) {
  qos_.wire_protocol.participant_id = 2;
  ParticipantModules *side = make();
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(threadNames().count("rDtb000p2"), 1u);
  ASSERT_NO_FATAL_FAILURE(enable(side));
  EXPECT_EQ(side->participant()->_participantId.load(), 2);
  bool loopbackOnly = false;
  const std::set<std::pair<int32_t, uint32_t>> metaExpected = {{QEX_NETIO_LOCATOR_KIND_UDPv4, base_ + 14},
                                                               {QEX_NETIO_LOCATOR_KIND_SHMEM, base_ + 14}};
  EXPECT_EQ(kindsAndPorts(side->participant()->_presentation._cachedMetatrafficUnicastLocator, &loopbackOnly),
            metaExpected);
  side->destroy();
  EXPECT_EQ(threadNames().count("rDtb000p2"), 0u);
}

}  // namespace
}  // namespace korvane::test
