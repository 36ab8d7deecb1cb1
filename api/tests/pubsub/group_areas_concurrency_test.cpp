// A participant's writers and readers take no lock in common: while a thread holds a publisher's
// area (as a write does while it hands its datagram to the transport), the participant's receive
// thread still delivers to a reader of the same participant, whose subscriber has an area of its
// own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/publisher.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "containers/worker.h"
#include "korvane/dds_data_reader_listener.h"

namespace korvane::test {
namespace {

std::atomic<int> g_dataAvailable{0};

class GroupAreasConcurrencyTest : public ReliableEndpointsFixture {
 protected:
  // Two participants that find each other over UDPv4 on the loopback interface.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
};

// The sample comes from another participant's writer, so that the receiving participant's receive
// thread has nothing of its own writer's to handle (an acknowledgement for it would wait for the
// area held here whatever the areas are).
TEST_F(GroupAreasConcurrencyTest, AReaderReceivesWhileItsParticipantsPublisherAreaIsHeld) {
  g_dataAvailable = 0;
  DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_);
  DDS_DomainParticipant *receiving = makeParticipant();
  ASSERT_NE(receiving, nullptr);
  DDS_Publisher *held = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, receiving);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, receiving);
  ASSERT_TRUE(writer != nullptr && held != nullptr && subscriber != nullptr);
  DDS_DataReaderListener listener{};
  listener.on_data_available = [](void *, DDS_DataReader *) { g_dataAvailable.fetch_add(1); };
  DDS_DataReader *reader = makeListeningReliableReader(topicOf(receiving, kKeyedTopic), &listener,
                                                      DDS_DATA_AVAILABLE_STATUS, subscriber);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  REDAExclusiveArea *area = held->_entity._exclusiveArea;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(receiving);
  ASSERT_TRUE(area != nullptr && worker != nullptr);

  ASSERT_EQ(REDAWorker_enterExclusiveArea(worker, nullptr, area), 1);
  DDS_ReturnCode_t written = DDS_RETCODE_ERROR;
  std::thread writing([&] {
    DDS_KeyedString sample;
    sample.key = DDS_String_dup("held");
    sample.value = DDS_String_dup("v");
    DDS_WriteParams_t params;
    written = DDS_DataWriter_write_w_params_untyped_generalI(writer, nullptr, &sample, &params);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_dataAvailable.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int seen = g_dataAvailable.load();
  EXPECT_EQ(REDAWorker_leaveExclusiveArea(worker, nullptr, area), 1);
  writing.join();
  EXPECT_EQ(written, DDS_RETCODE_OK);
  EXPECT_GE(seen, 1) << "the reader's delivery waited for the publisher's area";
}

}  // namespace
}  // namespace korvane::test
