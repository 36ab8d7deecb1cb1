// The service's writer callbacks and timed events on endpoints that the service enabled itself
// (the callback tests build their endpoints by hand): the enabling brings a manual-liveliness
// writer into the lease bookkeeping, whose liveliness event then reports the lost lease once.
#include <gtest/gtest.h>

#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/service/endpoints/endpoint_enable_fixture.h"

namespace korvane::test {
namespace {

int g_livelinessLost = 0;
void onLivelinessLost(PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) { ++g_livelinessLost; }

using EnabledEndpointCallbacksTest = EndpointEnableFixture;

// A writer with manual liveliness by topic and a lease of 10 s: enabling it posts the writer
// liveliness check, which finds the lease kept until 10 s after the enabling and lost once after.
TEST_F(EnabledEndpointCallbacksTest, AnEnabledManualWriterReportsItsLostLeaseOnce) {
  PRESLocalEndpoint *e = makeWriter(makeGroup(true), [](PRESPsWriterProperty &p) {
    p.liveliness = {2, {10, 0}, 3};
  });
  ASSERT_NE(nullptr, e);
  PRESPsWriterListener listener{};
  listener.onLivelinessLost = &onLivelinessLost;
  PRESPsServiceWriterRW *rw = writerRecord(e);
  rw->listener = &listener;
  rw->listenerMask = 0x100;
  g_livelinessLost = 0;
  const QEXNtpTime enabledAt = now();
  ASSERT_EQ(1, enable(e)) << log_.text();
  auto postsTo = [&](const PRESPsServiceEventListener &record) {
    std::vector<RecordingGenerator::Post> out;
    for (const auto &p : generator_->posts) {
      if (p.listener == &record.base) out.push_back(p);
    }
    return out;
  };
  auto fireAt = [&](const PRESPsServiceEventListener &record, QEXEventGeneratorListenerStorage storage, int32_t at) {
    manual_.now = {enabledAt.sec + at, 0};
    QEXEventGeneratorListener *l = const_cast<QEXEventGeneratorListener *>(&record.base);
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime t = now();
    const QEXNtpTime zero{0, 0};
    return l->onEvent(l, &newTime, &newSnooze, &t, &t, &zero, &storage, worker_);
  };
  // The enabled writer's lease enters the minima through the recompute, which starts the checks.
  const auto recomputes = postsTo(service_->eventListeners.findMinAssertPeriodOrLeaseDuration);
  ASSERT_EQ(1u, recomputes.size()) << "the enabled writer's lease changes the minimum";
  fireAt(service_->eventListeners.findMinAssertPeriodOrLeaseDuration, recomputes[0].storage, 0);
  const auto checks = postsTo(service_->eventListeners.writerLiveliness);
  ASSERT_EQ(1u, checks.size()) << log_.text();
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceLivelinessEventStorage>(&checks[0].storage);
  EXPECT_EQ(2, event.livelinessKind);
  auto fire = [&](int32_t at) { return fireAt(service_->eventListeners.writerLiveliness, checks[0].storage, at); };
  EXPECT_EQ(1, fire(5)) << log_.text();
  EXPECT_EQ(0, g_livelinessLost) << "kept within its lease";
  EXPECT_EQ(1, fire(10)) << log_.text();
  EXPECT_EQ(1, g_livelinessLost);
  EXPECT_EQ(1, fire(15)) << log_.text();
  EXPECT_EQ(1, g_livelinessLost) << "lost once until asserted again";
  rw->listener = nullptr;
}

}  // namespace
}  // namespace korvane::test
