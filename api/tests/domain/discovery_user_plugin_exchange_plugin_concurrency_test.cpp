// Two processes with the built-in discovery off, each loading the peer plug-ins of the user
// discovery library from its discovery load lists: with fixed GUID prefixes and participant
// indexes, each side's plug-ins assert the other's participant and its one endpoint. A's reader
// matches B's writer and takes its 10 lots; the writer's removal by key unmatches it, and so does
// the removal of the cookie it was asserted again under.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/lot_samples.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds.h"
#include "presentation/participant/participant_config.h"
#include "testsupport/child_process.h"

namespace korvane::test {
namespace {

const std::string kLibrary = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_discovery_user_plugin.so";
constexpr const char *kTopic = "DiscoveredLots";
constexpr int kLots = 10;
constexpr int kWaitMs = 30000;
// The fixed GUID prefixes and participant indexes of the two sides.
constexpr DDS_UnsignedLong kHostA = 0x0A0A0A0A, kHostB = 0x0B0B0B0B, kApp = 0x4C4F5453, kInstance = 1;
// The endpoints' object ids: writer 1 and reader 1 of a keyed topic.
constexpr DDS_UnsignedLong kWriterObject = 0x00000102, kReaderObject = 0x00000107;

const char *const kSignalNames[] = {"b.matched", "b.wrote", "a.done"};

// A side's participant QoS: UDPv4 on loopback, no built-in discovery, its fixed prefix and index,
// and the peer plug-ins told about the other side.
void sideQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, uint32_t base, bool isA) {
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base));
  qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  qos->resource_limits.participant_property_list_max_length = 64;
  qos->discovery_config.builtin_discovery_plugins = 0;
  qos->wire_protocol.participant_id = isA ? 0 : 1;
  qos->wire_protocol.rtps_host_id = isA ? kHostA : kHostB;
  qos->wire_protocol.rtps_app_id = kApp;
  qos->wire_protocol.rtps_instance_id = kInstance;
  const DDS_RtpsWellKnownPorts_t &ports = qos->wire_protocol.rtps_well_known_ports;
  const DDS_Long peerIndex = isA ? 1 : 0;
  const auto port = [&](DDS_Long offset) {
    return std::to_string(ports.port_base + offset + ports.participant_id_gain * peerIndex);
  };
  const std::vector<std::pair<std::string, std::string>> peer = {
      {"peer_host", std::to_string(isA ? kHostB : kHostA)},
      {"peer_app", std::to_string(kApp)},
      {"peer_instance", std::to_string(kInstance)},
      {"peer_meta_port", port(ports.builtin_unicast_port_offset)},
      {"peer_user_port", port(ports.user_unicast_port_offset)},
      {"peer_endpoint", isA ? "writer" : "reader"},
      {"peer_object", std::to_string(isA ? kWriterObject : kReaderObject)},
      {"topic", kTopic},
      {"type", LotStateTypeSupport_get_type_name()},
  };
  addTestParticipantProperty(qos, "dds.discovery.participant.load_plugins", "dds.discovery.peer_participant");
  addTestParticipantProperty(qos, "dds.discovery.endpoint.load_plugins", "dds.discovery.peer_endpoint");
  for (const char *entry : {"dds.discovery.peer_participant", "dds.discovery.peer_endpoint"}) {
    const std::string e = entry;
    addTestParticipantProperty(qos, (e + ".library").c_str(), kLibrary.c_str());
    addTestParticipantProperty(qos, (e + ".create_function").c_str(),
                               e == "dds.discovery.peer_participant" ? "discovery_user_plugin_create_peer_participant"
                                                                     : "discovery_user_plugin_create_peer_endpoint");
    for (const auto &[name, value] : peer) {
      addTestParticipantProperty(qos, (e + "." + name).c_str(), value.c_str());
    }
  }
}

// The library's own operations, found in the copy the participant loaded.
template <typename Fn>
Fn libraryFunction(const char *name) {
  void *library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  auto fn = reinterpret_cast<Fn>(dlsym(library, name));
  dlclose(library);
  return fn;
}
using SupportCall = DDS_ReturnCode_t (*)();

struct Side {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *topic = nullptr;

  void make(uint32_t base, bool isA) {
    factory = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory, true));
    DDS_DomainParticipantQos qos;
    ASSERT_NO_FATAL_FAILURE(sideQos(&qos, factory, base, isA));
    ApiLogCapture log;
    participant = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_NE(participant, nullptr) << log.text();
    MIGRtpsGuid guid{};
    ASSERT_TRUE(PRESParticipant_getGuid(participant->_presentation._presentationParticipant, &guid));
    EXPECT_EQ(guid.prefix.hostId, isA ? kHostA : kHostB);
    EXPECT_EQ(guid.prefix.appId, kApp);
    EXPECT_EQ(guid.prefix.instanceId, kInstance);
    ASSERT_EQ(LotStateTypeSupport_register_type(participant, nullptr), DDS_RETCODE_OK);
    topic = DDS_DomainParticipant_create_topic(participant, kTopic, LotStateTypeSupport_get_type_name(),
                                               &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(topic, nullptr);
  }
  void assertPeer() {
    const auto assertPeer = libraryFunction<SupportCall>("discovery_user_plugin_assert_peer");
    ASSERT_NE(assertPeer, nullptr);
    ASSERT_EQ(assertPeer(), DDS_RETCODE_OK);
  }
  void remove() {
    if (participant == nullptr) return;
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(participant), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, participant), DDS_RETCODE_OK);
    participant = nullptr;
  }
};

