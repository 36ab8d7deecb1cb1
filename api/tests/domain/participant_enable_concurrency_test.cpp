// The participant index asked for from several threads of a disabled participant, as writers
// created on them ask for it, and asked for while another thread enables the participant: one
// reservation, one index for all.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/domain/participant_index.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_enable_fixture.h"

namespace korvane::test {
namespace {

TEST_F(ParticipantEnableTest, ThreadsAskingADisabledParticipantsIndexShareOneReservation) {
  DDS_DomainParticipant *p = make();
  DDS_DomainParticipant *other = make();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(other, nullptr);
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::vector<DDS_Long> seen(kThreads, -2);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      DDS_DomainParticipant_before_get_participant_indexI(p);
      seen[i] = DDS_DomainParticipant_get_participant_indexI(p);
    });
  }
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(0, seen[i]) << "thread " << i;
  EXPECT_EQ(0, p->_participantId.load());
  // Only index 0's ports are held: the next participant gets 1, not 2 or more.
  ASSERT_EQ(DDS_RETCODE_OK, enable(other));
  EXPECT_EQ(1, other->_participantId.load());
  ASSERT_EQ(DDS_RETCODE_OK, enable(p));
  EXPECT_EQ(0, p->_participantId.load());
}

TEST_F(ParticipantEnableTest, IndexAskedForWhileAnotherThreadEnables) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  std::atomic<bool> go{false};
  DDS_ReturnCode_t enabled = DDS_RETCODE_ERROR;
  DDS_Long asked = -2;
  std::thread enabling([&] {
    while (!go.load()) std::this_thread::yield();
    enabled = enable(p);
  });
  std::thread asking([&] {
    while (!go.load()) std::this_thread::yield();
    DDS_DomainParticipant_before_get_participant_indexI(p);
    asked = DDS_DomainParticipant_get_participant_indexI(p);
  });
  go.store(true);
  enabling.join();
  asking.join();
  EXPECT_EQ(DDS_RETCODE_OK, enabled);
  EXPECT_EQ(0, asked);
  EXPECT_EQ(0, p->_participantId.load());
}

}  // namespace
}  // namespace korvane::test
