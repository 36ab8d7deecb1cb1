// The participant's discovery module over a real presentation participant and service (passive
// facade): the plug-ins the discovery configuration asks for, the properties handed to them, the
// plug-in manager's peer-facing ceiling, peers as announcement destinations, the QoS checks, the
// built-in reader statuses, shutdown and finalize, and the undo of every failed allocation.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_discovery.h"
#include "api/tests/api_log_capture.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_participant_qos.h"
#include "netio/configurator_util.h"
#include "netio/locator.h"
#include "netio/tests/fake_plugin.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_services.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

constexpr DDS_Long kServiceId = 1;

QEXNetioLocator udpv4(const char *address, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  uint32_t a = 0;
  inet_pton(AF_INET, address, &a);
  std::memcpy(&l.address.network_ordered_value[12], &a, 4);
  l.port = port;
  return l;
}

class ParticipantDiscoveryTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&qos_));
    // Room for what the discovery endpoints carry.
    serviceProperty_.readerPropertyListMaxLength = serviceProperty_.writerPropertyListMaxLength = 32;
    serviceProperty_.readerPropertyStringMaxLength = serviceProperty_.writerPropertyStringMaxLength = 2048;
    serviceProperty_.readerGroupDataMaxLength = serviceProperty_.writerGroupDataMaxLength = 256;
    serviceProperty_.readerUserDataMaxLength = serviceProperty_.writerUserDataMaxLength = 256;
    serviceProperty_.topicDataMaxLength = 256;
    start();
  }
  void TearDown() override {
    stop();
    DDS_DomainParticipantQos_finalize(&qos_);
    ServiceTest::TearDown();
  }

  // A new presentation participant with its service registered under kServiceId.
  void start() {
    ASSERT_NE(nullptr, participant());
    ASSERT_NE(nullptr, newService());
    PRESService *service = ops();
    if (service->notifyOfTopicDataChange == nullptr) {
      service->notifyOfTopicDataChange = [](PRESService *, const REDAWeakReference *, const PRESSequenceOctet *,
                                            REDAWorker *) { return 1; };
    }
    ASSERT_EQ(1, PRESParticipant_assertService(participant(), kServiceId, service, worker_));
  }
  // The module's tear-down, then the participant's, in the order its owner takes them.
  void stop() {
    if (participant_ == nullptr) return;
    EXPECT_EQ(1, PRESParticipant_preShutdown(participant_, worker_));
    release();
    int failReason = 0;
    EXPECT_EQ(1, PRESParticipant_destroyAllEntities(participant_, &failReason, worker_)) << std::hex << failReason;
    EXPECT_EQ(1, PRESParticipant_removeService(participant_, nullptr, kServiceId, worker_));
    deleteService();
    destroy(participant_);
    participant_ = nullptr;
  }
  // The next case on a participant of its own.
  void restart() {
    stop();
    start();
  }

  DDS_ReturnCode_t initialize(DDS_DomainId_t domainId = 0) {
    return DDS_DomainParticipantDiscovery_initialize(&discovery_, domainId, nullptr, &qos_, participant(), kServiceId,
                                                     tableEA, tableEA, tableEA, recordEa_, database_, worker_);
  }
  void release() {
    EXPECT_EQ(0, DDS_DomainParticipantDiscovery_shutdownI(&discovery_, worker_)) << apiLog_.text();
    DDS_DomainParticipantDiscovery_finalize(&discovery_, worker_);
    EXPECT_EQ(nullptr, discovery_.pluginManager);
    EXPECT_EQ(nullptr, discovery_.spdpPlugin);
    EXPECT_EQ(nullptr, discovery_.sedpPlugin);
  }

  bool isDestination(const QEXNetioLocator &l) {
    return QEXNetioDestinationList_find(&discovery_.spdpPlugin->destinations, &l) != nullptr;
  }
  int destinationCount() {
    int n = 0;
    QEXNetioDestinationListNode *node = nullptr;
    EXPECT_EQ(1, QEXNetioDestinationList_startIteration(&discovery_.spdpPlugin->destinations, &node, worker_));
    for (REDAInlineListNode *i = reinterpret_cast<REDAInlineListNode *>(node); i != nullptr; i = i->next) ++n;
    EXPECT_EQ(1, QEXNetioDestinationList_endIteration(&discovery_.spdpPlugin->destinations, worker_));
    return n;
  }
  int addPeer(const char *peer, DDS_Long *count, const DDS_RtpsWellKnownPorts_t &ports = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT) {
    return DDS_DomainParticipantDiscovery_add_peer(&discovery_, count, peer, &ports, participant(), registry, worker_);
  }
  int removePeer(const char *peer, const DDS_RtpsWellKnownPorts_t &ports = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT) {
    return DDS_DomainParticipantDiscovery_remove_peer(&discovery_, nullptr, peer, &ports, participant(), registry,
                                                      worker_);
  }

  ApiLogCapture apiLog_;
  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipantDiscovery discovery_{};
};