SignalFiles &childSignals() {
  static SignalFiles s;
  return s;
}
uint32_t &childBase() {
  static uint32_t base = 0;
  return base;
}

// B: its writer, of fixed object id, matches A's reader once the plug-ins asserted A; it writes
// the lots.
TEST(DiscoveryPeerChild, DISABLED_WriterInTheChild) {
  const SignalFiles &x = childSignals();
  Side b;
  ASSERT_NO_FATAL_FAILURE(b.make(childBase(), false));
  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  ASSERT_EQ(DDS_DomainParticipant_get_default_datawriter_qos(b.participant, &wq), DDS_RETCODE_OK);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  wq.protocol.rtps_object_id = kWriterObject >> 8;
  DDS_DataWriter *writer =
      DDS_DomainParticipant_create_datawriter(b.participant, b.topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(writer, nullptr);
  ASSERT_NO_FATAL_FAILURE(b.assertPeer());
  ASSERT_TRUE(pollUntil([&] {
    DDS_PublicationMatchedStatus s;
    return DDS_DataWriter_get_publication_matched_status(writer, &s) == DDS_RETCODE_OK && s.current_count == 1;
  })) << "A's asserted reader never matched";
  x.give("b.matched");
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, kLots));
  x.give("b.wrote");
  EXPECT_TRUE(x.await("a.done"));
  b.remove();
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

KORVANE_CHILD_MODE(discovery_peer_writer) {
  if (argc < 2) return 2;
  if (!dieWithParent()) return 3;
  childSignals().directory = argv[0];
  childBase() = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  return runChildSide("discovery-peer-writer", "DiscoveryPeerChild.DISABLED_WriterInTheChild");
}

class DiscoveryPeerExchangeTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    FactoryParticipantsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-discovery-peer-XXXXXX", signals_.directory));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    a_.remove();
    FactoryParticipantsTest::TearDown();
    removeSignalDirectory(signals_.directory, kSignalNames);
  }
  DDS_Long matched(DDS_DataReader *reader) {
    DDS_SubscriptionMatchedStatus s;
    return DDS_DataReader_get_subscription_matched_status(reader, &s) == DDS_RETCODE_OK ? s.current_count : -1;
  }
  Side a_;
  SignalFiles signals_;
  pid_t child_ = -1;
};

TEST_F(DiscoveryPeerExchangeTest, PeerPluginsMatchTheTwoProcessesAndTheirRemovalsUnmatch) {
  ASSERT_NO_FATAL_FAILURE(a_.make(base_, true));
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos(a_.participant, &rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  rq.protocol.rtps_object_id = kReaderObject >> 8;
  DDS_DataReader *reader = DDS_DomainParticipant_create_datareader(
      a_.participant, DDS_Topic_as_topicdescription(a_.topic), &rq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(a_.assertPeer());
  child_ = spawnChild("discovery_peer_writer", {signals_.directory, std::to_string(base_)});
  ASSERT_GT(child_, 0);
  ASSERT_TRUE(pollUntil([&] { return matched(reader) == 1; })) << "B's asserted writer never matched";
  ASSERT_TRUE(signals_.await("b.wrote"));
  std::vector<int> ids;
  EXPECT_TRUE(pollUntil([&] {
    takeValidLots(reader, [&](const LotState &lot) { ids.push_back(lot.lotID); });
    return ids.size() >= static_cast<size_t>(kLots);
  }));
  ASSERT_EQ(ids.size(), static_cast<size_t>(kLots));
  for (int i = 0; i < kLots; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);

  const auto removeByKey = libraryFunction<SupportCall>("discovery_user_plugin_remove_peer_writer");
  const auto underCookie = libraryFunction<SupportCall>("discovery_user_plugin_assert_peer_writer_under_cookie");
  const auto removeByCookie = libraryFunction<SupportCall>("discovery_user_plugin_remove_peer_writers_by_cookie");
  ASSERT_NE(removeByKey, nullptr);
  ASSERT_NE(underCookie, nullptr);
  ASSERT_NE(removeByCookie, nullptr);
  EXPECT_EQ(removeByKey(), DDS_RETCODE_OK);
  EXPECT_TRUE(pollUntil([&] { return matched(reader) == 0; })) << "removed by key, still matched";
  EXPECT_EQ(underCookie(), DDS_RETCODE_OK);
  EXPECT_TRUE(pollUntil([&] { return matched(reader) == 1; })) << "asserted again, not matched";
  EXPECT_EQ(removeByCookie(), DDS_RETCODE_OK);
  EXPECT_TRUE(pollUntil([&] { return matched(reader) == 0; })) << "removed with its cookie, still matched";

  signals_.give("a.done");
  EXPECT_EQ(waitChild(child_, kWaitMs), 0) << "B failed";
  child_ = -1;
}

}  // namespace
}  // namespace korvane::test
