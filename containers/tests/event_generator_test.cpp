// Event records, the passive generator and the smart timer, on one thread with an injected clock.
#include <gtest/gtest.h>

#include <chrono>

#include "containers/event_generator.h"
#include "containers/passive_generator.h"
#include "containers/smart_timer.h"
#include "containers/tests/event_test_support.h"

namespace {

using korvane::test::EventLogCapture;
using korvane::test::FakeClock;
using korvane::test::ntpFromMilliseconds;
using korvane::test::RecordingListener;
using korvane::test::storageWithId;

constexpr QEXNtpTime kZero = {0, 0};

TEST(EventDeadline, AddsWithCarryAndSaturatesAtInfinity) {
  struct Case {
    QEXNtpTime time, snooze, deadline;
  } cases[] = {
      {{5, 10}, {1, 20}, {6, 30}},
      {{5, 0xFFFFFFF0u}, {0, 0x20}, {6, 0x10}},                        // carry out of the fraction
      {{5, 0x80000000u}, {0, 0x80000000u}, {6, 0}},                    // sum exactly one second
      {{QEX_NTP_TIME_SEC_MAX, 0}, {0, 0}, QEX_EVENT_TIME_INFINITE},    // infinite time
      {{5, 0}, {QEX_NTP_TIME_SEC_MAX, 0}, QEX_EVENT_TIME_INFINITE},    // infinite snooze
      {{0x7FFFFFF0, 0}, {0x20, 0}, QEX_EVENT_TIME_INFINITE},           // would wrap into the past
  };
  for (const Case &c : cases) {
    const QEXNtpTime d = QEXEventGenerator_computeDeadline(c.time, c.snooze);
    EXPECT_EQ(c.deadline.sec, d.sec) << c.time.sec << "," << c.time.frac;
    EXPECT_EQ(c.deadline.frac, d.frac) << c.time.sec << "," << c.time.frac;
  }
}

class PassiveGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set(QEXNtpTime{100, 0});
    generator = QEXEventPassiveGenerator_new(clock.clock(), nullptr);
    ASSERT_NE(nullptr, generator);
  }
  void TearDown() override { QEXEventPassiveGenerator_delete(generator); }
  int32_t post(const QEXNtpTime &time, RecordingListener *l, uint32_t id, int32_t length,
               const QEXNtpTime &snooze = kZero) {
    QEXEventGeneratorListenerStorage s = storageWithId(id);
    return generator->postEvent(generator, &time, &snooze, l->listener(), &s, length);
  }
  int32_t fire() { return QEXEventPassiveGenerator_fire(generator, nullptr); }
  int32_t pending() { return generator->eventList._size; }

  FakeClock clock;
  QEXEventPassiveGenerator *generator = nullptr;
  RecordingListener listener;
};

// With an identifying length of 0 every post adds an event; with a prefix, a post whose prefix
// matches moves the pending event (new time and storage) instead.
TEST_F(PassiveGeneratorTest, IdentifyingPrefixMovesAnEventInsteadOfAddingOne) {
  EXPECT_EQ(1, post({100, 0}, &listener, 7, 0));
  EXPECT_EQ(1, post({100, 0}, &listener, 7, 0));
  EXPECT_EQ(2, pending());
  EXPECT_EQ(1, fire());
  EXPECT_EQ((std::vector<uint32_t>{7, 7}), listener.ids());
  EXPECT_EQ(0, pending());

  listener.firings.clear();
  QEXEventGeneratorListenerStorage first = storageWithId(9, 1);
  QEXEventGeneratorListenerStorage second = storageWithId(9, 2);
  const QEXNtpTime later = {200, 0}, now = {100, 0};
  EXPECT_EQ(1, generator->postEvent(generator, &later, &kZero, listener.listener(), &first, 4));
  EXPECT_EQ(1, generator->postEvent(generator, &now, &kZero, listener.listener(), &second, 4));
  EXPECT_EQ(1, pending());
  uint32_t secondWord = 0;
  listener.decide = [&](QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *s) {
    secondWord = s->field[1];
    return 0;
  };
  EXPECT_EQ(1, fire());  // the move brought the event forward to now
  EXPECT_EQ(1u, listener.count());
  EXPECT_EQ(2u, secondWord);

  // Another listener, or another prefix, is another event.
  RecordingListener other;
  EXPECT_EQ(1, post(later, &listener, 1, 4));
  EXPECT_EQ(1, post(later, &listener, 2, 4));
  EXPECT_EQ(1, post(later, &other, 1, 4));
  EXPECT_EQ(3, pending());
}