// The plug-ins each mask makes, with the participant discovery plug-in limited to PA servers when
// only the EDS client is wanted.
TEST_F(ParticipantDiscoveryTest, MaskChoosesThePlugins) {
  struct Case {
    DDS_DiscoveryConfigBuiltinPluginKindMask mask;
    bool spdp, sedp;
    int32_t paOnly;
    std::vector<const char *> disabled;
  };
  const Case cases[] = {
      {0, false, false, 0,
       {"Simple Participant Discovery Protocol", "Simple Endpoint Discovery Protocol", "PA Client"}},
      {DDS_DISCOVERYCONFIG_BUILTIN_SPDP, true, false, 0, {"Simple Endpoint Discovery Protocol", "PA Client"}},
      {DDS_DISCOVERYCONFIG_BUILTIN_SDP, true, true, 0, {"PA Client"}},
      {DDS_DISCOVERYCONFIG_BUILTIN_EDS, true, true, 1,
       {"Simple Participant Discovery Protocol", "Simple Endpoint Discovery Protocol"}},
      {DDS_DISCOVERYCONFIG_BUILTIN_SDP | DDS_DISCOVERYCONFIG_BUILTIN_EDS, true, true, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    apiLog_.clear();
    qos_.discovery_config.builtin_discovery_plugins = c.mask;
    ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
    EXPECT_NE(nullptr, discovery_.pluginManager);
    EXPECT_EQ(c.spdp, discovery_.spdpPlugin != nullptr);
    EXPECT_EQ(c.sedp, discovery_.sedpPlugin != nullptr);
    if (c.spdp) {
      EXPECT_EQ(c.paOnly, discovery_.spdpProperty.paOnlyMode);
    }
    int disabledLines = 0;
    for (const char *name : c.disabled) {
      EXPECT_TRUE(apiLog_.contains(std::string("builtin discovery plugin ") + name + " disabled")) << name;
      ++disabledLines;
    }
    EXPECT_EQ(disabledLines, apiLog_.count("builtin discovery plugin "));
    if (c.mask == 0) {
      // Nothing to enable and no peer to add.
      EXPECT_EQ(0, DDS_DomainParticipantDiscovery_enableI(&discovery_, 1, &qos_.discovery.initial_peers,
                                                          &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT, participant(), registry,
                                                          worker_));
      DDS_Long count = 0;
      EXPECT_EQ(1, addPeer("udpv4://10.0.0.5", &count));
      EXPECT_EQ(0, count);
    }
    restart();
  }
}

// What the manager and the plug-ins are given: the participant's prefix and domain, the service,
// the domain-announcement switch, and the discovery configuration kept for get_qos.
TEST_F(ParticipantDiscoveryTest, PropertiesCarryTheParticipantAndTheQos) {
  qos_.discovery_config.ignore_default_domain_announcements = 0;
  qos_.discovery_config.redundant_edp_plugins = 3;
  qos_.discovery_config.participant_liveliness_lease_duration = {42, 0};
  ASSERT_EQ(DDS_RETCODE_OK, initialize(7)) << apiLog_.text();
  const MIGRtpsGuidPrefix &prefix = guid_.prefix;
  const DISCPluginManagerProperty &m = discovery_.pluginManager->property;
  EXPECT_EQ(prefix.hostId, m.participantGuidPrefix.hostId);
  EXPECT_EQ(prefix.appId, m.participantGuidPrefix.appId);
  EXPECT_EQ(prefix.instanceId, m.participantGuidPrefix.instanceId);
  EXPECT_EQ(7, m.domainId);
  EXPECT_EQ(7, discovery_.domainId);
  EXPECT_EQ(0, m.ignoreForeignDomainParticipants);
  EXPECT_EQ(3, m.endpointPluginRedundancyLevel);
  EXPECT_EQ(prefix.hostId, discovery_.spdpProperty.guidPrefix.hostId);
  EXPECT_EQ(prefix.instanceId, discovery_.spdpProperty.guidPrefix.instanceId);
  EXPECT_EQ(kServiceId, discovery_.spdpProperty.serviceId);
  EXPECT_EQ(42, discovery_.spdpProperty.participant_liveliness_lease_duration.sec);
  EXPECT_EQ(prefix.hostId, discovery_.sedpProperty.hostId);
  EXPECT_EQ(prefix.appId, discovery_.sedpProperty.appId);
  EXPECT_EQ(prefix.instanceId, discovery_.sedpProperty.instanceId);
  EXPECT_EQ(kServiceId, discovery_.sedpProperty.serviceId);
  EXPECT_EQ(tableEA, discovery_.readerGroupEA);
  EXPECT_EQ(tableEA, discovery_.writerGroupEA);

  // get_qos gives back the configuration taken at initialize, not what the QoS holds now.
  DDS_DomainParticipantQos out;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&out));
  qos_.discovery_config.participant_liveliness_lease_duration = {43, 0};
  DDS_DomainParticipantDiscovery_get_qos(&discovery_, &out, worker_);
  EXPECT_EQ(42, out.discovery_config.participant_liveliness_lease_duration.sec);
  EXPECT_EQ(0, out.discovery_config.ignore_default_domain_announcements);
  qos_.discovery_config.participant_liveliness_lease_duration = {42, 0};
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&out.discovery_config, &qos_.discovery_config));
  DDS_DomainParticipantQos_finalize(&out);
}

