// Steering discovery of a running participant: the argument, enabled and handle rules of each
// operation, ignoring a discovered participant for good (it is removed and not taken back while
// it goes on announcing), peers as announcement destinations with their per-index ports and
// their removal, the locators a descriptor names, endpoint-discovery resumption and liveliness.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/wait_until.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_participant_discovery_control.h"
#include "korvane/dds_string_seq.h"
#include "netio/locator.h"
#include "presentation/participant/participant_liveliness.h"

namespace korvane::test {
namespace {

// A handle of the GUID: three prefix words, then the entity id, each big-endian.
DDS_InstanceHandle_t handleOf(uint32_t host, uint32_t app, uint32_t instance, uint32_t entity) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  const uint32_t words[4] = {host, app, instance, entity};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) h.keyHash[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  }
  h.isValid = 1;
  return h;
}

QEXNetioLocator loopbackUdp(uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(&l.address.network_ordered_value[12], loopback, 4);
  l.port = port;
  return l;
}

class ParticipantDiscoveryControlTest : public FactoryParticipantsTest {
 protected:
  bool isDestination(DDS_DomainParticipant *p, uint32_t port) {
    QEXNetioLocator l = loopbackUdp(port);
    return QEXNetioDestinationList_find(&p->_discovery.spdpPlugin->destinations, &l) != nullptr;
  }
  // The GUID prefixes of the remote participants p knows.
  static std::set<std::vector<uint32_t>> remoteParticipants(DDS_DomainParticipant *p) {
    std::set<std::vector<uint32_t>> out;
    PRESParticipant *me = DDS_DomainParticipant_get_presentation_participantI(p);
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
    REDACursor *it = nullptr;
    int32_t count = 0;
    if (PRESParticipant_beginGetRemoteParticipants(me, &it, &count, worker) != 1) return out;
    MIGRtpsGuidPrefix prefix{};
    int failReason = 0;
    while (PRESParticipant_getNextRemoteParticipant(me, &failReason, it, &prefix, worker) == 1) {
      out.insert({prefix.hostId, prefix.appId, prefix.instanceId});
    }
    PRESParticipant_endGetRemoteParticipants(me, it, worker);
    return out;
  }
  static std::vector<uint32_t> prefixOf(DDS_DomainParticipant *p) { return {p->_guid[0], p->_guid[1], p->_guid[2]}; }
  static DDS_InstanceHandle_t handleOfParticipant(DDS_DomainParticipant *p) {
    return handleOf(p->_guid[0], p->_guid[1], p->_guid[2], p->_guid[3]);
  }
};

TEST_F(ParticipantDiscoveryControlTest, ArgumentsHandlesAndTheEnabledRule) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  using HandleOperation = DDS_ReturnCode_t (*)(DDS_DomainParticipant *, const DDS_InstanceHandle_t *);
  struct Operation {
    const char *name;
    HandleOperation call;
    const char *handleWord;
  };
  const Operation operations[] = {
      {"ignore_participant", &DDS_DomainParticipant_ignore_participant, "handle"},
      {"ignore_publication", &DDS_DomainParticipant_ignore_publication, "handle"},
      {"ignore_subscription", &DDS_DomainParticipant_ignore_subscription, "handle"},
      {"ignore_topic", &DDS_DomainParticipant_ignore_topic, "handle"},
      {"resume_endpoint_discovery", &DDS_DomainParticipant_resume_endpoint_discovery, "remote_participant_handle"},
  };
  const DDS_InstanceHandle_t remote = handleOf(0x01020304, 0x05060708, 0x090A0B0C, 0x1C1);
  DDS_InstanceHandle_t invalid = remote;
  invalid.isValid = 0;
  for (const Operation &o : operations) {
    SCOPED_TRACE(o.name);
    ApiLogCapture log;
    EXPECT_EQ(o.call(nullptr, &remote), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(o.call(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(o.call(p, &invalid), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + o.handleWord)) << log.text();
    EXPECT_EQ(o.call(p, &remote), DDS_RETCODE_NOT_ENABLED);
    EXPECT_TRUE(log.contains("not enabled")) << log.text();
  }
  // Only a participant's handle may resume endpoint discovery.
  const DDS_InstanceHandle_t writer = handleOf(0x01020304, 0x05060708, 0x090A0B0C, 0x80000003);
  EXPECT_EQ(DDS_DomainParticipant_resume_endpoint_discovery(p, &writer), DDS_RETCODE_BAD_PARAMETER);

  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, ""), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_add_peer(nullptr, "127.0.0.1"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_remove_peer(p, ""), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_remove_peer(p, "127.0.0.1"), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DomainParticipant_assert_liveliness(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_assert_liveliness(p), DDS_RETCODE_NOT_ENABLED);

  DDS_LocatorSeq locators;
  EXPECT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(nullptr, &locators, "127.0.0.1"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, nullptr, "127.0.0.1"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, &locators, nullptr),
            DDS_RETCODE_BAD_PARAMETER);

  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_assert_liveliness(p), DDS_RETCODE_OK);
  // Ignoring an unknown participant enters it; a second time is OK too.
  EXPECT_EQ(DDS_DomainParticipant_ignore_participant(p, &remote), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_ignore_participant(p, &remote), DDS_RETCODE_OK);
  // A topic handle of a hidden kind is refused by the presentation layer.
  ApiLogCapture log;
  const DDS_InstanceHandle_t hiddenTopic = handleOf(1, 2, 3, 0x3F);
  EXPECT_EQ(DDS_DomainParticipant_ignore_topic(p, &hiddenTopic), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Failed to ignore remote ignore topic")) << log.text();
  // Endpoint discovery runs for every remote participant: resuming it has no effect.
  EXPECT_EQ(DDS_DomainParticipant_resume_endpoint_discovery(p, &remote), DDS_RETCODE_OK);

  // Where it waits to be resumed, a participant discovery does not know cannot be resumed.
  qos_.discovery.enable_endpoint_discovery = DDS_BOOLEAN_FALSE;
  DDS_DomainParticipant *waiting = make();
  ASSERT_NE(waiting, nullptr);
  ASSERT_EQ(enable(waiting), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_resume_endpoint_discovery(waiting, &remote), DDS_RETCODE_ERROR);
}

