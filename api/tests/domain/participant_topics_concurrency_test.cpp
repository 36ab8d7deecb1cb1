// Threads that ask one participant for the same missing topic at once: the look-up under the
// participant's lock makes one topic, which every thread gets, and each thread's reference is
// given back by one deletion. A look-up racing a creation gets the topic only once it is whole.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_topics.h"
#include "api/domain/topic.h"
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

// What a look-up saw of a topic the moment it got it.
struct Seen {
  DDS_Long kind = 0;
  DDS_DomainParticipant *participant = nullptr;
  void *presentationTopic = nullptr;
  DDS_Entity *entityPart = nullptr;
  DDS_Topic *topic = nullptr;
};

TEST_F(ParticipantTopicsConcurrencyTest, ALookupRacingACreationGetsTheTopicOnlyOnceItIsWhole) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  constexpr int kRounds = 1000;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "Racing" + std::to_string(round);
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    DDS_Topic *got = nullptr;
    Seen seen;
    std::thread looker([&] {
      started = true;
      while (!stop.load()) {
        DDS_TopicDescription *d = DDS_DomainParticipant_lookup_topicdescription(p, name.c_str());
        if (d == nullptr) continue;
        // Read at once, before the creating thread can finish what it left undone.
        seen.kind = d->_kind;
        seen.participant = d->_participant;
        seen.presentationTopic = d->_presentationTopic;
        DDS_Topic *topic = DDS_Topic_narrow(d);
        if (topic != nullptr) {
          seen.entityPart = topic->_entityPart;
          seen.topic = topic->_topic;
        }
        got = topic;
        return;
      }
    });
    while (!started.load()) {
    }
    DDS_Topic *made = create(p, name.c_str());
    stop = made == nullptr;
    looker.join();
    ASSERT_NE(made, nullptr) << "round " << round;
    ASSERT_EQ(got, made) << "round " << round;
    EXPECT_EQ(seen.kind, DDS_TOPIC_DESCRIPTION_KIND_TOPIC) << "round " << round;
    EXPECT_EQ(seen.participant, p) << "round " << round;
    EXPECT_EQ(seen.presentationTopic, made->_description._presentationTopic) << "round " << round;
    EXPECT_EQ(seen.entityPart, &made->_entity) << "round " << round;
    EXPECT_EQ(seen.topic, made) << "round " << round;
    ASSERT_EQ(DDS_DomainParticipant_delete_topic(p, made), DDS_RETCODE_OK);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace korvane::test
