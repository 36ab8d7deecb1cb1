// End to end: the scripted writer on one facade, the reliable reader service on another, over
// UDPv4 on the loopback interface, shared memory, and a multicast group on the loopback interface
// (where that works). A quarter of the writer's datagrams is lost by a dropping wrapper and the
// reader's loss emulation drops a quarter of the DATA it receives; the reader's ACKNACKs and
// NACK_FRAGs must repair everything: 1,000 samples reach the reader once each and in order, and
// twenty 200 KB samples sent as DATA_FRAG runs are reassembled byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/sr_reader_service.h"
#include "protocol/tests/scripted_writer.h"
#include "protocol/tests/reliable_reader_end.h"
#include "protocol/tests/test_payloads.h"
#include "protocol/tests/wire_rules.h"

namespace {

using korvane::test::DroppingSend;
using korvane::test::ScriptedWriter;
using korvane::test::Transport;
using korvane::test::ReliableReaderEnd;
using korvane::test::WireRuleCheck;

class EndToEnd : public ReliableReaderEnd {
 protected:
  // The reader's ACKNACKs and NACK_FRAGs, and what of the scripted writer's traffic passes its
  // loss (which the tests put on later, in front of the check), must keep the wire rules.
  void beforeServices() override {
    wireRules = std::make_unique<WireRuleCheck>(std::vector<ZOVA_Transport_Plugin *>{writer.plugin, reader.plugin});
  }
  void afterThreadsStopped() override {
    if (wireRules != nullptr) {
      EXPECT_EQ(0, wireRules->violations()) << nameOf(transport) << ": " << wireRules->summary();
    }
    wireRules.reset();
  }