// The default QoS: the plug-in manager keeps its own defaults except what the QoS derives, the
// participant discovery property carries the QoS's discovery timing and peers' acceptance.
TEST_F(ParticipantDiscoveryTest, DefaultQosReadBack) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  const DISCPluginManagerProperty &m = discovery_.pluginManager->property;
  const DISCPluginManagerProperty &d = DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT;
  EXPECT_EQ(d.cookieEntityAllocation.initial, m.cookieEntityAllocation.initial);
  EXPECT_EQ(d.cookieAllocation.initial, m.cookieAllocation.initial);
  EXPECT_EQ(d.cookieHashBuckets, m.cookieHashBuckets);
  EXPECT_EQ(1, qos_.discovery_config.ignore_default_domain_announcements);
  EXPECT_EQ(1, m.ignoreForeignDomainParticipants);
  EXPECT_EQ(1, m.enableEndpointDiscovery);
  EXPECT_EQ(qos_.discovery_config.redundant_edp_plugins, m.endpointPluginRedundancyLevel);
  EXPECT_EQ(qos_.resource_limits.remote_participant_allocation.initial_count, m.remoteParticipantAllocation.initial);
  EXPECT_EQ(DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT, m.remoteParticipantAllocation.maximal);
  EXPECT_EQ(qos_.resource_limits.remote_participant_hash_buckets, m.remoteParticipantHashBuckets);
  const DISCSimpleParticipantDiscoveryPluginProperty &spdp = discovery_.spdpProperty;
  EXPECT_EQ(100, spdp.participant_liveliness_lease_duration.sec);
  EXPECT_EQ(30, spdp.participant_liveliness_assert_period.sec);
  EXPECT_EQ(qos_.discovery_config.initial_participant_announcements, spdp.initial_participant_announcements);
  EXPECT_EQ(qos_.discovery.accept_unknown_peers ? 1 : 0, spdp.accept_unknown_peers);
  EXPECT_EQ(0, spdp.paOnlyMode);
  EXPECT_EQ(qos_.resource_limits.participant_user_data_max_length, spdp.participantUserDataMaxLength);
  EXPECT_EQ(qos_.resource_limits.topic_data_max_length, discovery_.sedpProperty.topicDataMaxLength);
  EXPECT_EQ(qos_.discovery_config.sedp_rely_on_spdp_only ? 1 : 0, discovery_.sedpProperty.sedp_rely_on_spdp_only);
}

