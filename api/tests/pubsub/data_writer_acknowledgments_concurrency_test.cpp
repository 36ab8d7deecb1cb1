// The writer's acknowledgment waits across threads: a blocked wait released by the unblock of
// all samples, and a wait for one sample left alone by the unblock of another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/pubsub/data_writer_acknowledgments.h"
#include "api/tests/pubsub/data_writer_acknowledgments_fixture.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_domain_participant_factory.h"

namespace korvane::test {
namespace {

class DataWriterAcknowledgmentsConcurrencyTest : public DataWriterAcknowledgmentsFixture {};

TEST_F(DataWriterAcknowledgmentsConcurrencyTest, TheUnblockReleasesABlockedWaitAsSatisfied) {
  write("k");
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    const DDS_Duration_t longWait = {30, 0};
    result = DDS_DataWriter_wait_for_acknowledgments(writer_, &longWait);
    done = true;
    DDS_DomainParticipantFactory_unregister_thread(factory_);
  });
  // The unblock wakes the waits registered when it runs: repeat it until the waiter is out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(DDS_DataWriter_unblock_wait_for_acknowledgmentsI(writer_), DDS_RETCODE_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waiter.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(result, DDS_RETCODE_OK);
}

TEST_F(DataWriterAcknowledgmentsConcurrencyTest, TheUnblockOfOneSampleLeavesTheWaitForAnother) {
  const DDS_SampleIdentity_t first = write("a");
  const DDS_SampleIdentity_t second = write("b");
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    const DDS_Duration_t shortWait = {1, 0};
    result = DDS_DataWriter_wait_for_sample_acknowledgment(writer_, &first, &shortWait);
    done = true;
    DDS_DomainParticipantFactory_unregister_thread(factory_);
  });
  while (!done) {
    EXPECT_EQ(DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(writer_, &second), DDS_RETCODE_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waiter.join();
  EXPECT_EQ(result, DDS_RETCODE_TIMEOUT) << "only the waits for the second sample were woken";

  // The unblock of its own sample does release it.
  result = DDS_RETCODE_ERROR;
  done = false;
  std::thread released([&] {
    const DDS_Duration_t longWait = {30, 0};
    result = DDS_DataWriter_wait_for_sample_acknowledgment(writer_, &first, &longWait);
    done = true;
    DDS_DomainParticipantFactory_unregister_thread(factory_);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(writer_, &first), DDS_RETCODE_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  released.join();
  EXPECT_EQ(result, DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
