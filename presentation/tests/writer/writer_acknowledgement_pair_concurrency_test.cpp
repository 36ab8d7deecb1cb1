// How a reliable writer gets its readers' acknowledgements, between two whole participants on
// UDPv4 loopback: a match completes also when the reader's first ACKNACK reached the writer
// before the writer knew the reader (and was dropped there), and a KEEP_ALL writer whose history
// is full asks for acknowledgements at once, so that writing one sample at a time through a
// history of N samples goes on for 100 N samples without a write timing out, also when the
// readers acknowledge only what they are asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

using AcknowledgementPair = ParticipantPairTest;

// B learns of A's writer first: its reader's first ACKNACK goes to a writer that does not know the
// reader yet and is dropped there. Once A learns of the reader, the writer still counts an
// ACKNACK from it, though it has nothing written.
TEST_F(AcknowledgementPair, AMatchCompletesWhenTheReadersFirstAcknackCameBeforeIt) {
  ASSERT_NE(nullptr, createPairWriter());
  ASSERT_NE(nullptr, createPairReader());
  enablePairEndpoints();
  if (HasFatalFailure()) return;
  assertParticipantsToEachOther();
  if (HasFatalFailure()) return;
  tellWriterToB();
  if (HasFatalFailure()) return;
  const MIGRtpsGuid writerGuid = a_.endpoint->parent.guid;
  ASSERT_TRUE(waitUntil(
      [&] {
        const COMMENDLocalReaderStatistics r = PairParticipant_readerCounts(b_, writerGuid, worker_).reader;
        return r.sent_ack_count + r.sent_nack_count >= 1;
      },
      20000))
      << "the reader's first ACKNACK went out\n"
      << log_.text();
  EXPECT_FALSE(PairParticipant_writerHeardAcknack(a_, worker_)) << "the writer did not know the reader yet";

  tellReaderToA();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return PairParticipant_writerMatchCount(a_, worker_) == 1; })) << log_.text();
  EXPECT_TRUE(waitUntil([&] { return PairParticipant_writerHeardAcknack(a_, worker_); }, 20000))
      << "no ACKNACK from the reader after the match\n"
      << log_.text();
}

// A reliable KEEP_ALL writer of history N written one sample at a time (each taken by the reader
// before the next is written) for 100 N samples. Its readers acknowledge only when a heartbeat
// asks them to (no heartbeat rides with the samples), and the periodic heartbeat (1 s) comes far
// later than the writer may block (100 ms): every time the history fills, only the writer's own
// request for acknowledgements frees it in time.
class KeepAllPair : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  static constexpr int32_t kHistory = 8;
  static constexpr PRESResourceLimitsQosPolicy kLimits = {kHistory, kHistory, -1, 1, -1, -1, -1, 1};

  PRESLocalEndpoint *createKeepAllWriter() {
    PRESPsWriterGroupProperty g;
    PRESPsWriterGroupProperty_initialize(&g);
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    w.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    w.reliability.maxBlockingTime = {0, 429496730};  // 100 ms
    w.history.kind = kKeepAllHistory;
    w.resourceLimits = kLimits;
    w.protocol.rtpsReliableWriter.lowWatermark = 1;
    w.protocol.rtpsReliableWriter.highWatermark = kHistory;
    w.protocol.rtpsReliableWriter.heartbeatsPerMaxSamples = 0;
    w.protocol.rtpsReliableWriter.heartbeatPeriod = {1, 0};
    w.protocol.rtpsReliableWriter.fastHeartbeatPeriod = {1, 0};
    return createGroupAndEndpoint(&a_, kPublisherKind, &g, kKeyedWriterKind, w, nullptr);
  }
};

TEST_F(KeepAllPair, AHistoryOfNWrittenOneSampleAtATimeFor100NSamplesNeverTimesOut) {
  ASSERT_NE(nullptr, createKeepAllWriter());
  ASSERT_NE(nullptr, createPairReader());
  connectReaderFirst();
  if (HasFatalFailure()) return;
  constexpr int32_t kSamples = 100 * kHistory;
  std::vector<Arrival> arrivals;
  for (int32_t i = 0; i < kSamples; ++i) {
    TestTypeSample data{};
    data.key[0] = 1;
    data.value = i;
    int32_t failReason = 0;
    ASSERT_EQ(1, writeTestSample(a_.endpoint, data, worker_, &failReason))
        << "write " << i << " failed with " << std::hex << failReason << "\n"
        << log_.text();
    // One sample in flight: the next goes once the reader has taken this one.
    ASSERT_TRUE(takeUntil(b_.endpoint, static_cast<size_t>(i) + 1, &arrivals, worker_, 20000,
                          std::chrono::microseconds(200)))
        << "the take failed";
    ASSERT_EQ(i + 1, static_cast<int32_t>(arrivals.size())) << "sample " << i << " did not arrive\n" << log_.text();
    EXPECT_EQ(i, arrivals.back().value);
  }
}

}  // namespace
}  // namespace korvane::test
