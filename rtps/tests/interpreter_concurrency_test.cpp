// Several receive threads parse datagrams while another thread registers and removes listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtps/interpreter.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t WRITER = 0x00000102;

// Called from several parser threads at once, hence the atomics. Relaxed order is enough because
// the totals are read after those threads have been joined. The registered listener points back at
// this object, so it must stay in place while it is registered.
struct CountingListener {
  MIGInterpreterListener listener{};
  std::atomic<int> calls{0};
  std::atomic<int> badContext{0};
  CountingListener() {
    listener.onSubmessage = &on;
    listener.listenerData = this;
  }
  static int on(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *storage,
                REDAWorker *) {
    auto *self = static_cast<CountingListener *>(l->listenerData);
    self->calls.fetch_add(1, std::memory_order_relaxed);
    // What the listener sees belongs to the submessage it is called for.
    if (c->writerObjectId != WRITER || c->submessageLength != 20 || static_cast<unsigned char *>(storage)[0] != 0x77) {
      // A HEARTBEAT body without its entity ids is firstSN 8, lastSN 8 and count 4, which gives
      // the 20 compared here. 0x77 is the marker octet the test puts in the storage.
      self->badContext.fetch_add(1, std::memory_order_relaxed);
    }
    return 1;
  }
};

class InterpreterConcurrencyTest : public InterpreterFixture {};

TEST_F(InterpreterConcurrencyTest, ParsingWhileListenersComeAndGo) {
  makeInterpreter();
  CountingListener stable, churn;
  MIGInterpreterListenerStorage storage{};
  storage.octets[0] = 0x77;
  MIGInterpreterListenerKey stableKey = keyOf(REMOTE_PREFIX, WRITER, 0x107);
  ASSERT_EQ(1, MIGInterpreter_assertListener(interpreter_, &stableKey, &stable.listener, &storage, worker_));

  constexpr int kThreads = 4;
  constexpr int kDatagrams = 2000;
  std::vector<REDAWorker *> workers;
  // One worker per thread: indexes 0 to 3 serve the parsers and index 4 the registrar. They are
  // made before a thread starts, since newWorker appends to an unguarded vector of the fixture.
  for (int i = 0; i < kThreads + 1; ++i) workers.push_back(newWorker("parser"));

  // Each datagram: a HEARTBEAT to every reader of the writer, and one to the stable reader.
  std::vector<char> datagram = Datagram().heartbeat(0, WRITER, 1, 5).heartbeat(0x107, WRITER, 1, 5).b.v;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread registrar([&] {
    REDAWorker *w = workers[kThreads];
    int round = 0;
    while (!stop.load(std::memory_order_acquire)) {
      // Rounds 0 to 15 give the local ids 0x200 to 0x1100 and then repeat, so the stable key with
      // 0x107 is never touched and its call count stays exact.
      MIGInterpreterListenerKey k = keyOf(REMOTE_PREFIX, WRITER, 0x200 + static_cast<uint32_t>(round % 16) * 0x100);
      EXPECT_EQ(1, MIGInterpreter_assertListener(interpreter_, &k, &churn.listener, &storage, w));
      EXPECT_EQ(1, MIGInterpreter_remove(interpreter_, &k, w));
      if (++round % 64 == 0) REDADatabase_cleanup(database_, nullptr, w);
      rounds.store(round);
    }
  });
  // Parsing starts once the registrar has done a round, so that the two really overlap.
  while (rounds.load() == 0) std::this_thread::yield();
  std::vector<std::thread> parsers;
  for (int t = 0; t < kThreads; ++t) {
    parsers.emplace_back([&, t] {
      // Each parser copies into a buffer of its own. The 84 octets (header 20, two HEARTBEATs of
      // 32) get 22 words.
      std::vector<uint32_t> buffer(datagram.size() / 4 + 1);
      for (int n = 0; n < kDatagrams; ++n) {
        std::memcpy(buffer.data(), datagram.data(), datagram.size());
        QEXNetioReceiverMessage message{};
        message.message.buffer.length = static_cast<int32_t>(datagram.size());
        message.message.buffer.pointer = reinterpret_cast<char *>(buffer.data());
        message.message.loaned_buffer_param = -1;
        MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter_, workers[t]);
        ASSERT_NE(nullptr, ctx);
        MIGInterpreter_parse(interpreter_, ctx, &message, workers[t]);
      }
    });
  }
  for (std::thread &p : parsers) p.join();
  stop.store(true, std::memory_order_release);
  registrar.join();

  // Each datagram calls the stable listener twice, through reader 0 and through 0x107: 2 x 4 x
  // 2000 = 16000. How often churn is called depends on timing, so only its context is checked.
  EXPECT_EQ(2 * kThreads * kDatagrams, stable.calls.load());
  EXPECT_EQ(0, stable.badContext.load());
  EXPECT_EQ(0, churn.badContext.load());
  MIGInterpreterStat s = stat();
  EXPECT_EQ(static_cast<uint32_t>(kThreads * kDatagrams), s.parsedMessageCount);
  EXPECT_EQ(static_cast<uint32_t>(2 * kThreads * kDatagrams), s.submessageCount[MIG_RTPS_HEARTBEAT]);
}

}  // namespace
}  // namespace korvane::test