// An unlimited remote-participant allocation (the QoS default) keeps the manager's ceiling; a
// finite one holds.
TEST_F(ParticipantDiscoveryTest, RemoteParticipantCeiling) {
  struct Case {
    DDS_Long initial, max, increment;
    int32_t expected;
  };
  const Case cases[] = {{16, -1, -1, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT}, {16, 1000, -1, 1000}, {1, 2, 1, 2}};
  EXPECT_EQ(-1, qos_.resource_limits.remote_participant_allocation.max_count) << "the QoS default is unlimited";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.max);
    qos_.resource_limits.remote_participant_allocation = {c.initial, c.max, c.increment};
    ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
    EXPECT_EQ(c.expected, discovery_.pluginManager->property.remoteParticipantAllocation.maximal);
    EXPECT_EQ(c.initial, discovery_.pluginManager->property.remoteParticipantAllocation.initial);
    restart();
  }
  EXPECT_EQ(512, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT);
}

// A peer descriptor's locators become one destination per participant index of its range, with
// the unicast port of that index, the multicast port of the domain, or the descriptor's own port.
TEST_F(ParticipantDiscoveryTest, PeersBecomeDestinations) {
  struct Case {
    const char *peer;
    DDS_DomainId_t domain;
    std::vector<QEXNetioLocator> expected;
  };
  const Case cases[] = {
      {"3@udpv4://10.0.0.5", 0,
       {udpv4("10.0.0.5", 7410), udpv4("10.0.0.5", 7412), udpv4("10.0.0.5", 7414), udpv4("10.0.0.5", 7416)}},
      {"[2]@udpv4://10.0.0.6", 0, {udpv4("10.0.0.6", 7414)}},
      {"udpv4://10.0.0.7", 1,
       {udpv4("10.0.0.7", 7660), udpv4("10.0.0.7", 7662), udpv4("10.0.0.7", 7664), udpv4("10.0.0.7", 7666),
        udpv4("10.0.0.7", 7668)}},
      {"239.255.0.1", 1, {udpv4("239.255.0.1", 7650)}},
      {"rtps@udpv4://10.0.0.8:7500", 0, {udpv4("10.0.0.8", 7500)}},
      {"rtps@udpv4://239.255.0.2:7500", 0, {udpv4("239.255.0.2", 7500)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.peer);
    ASSERT_EQ(DDS_RETCODE_OK, initialize(c.domain)) << apiLog_.text();
    const int before = destinationCount();
    DDS_Long count = 5;
    ASSERT_EQ(0, addPeer(c.peer, &count)) << apiLog_.text();
    EXPECT_EQ(6, count) << "the locators are counted once, not once per index";
    for (const QEXNetioLocator &l : c.expected) EXPECT_TRUE(isDestination(l)) << l.port;
    EXPECT_EQ(before + static_cast<int>(c.expected.size()), destinationCount());
    restart();
  }
}

// A UDPv6 peer's address is never read as an IPv4 one: one whose bytes 12.. look like an IPv4
// multicast address takes the unicast ports of its indices; an IPv6 multicast address takes the
// domain's multicast port.
TEST_F(ParticipantDiscoveryTest, Udpv6PeersTakeTheirOwnMulticastRule) {
  // A UDPv6 transport whose addresses are wholly its own (no network part).
  FakePlugin udpv6(ZOVA_TRANSPORT_CLASSID_UDPv6, 128, 65536, "udpv6");
  REDAWeakReference handle{};
  const ZOVA_Transport_Address any{};
  ASSERT_EQ(1, QEXNetioConfiguratorUtil_setupTransportPlugin(&handle, registry, "udpv6", &any, nullptr, udpv6.plugin(),
                                                            worker_));
  auto v6 = [](const char *address, uint32_t port) {
    QEXNetioLocator l{};
    l.kind = QEX_NETIO_LOCATOR_KIND_UDPv6;
    EXPECT_EQ(1, inet_pton(AF_INET6, address, l.address.network_ordered_value)) << address;
    l.port = port;
    return l;
  };
  struct Case {
    const char *peer;
    std::vector<QEXNetioLocator> expected;
  };
  const Case cases[] = {
      {"1@udpv6://::e000:1", {v6("::e000:1", 7410), v6("::e000:1", 7412)}},
      {"1@udpv6://ff02::1", {v6("ff02::1", 7400)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.peer);
    ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
    const int before = destinationCount();
    DDS_Long count = 0;
    ASSERT_EQ(0, addPeer(c.peer, &count)) << apiLog_.text();
    EXPECT_EQ(1, count) << apiLog_.text();
    for (const QEXNetioLocator &l : c.expected) EXPECT_TRUE(isDestination(l)) << l.port;
    EXPECT_EQ(before + static_cast<int>(c.expected.size()), destinationCount());
    restart();
  }
  stop();
  EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry, &handle, worker_));
}

