// A new match's own crypto tokens between two whole participants on UDPv4 loopback, A and B,
// authenticated by their scripted suites: A's writer and B's reader are protected, so each side
// sends the tokens of its endpoint once the match is made. The matching code makes the match while
// it holds its cursors on the remote-endpoint tables, and the security channel's writer starts
// those cursors again: the tokens must go out after the matching code is done, or they never go
// out and the pair never carries data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/tests/fixtures/security_pair.h"
#include "presentation/writer/writer_waits.h"

namespace korvane::test {
namespace {

class MatchSecurityPair : public ProtectedPair {
 protected:
  // The endpoint token messages (kind 4 or 5) that reached side's readers.
  static std::vector<BuiltinChannelDispatch> endpointTokens(BuiltinChannels &channels, int32_t kind) {
    std::vector<BuiltinChannelDispatch> out;
    for (const BuiltinChannelDispatch &d : channels.dispatches()) {
      if (d.serviceId == kind) out.push_back(d);
    }
    return out;
  }
};

std::string valuesOf(const std::vector<Arrival> &arrivals) {
  std::string out;
  for (const Arrival &a : arrivals) out += std::to_string(a.value) + " ";
  return out;
}

// More samples than the writer keeps unacknowledged (its history holds 4): the run goes on only
// when the protected reader's acknowledgements, sent back through the same protection, free them.
constexpr int32_t kSamples = 10;
// How long one write may wait for room: well within a periodic heartbeat's period, so that the
// room comes from the reader answering the heartbeat sent with the samples.
constexpr int kWriteWaitMs = 1500;

TEST_F(MatchSecurityPair, EachSideSendsItsEndpointTokensOnceAndTheProtectedPairCarriesSamples) {
  authorizeAndTellProtectedEndpoints();
  if (HasFatalFailure()) return;

  // Each side's plug-in gets the peer endpoint's tokens, once.
  ASSERT_TRUE(waitUntil([&] {
    return suiteA_.count("setRemoteDataReaderInterceptorState") > 0 &&
           suiteB_.count("setRemoteDataWriterInterceptorState") > 0;
  })) << describe() << log_.text();
  ASSERT_TRUE(waitUntil([&] { return pairWriterMatched(); })) << describe() << log_.text();
  const std::vector<ScriptedCall> onA = suiteA_.callsTo("setRemoteDataReaderInterceptorState");
  const std::vector<ScriptedCall> onB = suiteB_.callsTo("setRemoteDataWriterInterceptorState");
  ASSERT_EQ(1u, onA.size());
  ASSERT_EQ(1u, onB.size());
  EXPECT_EQ("DRTOK", onA[0].messageIn);
  EXPECT_EQ("DWTOK", onB[0].messageIn);

  // One message each way, naming the two endpoints, from the sender's secure volatile writer.
  const std::vector<BuiltinChannelDispatch> toB = endpointTokens(channelsB_, PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS);
  const std::vector<BuiltinChannelDispatch> toA = endpointTokens(channelsA_, PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS);
  ASSERT_EQ(1u, toB.size()) << describe();
  ASSERT_EQ(1u, toA.size()) << describe();
  EXPECT_EQ(0, std::memcmp(&toB[0].message.sourceEndpointGuid, &writerAnnouncement_.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(0, std::memcmp(&toB[0].message.destinationEndpointGuid, &readerAnnouncement_.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(0, std::memcmp(&toA[0].message.sourceEndpointGuid, &readerAnnouncement_.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(0, std::memcmp(&toA[0].message.destinationEndpointGuid, &writerAnnouncement_.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(0xFF0202C3u, toB[0].writer.objectId);
  EXPECT_EQ(0xFF0202C3u, toA[0].writer.objectId);
  EXPECT_FALSE(log_.contains("send datawriter crypto tokens")) << log_.text();
  EXPECT_FALSE(log_.contains("send datareader crypto tokens")) << log_.text();

  const int encodedBefore = suiteA_.count("transformOutgoingDataWriterSubmessage");
  const int decodedBefore = suiteB_.count("transformIncomingDataWriterSubmessage");
  const int acksEncodedBefore = suiteB_.count("transformOutgoingDataReaderSubmessage");
  const int acksDecodedBefore = suiteA_.count("transformIncomingDataReaderSubmessage");
  // A write that finds the history full is tried again until an acknowledgement frees it.
  std::vector<Arrival> arrivals;
  for (int32_t i = 1; i <= kSamples; ++i) {
    auto sample = makeTestSample(static_cast<uint8_t>(i % 3), i);
    int32_t failReason = 0;
    ASSERT_TRUE(waitUntil([&] {
      EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0);
      return writeTestSample(a_.endpoint, *sample, worker_, &failReason) == 1;
    }, kWriteWaitMs)) << "sample " << i << ": " << std::hex << failReason << "\n" << describe() << log_.text();
  }
  ASSERT_TRUE(waitUntil([&] {
    EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0);
    return arrivals.size() >= static_cast<size_t>(kSamples);
  })) << arrivals.size() << " taken: " << valuesOf(arrivals) << "\n" << describe() << log_.text();
  // Each sample once, each instance's in the order written (a take hands them out by instance);
  // and every one of them acknowledged.
  EXPECT_EQ(static_cast<size_t>(kSamples), arrivals.size()) << valuesOf(arrivals);
  std::vector<int> seen(kSamples + 1, 0);
  std::vector<int32_t> lastOfInstance(3, 0);
  for (const Arrival &a : arrivals) {
    ASSERT_TRUE(a.value >= 1 && a.value <= kSamples && a.instance >= 0 && a.instance < 3) << valuesOf(arrivals);
    ++seen[static_cast<size_t>(a.value)];
    EXPECT_LT(lastOfInstance[static_cast<size_t>(a.instance)], a.value) << valuesOf(arrivals);
    lastOfInstance[static_cast<size_t>(a.instance)] = a.value;
  }
  std::vector<int> once(kSamples + 1, 1);
  once[0] = 0;
  EXPECT_EQ(once, seen) << valuesOf(arrivals);
  const QEXNtpTime ackWait = {2, 0};
  EXPECT_EQ(PRES_RETCODE_OK,
            PRESPsWriter_waitForAcknowledgements(reinterpret_cast<PRESPsWriter *>(a_.endpoint), &ackWait, worker_))
      << describe() << log_.text();
  EXPECT_GE(suiteA_.count("transformOutgoingDataWriterSubmessage") - encodedBefore, kSamples) << "a sample went out plain";
  EXPECT_GE(suiteB_.count("transformIncomingDataWriterSubmessage") - decodedBefore, kSamples);
  // The acknowledgements went back protected, and A decoded them.
  EXPECT_GT(suiteB_.count("transformOutgoingDataReaderSubmessage"), acksEncodedBefore);
  EXPECT_GT(suiteA_.count("transformIncomingDataReaderSubmessage"), acksDecodedBefore);
  // Nothing matched again, nothing sent again.
  EXPECT_EQ(1u, suiteA_.callsTo("setRemoteDataReaderInterceptorState").size());
  EXPECT_EQ(1u, endpointTokens(channelsB_, PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS).size());
}

}  // namespace
}  // namespace korvane::test
