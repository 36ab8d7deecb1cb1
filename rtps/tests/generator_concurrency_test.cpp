// Threads build messages on their own workers while the listener record is replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtps/generator.h"
#include "rtps/tests/generator_fixture.h"

using namespace korvane::test;

namespace {

// Relaxed increments are enough, since the totals are read only after the threads have been
// joined.
struct Counters {
  std::atomic<int> submessages{0};
  std::atomic<int> sends{0};
};

void onSubmessage(void *d, REDABuffer *, int, uint8_t, const MIGRtpsGuid *) {
  static_cast<Counters *>(d)->submessages.fetch_add(1, std::memory_order_relaxed);
}
void onSend(void *d, REDABuffer *, int count, const MIGRtpsGuidPrefix *) {
  EXPECT_GE(count, 2);
  static_cast<Counters *>(d)->sends.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

TEST_F(GeneratorTest, ListenerReplacedWhileThreadsBuildMessages) {
  // The switch takes no generator and so outlives this test's one; it is turned off again once the
  // threads are joined.
  MIGGenerator_setFaultInjectionEnabled(1);
  constexpr int kThreads = 4;
  constexpr int kMessages = 300;
  Counters counters[2];
  // The two records differ in their number of send hooks, which lets the totals below show whether
  // a message mixed them.
  const MIGGeneratorListener listeners[2] = {
      {&counters[0], &onSubmessage, &onSend, &onSend},
      {&counters[1], &onSubmessage, &onSend, nullptr},
  };
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &listeners[0]));
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  // The builders start only once the listener has been replaced at least once, so that the
  // replacement really runs while they build, however the threads are scheduled.
  std::atomic<int> swaps{0};
  std::vector<std::thread> builders;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it; the rest is captured by
    // reference and outlives the joins.
    builders.emplace_back([&, t] {
      REDAWorker *w = REDAWorkerFactory_createWorker(factory, "builder");
      if (w == nullptr) {
        failures.fetch_add(1);
        return;
      }
      std::vector<char> payload(16, static_cast<char>(t));
      MIGGeneratorSerializedData rep = {0, {16, payload.data()}};
      while (swaps.load() == 0) std::this_thread::yield();
      for (int i = 0; i < kMessages; ++i) {
        const REDASequenceNumber sn = {0, static_cast<uint32_t>(i + 1)};
        const QEXNtpTime ts = {i, 0};
        MIGGeneratorSample s{};
        MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, &ts, nullptr, 0x05, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, &rep);
        const MIGRtpsGuid reader = {{static_cast<uint32_t>(t), 1, 2}, 0};
        // The calls must run in this order on the thread's own worker. The first one that fails
        // skips the rest and counts as one failure.
        const bool ok = MIGGenerator_beginMessage(generator, -1, nullptr, capture.destination(), 1, 0, nullptr, w) &&
                        MIGGenerator_addData(generator, nullptr, &reader, 0x102, &s, 0, w) &&
                        MIGGenerator_addHeartbeat(generator, 0, &reader, 0x102, &sn, &sn, nullptr, nullptr, i, 1, w) &&
                        MIGGenerator_finishMessage(generator, w);
        if (!ok) failures.fetch_add(1);
      }
      REDAWorkerFactory_destroyWorker(factory, w);
    });
  }
  // Counting from 1 makes the first replacement install record 1 over record 0. The counter is
  // stored even after a failed call, so the waiting builders are released in either case.
  std::thread swapper([&] {
    for (int i = 1; !stop.load(); ++i) {
      if (!MIGGenerator_setListener(generator, &listeners[i % 2])) failures.fetch_add(1);
      swaps.store(i);
      std::this_thread::yield();
    }
  });
  // The builders are joined before the stop flag is set, so replacement goes on until the last
  // message. Stopping first could end the swapper before its first round and leave the builders
  // waiting for ever.
  for (std::thread &b : builders) b.join();
  stop.store(true);
  swapper.join();
  MIGGenerator_setFaultInjectionEnabled(0);

  EXPECT_EQ(0, failures.load());
  EXPECT_GT(swaps.load(), 0);
  ASSERT_EQ(static_cast<size_t>(kThreads * kMessages), capture.count());
  // Each message used one record for both send hooks (record 0 has two, record 1 one); INFO_TS,
  // INFO_DST, DATA and HEARTBEAT each passed one record's submessage hook.
  EXPECT_EQ(0, counters[0].sends.load() % 2);
  // For example, 700 messages on record 0 and 500 on record 1 give 1400 / 2 + 500 = 1200. A
  // message that took its first hook from record 0 and its second from record 1 would make the
  // first count odd.
  EXPECT_EQ(kThreads * kMessages, counters[0].sends.load() / 2 + counters[1].sends.load());
  EXPECT_EQ(4 * kThreads * kMessages, counters[0].submessages.load() + counters[1].submessages.load());
  for (const CapturedMessage &m : capture.messages()) {
    // Header 20, INFO_TS 12, INFO_DST 16, DATA 40 (24 before the 16 payload octets) and HEARTBEAT
    // 32 make 120 octets.
    ASSERT_EQ(20u + 12 + 16 + 40 + 32, m.bytes.size());
  }
}