// Once the participant is enabled, a peer removed takes every index's destination with it.
TEST_F(ParticipantDiscoveryTest, RemovedPeerTakesItsDestinations) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  ASSERT_EQ(0, DDS_DomainParticipantDiscovery_enableI(&discovery_, 0, &qos_.discovery.initial_peers,
                                                      &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT, participant(), registry,
                                                      worker_));
  ASSERT_EQ(1, enable(participant())) << log_.text();
  const int before = destinationCount();
  ASSERT_EQ(0, addPeer("1@udpv4://10.0.0.5", nullptr)) << apiLog_.text();
  ASSERT_EQ(0, addPeer("2@udpv4://10.0.0.9", nullptr)) << apiLog_.text();
  EXPECT_EQ(before + 5, destinationCount());
  ASSERT_EQ(0, removePeer("1@udpv4://10.0.0.5")) << apiLog_.text();
  EXPECT_FALSE(isDestination(udpv4("10.0.0.5", 7410)));
  EXPECT_FALSE(isDestination(udpv4("10.0.0.5", 7412)));
  EXPECT_TRUE(isDestination(udpv4("10.0.0.9", 7414)));
  EXPECT_EQ(before + 3, destinationCount());
}

// Peers that fail: a descriptor that does not parse (1), one that resolves to no locator (0, count
// unchanged), and no participant discovery at all (1).
TEST_F(ParticipantDiscoveryTest, PeersThatGiveNoDestination) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  const int before = destinationCount();
  DDS_Long count = 0;
  EXPECT_EQ(1, addPeer("", &count));
  EXPECT_TRUE(apiLog_.contains("invalid peer descriptor"));
  apiLog_.clear();
  EXPECT_EQ(0, addPeer("shmem://", &count)) << apiLog_.text();
  EXPECT_EQ(0, count);
  EXPECT_TRUE(apiLog_.contains("no peer locators for: peer descriptor(s) = \"shmem://\"")) << apiLog_.text();
  EXPECT_EQ(before, destinationCount());
  EXPECT_EQ(1, DDS_DomainParticipantDiscovery_add_peer(nullptr, &count, "udpv4://10.0.0.5",
                                                       &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT, participant(), registry,
                                                       worker_));
}

