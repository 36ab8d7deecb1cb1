// Two participants created through the factory with the UDPv4 transport alone, on a test block of
// ports and the loopback interface, find each other while an independent dissector watches the
// test's ports: every frame it sees is well-formed RTPS, and the participant announcements of both
// are among them. The UDP transport's reachability ping (16 octets under the RTPS magic, which a
// dissector rightly calls malformed) is switched off through the transport's property, so that no
// frame needs leaving out for being the transport's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/wait_until.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "presentation/service/core/ps_service.h"
#include "korvane/dds_transport_qos.h"
#include "testsupport/test_ports.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// A block of 16 ports: the domain's multicast ports at the base (unused: no multicast receive
// address), the unicast pairs of indexes 0 and 1 at base+10 to base+13.
constexpr uint32_t kPortBlock = 16;

MIGRtpsGuidPrefix prefixOf(const DDS_DomainParticipant *p) {
  MIGRtpsGuidPrefix prefix{};
  prefix.hostId = p->_guid[0];
  prefix.appId = p->_guid[1];
  prefix.instanceId = p->_guid[2];
  return prefix;
}

class ParticipantWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(35000, 32, kPortBlock);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos_), DDS_RETCODE_OK);
    qos_.wire_protocol.participant_id = -1;
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.initial_peers, peers, 1));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    qos_.discovery_config.min_initial_participant_announcement_period = {0, 50000000};
    qos_.discovery_config.max_initial_participant_announcement_period = {0, 200000000};
    qos_.database.shutdown_cleanup_period = {0, 50000000};
    addProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    addProperty("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
    addProperty("dds.transport.UDPv4.builtin.send_ping", "0");
    addProperty("dds.domain_participant.auto_enable_builtin_entities", "false");
  }
  void TearDown() override {
    for (DDS_DomainParticipant *p : participants_) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
    }
    participants_.clear();
    recorders_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  void addProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  // A participant created disabled, a recorder attached to its discovery, then enabled; null
  // after a failed assertion.
  DDS_DomainParticipant *makeRecorded(DiscoveryRecorder **recorder) {
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_disabled(factory_, 0, &qos_, nullptr,
                                                                                       DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr) << log_.text();
    if (p == nullptr) return nullptr;
    participants_.push_back(p);
    recorders_.push_back(std::make_unique<DiscoveryRecorder>());
    *recorder = recorders_.back().get();
    const char *failed = (*recorder)->attach(
        DDS_DomainParticipant_get_discovery_plugin_managerI(p),
        PRESPsService_asService(DDS_DomainParticipant_get_publish_subscribe_serviceI(p)),
        DDS_DomainParticipant_get_publish_subscribe_service_idI(p), DDS_DomainParticipant_get_workerI(p));
    EXPECT_EQ(failed, nullptr) << failed;
    if (failed != nullptr) return nullptr;
    const DDS_ReturnCode_t rc = DDS_Entity_enable(&p->_entity);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << log_.text();
    return rc == DDS_RETCODE_OK ? p : nullptr;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<DDS_DomainParticipant *> participants_;
  std::vector<std::unique_ptr<DiscoveryRecorder>> recorders_;
  ApiLogCapture log_;
};

TEST_F(ParticipantWireTest, TwoUdpv4OnlyParticipantsDiscoverEachOtherWithNoMalformedFrame) {
  WireCapture capture;
  if (std::string why = capture.prepare("korvane-participant-wire-"); !why.empty()) GTEST_SKIP() << why;
  std::string why;
  const WireCapture::Start started = capture.start(base_, base_ + kPortBlock - 1, &why);
  if (started == WireCapture::Start::NOT_PERMITTED) GTEST_SKIP() << "no permission to capture on lo here: " << why;
  ASSERT_EQ(started, WireCapture::Start::CAPTURING) << why;

  DiscoveryRecorder *firstRecorder = nullptr;
  DiscoveryRecorder *secondRecorder = nullptr;
  DDS_DomainParticipant *first = makeRecorded(&firstRecorder);
  ASSERT_NE(first, nullptr);
  DDS_DomainParticipant *second = makeRecorded(&secondRecorder);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->_participantId.load(), 0);
  EXPECT_EQ(second->_participantId.load(), 1);

  const MIGRtpsGuidPrefix a = prefixOf(first);
  const MIGRtpsGuidPrefix b = prefixOf(second);
  const bool met = waitUntil(
      [&] {
        return firstRecorder->count(DiscoveryEvent::PARTICIPANT_DISCOVERED, b) > 0 &&
               secondRecorder->count(DiscoveryEvent::PARTICIPANT_DISCOVERED, a) > 0;
      },
      10000);
  EXPECT_TRUE(met) << "the participants did not find each other\n" << log_.text();
  for (const DiscoveryEvent &e : firstRecorder->eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, b)) {
    EXPECT_EQ(e.vendorId, 0x0f01);
  }
  for (const DiscoveryEvent &e : secondRecorder->eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, a)) {
    EXPECT_EQ(e.vendorId, 0x0f01);
  }

  std::string report;
  EXPECT_EQ(capture.stop(&report), 0) << report;
  // Every frame of the test's ports but the capture's own probe and the transport's unblock
  // datagram (neither is sent by a participant to a peer): no ping filter, and no ping sent.
  int status = 0;
  const std::vector<std::string> faults =
      capture.lines(std::string("(_ws.malformed || _ws.expert.severity >= \"Error\") && ") +
                        WireCapture::kNotCaptureProbe + " && " + WireCapture::kNotUnblockDatagram,
                    &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faulty frames, the first: " << faults.front();
  // The ping itself: the filter that leaves it out, without its negation.
  const std::string ping = std::string(WireCapture::kNotTransportPing).substr(1);
  EXPECT_TRUE(capture.lines(ping, &status).empty()) << "a ping was sent";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(capture.lines("rtps.sm.wrEntityId == 0x000100c2").empty()) << "no participant announcement captured";
  const std::vector<std::string> all = capture.lines("rtps");
  std::printf("captured %zu RTPS frames of two created participants, %zu with a fault\n", all.size(), faults.size());
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
