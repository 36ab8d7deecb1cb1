// Several threads each build messages with the generator and parse what they sent with the
// interpreter, while another thread registers and removes interpreter listeners and a third
// replaces the generator's listener record.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtps/tests/round_trip_fixture.h"

using namespace korvane::test;

namespace {

struct HookCounters {
  std::atomic<int> submessages{0};
  std::atomic<int> sends{0};
  static void onSubmessage(void *d, REDABuffer *, int, uint8_t, const MIGRtpsGuid *) {
    static_cast<HookCounters *>(d)->submessages.fetch_add(1, std::memory_order_relaxed);
  }
  static void onSend(void *d, REDABuffer *, int, const MIGRtpsGuidPrefix *) {
    static_cast<HookCounters *>(d)->sends.fetch_add(1, std::memory_order_relaxed);
  }
};

// Counts the calls for the stable local reader and checks what each one sees.
struct StableReader {
  MIGInterpreterListener listener{};
  std::atomic<int> data{0}, heartbeats{0}, wrong{0};
  StableReader() {
    listener.onSubmessage = &on;
    listener.listenerData = this;
  }
  static int on(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *storage, REDAWorker *) {
    auto *self = static_cast<StableReader *>(l->listenerData);
    const bool sound = c->writerObjectId == kRemoteWriter && static_cast<unsigned char *>(storage)[0] == 1 &&
                       MIGRtpsGuidPrefix_equals(c->sourceGuidPrefix, REMOTE_PREFIX);
    if (!sound) self->wrong.fetch_add(1);
    if (c->submessageId == MIG_RTPS_DATA && c->submessageLength == 8 + 16 && c->haveTimestamp) {
      self->data.fetch_add(1);
    } else if (c->submessageId == MIG_RTPS_HEARTBEAT && c->submessageLength == 20) {
      self->heartbeats.fetch_add(1);
    } else {
      self->wrong.fetch_add(1);
    }
    return 1;
  }
};

}  // namespace