// Enabling asserts the initial peers that resolve (the others are only logged) and enables both
// plug-ins; with no peer resolving the warning names them all.
TEST_F(ParticipantDiscoveryTest, EnableAssertsTheInitialPeers) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  DDS_StringSeq peers;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&peers, "1@udpv4://10.0.0.5,,shmem://", ','));
  ASSERT_EQ(0, DDS_DomainParticipantDiscovery_enableI(&discovery_, 0, &peers, &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT,
                                                      participant(), registry, worker_))
      << apiLog_.text();
  EXPECT_TRUE(isDestination(udpv4("10.0.0.5", 7410)));
  EXPECT_TRUE(isDestination(udpv4("10.0.0.5", 7412)));
  EXPECT_TRUE(apiLog_.contains("value of: initial_peers=\"1@udpv4://10.0.0.5,,shmem://\""));
  EXPECT_TRUE(apiLog_.contains("!determine peer locators"));
  EXPECT_EQ(0, apiLog_.count("no peer locators for: peer descriptor(s) = \"1@udpv4"));
  restart();

  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  apiLog_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&peers, "shmem://", ','));
  ASSERT_EQ(0, DDS_DomainParticipantDiscovery_enableI(&discovery_, 0, &peers, &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT,
                                                      participant(), registry, worker_));
  EXPECT_EQ(2, apiLog_.count("no peer locators for: peer descriptor(s) = \"shmem://\"")) << apiLog_.text();
  EXPECT_EQ(1, DDS_DomainParticipantDiscovery_enableI(nullptr, 0, &peers, &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT,
                                                      participant(), registry, worker_));
  DDS_StringSeq_finalize(&peers);
}

// The domain broadcast destination is 239.255.0.1:7400 whatever the domain, and only when the
// participant asks for it.
TEST_F(ParticipantDiscoveryTest, DomainBroadcastDestination) {
  for (DDS_Boolean assert : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    SCOPED_TRACE(static_cast<int>(assert));
    ASSERT_EQ(DDS_RETCODE_OK, initialize(5)) << apiLog_.text();
    ASSERT_EQ(0, DDS_DomainParticipantDiscovery_enableI(&discovery_, assert, &qos_.discovery.initial_peers,
                                                        &DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT, participant(), registry,
                                                        worker_))
        << apiLog_.text();
    const QEXNetioLocator &set = discovery_.spdpPlugin->announcerProperty.anonDomainBroadcastLocator;
    if (assert) {
      const QEXNetioLocator expected = udpv4("239.255.0.1", 7400);
      EXPECT_EQ(expected.kind, set.kind);
      EXPECT_EQ(7400u, set.port);
      EXPECT_EQ(0, std::memcmp(expected.address.network_ordered_value, set.address.network_ordered_value, 16));
    } else {
      EXPECT_EQ(0u, set.port);
    }
    restart();
  }
}

TEST_F(ParticipantDiscoveryTest, SetQosRefusesTheImmutableDiscoveryFields) {
  DDS_DiscoveryQosPolicy current;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_copy(&current, &qos_.discovery) != nullptr ? DDS_RETCODE_OK
                                                                                               : DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantDiscovery_set_qosI(nullptr, &qos_, &current, worker_));
  // Other discovery fields are not compared here.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&qos_.discovery.initial_peers, "udpv4://1.2.3.4", ','));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantDiscovery_set_qosI(nullptr, &qos_, &current, worker_));

  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_StringSeq_from_delimited_string(&qos_.discovery.multicast_receive_addresses, "239.255.0.9", ','));
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DomainParticipantDiscovery_set_qosI(nullptr, &qos_, &current, worker_));
  EXPECT_TRUE(apiLog_.contains("ERROR: Trying to change immutable policy discovery.multicast_receive_addresses"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&qos_.discovery.multicast_receive_addresses,
                                                                "", ','));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&current.multicast_receive_addresses, "", ','));
  qos_.discovery.enable_endpoint_discovery = !current.enable_endpoint_discovery;
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DomainParticipantDiscovery_set_qosI(nullptr, &qos_, &current, worker_));
  EXPECT_TRUE(apiLog_.contains("ERROR: Trying to change immutable policy discovery.enable_endpoint_discovery"));
  DDS_DiscoveryQosPolicy_finalize(&current);
}

