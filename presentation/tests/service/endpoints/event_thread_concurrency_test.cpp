// The event threads of a writer group: their life (clear, initialize once, count users, stop,
// wait, finalize), the coalescing of posts for one writer, and the release of a thread that two
// writers share while its handler is still running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "containers/weak_reference.h"
#include "platform/clock.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// The handlers' record of what fired: one static per test, reset in SetUp.
struct Fired {
  std::atomic<int> count{0};
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<int> slowMilliseconds{0};
};
Fired g_fired;

int32_t recordingHandler(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                         const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *) {
  g_fired.started.store(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(g_fired.slowMilliseconds.load()));
  g_fired.count.fetch_add(1);
  g_fired.finished.store(true);
  return 0;
}

class EventThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(64);
    worker_ = REDAWorkerFactory_createWorker(factory_, "event thread test");
    clock_ = QEXMonotonicClock_new();
    ASSERT_NE(clock_, nullptr);
    g_fired.count = 0;
    g_fired.started = false;
    g_fired.finished = false;
    g_fired.slowMilliseconds = 0;
    property_ = QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
    property_.eventPoolGrowth = {1, -1, -1};
    PRESEventThread_clear(&thread_);
  }
  void TearDown() override {
    PRESEventThread_stop(&thread_, worker_);
    QEXMonotonicClock_delete(clock_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }
  int initialize(const char *name = "rBat000p0i2147483656") {
    return PRESEventThread_initialize(&thread_, name, factory_, clock_, nullptr, &property_, &recordingHandler,
                                      static_cast<int32_t>(sizeof(REDAWeakReference)), worker_);
  }
  QEXNtpTime inMilliseconds(int ms) {
    QEXNtpTime now{};
    clock_->getTime(clock_, &now);
    const uint64_t frac = static_cast<uint64_t>(now.frac) + (static_cast<uint64_t>(ms % 1000) << 32) / 1000;
    return {now.sec + ms / 1000 + static_cast<int32_t>(frac >> 32), static_cast<uint32_t>(frac)};
  }
  static bool waitFor(const std::atomic<bool> &flag) {
    for (int i = 0; i < 500 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
  }

  PresLogCapture log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  QEXClock *clock_ = nullptr;
  QEXEventActiveGeneratorProperty property_{};
  PRESEventThread thread_{};
};

// Initialize once: a second initialize changes nothing, not even the count; users count in only
// after it; the count tells when the last user left.
TEST_F(EventThreadTest, AThreadIsInitializedOnceAndCountsItsUsers) {
  EXPECT_EQ(0, PRESEventThread_getReferenceCount(&thread_));
  EXPECT_EQ(0, PRESEventThread_getReferenceCount(nullptr));
  PRESEventThread_increaseReferenceCount(&thread_);
  EXPECT_EQ(0, PRESEventThread_getReferenceCount(&thread_)) << "a thread that never started counts nobody in";
  EXPECT_TRUE(log_.contains("self->refCount == 0"));
  EXPECT_EQ(1, PRESEventThread_waitForShutdown(&thread_, nullptr)) << "a thread never started needs no wait";
  EXPECT_EQ(1, PRESEventThread_shutdown(&thread_, worker_));

  ASSERT_EQ(1, initialize());
  QEXEventActiveGenerator *generator = thread_.generator;
  EXPECT_EQ(1, PRESEventThread_getReferenceCount(&thread_));
  ASSERT_EQ(1, initialize("another name"));
  EXPECT_EQ(generator, thread_.generator);
  EXPECT_EQ(1, PRESEventThread_getReferenceCount(&thread_));
  PRESEventThread_increaseReferenceCount(&thread_);
  EXPECT_EQ(2, PRESEventThread_getReferenceCount(&thread_));
  EXPECT_EQ(0, PRESEventThread_decreaseReference(&thread_));
  EXPECT_EQ(1, PRESEventThread_decreaseReference(&thread_));

  EXPECT_EQ(1, PRESEventThread_stop(&thread_, worker_));
  EXPECT_EQ(nullptr, thread_.generator);
  EXPECT_EQ(nullptr, thread_.timer);
  EXPECT_EQ(nullptr, thread_.semaphore);
}

// A generator that cannot be made (a name longer than 48 characters) fails the initialization and
// leaves nothing: the timer and the semaphore go again, the count stays 0.
TEST_F(EventThreadTest, AFailedInitializationLeavesNothing) {
  const std::string longName(49, 'x');
  EXPECT_EQ(0, initialize(longName.c_str()));
  EXPECT_TRUE(log_.contains("!create event generator")) << log_.text();
  EXPECT_EQ(nullptr, thread_.generator);
  EXPECT_EQ(nullptr, thread_.timer);
  EXPECT_EQ(nullptr, thread_.semaphore);
  EXPECT_EQ(0, PRESEventThread_getReferenceCount(&thread_));
  EXPECT_EQ(1, initialize()) << "a later user tries again";
}

// Two posts for one writer (the same weak reference) before the first fired are one event, at the
// time of the second post.
TEST_F(EventThreadTest, PostsForOneWriterAreOneEvent) {
  ASSERT_EQ(1, initialize());
  QEXEventGeneratorListenerStorage storage{};
  const QEXNtpTime zero{0, 0};
  const QEXNtpTime later = inMilliseconds(60 * 1000);
  const QEXNtpTime soon = inMilliseconds(20);
  ASSERT_EQ(1, PRESEventThread_postEvent(&thread_, &later, &zero, &storage));
  ASSERT_EQ(1, PRESEventThread_postEvent(&thread_, &soon, &zero, &storage));
  ASSERT_TRUE(waitFor(g_fired.finished)) << "the second post's time has come";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(1, g_fired.count.load());
  EXPECT_EQ(0, PRESEventThread_postEvent(&thread_, nullptr, &zero, &storage));
  EXPECT_TRUE(log_.contains("wakeupTime == (0)"));
}

// Two writers share one batch thread; when the group releases it while a handler is running, the
// release waits for the handler and the thread's end before anything is freed.
TEST_F(EventThreadTest, TheLastReleaseJoinsTheThreadWhileAHandlerIsSlow) {
  ASSERT_EQ(1, initialize());
  PRESEventThread_increaseReferenceCount(&thread_);  // the second writer
  g_fired.slowMilliseconds = 300;
  QEXEventGeneratorListenerStorage storage{};
  const QEXNtpTime zero{0, 0};
  const QEXNtpTime now = inMilliseconds(0);
  ASSERT_EQ(1, PRESEventThread_postEvent(&thread_, &now, &zero, &storage));
  ASSERT_TRUE(waitFor(g_fired.started));
  EXPECT_EQ(0, PRESEventThread_decreaseReference(&thread_));
  EXPECT_EQ(1, PRESEventThread_decreaseReference(&thread_));
  ASSERT_EQ(1, PRESEventThread_stop(&thread_, worker_));
  EXPECT_TRUE(g_fired.finished.load()) << "the handler ended before its thread was released";
  EXPECT_EQ(nullptr, thread_.generator);
  EXPECT_EQ(nullptr, thread_.semaphore);
}

// A wait with a time-out that passes while the thread still runs reports it and keeps everything.
TEST_F(EventThreadTest, AWaitThatTimesOutKeepsTheThread) {
  ASSERT_EQ(1, initialize());
  const QEXNtpTime shortWait{0, 0x01000000};
  EXPECT_EQ(0, PRESEventThread_waitForShutdown(&thread_, &shortWait));
  EXPECT_TRUE(log_.contains("!wait for shutdown timed out")) << log_.text();
  EXPECT_NE(nullptr, thread_.generator);
  EXPECT_NE(nullptr, thread_.semaphore);
}

}  // namespace
}  // namespace korvane::test
