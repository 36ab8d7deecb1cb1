// Two receive threads asserting one new participant at once, round after round: each participant
// gets one record with one asserter and one entry in the plug-in's cookie.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "containers/worker.h"
#include "discovery/tests/manager/participant_services_fixture.h"

namespace disctest {
namespace {

TEST_F(ParticipantServicesTest, TwoThreadsAssertingOneNewParticipantMakeOneCookieEntry) {
  constexpr int ROUNDS = 200;
  // The cookie is asserted once, before the threads exist, and the count and the removal below go
  // by it.
  ASSERT_TRUE(pdp_[0]->assertCookie(9, worker_));
  // Each thread gets its own worker, while worker_ stays with the main thread.
  REDAWorker *workers[2] = {REDAWorkerFactory_createWorker(factory_, "receive 1"),
                            REDAWorkerFactory_createWorker(factory_, "receive 2")};
  ASSERT_NE(workers[0], nullptr);
  ASSERT_NE(workers[1], nullptr);
  std::barrier start(2);
  std::atomic<int> failures{0};
  auto run = [&](int index) {
    for (int round = 0; round < ROUNDS; ++round) {
      // Both threads derive the same participant from the round number, from 0x1000 in round 0 to
      // 0x10C7 in round 199.
      const RemoteParticipantData d = remote(0x1000 + static_cast<uint32_t>(round));
      start.arrive_and_wait();
      // A failure is counted and the loop goes on, because a thread that left early would keep the
      // other waiting at the barrier forever.
      if (pdp_[0]->assertParticipant(d, workers[index]) != 1) failures.fetch_add(1);
    }
  };
  std::thread a(run, 0);
  std::thread b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(0, failures.load()) << discLog_.text();
  EXPECT_EQ(ROUNDS, recordCount());
  // The 400 assertions must leave 200 entries, since the second assertion of a participant adds
  // none.
  EXPECT_EQ(ROUNDS, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                                   pdp_[0]->cookie(), worker_));
  for (int round = 0; round < ROUNDS; ++round) {
    DISCRemoteParticipantRW rw{};
    const RemoteParticipantData d = remote(0x1000 + static_cast<uint32_t>(round));
    ASSERT_TRUE(record(d.guid(), &rw));
    EXPECT_EQ(1, rw._numPdpAsserters) << round;
    EXPECT_NE(nullptr, rw._pdpAssertedEntity[0]) << round;
  }
  ASSERT_EQ(1, pdp_[0]->removeByCookie(worker_)) << discLog_.text();
  EXPECT_EQ(0, recordCount());
  // Both threads are joined by now, so neither worker is still in use.
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
}

}  // namespace
}  // namespace disctest