// The statuses of the built-in readers come from endpoint discovery's detectors; without it the
// getters answer 0.
TEST_F(ParticipantDiscoveryTest, BuiltinReaderStatuses) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  DDS_DataReaderCacheStatus cache{};
  DDS_DataReaderProtocolStatus protocol{};
  for (DDS_Boolean publication : {DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE}) {
    cache.sample_count = 99;
    EXPECT_EQ(1, DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(&discovery_, &cache, 0, publication,
                                                                                 worker_))
        << apiLog_.text();
    EXPECT_EQ(0, cache.sample_count);
    EXPECT_EQ(1, DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI(&discovery_, &protocol, 0,
                                                                                    publication, worker_));
  }
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(&discovery_, nullptr, 0, 1, worker_));
  EXPECT_TRUE(apiLog_.contains("status == ((void *)0)"));
  restart();

  qos_.discovery_config.builtin_discovery_plugins = DDS_DISCOVERYCONFIG_BUILTIN_SPDP;
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  apiLog_.clear();
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(&discovery_, &cache, 0, 1, worker_));
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI(&discovery_, &protocol, 0, 0,
                                                                                  worker_));
  EXPECT_EQ(2, apiLog_.count("!get built-in reader"));
  EXPECT_EQ(discovery_.pluginManager, DDS_DomainParticipantDiscovery_get_plugin_manager(&discovery_));
}

// A second shutdown does nothing; tear-down of a record never initialized does nothing either.
TEST_F(ParticipantDiscoveryTest, ShutdownOnceAndEmptyRecords) {
  DDS_DomainParticipantDiscovery empty{};
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_shutdownI(nullptr, worker_));
  DDS_DomainParticipantDiscovery_finalize(nullptr, worker_);
  DDS_DomainParticipantDiscovery_finalize(&empty, worker_);

  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  EXPECT_EQ(0, discovery_.isShutdown);
  // The plug-ins' listeners take their entities down first, as at the participant's deletion.
  EXPECT_EQ(1, PRESParticipant_preShutdown(participant_, worker_));
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_shutdownI(&discovery_, worker_)) << apiLog_.text();
  EXPECT_EQ(1, discovery_.isShutdown);
  apiLog_.clear();
  EXPECT_EQ(0, DDS_DomainParticipantDiscovery_shutdownI(&discovery_, worker_));
  EXPECT_EQ(0, apiLog_.count("!delete"));
  // A new initialize starts the record over.
  restart();
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  EXPECT_EQ(0, discovery_.isShutdown);
}

// Every allocation of initialize failing in turn, up to the last of endpoint discovery's creation:
// a failure code, and everything made before it is gone again, the participant discovery plug-in's
// entities by the module's undo and the endpoint discovery plug-in's by its own creation, so that
// the participant shuts down and is deleted.
TEST_F(ParticipantDiscoveryTest, InitializeUndoesEveryFailedAllocation) {
  // The process-wide type plug-ins of both plug-ins are made once, by the first participant.
  ASSERT_EQ(DDS_RETCODE_OK, initialize()) << apiLog_.text();
  restart();
  qos_.discovery_config.builtin_discovery_plugins = DDS_DISCOVERYCONFIG_BUILTIN_SPDP;
  const int64_t made = countAllocations([&] { ASSERT_EQ(DDS_RETCODE_OK, initialize()); });
  ASSERT_GT(made, 10);
  restart();
  qos_.discovery_config.builtin_discovery_plugins = DDS_DISCOVERYCONFIG_BUILTIN_SDP;
  const int64_t withEndpointDiscovery = countAllocations([&] { ASSERT_EQ(DDS_RETCODE_OK, initialize()); });
  ASSERT_GT(withEndpointDiscovery, made);
  int64_t failed = 0;
  for (int64_t n = 0; n < withEndpointDiscovery; ++n) {
    SCOPED_TRACE(n);
    stop();
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    start();
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ASSERT_TRUE(failAllocation(n, [&] { rc = initialize(); }));
    if (n == made) {
      EXPECT_TRUE(apiLog_.contains("ERROR: Failed to set SEDP initialize")) << apiLog_.text();
    }
    if (rc != DDS_RETCODE_OK) {
      ++failed;
      EXPECT_EQ(nullptr, discovery_.pluginManager);
      EXPECT_EQ(nullptr, discovery_.spdpPlugin);
      EXPECT_EQ(nullptr, discovery_.sedpPlugin);
    }
    // What the plug-ins made in the participant goes with it; what the module made is gone already.
    stop();
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << apiLog_.text();
    apiLog_.clear();
    if (HasFailure()) break;
  }
  start();
  EXPECT_GT(failed, withEndpointDiscovery / 2);
}

}  // namespace
}  // namespace korvane::test