  // Heartbeats every 20 ms until done or two minutes have passed.
  bool repairUntil(ScriptedWriter &w, const std::function<bool()> &done) {
    for (int i = 0; i < repairRounds; ++i) {
      if (done()) return true;
      w.heartbeat(worker);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  int repairRounds = 6000;
  std::unique_ptr<WireRuleCheck> wireRules;
};

TEST_P(EndToEnd, ThousandSamplesArriveInOrderOnceEachDespiteLoss) {
  const uint64_t seed = korvane::test::seed();
  DroppingSend drop(writer.plugin, 25, seed);
  ScriptedWriter w(writer.facade, writerGuid, readerGuid, readerDestination(), 0, worker);
  constexpr int kSamples = 1000;
  auto payloadOf = [](int i) {
    return korvane::test::cdrPayload(64, [i](size_t k) { return i * 7 + static_cast<int>(k); });
  };
  for (int i = 1; i <= kSamples; ++i) {
    w.write(payloadOf(i), worker);
    if (i % 50 == 0) w.heartbeat(worker);
  }
  ASSERT_TRUE(repairUntil(w, [&] { return store.handedOn() == static_cast<size_t>(kSamples); }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on, " << store.samples.size()
      << " taken; " << w.acknacks.load() << " ACKNACKs, acknowledged below " << w.acknowledgedBase();
  std::lock_guard<std::mutex> g(store.mutex);
  for (int i = 1; i <= kSamples; ++i) {
    ASSERT_EQ(i, store.inOrder[static_cast<size_t>(i - 1)]) << "in order";
    ASSERT_EQ(payloadOf(i), store.samples[i]) << "sample " << i;
  }
  EXPECT_EQ(0, store.duplicates) << "each once";
  EXPECT_EQ(0, store.losses);
  EXPECT_GT(drop.dropped(), 0);
  EXPECT_GT(w.negativeAcknacks.load(), 0) << "the reader asked for repairs";
  EXPECT_GE(w.nackedSamples.load(), drop.dropped() / 2);
  EXPECT_EQ(0, w.badRequests.load());
  w.close(worker);
}

// The DATA_FRAG fragments a participant hands to its transport: installed before the dropping
// wrapper, it counts those that get past the loss.
class FragmentTally {
 public:
  explicit FragmentTally(ZOVA_Transport_Plugin *plugin) : plugin_(plugin), original_(plugin->send) {
    current() = this;
    plugin->send = &send;
  }
  ~FragmentTally() {
    plugin_->send = original_;
    current() = nullptr;
  }
  FragmentTally(const FragmentTally &) = delete;
  FragmentTally &operator=(const FragmentTally &) = delete;
  int fragments() const { return fragments_.load(); }

 private:
  static FragmentTally *&current() {
    static FragmentTally *me = nullptr;
    return me;
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    FragmentTally *me = current();
    std::vector<unsigned char> m;
    for (int i = 0; i < count; ++i) {
      const auto *b = reinterpret_cast<const unsigned char *>(buffers[i].pointer);
      m.insert(m.end(), b, b + buffers[i].length);
    }
    // Submessages after the 20-octet header; DATA_FRAG (0x16) holds fragmentsInSubmessage at
    // octet 24 of its body.
    for (size_t at = 20; at + 4 <= m.size();) {
      const bool little = (m[at + 1] & 1) != 0;
      const size_t length = little ? (m[at + 2] | (m[at + 3] << 8)) : ((m[at + 2] << 8) | m[at + 3]);
      if (at + 4 + length > m.size()) break;
      if (m[at] == 0x16 && length >= 26) {
        const unsigned char *b = m.data() + at + 4;
        me->fragments_.fetch_add(little ? (b[24] | (b[25] << 8)) : ((b[24] << 8) | b[25]));
      }
      at += 4 + length;
    }
    return me->original_(self, resource, address, port, priority, buffers, count, worker);
  }

  ZOVA_Transport_Plugin *plugin_;
  ZOVA_Transport_SendFunction original_;
  std::atomic<int> fragments_{0};
};

// Large samples, with the loss on the wire only (so that every lost fragment is counted) and room
// to reassemble all of them at once.
class LargeSamplesEndToEnd : public EndToEnd {
 protected:
  void SetUp() override {
    readerDropsData = false;
    fragmentPool.maxFragmentedSamplesPerTable = 32;
    EndToEnd::SetUp();
  }
};

TEST_P(LargeSamplesEndToEnd, AreRepairedFragmentByFragment) {
  const uint64_t seed = korvane::test::seed();
  FragmentTally delivered(writer.plugin);
  DroppingSend drop(writer.plugin, 25, seed);
  ScriptedWriter w(writer.facade, writerGuid, readerGuid, readerDestination(), 1024, worker);
  store.fragmented = true;
  constexpr int kSamples = 20;
  std::vector<std::vector<char>> sent;
  std::mt19937 g(static_cast<uint32_t>(seed));
  for (int i = 0; i < kSamples; ++i) {
    std::vector<char> p(200 * 1024);
    for (char &c : p) c = static_cast<char>(g());
    korvane::test::putCdrHeader(p);
    sent.push_back(p);
    w.write(p, worker);
    w.heartbeat(worker);
  }
  ASSERT_TRUE(repairUntil(w, [&] { return store.handedOn() == static_cast<size_t>(kSamples); }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on";
  std::lock_guard<std::mutex> l(store.mutex);
  for (int i = 0; i < kSamples; ++i) {
    ASSERT_EQ(i + 1, store.inOrder[static_cast<size_t>(i)]);
    ASSERT_TRUE(sent[static_cast<size_t>(i)] == store.samples[i + 1]) << "sample " << i + 1 << " byte for byte";
  }
  EXPECT_EQ(0, store.duplicates);
  EXPECT_GT(drop.dropped(), 0);
  EXPECT_GT(w.nackFrags.load(), 0) << "repaired after NACK_FRAGs";
  EXPECT_GT(w.nackedFragments.load(), 0);
  EXPECT_EQ(0, w.badRequests.load());
  // The fragments repaired against those lost: each lost fragment goes again about once (more
  // only when a repair is slower than the reader's next request). A sample that arrived in part
  // is never asked for whole, so whole samples go again only when none of them arrived.
  const int lost = w.sentFragments.load() - delivered.fragments();
  EXPECT_GT(lost, 0);
  EXPECT_LE(w.repairedFragments.load(), 2 * lost)
      << "seed " << seed << ": " << w.repairedFragments.load() << " fragments repaired for " << lost << " lost, "
      << w.wholeFragmentedRepairs.load() << " samples sent whole again";
  EXPECT_LE(w.wholeFragmentedRepairs.load(), kSamples / 4) << "seed " << seed;
  w.close(worker);
}

INSTANTIATE_TEST_SUITE_P(Transports, LargeSamplesEndToEnd, korvane::test::allTransports(),
                         korvane::test::transportTestName);

INSTANTIATE_TEST_SUITE_P(Transports, EndToEnd, korvane::test::allTransports(), korvane::test::transportTestName);

}  // namespace
