// Reliable samples end to end: the reliable writer over an in-memory history on one facade, the
// reliable reader on another, over UDPv4 on the loopback interface, shared memory, and a multicast
// group on the loopback interface (where that works), with a quarter of the datagrams lost in both
// directions. Heartbeats, ACKNACKs, repairs, GAPs and NACK_FRAGs must bring every sample across,
// once and in order, and the writer must hear every one acknowledged. Everything either side
// hands to its transport, before the loss, must keep the wire rules (wire_rules.h).
#include <gtest/gtest.h>

#include <random>

#include "protocol/tests/reliable_pair_fixture.h"
#include "protocol/tests/wire_rules.h"

namespace {

using korvane::test::DroppingSend;
using korvane::test::HistoryDriver;
using korvane::test::ReliablePairFixture;
using korvane::test::TrafficCount;
using korvane::test::Transport;
using korvane::test::WireRuleCheck;

class ReliableEndToEnd : public ReliablePairFixture {
 protected:
  // A quarter of the datagrams lost in both directions, the writer's traffic counted before its
  // loss and the reader's after it (what reaches the writer); the wire rules checked on both
  // sides' traffic before the loss.
  void wrapSends() override {
    seed = korvane::test::seed();
    readerReached = std::make_unique<TrafficCount>(reader.plugin);
    writerDrop = std::make_unique<DroppingSend>(writer.plugin, 25, seed);
    readerDrop = std::make_unique<DroppingSend>(reader.plugin, 25, seed ^ 0x9E3779B97F4A7C15ull);
    writerSent = std::make_unique<TrafficCount>(writer.plugin);
    wireRules = std::make_unique<WireRuleCheck>(std::vector<ZOVA_Transport_Plugin *>{writer.plugin, reader.plugin});
  }
  // With no thread sending any more: the whole traffic kept the wire rules.
  void unwrapSends() override {
    if (wireRules != nullptr) {
      EXPECT_GT(wireRules->datagrams(), 0);
      EXPECT_EQ(0, wireRules->violations()) << nameOf(transport) << " seed " << seed << ": " << wireRules->summary();
    }
    wireRules.reset();
    writerSent.reset();
    readerDrop.reset();
    writerDrop.reset();
    readerReached.reset();
  }

  // The first unacknowledged number only ever grows and ends just past the last sample.
  void expectAllAcknowledged(int64_t last) {
    std::lock_guard<std::mutex> g(driver.mutex);
    ASSERT_FALSE(driver.firstUnacked.empty());
    EXPECT_EQ(last + 1, driver.firstUnacked.back()) << "every sample acknowledged";
    EXPECT_TRUE(std::is_sorted(driver.firstUnacked.begin(), driver.firstUnacked.end()));
    EXPECT_EQ(0, driver.badLoanFinish);
    for (auto &l : driver.loans) EXPECT_EQ(0, l.second) << "sample " << l.first << " still lent";
  }

  // With every thread stopped: the writer's statistics against what it handed to its transport
  // and what reached it from the reader.
  void expectStatisticsMatchTraffic(int64_t samples) {
    stopEverything();
    const COMMENDLocalWriterStatistics s = writerStatistics();
    const std::map<int64_t, int> data = writerSent->dataSent();
    int64_t total = 0;
    for (auto &d : data) total += d.second;
    EXPECT_EQ(0, writerSent->malformed());
    EXPECT_EQ(static_cast<uint64_t>(samples), s.pushed_sample_count) << "each sample pushed once";
    EXPECT_EQ(static_cast<size_t>(samples), data.size()) << "every sample went out";
    EXPECT_EQ(static_cast<uint64_t>(total - samples), s.pulled_sample_count) << "repairs";
    EXPECT_GT(s.pulled_sample_count, 0u) << "the loss was repaired";
    EXPECT_EQ(static_cast<uint64_t>(writerSent->count(0x07)), s.sent_heartbeat_count);
    EXPECT_EQ(static_cast<uint64_t>(writerSent->count(0x08)), s.sent_gap_count);
    const int acknacks = readerReached->count(0x06), positive = readerReached->positiveAcknacks();
    EXPECT_EQ(static_cast<uint64_t>(positive), s.received_ack_count) << "pure acknowledgements received";
    EXPECT_EQ(static_cast<uint64_t>(acknacks - positive), s.received_nack_count) << "ACKNACKs asking for repairs";
    EXPECT_EQ(REDASequenceNumber_fromInt64(samples + 1).low,
              s.first_unacknowledged_sample_sequence_number.low);
  }

  uint64_t seed = 0;
  std::unique_ptr<TrafficCount> writerSent, readerReached;
  std::unique_ptr<DroppingSend> writerDrop, readerDrop;
  std::unique_ptr<WireRuleCheck> wireRules;
};

TEST_P(ReliableEndToEnd, ThousandSamplesDeliveredInOrderAndAcknowledgedDespiteLoss) {
  constexpr int64_t kSamples = 1000;
  for (int64_t i = 1; i <= kSamples; ++i) ASSERT_EQ(i, write(64));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == kSamples && driver.lastFirstUnacked() == kSamples + 1; }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on, first unacknowledged "
      << driver.lastFirstUnacked();
  expectDelivered(kSamples, 64);
  expectAllAcknowledged(kSamples);
  EXPECT_GT(writerDrop->dropped(), 0);
  EXPECT_GT(readerDrop->dropped(), 0);
  expectStatisticsMatchTraffic(kSamples);
}

class DelayedNackResponse : public ReliableEndToEnd {
  WriterOptions writerOptions() const override {
    WriterOptions o;
    o.delayNackResponse = true;
    return o;
  }
};