TEST_F(ParticipantDiscoveryControlTest, PeersBecomeDestinationsPerIndexAndGoAgain) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // add_peer makes no enabled check; before enabling no transport gives locators yet, which is
  // no failure.
  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, "2@udpv4://127.0.0.1"), DDS_RETCODE_OK);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, "2@udpv4://127.0.0.1"), DDS_RETCODE_OK);
  for (uint32_t index = 0; index <= 2; ++index) EXPECT_TRUE(isDestination(p, base_ + 10 + 2 * index)) << index;
  EXPECT_FALSE(isDestination(p, base_ + 10 + 2 * 3));
  EXPECT_EQ(DDS_DomainParticipant_remove_peer(p, "2@udpv4://127.0.0.1"), DDS_RETCODE_OK);
  for (uint32_t index = 0; index <= 2; ++index) EXPECT_FALSE(isDestination(p, base_ + 10 + 2 * index)) << index;

  // An RTPS descriptor keeps its port for every index.
  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, "rtps@udpv4://127.0.0.1:7777"), DDS_RETCODE_OK);
  EXPECT_TRUE(isDestination(p, 7777));
  // An RTPS descriptor without port does not read.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_add_peer(p, "rtps@udpv4://127.0.0.1"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("invalid peer descriptor")) << log.text();
}

TEST_F(ParticipantDiscoveryControlTest, LocatorsOfADescriptorWithItsPortAndNoIndexPort) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  DDS_LocatorSeq locators;
  ASSERT_EQ(DDS_LocatorSeq_set_maximum(&locators, 20), DDS_BOOLEAN_TRUE);
  ASSERT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, &locators, "rtps@udpv4://127.0.0.1:7420"),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_LocatorSeq_get_length(&locators), 1);
  const DDS_Locator_t *l = DDS_LocatorSeq_get_reference(&locators, 0);
  EXPECT_EQ(l->kind, QEX_NETIO_LOCATOR_KIND_UDPv4);
  EXPECT_EQ(l->port, 7420u);
  const uint8_t loopback[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(&l->address[12], loopback, 4), 0);

  // A participant descriptor: its index range plays no part, the port stays unset.
  ASSERT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, &locators, "3@udpv4://127.0.0.1"),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_LocatorSeq_get_length(&locators), 1);
  EXPECT_EQ(DDS_LocatorSeq_get_reference(&locators, 0)->port, 0u);

  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, &locators, "rtps@udpv4://127.0.0.1"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("invalid peer descriptor")) << log.text();

  // A sequence lending a buffer too small for the locators is refused.
  DDS_Locator_t none[1];
  DDS_LocatorSeq lent;
  ASSERT_TRUE(DDS_LocatorSeq_loan_contiguous(&lent, none, 0, 0));
  EXPECT_EQ(DDS_DomainParticipant_get_locator_from_peer_descriptorI(p, &lent, "rtps@udpv4://127.0.0.1:7420"),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(DDS_LocatorSeq_unloan(&lent));
}

// B learns of A through its peers, ignores it, and does not take it back while A goes on
// announcing itself to B.
TEST_F(ParticipantDiscoveryControlTest, IgnoredParticipantIsRemovedAndNotRediscovered) {
  static const char *const peers[] = {"udpv4://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.initial_peers, peers, 1));
  qos_.discovery_config.participant_liveliness_assert_period = {0, 100000000};
  qos_.discovery_config.min_initial_participant_announcement_period = {0, 50000000};
  qos_.discovery_config.max_initial_participant_announcement_period = {0, 100000000};
  DDS_DomainParticipant *a = make();
  DDS_DomainParticipant *b = make();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(enable(a), DDS_RETCODE_OK);
  ASSERT_EQ(enable(b), DDS_RETCODE_OK);
  const std::vector<uint32_t> aPrefix = prefixOf(a);
  ASSERT_TRUE(waitUntil([&] { return remoteParticipants(b).count(aPrefix) == 1; }, 10000)) << "A never discovered";

  const DDS_InstanceHandle_t aHandle = handleOfParticipant(a);
  ASSERT_EQ(DDS_DomainParticipant_ignore_participant(b, &aHandle), DDS_RETCODE_OK);
  EXPECT_EQ(remoteParticipants(b).count(aPrefix), 0u);
  // A goes on announcing every 100 ms; B's handling of its announcements is seen on A's side
  // too, where B stays known. Many of A's announcements later, B still has not taken A back.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(remoteParticipants(b).count(aPrefix), 0u) << "after " << (i + 1) * 100 << " ms";
  }
  EXPECT_EQ(remoteParticipants(a).count(prefixOf(b)), 1u);
  // Ignoring it again is OK.
  EXPECT_EQ(DDS_DomainParticipant_ignore_participant(b, &aHandle), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
