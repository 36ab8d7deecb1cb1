// Explicit application acknowledgement end to end over two whole participants on UDPv4 loopback:
// A's unkeyed writer (entity kind 0x03) keeps all samples in a history of two, B's unkeyed reader
// (0x04) takes them; both acknowledge by the application. Taking a sample and the protocol's
// acknowledgement leave the writer's history full; a sample the reader acknowledges, one by one
// or all read at once, reaches the writer in an APP_ACK and frees its place.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presentation/reader/reader_app_ack.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

constexpr int32_t kUnkeyedWriterKind = 0x03;
constexpr int32_t kUnkeyedReaderKind = 0x04;
// Room for two samples in the writer's history and the reader's queue.
constexpr PRESResourceLimitsQosPolicy kTwoSamples = {2, 2, -1, 1, -1, -1, -1, 1};

class ReaderAppAckPair : public ParticipantPairTest {
 protected:
  ReaderAppAckPair() {
    pairLimits_ = &kTwoSamples;
    pairReaderKeepsAll_ = true;
    pairAcknowledgmentKind_ = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }
  // One write of A's writer; false when its history has no room within the blocking time.
  bool write(int32_t value) {
    auto sample = makeTestSample(1, value);
    int failReason = 0;
    return writeTestSample(a_.endpoint, *sample, worker_, &failReason) == 1;
  }
  // Waits until B has taken `count` samples in all.
  bool taken(std::vector<Arrival> *arrivals, size_t count) {
    return waitUntil([&] {
      EXPECT_GE(takeAvailable(b_.endpoint, arrivals, worker_), 0) << log_.text();
      return arrivals->size() >= count;
    });
  }
  PRESPsReader *reader() { return reinterpret_cast<PRESPsReader *>(b_.endpoint); }
};

TEST_F(ReaderAppAckPair, AnUnkeyedReadersAcknowledgementsLetTheWriterReclaim) {
  ASSERT_NE(nullptr, createPairWriter(nullptr, nullptr, kUnkeyedWriterKind));
  ASSERT_NE(nullptr, createPairReader(nullptr, nullptr, nullptr, kUnkeyedReaderKind));
  enablePairEndpoints();
  if (HasFatalFailure()) return;
  assertPairByHand();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return pairWriterMatched(); })) << log_.text();

  ASSERT_TRUE(write(1)) << log_.text();
  ASSERT_TRUE(write(2)) << log_.text();
  std::vector<Arrival> arrivals;
  ASSERT_TRUE(taken(&arrivals, 2)) << arrivals.size() << " taken\n" << log_.text();
  // Taken and acknowledged by the protocol, but not by the application: the history stays full.
  EXPECT_FALSE(waitUntil([&] { return write(3); }, 500)) << "the writer reclaimed an unacknowledged sample";

  const MIGRtpsGuid writerGuid = a_.endpoint->parent.guid;
  const REDASequenceNumber first{0, 1};
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_acknowledgeSample(reader(), &failReason, &writerGuid, &first, nullptr, worker_))
      << std::hex << failReason << log_.text();
  ASSERT_TRUE(waitUntil([&] { return write(3); })) << "sample 1's place is free once acknowledged\n" << log_.text();
  EXPECT_FALSE(write(4)) << "sample 2 is not acknowledged yet";

  // Everything read so far (sample 2; sample 3 is not taken yet) at once.
  ASSERT_EQ(1, PRESPsReader_acknowledgeAll(reader(), &failReason, nullptr, worker_))
      << std::hex << failReason << log_.text();
  ASSERT_TRUE(waitUntil([&] { return write(4); })) << "sample 2's place is free once acknowledged\n" << log_.text();
  EXPECT_FALSE(write(5)) << "sample 3 was never read, so never acknowledged";

  ASSERT_TRUE(taken(&arrivals, 4)) << arrivals.size() << " taken\n" << log_.text();
  for (size_t i = 0; i < arrivals.size(); ++i) EXPECT_EQ(static_cast<int32_t>(i) + 1, arrivals[i].value) << i;
}

}  // namespace
}  // namespace korvane::test