// Due events fire in the order they were posted (the pending list holds the newest first); events
// not yet due stay; a kept event is rescheduled at the time its listener gives and keeps the
// storage changes its listener made.
TEST_F(PassiveGeneratorTest, FiresDueEventsFirstPostedFirstAndReschedulesKeptOnes) {
  ASSERT_EQ(1, post({99, 0}, &listener, 1, 4));
  ASSERT_EQ(1, post({100, 0}, &listener, 2, 4));
  ASSERT_EQ(1, post({101, 0}, &listener, 3, 4));
  ASSERT_EQ(1, post({50, 0}, &listener, 4, 4));
  listener.decide = [](QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
                       QEXEventGeneratorListenerStorage *s) {
    if (s->field[0] != 2) {
      return 0;
    }
    *newTime = QEXNtpTime{now->sec + 10, 0};
    *newSnooze = kZero;
    s->field[1] += 1;  // counts its firings in its own storage
    return 1;
  };
  EXPECT_EQ(1, fire());
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 4}), listener.ids());
  EXPECT_EQ(2, pending());  // 3 is not due, 2 was kept

  listener.firings.clear();
  clock.set(QEXNtpTime{105, 0});
  EXPECT_EQ(1, fire());
  EXPECT_EQ((std::vector<uint32_t>{3}), listener.ids());
  listener.firings.clear();
  clock.set(QEXNtpTime{110, 0});
  uint32_t counted = 0;
  listener.decide = [&](QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *s) {
    counted = s->field[1];
    return 0;
  };
  EXPECT_EQ(1, fire());
  EXPECT_EQ((std::vector<uint32_t>{2}), listener.ids());
  EXPECT_EQ(1u, counted);
  EXPECT_EQ(0, pending());
}

// A post for the event whose listener is running right now adds a new pending event; the running
// one is dropped when its listener returns, even though it asks to be kept.
TEST_F(PassiveGeneratorTest, RepostWhileFiringDropsTheFiringEvent) {
  ASSERT_EQ(1, post({100, 0}, &listener, 5, 4));
  bool reposted = false;
  listener.decide = [&](QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *,
                        QEXEventGeneratorListenerStorage *) {
    if (!reposted) {
      reposted = true;
      EXPECT_EQ(1, post({300, 0}, &listener, 5, 4));
    }
    *newTime = QEXNtpTime{100, 0};  // would fire again at once if it were kept
    *newSnooze = kZero;
    return 1;
  };
  EXPECT_EQ(1, fire());
  EXPECT_EQ(1u, listener.count());
  ASSERT_EQ(1, pending());
  auto *event = reinterpret_cast<QEXEventGeneratorEvent *>(REDAInlineList_getFirst(&generator->eventList));
  EXPECT_EQ(300, event->time.sec);
  EXPECT_EQ(1, fire());  // nothing due
  EXPECT_EQ(1u, listener.count());
}

// A listener that keeps its event with a time in the past has it fired again at the next fire;
// returning 0 frees the record.
TEST_F(PassiveGeneratorTest, KeptEventInThePastFiresAgainAndDroppedEventIsFreed) {
  ASSERT_EQ(1, post({100, 0}, &listener, 1, 4));
  int remaining = 3;
  listener.decide = [&](QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *,
                        QEXEventGeneratorListenerStorage *) {
    *newTime = QEXNtpTime{1, 0};
    *newSnooze = kZero;
    return --remaining > 0 ? 1 : 0;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(1, fire());
  }
  EXPECT_EQ(3u, listener.count());
  EXPECT_EQ(0, pending());
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(generator->eventPool, &info);
  EXPECT_EQ(0, info.buffersInUse);
}

// A fire whose clock read fails fires nothing and says so.
TEST_F(PassiveGeneratorTest, FailedClockReadFiresNothing) {
  EventLogCapture log;
  ASSERT_EQ(1, post({0, 0}, &listener, 1, 4));
  clock.fail = true;
  EXPECT_EQ(0, fire());
  EXPECT_EQ(0u, listener.count());
  EXPECT_TRUE(log.contains("!getTime"));
  clock.fail = false;
  EXPECT_EQ(1, fire());
  EXPECT_EQ(1u, listener.count());
}

TEST_F(PassiveGeneratorTest, PostArgumentChecks) {
  EventLogCapture log;
  const QEXNtpTime negative = {-1, 0};
  QEXEventGeneratorListenerStorage s = storageWithId(1);
  EXPECT_EQ(0, generator->postEvent(generator, &kZero, &negative, listener.listener(), &s, 4));
  EXPECT_EQ(0, generator->postEvent(generator, nullptr, &kZero, listener.listener(), &s, 4));
  EXPECT_EQ(0, generator->postEvent(generator, &kZero, &kZero, nullptr, &s, 4));
  EXPECT_EQ(0, generator->postEvent(generator, &kZero, &kZero, listener.listener(), nullptr, 4));
  EXPECT_EQ(4, log.count("!precondition"));
  EXPECT_EQ(0, pending());

  // An identifying length above 32 can find nothing: each search reports it, and the post adds.
  log.clear();
  ASSERT_EQ(1, post({200, 0}, &listener, 1, 4));
  EXPECT_EQ(1, post({200, 0}, &listener, 1, 33));
  EXPECT_EQ(2, pending());
  EXPECT_EQ(2, log.count("QEXEventGenerator_findEventInListEA"));
}

