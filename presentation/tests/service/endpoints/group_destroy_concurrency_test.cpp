// Destroying a publisher whose batch thread is still running a slow handler: the destruction
// joins the thread, so that the handler finishes before the group's memory can go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The handler sets this on entry and the test polls it, so the destruction begins only once the
// batch thread is inside the handler. Both flags are atomic because they are written on that
// thread and read on the test's.
std::atomic<bool> g_started{false};
// Becomes true only after the handler's sleep, so its value right after destroyGroup tells whether
// the call waited.
std::atomic<bool> g_finished{false};

int32_t slowHandler(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                    const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *) {
  g_started = true;
  // The test polls every 10 ms, so destruction normally starts with most of these 300 ms left; a
  // destroy that did not join would return with g_finished still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g_finished = true;
  return 0;
}

class GroupDestroyConcurrencyTest : public ServiceTest {};

TEST_F(GroupDestroyConcurrencyTest, DestroyingAPublisherJoinsItsBusyThread) {
  ASSERT_NE(nullptr, participant());
  ASSERT_NE(nullptr, newService());
  int failReason = 0;
  PRESGroup *publisher = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
  ASSERT_NE(nullptr, publisher) << log_.text();
  auto *group = reinterpret_cast<PRESPsWriterGroup *>(publisher);
  QEXClock *clock = QEXMonotonicClock_new();
  ASSERT_NE(nullptr, clock);
  QEXEventActiveGeneratorProperty property = QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
  property.eventPoolGrowth = {1, -1, -1};
  // The flags outlive a test, so a repeated run in one process would otherwise start with both
  // true.
  g_started = false;
  g_finished = false;
  ASSERT_EQ(1, PRESEventThread_initialize(&group->batchEventThread, "rBat000p0i2147483656", factory_, clock, nullptr,
                                          &property, &slowHandler, 0, worker_));
  QEXNtpTime now{};
  clock->getTime(clock, &now);
  const QEXNtpTime snooze = {0, 0};
  const QEXEventGeneratorListenerStorage storage{};
  ASSERT_EQ(1, PRESEventThread_postEvent(&group->batchEventThread, &now, &snooze, &storage));
  // Bounded at 500 rounds of 10 ms, about 5 s, so a handler that never runs fails the assertion
  // below.
  for (int i = 0; i < 500 && !g_started.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(g_started.load()) << "the handler ran";

  EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, publisher, worker_)) << log_.text();
  EXPECT_TRUE(g_finished.load()) << "the destruction returned while the handler still ran";
  EXPECT_EQ(nullptr, group->batchEventThread.generator);
  // The event thread was given this clock, so it goes only after the join.
  QEXMonotonicClock_delete(clock);
}

}  // namespace
}  // namespace korvane::test
