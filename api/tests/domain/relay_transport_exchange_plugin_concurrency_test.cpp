// Two processes whose only transport is the relay from its library: the built-in transports are
// off, the relay is loaded from "dds.transport.load_plugins" with its UDP properties under its
// entry, and the peers name the relay's alias. A writes 10 LotState samples, B takes all 10, and
// each side's UDPv4-class counters show user messages sent (A) and received (B).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/lot_samples.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds.h"
#include "korvane/dds_transport_support.h"
#include "testsupport/child_process.h"

namespace korvane::test {
namespace {

const std::string kRelayLibrary = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_relay_transport.so";
constexpr const char *kTopic = "RelayedLots";
constexpr int kLots = 10;
constexpr int kWaitMs = 30000;

const char *const kSignalNames[] = {"b.ready", "b.took", "a.done"};

// The test's participant QoS with the relay as the only transport and its alias as the peer.
void relayQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory, uint32_t base) {
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(qos, factory, base));
  qos->transport_builtin.mask = 0;
  static const char *const peers[] = {"relay://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 1));
  qos->discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 300000000};
  addTestParticipantProperty(qos, "dds.transport.load_plugins", "dds.transport.relay");
  addTestParticipantProperty(qos, "dds.transport.relay.library", kRelayLibrary.c_str());
  addTestParticipantProperty(qos, "dds.transport.relay.create_function", "korvane_test_relay_transport_create");
  addTestParticipantProperty(qos, "dds.transport.relay.parent.allow_interfaces", "127.0.0.1");
}

DDS_Topic *lotTopic(DDS_DomainParticipant *p) {
  if (LotStateTypeSupport_register_type(p, nullptr) != DDS_RETCODE_OK) return nullptr;
  return DDS_DomainParticipant_create_topic(p, kTopic, LotStateTypeSupport_get_type_name(), &DDS_TOPIC_QOS_DEFAULT,
                                            nullptr, DDS_STATUS_MASK_NONE);
}

ZOVA_Transport_UDP_Statistics statisticsOf(DDS_DomainParticipant *p) {
  ZOVA_Transport_UDP_Statistics s{};
  EXPECT_EQ(ZOVA_Transport_Support_get_udpv4_statistics(p, &s), DDS_RETCODE_OK);
  return s;
}

SignalFiles &childSignals() {
  static SignalFiles s;
  return s;
}
uint32_t &childBase() {
  static uint32_t base = 0;
  return base;
}

// B: takes the lots.
TEST(RelayExchangeChild, DISABLED_ReaderInTheChild) {
  const SignalFiles &x = childSignals();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory, true));
  DDS_DomainParticipantQos qos;
  ASSERT_NO_FATAL_FAILURE(relayQos(&qos, factory, childBase()));
  DDS_DomainParticipant *b =
      DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(ZOVA_Transport_Support_get_transport_plugin(b, "relay"), nullptr);
  DDS_Topic *topic = lotTopic(b);
  ASSERT_NE(topic, nullptr);
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *reader = DDS_DomainParticipant_create_datareader(b, DDS_Topic_as_topicdescription(topic), &rq,
                                                                  nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  x.give("b.ready");
  std::vector<int> ids;
  EXPECT_TRUE(pollUntil([&] {
    takeValidLots(reader, [&](const LotState &lot) { ids.push_back(lot.lotID); });
    return ids.size() >= static_cast<size_t>(kLots);
  }));
  ASSERT_EQ(ids.size(), static_cast<size_t>(kLots));
  for (int i = 0; i < kLots; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
  const ZOVA_Transport_UDP_Statistics s = statisticsOf(b);
  EXPECT_GE(s.odd_port_messages_received, static_cast<uint64_t>(kLots)) << "user messages through the relay";
  EXPECT_GT(s.even_port_messages_received, 0u) << "discovery through the relay";
  x.give("b.took");
  EXPECT_TRUE(x.await("a.done"));
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(b), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, b), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

KORVANE_CHILD_MODE(relay_reader) {
  if (argc < 2) return 2;
  if (!dieWithParent()) return 3;
  childSignals().directory = argv[0];
  childBase() = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  return runChildSide("relay-reader", "RelayExchangeChild.DISABLED_ReaderInTheChild");
}

class RelayExchangeTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    FactoryParticipantsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-relay-XXXXXX", signals_.directory));
  }
  void TearDown() override {
    if (child_ > 0) killChild(child_);
    for (DDS_DomainParticipant *p : participants_) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
    }
    FactoryParticipantsTest::TearDown();
    removeSignalDirectory(signals_.directory, kSignalNames);
  }
  SignalFiles signals_;
  pid_t child_ = -1;
};

TEST_F(RelayExchangeTest, TenLotsCrossBetweenTwoProcessesOverTheLoadedRelayAlone) {
  DDS_DomainParticipantQos qos;
  ASSERT_NO_FATAL_FAILURE(relayQos(&qos, factory_, base_));
  DDS_DomainParticipant *a =
      DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  ASSERT_NE(a, nullptr);
  participants_.push_back(a);
  ZOVA_Transport_Plugin *relay = ZOVA_Transport_Support_get_transport_plugin(a, "relay");
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(a, "udpv4"), relay) << "the relay is the only UDPv4 class";
  DDS_Topic *topic = lotTopic(a);
  ASSERT_NE(topic, nullptr);
  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataWriter *writer = DDS_DomainParticipant_create_datawriter(a, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(writer, nullptr);

  child_ = spawnChild("relay_reader", {signals_.directory, std::to_string(base_)});
  ASSERT_GT(child_, 0);
  ASSERT_TRUE(signals_.await("b.ready"));
  ASSERT_TRUE(pollUntil([&] {
    DDS_PublicationMatchedStatus s;
    return DDS_DataWriter_get_publication_matched_status(writer, &s) == DDS_RETCODE_OK && s.current_count == 1;
  })) << "B's reader never matched over the relay";
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, kLots));
  EXPECT_TRUE(signals_.await("b.took"));
  const ZOVA_Transport_UDP_Statistics s = statisticsOf(a);
  EXPECT_GE(s.odd_port_messages_sent, static_cast<uint64_t>(kLots)) << "user messages through the relay";
  EXPECT_GT(s.even_port_messages_sent, 0u) << "discovery through the relay";
  signals_.give("a.done");
  EXPECT_EQ(waitChild(child_, kWaitMs), 0) << "B failed";
  child_ = -1;
}

}  // namespace
}  // namespace korvane::test