TEST(EventFindInList, MatchesListenerAndIdentifyingPrefix) {
  EventLogCapture log;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(sizeof(QEXEventGeneratorEvent), alignof(QEXEventGeneratorEvent),
                                                    &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  ASSERT_NE(nullptr, pool);
  REDAInlineList list;
  REDAInlineList_init(&list);
  RecordingListener a, b;
  const QEXNtpTime t = {1, 0};
  QEXEventGeneratorListenerStorage s1 = storageWithId(1, 10), s2 = storageWithId(1, 20), s3 = storageWithId(2);
  QEXEventGeneratorEvent *e1 = QEXEventGenerator_createEvent(pool, &t, &kZero, a.listener(), &s1);
  QEXEventGeneratorEvent *e2 = QEXEventGenerator_createEvent(pool, &t, &kZero, a.listener(), &s2);
  QEXEventGeneratorEvent *e3 = QEXEventGenerator_createEvent(pool, &t, &kZero, b.listener(), &s3);
  ASSERT_TRUE(e1 && e2 && e3);
  EXPECT_EQ(1, e1->valid);
  REDAInlineList_addNodeToBackEA(&list, &e1->node);
  REDAInlineList_addNodeToBackEA(&list, &e2->node);
  REDAInlineList_addNodeToBackEA(&list, &e3->node);

  EXPECT_EQ(e1, QEXEventGenerator_findEventInListEA(&list, a.listener(), &s2, 0));  // any of a
  EXPECT_EQ(e1, QEXEventGenerator_findEventInListEA(&list, a.listener(), &s2, 4));  // first word only
  EXPECT_EQ(e2, QEXEventGenerator_findEventInListEA(&list, a.listener(), &s2, 8));
  EXPECT_EQ(e3, QEXEventGenerator_findEventInListEA(&list, b.listener(), &s3, 32));
  EXPECT_EQ(nullptr, QEXEventGenerator_findEventInListEA(&list, b.listener(), &s1, 4));
  EXPECT_EQ(nullptr, QEXEventGenerator_findEventInListEA(&list, a.listener(), &s1, 33));
  EXPECT_TRUE(log.contains("!precondition"));

  EXPECT_EQ(nullptr, QEXEventGenerator_createEvent(pool, &t, &kZero, nullptr, &s1));
  QEXEventGenerator_returnAllEA(&list, pool);
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(pool, &info);
  EXPECT_EQ(0, info.buffersInUse);
  REDAFastBufferPool_delete(pool);
}

// The smart timer: a wake-up given before the sleep ends it at once; several pending wake-ups
// count as one; a sleep that times out answers like one that was woken.
TEST(SmartTimer, PendingWakeupEndsTheNextSleepOnlyOnce) {
  using Clock = std::chrono::steady_clock;
  QEXEventSmartTimer *timer = QEXEventSmartTimer_new();
  ASSERT_NE(nullptr, timer);
  EXPECT_EQ(1, timer->start(timer));
  const QEXNtpTime hour = {3600, 0};
  const QEXNtpTime shortWait = ntpFromMilliseconds(50);

  EXPECT_EQ(1, timer->wakeup(timer));
  EXPECT_EQ(1, timer->wakeup(timer));
  auto t0 = Clock::now();
  EXPECT_EQ(1, timer->sleep(timer, &hour));
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(60));

  t0 = Clock::now();
  EXPECT_EQ(1, timer->sleep(timer, &shortWait));  // the second wake-up was not kept
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(45));

  const QEXNtpTime infinite = QEX_EVENT_TIME_INFINITE;
  EXPECT_EQ(1, timer->wakeup(timer));
  EXPECT_EQ(1, timer->sleep(timer, &infinite));
  QEXEventSmartTimer_delete(timer);
  QEXEventSmartTimer_delete(nullptr);
}

// A sleep never ends before its duration, also when the duration holds a part of a millisecond.
TEST(SmartTimer, ASleepLastsAtLeastItsDuration) {
  using Clock = std::chrono::steady_clock;
  QEXEventSmartTimer *timer = QEXEventSmartTimer_new();
  ASSERT_NE(nullptr, timer);
  const QEXNtpTime durations[] = {{0, 0x0532617Cu} /* 20.3 ms */, {0, 0x0CCCCCCDu} /* 50 ms */,
                                  {0, 0x00147AE1u} /* 0.3 ms */, {0, 0x005BC01Au} /* 1.4 ms */};
  for (const QEXNtpTime &d : durations) {
    const auto wanted = std::chrono::nanoseconds((static_cast<int64_t>(d.frac) * 1000000000) >> 32);
    const auto t0 = Clock::now();
    EXPECT_EQ(1, timer->sleep(timer, &d));
    EXPECT_GE(Clock::now() - t0, wanted) << std::hex << d.frac;
  }
  QEXEventSmartTimer_delete(timer);
}

}  // namespace
