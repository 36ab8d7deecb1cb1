#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant/participant_type_objects_fixture.h"

namespace korvane::test {
namespace {

// Remote endpoints of several workers come and go on one TypeObject while a local type holds it
// and matching compares it: every use is counted once, the record never goes while the local use
// holds it, and it goes with the last use.
TEST_F(ParticipantTypeObjectsTest, WorkersAssertingAndRemovingTheSameTypeObjectKeepExactCounts) {
  Owned tc = structType("Shared", {"a", "b"});
  unsigned char key[16];
  QEXCdrTypeObject *remote = build(tc.get(), key);
  ASSERT_NE(nullptr, remote);
  REDAWeakReference local{};
  ASSERT_EQ(1, PRESParticipant_assertTypeObjectFromTypeCode(me_.get(), &local, tc.get(), worker_));
  ASSERT_NE(nullptr, local._manager);

  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<REDAWorker *> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.push_back(REDAWorkerFactory_createWorker(factory_, ("remote " + std::to_string(i)).c_str()));
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, w = workers[i]] {
      for (int round = 0; round < kRounds; ++round) {
        REDAWeakReference wr{};
        if (!PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, remote, 1, w) || wr._manager == nullptr ||
            REDAWeakReference_compare(&wr, &local) != 0) {
          ++failures;
          continue;
        }
        if (PRESParticipant_compareTypeObjects(me_.get(), &local, &wr, 0, nullptr, nullptr, w) != 1) ++failures;
        if (!PRESParticipant_removeTypeObject(me_.get(), &wr, 0, w)) ++failures;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  PRESTypeObjectRW rw = counts(local);
  EXPECT_EQ(0, rw._numRemoteEndpoints);
  EXPECT_EQ(1, rw._numLocalTopics);
  EXPECT_EQ(1, count());
  EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &local, 1, worker_));
  EXPECT_EQ(0, count());
  drop(remote);
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
}

}  // namespace
}  // namespace korvane::test
