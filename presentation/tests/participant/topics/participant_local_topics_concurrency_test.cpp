// Finding a topic against the thread that creates and enables it: the finder sleeps on its
// worker's semaphore and wakes as soon as the topic is enabled, with no lost wake-up in 1,000
// rounds, and a give left over from an earlier wait never ends a later find before its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

class LocalTopicFindConcurrencyTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    enableParticipant();
    creator_ = REDAWorkerFactory_createWorker(factory_, "creator");
    ASSERT_NE(nullptr, creator_);
  }
  void TearDown() override {
    // The worker goes first, with its cursors and its semaphore, while their tables still exist.
    REDAWorkerFactory_destroyWorker(factory_, creator_);
    TopicTest::TearDown();
  }
  REDAWorker *creator_ = nullptr;
};

TEST_F(LocalTopicFindConcurrencyTest, AFindWithATimeOutWakesWhenAnotherThreadEnablesTheTopic) {
  for (int round = 0; round < 1000; ++round) {
    PRESTopic *created = nullptr;
    std::thread creator([&] {
      created = PRESParticipant_createTopic(me_.get(), nullptr, nullptr, "Round", "Shape", PRES_TOPIC_KIND_USER,
                                            nullptr, nullptr, 0, creator_);
      if (created != nullptr) PRESTopic_enable(created, nullptr, creator_);
    });
    // Far longer than any round needs: a lost wake-up shows as a time-out.
    const QEXNtpTime timeout{20, 0};
    PRESTopic *found = PRESParticipant_findTopic(me_.get(), "Round", nullptr, &timeout, worker_);
    creator.join();
    ASSERT_NE(nullptr, created) << "round " << round << log_.text();
    ASSERT_EQ(created, found) << "round " << round;
    ASSERT_EQ(1, counts(found).findCount);
    // The find's destroy only gives the find back; the creator's destroys the topic.
    ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, found, worker_));
    ASSERT_EQ(PRES_ENTITY_STATE_ENABLED, found->parent.state.load());
    ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, found, worker_));
    ASSERT_EQ(0, tableCount(me_->topicSemaphoreCursorPerWorker)) << "no registration outlives its find";
    if (round % 100 == 99) {
      int canBeDeleted = 0;
      REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    }
  }
  EXPECT_EQ(0, nameUses("Round"));
}

TEST_F(LocalTopicFindConcurrencyTest, AStaleGiveNeverEndsALaterFindEarly) {
  // A give that reached the worker's semaphore after its wait had ended.
  auto *semaphore = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker_, me_->semaphorePerWorker));
  ASSERT_NE(nullptr, semaphore);
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(semaphore));
  const QEXNtpTime timeout{0, QEXNtpTime_fractionFromMilliseconds(300)};
  const auto start = SteadyClock::now();
  EXPECT_EQ(nullptr, PRESParticipant_findTopic(me_.get(), "Missing", nullptr, &timeout, worker_));
  EXPECT_GE(SteadyClock::now() - start, milliseconds(300));

  // The same through a real race: a finder that timed out while its topic was being enabled
  // elsewhere, then a find of a name nobody creates.
  for (int round = 0; round < 20; ++round) {
    std::thread creator([&] {
      PRESTopic *t = PRESParticipant_createTopic(me_.get(), nullptr, nullptr, "Raced", "Shape", PRES_TOPIC_KIND_USER,
                                                 nullptr, nullptr, 0, creator_);
      if (t != nullptr) PRESTopic_enable(t, nullptr, creator_);
    });
    const QEXNtpTime tiny{0, QEXNtpTime_fractionFromMilliseconds(1)};
    PRESTopic *found = PRESParticipant_findTopic(me_.get(), "Raced", nullptr, &tiny, worker_);
    creator.join();
    PRESTopic *topic = PRESParticipant_lookupTopic(me_.get(), "Raced", worker_);
    ASSERT_NE(nullptr, topic);
    if (found != nullptr) {
      ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
    }
    ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
    const QEXNtpTime wait{0, QEXNtpTime_fractionFromMilliseconds(50)};
    const auto begin = SteadyClock::now();
    ASSERT_EQ(nullptr, PRESParticipant_findTopic(me_.get(), "Nobody", nullptr, &wait, worker_));
    ASSERT_GE(SteadyClock::now() - begin, milliseconds(50)) << "round " << round;
  }
}

}  // namespace
}  // namespace korvane::test
