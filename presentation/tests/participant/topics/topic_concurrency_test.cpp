// The inconsistent-topic status across threads: the listener runs on the participant's event
// thread (an active event generator), never on the thread that counts, and a topic's status
// condition attached to a wait set wakes a thread waiting on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "containers/active_generator.h"
#include "containers/smart_timer.h"
#include "platform/clock.h"
#include "presentation/conditions/condition.h"
#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Runs the predicate on the calling thread, about once a millisecond, and gives up after 20
// seconds so that a lost event fails the test instead of hanging it. Whatever the predicate reads
// while another thread writes it must therefore be atomic.
template <typename F>
bool eventually(F done) {
  const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// The plain fields have no lock of their own: the event thread writes them, and the test reads
// them only after it has seen calls reach 1.
struct ThreadRecordingListener {
  // The listener carries this object's address as its data, so the recorder must stay in place and
  // outlive the topic that uses it.
  PRESTopicListener listener{&onInconsistentTopic, this};
  std::atomic<int> calls{0};
  std::thread::id thread;
  PRESInconsistentTopicStatus seen{-1, -1};
  int resetResult = -1;

  static void onInconsistentTopic(void *data, PRESTopic *topic, const PRESInconsistentTopicStatus *status,
                                  REDAWorker *worker) {
    auto *me = static_cast<ThreadRecordingListener *>(data);
    me->thread = std::this_thread::get_id();
    // Copied before the read with reset below, so seen keeps the change as it was delivered.
    me->seen = *status;
    PRESInconsistentTopicStatus read{};
    me->resetResult = PRESTopic_getInconsistentTopicStatus(topic, &read, 1, worker);
    // Must stay last. The atomic increment publishes the fields written above; were it earlier,
    // the test could see 1 and read a thread id or result not yet stored.
    me->calls.fetch_add(1);
  }
};

class TopicEventThreadTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    enableParticipant();
  }
};

TEST_F(TopicEventThreadTest, TheListenerRunsOnTheEventThread) {
  QEXClock *clock = QEXMonotonicClock_new();
  ASSERT_NE(nullptr, clock);
  QEXEventSmartTimer *timer = QEXEventSmartTimer_new();
  ASSERT_NE(nullptr, timer);
  std::atomic<bool> stopped{false};
  // The callback receives &stopped as its parameter and sets it, which gives the test something to
  // wait for between shutdown and delete.
  QEXEventActiveGeneratorListener threadListener = {
      [](QEXEventActiveGenerator *, void *param, REDAWorker *) { static_cast<std::atomic<bool> *>(param)->store(true); },
      &stopped, nullptr, nullptr};
  QEXEventActiveGenerator *active =
      QEXEventActiveGenerator_new("topic events", factory_, clock, timer, &threadListener, nullptr, nullptr, worker_);
  ASSERT_NE(nullptr, active);
  // Replaces the fixture's passive generator before anything is counted, so the event posted by
  // the count is run by the active generator's thread and no fire() is needed.
  facade_.eventGenerator = active;

  ThreadRecordingListener recorder;
  PRESTopic *topic = PRESParticipant_createTopic(me_.get(), nullptr, nullptr, "Threaded", "Shape",
                                                 PRES_TOPIC_KIND_USER, nullptr, &recorder.listener,
                                                 PRES_INCONSISTENT_TOPIC_STATUS, worker_);
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_incrementInconsistentTopicCount(me_.get(), &topic->localTopicWR, worker_));
  EXPECT_TRUE(eventually([&] { return recorder.calls.load() == 1; }));
  EXPECT_NE(std::this_thread::get_id(), recorder.thread);
  EXPECT_EQ(1, recorder.seen.totalCount);
  EXPECT_EQ(1, recorder.seen.totalCountChange);
  EXPECT_EQ(1, recorder.resetResult) << "the listener reached its own topic from the event thread";

  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(active, worker_));
  // The generator is deleted only once its stop has been reported, and the timer and clock it was
  // created with go after it.
  EXPECT_TRUE(eventually([&] { return stopped.load(); }));
  QEXEventActiveGenerator_delete(active, worker_);
  // The facade gets the passive generator back before the topic is destroyed, so it does not keep
  // pointing at the deleted one.
  facade_.eventGenerator = generator_;
  QEXEventSmartTimer_delete(timer);
  QEXMonotonicClock_delete(clock);
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

TEST_F(TopicEventThreadTest, ATopicsStatusConditionWakesAWaitSet) {
  PRESTopic *topic = createEnabled("Watched");
  ASSERT_NE(nullptr, topic);
  int userObject = 5;
  // The wait set's iterator hands out this user object, not the condition, so the address of
  // userObject is what identifies the topic's condition below.
  PRESStatusCondition_set_user_object(&topic->parent.statusCondition, &userObject);
  REDAExclusiveArea *waitSetEa = REDAWorkerFactory_createExclusiveArea(factory_, 70);
  const QEXNtpTime noDelay{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  PRESWaitSet *ws = PRESWaitSet_new(1, &noDelay, waitSetEa, worker_);
  ASSERT_NE(nullptr, ws);
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_attach_condition(ws, &topic->parent.statusCondition._base, worker_));
  // The matching thread needs its own worker because worker_ is in use inside the wait at the same
  // time.
  REDAWorker *counter = REDAWorkerFactory_createWorker(factory_, "matching");
  const auto start = SteadyClock::now();
  std::thread matching([&] {
    // Gives the test thread time to block in the wait before the count arrives.
    std::this_thread::sleep_for(milliseconds(100));
    PRESParticipant_incrementInconsistentTopicCount(me_.get(), &topic->localTopicWR, counter);
  });
  const QEXNtpTime timeout{20, 0};
  EXPECT_EQ(PRES_RETCODE_OK, PRESWaitSet_wait(ws, &timeout, worker_));
  matching.join();
  EXPECT_GE(SteadyClock::now() - start, milliseconds(100));
  PRESWaitSet_start_conditions_iterator(ws, 1, worker_);
  EXPECT_EQ(&userObject, PRESWaitSet_get_next_condition(ws, 1, worker_));
  PRESWaitSet_end_conditions_iterator(ws, worker_);
  // Closes the successful wait, and comes after the iteration over its conditions. The second wait
  // below is closed only if it too returns OK.
  PRESWaitSet_end_wait(ws, worker_);
  PRESInconsistentTopicStatus status{};
  ASSERT_EQ(1, PRESTopic_getInconsistentTopicStatus(topic, &status, 1, worker_)) << log_.text();
  EXPECT_EQ(1, status.totalCountChange);
  // A zero timeout turns the wait into a poll: with the condition lowered it returns another code
  // at once, where a condition still raised would give OK.
  const QEXNtpTime zero{0, 0};
  const int32_t again = PRESWaitSet_wait(ws, &zero, worker_);
  EXPECT_NE(PRES_RETCODE_OK, again) << "the read with reset lowered the condition";
  if (again == PRES_RETCODE_OK) PRESWaitSet_end_wait(ws, worker_);
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  EXPECT_EQ(1, PRESWaitSet_delete(ws, worker_));
  REDAWorkerFactory_destroyWorker(factory_, counter);
  // The area goes last because the wait set was built on it.
  REDAWorkerFactory_destroyExclusiveArea(factory_, waitSetEa);
}

}  // namespace
}  // namespace korvane::test