TEST_P(DelayedNackResponse, StillRepairsEverything) {
  constexpr int64_t kSamples = 1000;
  for (int64_t i = 1; i <= kSamples; ++i) ASSERT_EQ(i, write(64));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == kSamples && driver.lastFirstUnacked() == kSamples + 1; }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on";
  expectDelivered(kSamples, 64);
  expectAllAcknowledged(kSamples);
  EXPECT_GT(driver.delayedResponses.load(), 0) << "responses went through the NACK response event";
  expectStatisticsMatchTraffic(kSamples);
}

class AsynchronousWriter : public ReliableEndToEnd {
  WriterOptions writerOptions() const override {
    WriterOptions o;
    o.asynchronous = true;
    o.bytesPerToken = 16 * 1024;
    return o;
  }
};

TEST_P(AsynchronousWriter, ThroughTheFlowControllerRepairsEverything) {
  constexpr int64_t kSamples = 1000;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 1; i <= kSamples; ++i) ASSERT_EQ(i, write(64));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == kSamples && driver.lastFirstUnacked() == kSamples + 1; }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on, first unacknowledged "
      << driver.lastFirstUnacked();
  // The bucket pays for at most 4 x 16 KiB at once and 16 KiB every 5 ms: the thousand samples
  // and their repairs (well over 100 KB on the wire) cannot all have gone in the first grants.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
  expectDelivered(kSamples, 64);
  expectAllAcknowledged(kSamples);
  expectStatisticsMatchTraffic(kSamples);
}

class LargeSamples : public ReliableEndToEnd {
  WriterOptions writerOptions() const override {
    WriterOptions o;
    o.asynchronous = true;
    o.bytesPerToken = 256 * 1024;
    o.maxFragmentSize = 4096;
    return o;
  }
};

TEST_P(LargeSamples, AreFragmentedAndRepairedAfterNackFrags) {
  store.fragmented = true;
  constexpr int64_t kSamples = 20;
  constexpr size_t kSize = 200 * 1024;
  for (int64_t i = 1; i <= kSamples; ++i) ASSERT_EQ(i, write(kSize));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == kSamples && driver.lastFirstUnacked() == kSamples + 1; }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on, first unacknowledged "
      << driver.lastFirstUnacked();
  expectDelivered(kSamples, kSize);
  expectAllAcknowledged(kSamples);
  stopEverything();
  EXPECT_GT(writerSent->count(0x16), 0) << "sent as DATA_FRAG";
  EXPECT_EQ(0, writerSent->count(0x15)) << "no sample fits a datagram whole";
  EXPECT_GT(readerReached->count(0x12), 0) << "repaired after NACK_FRAGs";
}

// Two instances, the second written every tenth sample: the history keeps the last ten of each,
// so the first instance's replaced samples leave holes behind the second's older ones, which only
// GAPs can close.
class KeepLastWriter : public ReliableEndToEnd {
  // NACK responses wait 50 ms, so that bursts written meanwhile replace what a reader asked for.
  WriterOptions writerOptions() const override {
    WriterOptions o;
    o.historyDepth = 10;
    o.delayNackResponse = true;
    return o;
  }
};

TEST_P(KeepLastWriter, GapsReplacedSamplesAndTheReaderCatchesUp) {
  constexpr int64_t kSamples = 300;
  std::map<uint32_t, std::vector<int64_t>> byKey;
  for (int64_t i = 1; i <= kSamples; ++i) {
    const uint32_t key = i % 10 == 0 ? 2 : 1;
    ASSERT_EQ(i, write(64, key));
    byKey[key].push_back(i);
    if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Caught up: everything up to the last sample is settled at the reader (received, or GAPed
  // after the history replaced it) and the writer heard it acknowledged.
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard<std::mutex> g(store.mutex);
    return store.samples.count(kSamples) != 0 && store.pending.empty() && driver.lastFirstUnacked() == kSamples + 1;
  })) << nameOf(transport) << " seed " << seed << ": first unacknowledged " << driver.lastFirstUnacked();
  stopEverything();
  std::lock_guard<std::mutex> g(store.mutex);
  EXPECT_EQ(0, store.duplicates);
  EXPECT_TRUE(std::is_sorted(store.inOrder.begin(), store.inOrder.end())) << "in order";
  for (auto &k : byKey) {
    for (size_t i = k.second.size() - 10; i < k.second.size(); ++i) {
      EXPECT_EQ(1u, store.samples.count(k.second[i])) << "the last ten of each instance are delivered";
    }
  }
  for (auto &s : store.samples) EXPECT_TRUE(HistoryDriver::payloadOf(s.first, 64) == s.second) << s.first;
  EXPECT_LT(store.samples.size(), static_cast<size_t>(kSamples)) << "some samples were replaced before repair";
  EXPECT_GT(writerSent->count(0x08), 0) << "replaced samples are GAPed; " << store.losses << " lost, "
                                       << store.samples.size() << " received, " << driver.requestsNotFound
                                       << " requests for replaced samples";
}

INSTANTIATE_TEST_SUITE_P(Transports, ReliableEndToEnd, korvane::test::allTransports(),
                         korvane::test::transportTestName);
INSTANTIATE_TEST_SUITE_P(Transports, DelayedNackResponse, korvane::test::allTransports(),
                         korvane::test::transportTestName);
INSTANTIATE_TEST_SUITE_P(Transports, AsynchronousWriter, korvane::test::allTransports(),
                         korvane::test::transportTestName);
INSTANTIATE_TEST_SUITE_P(Transports, LargeSamples, korvane::test::allTransports(), korvane::test::transportTestName);
INSTANTIATE_TEST_SUITE_P(Transports, KeepLastWriter, korvane::test::allTransports(),
                         korvane::test::transportTestName);

}  // namespace
