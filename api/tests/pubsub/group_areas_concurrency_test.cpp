// A participant's writers and readers take no lock in common: a thread that holds a publisher's
// area (as a write does while it hands its datagram to the transport) does not hold up the
// receive thread's delivery to a reader of the same participant, whose subscriber has an area of
// its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/publisher.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "containers/worker.h"
#include "korvane/dds_data_reader_listener.h"

namespace korvane::test {
namespace {

std::atomic<int> g_dataAvailable{0};

class GroupAreasConcurrencyTest : public ReliableEndpointsFixture {};

TEST_F(GroupAreasConcurrencyTest, AReaderReceivesWhileItsParticipantsPublisherAreaIsHeld) {
  g_dataAvailable = 0;
  DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_);
  DDS_DataReaderListener listener{};
  listener.on_data_available = [](void *, DDS_DataReader *) { g_dataAvailable.fetch_add(1); };
  DDS_DataReader *reader = makeListeningReliableReader(keyedTopic_, &listener, DDS_DATA_AVAILABLE_STATUS);
  ASSERT_TRUE(writer != nullptr && reader != nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  REDAExclusiveArea *area = publisher_->_entity._exclusiveArea;
  ASSERT_NE(area, nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);

  // The write runs inside the publisher's area, which this thread keeps while it waits.
  ASSERT_EQ(REDAWorker_enterExclusiveArea(worker, nullptr, area), 1);
  DDS_KeyedString sample;
  sample.key = DDS_String_dup("held");
  sample.value = DDS_String_dup("v");
  DDS_WriteParams_t params;
  const DDS_ReturnCode_t written = DDS_DataWriter_write_w_params_untyped_generalI(writer, nullptr, &sample, &params);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_dataAvailable.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int seen = g_dataAvailable.load();
  EXPECT_EQ(REDAWorker_leaveExclusiveArea(worker, nullptr, area), 1);
  EXPECT_EQ(written, DDS_RETCODE_OK);
  EXPECT_GE(seen, 1) << "the reader's delivery waited for the publisher's area";
}

}  // namespace
}  // namespace korvane::test
