// An unkeyed reader over two whole participants on UDPv4 loopback, with the real protocol
// services and the participants' threads running: B's reader (entity kind 0x04) keeps what A's
// reliable writer sends in its plain reader queue, and takes every sample once, in the order
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presentation/reader/reader_record.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

constexpr int32_t kUnkeyedWriterKind = 0x03;
constexpr int32_t kUnkeyedReaderKind = 0x04;

class ReaderQueuePair : public ParticipantPairTest {
 protected:
  static PRESPsServiceReaderRW *recordOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(e) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
};

TEST_F(ReaderQueuePair, AnUnkeyedReaderTakesEverySampleOnceInOrder) {
  pairReaderKeepsAll_ = true;
  ASSERT_NE(nullptr, createPairWriter(nullptr, nullptr, kUnkeyedWriterKind));
  ASSERT_NE(nullptr, createPairReader(nullptr, nullptr, nullptr, kUnkeyedReaderKind));
  enablePairEndpoints();
  if (HasFatalFailure()) return;
  EXPECT_NE(nullptr, recordOf(b_.endpoint)->_queue) << "the unkeyed reader keeps a plain queue";
  EXPECT_EQ(nullptr, recordOf(b_.endpoint)->_collator);
  assertPairByHand();
  if (HasFatalFailure()) return;
  // The reader is volatile: only what is written once the writer knows it reaches it.
  ASSERT_TRUE(waitUntil([&] { return pairWriterMatched(); })) << log_.text();

  constexpr int kSamples = 3;
  for (int i = 0; i < kSamples; ++i) {
    auto sample = makeTestSample(1, 100 + i);
    int failReason = 0;
    ASSERT_EQ(1, writeTestSample(a_.endpoint, *sample, worker_, &failReason)) << std::hex << failReason << log_.text();
  }
  std::vector<Arrival> arrivals;
  ASSERT_TRUE(waitUntil([&] {
    EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0) << log_.text();
    return arrivals.size() >= static_cast<size_t>(kSamples);
  })) << arrivals.size() << " taken\n"
      << log_.text();
  ASSERT_EQ(static_cast<size_t>(kSamples), arrivals.size());
  for (int i = 0; i < kSamples; ++i) {
    EXPECT_EQ(100 + i, arrivals[static_cast<size_t>(i)].value) << i;
    EXPECT_EQ(i + 1, REDASequenceNumber_toInt64(arrivals[static_cast<size_t>(i)].sn)) << i;
  }
  takeAvailable(b_.endpoint, &arrivals, worker_);
  EXPECT_EQ(static_cast<size_t>(kSamples), arrivals.size()) << "nothing twice";
}

}  // namespace
}  // namespace korvane::test
