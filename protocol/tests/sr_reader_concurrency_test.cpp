// The reliable reader with several receive threads at once and the event thread firing: the
// reader's exclusive area keeps the window whole, so every sample is handed over exactly once and
// the lead ends past the last one.
#include <atomic>
#include <thread>

#include "protocol/tests/sr_reader_fixture.h"

namespace korvane::test {
namespace {

using SrReaderConcurrencyTest = SrReaderFixture;

TEST_F(SrReaderConcurrencyTest, ReceiveThreadsAndEventsShareOneReader) {
  readerProperty.nackPeriod = QEXNtpTime{0, 0x01000000u};
  readerProperty.receiveWindowSize = 1024;  // every sample fits: no thread can run past the window
  makeReaderAndWriter();
  constexpr int kThreads = 3;
  constexpr int64_t kSamples = 600;
  std::vector<REDAWorker *> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(REDAWorkerFactory_createWorker(capture.factory(), ("receive " + std::to_string(t)).c_str()));
    ASSERT_NE(nullptr, workers.back());
  }
  auto parseOn = [&](REDAWorker *w, const Datagram &d) {
    std::vector<uint32_t> storage((d.b.v.size() + 3) / 4 + 1);
    char *p = reinterpret_cast<char *>(storage.data());
    std::memcpy(p, d.b.v.data(), d.b.v.size());
    QEXNetioReceiverMessage message{};
    message.message.buffer.length = static_cast<int32_t>(d.b.v.size());
    message.message.buffer.pointer = p;
    message.message.loaned_buffer_param = -1;
    MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter, w);
    ASSERT_NE(nullptr, ctx);
    MIGInterpreter_parse(interpreter, ctx, &message, w);
  };
  std::atomic<uint32_t> count{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Every thread sends every sample number of its share, twice, with heartbeats between.
      for (int round = 0; round < 2; ++round) {
        for (int64_t s = 1 + t; s <= kSamples; s += kThreads) {
          Datagram d = datagram();
          Wire::data(d, s, payloadOf(s));
          if (s % 25 == 0) Wire::heartbeat(d, 1, kSamples, count.fetch_add(1) + 1);
          parseOn(workers[static_cast<size_t>(t)], d);
        }
      }
    });
  }
  // The test's thread plays the event thread meanwhile (the clock itself is only read).
  std::thread events([&] {
    while (!done.load()) {
      QEXEventPassiveGenerator_fire(this->events, worker);
      std::this_thread::yield();
    }
  });
  for (std::thread &t : threads) t.join();
  done.store(true);
  events.join();
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(capture.factory(), w);
  ASSERT_EQ(static_cast<size_t>(kSamples), listeners.deliveries.size());
  std::vector<bool> seen(kSamples + 1, false);
  for (const Delivery &d : listeners.deliveries) {
    ASSERT_FALSE(seen[static_cast<size_t>(d.sn)]) << "sample " << d.sn << " twice";
    seen[static_cast<size_t>(d.sn)] = true;
    EXPECT_EQ(payloadOf(d.sn), d.payload);
  }
  EXPECT_EQ(kSamples + 1, lead());
  EXPECT_EQ(static_cast<uint64_t>(kSamples), local().duplicate_sample_count);
}

}  // namespace
}  // namespace korvane::test
