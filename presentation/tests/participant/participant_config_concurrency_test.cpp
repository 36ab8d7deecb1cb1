// The participant's property changes from several threads at once: every peer host epoch bump
// counts and is reported, readers of the property always see a whole one, and the status listener
// is replaced while others read it.
#include "presentation/participant/participant_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "presentation/participant/participant_lifecycle.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class ParticipantConfigConcurrencyTest : public ParticipantTest {};

std::atomic<int> g_changes{0};

TEST_F(ParticipantConfigConcurrencyTest, EpochBumpsFromManyThreadsAreNeitherLostNorTorn) {
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  ASSERT_EQ(1, enable(me));
  PRESLocalParticipantConfigListener counting{};
  RecordingConfigListener base;
  counting = base.listener;
  counting.onAfterLocalParticipantPropertyChanged = [](PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                       const PRESParticipantProperty *, REDAWorker *) {
    g_changes.fetch_add(1);
  };
  counting.onBeforeLocalParticipantDeleted = [](PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                const PRESParticipantProperty *, REDAWorker *) {};
  counting.onAfterLocalParticipantDeleted = counting.onBeforeLocalParticipantDeleted;
  ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me, &counting, worker_));

  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  PRESParticipantListener listeners[2] = {};
  std::atomic<int> failures{0};
  std::vector<REDAWorker *> workers;
  for (int t = 0; t < kThreads; ++t) workers.push_back(REDAWorkerFactory_createWorker(factory_, "config thread"));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      REDAWorker *w = workers[t];
      for (int i = 0; i < kRounds; ++i) {
        if (!PRESParticipant_setPeerHostEpoch(me, nullptr, w)) failures.fetch_add(1);
        PRESParticipantProperty p{};
        if (!PRESParticipant_getProperty(me, &p, w)) failures.fetch_add(1);
        if (p.parameter.vendorId != 0x0F01 || p.parameter.peerHostEpoch < 1) failures.fetch_add(1);
        if (!PRESParticipant_setListener(me, &listeners[(t + i) % 2], 0, w)) failures.fetch_add(1);
        const PRESParticipantListener *l = PRESParticipant_getListener(me, w);
        if (l != &listeners[0] && l != &listeners[1]) failures.fetch_add(1);
      }
    });
  }
  for (std::thread &t : threads) t.join();
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(kThreads * kRounds, me->_property.parameter.peerHostEpoch);
  EXPECT_EQ(kThreads * kRounds, g_changes.load());
  ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me, nullptr, worker_));
  destroy(me);
}

// Renames with user data while another thread enables the participant: a rename is refused once
// the participant is enabled, and a refused call stores none of its user data, whenever the
// enable falls between the check and the store.
TEST_F(ParticipantConfigConcurrencyTest, ARenameRacingTheEnableIsAcceptedOrRefusedWhole) {
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  REDAWorker *w = REDAWorkerFactory_createWorker(factory_, "config thread");
  ASSERT_NE(w, nullptr);
  std::atomic<bool> started{false};
  std::atomic<int> enabled{0};
  std::thread enabler([&] {
    while (!started.load()) std::this_thread::yield();
    enabled.store(enable(me));
  });
  // The renames' count, not a clock, bounds the test; the enable comes at some point among them.
  constexpr int kRounds = 400;
  int failures = 0;
  char names[2][8] = {"name-a", "name-b"};
  for (int i = 0; i < kRounds; ++i) {
    if (i == 1) started.store(true);
    PRESParticipantProperty p{};
    ASSERT_EQ(1, PRESParticipant_getProperty(me, &p, w));
    uint8_t data[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    p.parameter.userData = {2, 2, data};
    p.parameter.participantName.name = names[i % 2];
    int failReason = 0;
    const int ok = PRESParticipant_setProperty(me, &failReason, &p, w);
    const auto &stored = me->_property.parameter.userData;
    const bool hasMine = stored._length == 2 && stored._buffer[0] == data[0] && stored._buffer[1] == data[1];
    if (ok != (hasMine ? 1 : 0)) ++failures;
  }
  enabler.join();
  EXPECT_EQ(1, enabled.load());
  EXPECT_EQ(0, failures);
  // Once enabled, a rename is refused and stores nothing.
  PRESParticipantProperty p{};
  ASSERT_EQ(1, PRESParticipant_getProperty(me, &p, w));
  uint8_t data[1] = {0xEE};
  p.parameter.userData = {1, 1, data};
  char other[] = "renamed";
  p.parameter.participantName.name = other;
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_setProperty(me, &failReason, &p, w));
  EXPECT_NE(1u, me->_property.parameter.userData._length);
  REDAWorkerFactory_destroyWorker(factory_, w);
  destroy(me);
}

}  // namespace
}  // namespace korvane::test
