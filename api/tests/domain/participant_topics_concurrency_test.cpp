// Threads that ask one participant for the same missing topic at once: the look-up under the
// participant's lock makes one topic, which every thread gets, and each thread's reference is
// given back by one deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/domain/participant_topics.h"
#include "api/tests/domain/participant_topics_fixture.h"

namespace korvane::test {
namespace {

using ParticipantTopicsConcurrencyTest = ParticipantTopicsTest;

TEST_F(ParticipantTopicsConcurrencyTest, ThreadsAskingForOneMissingTopicShareTheOneThatIsMade) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> made{0};
    std::vector<DDS_Topic *> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kThreads) {
        }
        DDS_Boolean created = DDS_BOOLEAN_FALSE;
        got[i] = DDS_DomainParticipant_check_and_create_topic_if_no_existI(p, &created, nullptr, "Shared",
                                                                          kTopicTestType);
        if (created) ++made;
      });
    }
    for (std::thread &t : threads) t.join();
    ASSERT_EQ(made.load(), 1) << "round " << round;
    for (DDS_Topic *t : got) ASSERT_EQ(t, got[0]) << "round " << round;
    // The maker holds no reference; every other thread holds one.
    for (int i = 0; i < kThreads; ++i) {
      ASSERT_EQ(DDS_DomainParticipant_delete_topic(p, got[0]), DDS_RETCODE_OK);
    }
    ASSERT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "Shared"), nullptr) << "round " << round;
  }
}

}  // namespace
}  // namespace korvane::test