TEST_F(RoundTripTest, BuildAndParseWhileListenersChange) {
  MIGGenerator_setFaultInjectionEnabled(1);
  constexpr int kThreads = 4;
  constexpr int kMessages = 400;
  StableReader stable;
  MIGInterpreterListenerStorage storage{};
  storage.octets[0] = 1;
  const MIGInterpreterListenerKey stableKey = keyOf(REMOTE_PREFIX, kRemoteWriter, kReaderHere);
  ASSERT_EQ(1, MIGInterpreter_remove(interpreter_, &stableKey, worker_)) << "the fixture's recorder gives way";
  ASSERT_EQ(1, MIGInterpreter_assertListener(interpreter_, &stableKey, &stable.listener, &storage, worker_));
  HookCounters hooks[2];
  const MIGGeneratorListener records[2] = {
      {&hooks[0], &HookCounters::onSubmessage, &HookCounters::onSend, nullptr},
      {&hooks[1], &HookCounters::onSubmessage, nullptr, &HookCounters::onSend},
  };
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &records[0]));

  std::vector<REDAWorker *> parsers;
  for (int i = 0; i < kThreads + 1; ++i) parsers.push_back(newWorker("parser"));
  std::atomic<bool> stop{false};
  std::atomic<int> churnRounds{0}, swaps{0}, failures{0};
  std::thread registrar([&] {
    REDAWorker *w = parsers[kThreads];
    for (int round = 1; !stop.load(); ++round) {
      // Other readers of the same remote writer come and go, and so do readers of any participant.
      MIGInterpreterListenerKey k = keyOf(REMOTE_PREFIX, kRemoteWriter, 0x1000u + static_cast<uint32_t>(round % 8));
      MIGInterpreterListenerKey any = keyOf(MIGRtpsGuidPrefix{0, 0, 0}, kRemoteWriter, kReaderHere + 0x100u);
      MIGInterpreterListener idle{[](MIGInterpreterListener *, MIGInterpreterContext *, const QEXNtpTime *, void *,
                                     REDAWorker *) { return 1; },
                                  nullptr};
      if (MIGInterpreter_assertListener(interpreter_, &k, &idle, &storage, w) != 1 ||
          MIGInterpreter_assertListener(interpreter_, &any, &idle, &storage, w) != 1 ||
          MIGInterpreter_remove(interpreter_, &k, w) != 1 || MIGInterpreter_remove(interpreter_, &any, w) != 1) {
        failures.fetch_add(1);
      }
      if (round % 32 == 0) REDADatabase_cleanup(database_, nullptr, w);
      churnRounds.store(round);
    }
  });
  std::thread swapper([&] {
    for (int i = 1; !stop.load(); ++i) {
      if (MIGGenerator_setListener(generator, &records[i % 2]) != 1) failures.fetch_add(1);
      swaps.store(i);
      std::this_thread::yield();
    }
  });
  // The builders start once both others have done a round, so that everything really overlaps.
  while (churnRounds.load() == 0 || swaps.load() == 0) std::this_thread::yield();
  std::vector<std::thread> builders;
  for (int t = 0; t < kThreads; ++t) {
    builders.emplace_back([&, t] {
      REDAWorker *build = REDAWorkerFactory_createWorker(capture.factory(), "builder");
      if (build == nullptr) {
        failures.fetch_add(1);
        return;
      }
      std::vector<char> payload(16, static_cast<char>(t));
      MIGGeneratorSerializedData rep = {0, {16, payload.data()}};
      for (int i = 0; i < kMessages; ++i) {
        const REDASequenceNumber sn = {0, static_cast<uint32_t>(i + 1)};
        const QEXNtpTime ts = {i + 1, 0};
        MIGGeneratorSample s{};
        MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, &ts, nullptr, 0x05, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, &rep);
        const bool built =
            MIGGenerator_beginMessage(generator, t % 2, nullptr, capture.destination(), 1, 0, nullptr, build) &&
            MIGGenerator_addData(generator, nullptr, &kToLocalReader, kRemoteWriter, &s, 0, build) &&
            MIGGenerator_addHeartbeat(generator, 0, &kToLocalReader, kRemoteWriter, &sn, &sn, nullptr, nullptr, i, 1,
                                      build) &&
            MIGGenerator_finishMessage(generator, build);
        std::vector<CapturedMessage> mine = capture.take(build);
        if (!built || mine.size() != 1) {
          failures.fetch_add(1);
          continue;
        }
        std::vector<uint32_t> aligned(mine[0].bytes.size() / 4 + 1);
        std::memcpy(aligned.data(), mine[0].bytes.data(), mine[0].bytes.size());
        QEXNetioReceiverMessage message{};
        message.message.buffer.length = static_cast<int32_t>(mine[0].bytes.size());
        message.message.buffer.pointer = reinterpret_cast<char *>(aligned.data());
        message.message.loaned_buffer_param = -1;
        MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter_, parsers[t]);
        if (ctx == nullptr) {
          failures.fetch_add(1);
          continue;
        }
        MIGInterpreter_parse(interpreter_, ctx, &message, parsers[t]);
      }
      REDAWorkerFactory_destroyWorker(capture.factory(), build);
    });
  }
  for (std::thread &b : builders) b.join();
  stop.store(true);
  registrar.join();
  swapper.join();
  MIGGenerator_setFaultInjectionEnabled(0);

  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(kThreads * kMessages, stable.data.load());
  EXPECT_EQ(kThreads * kMessages, stable.heartbeats.load());
  EXPECT_EQ(0, stable.wrong.load());
  // One send hook per message (each record has one), four submessages per message.
  EXPECT_EQ(kThreads * kMessages, hooks[0].sends.load() + hooks[1].sends.load());
  EXPECT_EQ(4 * kThreads * kMessages, hooks[0].submessages.load() + hooks[1].submessages.load());
  const MIGInterpreterStat s = stat();
  EXPECT_EQ(static_cast<uint32_t>(kThreads * kMessages), s.parsedMessageCount);
  EXPECT_EQ(0u, s.malformedSubmessageCount);
}
