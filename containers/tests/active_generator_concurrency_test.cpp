// The active event generator and its thread, on an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers/active_generator.h"
#include "containers/tests/event_test_support.h"
#include "platform/tests/eventually.h"

namespace {

using korvane::test::eventually;
using korvane::test::EventLogCapture;
using korvane::test::FakeClock;
using korvane::test::ntpFromMilliseconds;
using korvane::test::RecordingListener;
using korvane::test::RecordingTimer;
using korvane::test::storageWithId;

constexpr QEXNtpTime kZero = {0, 0};

struct ThreadEvents {
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  std::atomic<REDAWorker *> startedWorker{nullptr};
  QEXEventActiveGeneratorListener listener{};

  ThreadEvents() {
    listener.onStarted = [](QEXEventActiveGenerator *, void *param, REDAWorker *worker) {
      auto *self = static_cast<ThreadEvents *>(param);
      self->startedWorker = worker;
      self->started.fetch_add(1);
    };
    listener.onStartedParam = this;
    listener.onStopped = [](QEXEventActiveGenerator *, void *param, REDAWorker *) {
      static_cast<ThreadEvents *>(param)->stopped.fetch_add(1);
    };
    listener.onStoppedParam = this;
  }
};

class ActiveGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(8);
    ASSERT_NE(nullptr, factory);
    clock.set(QEXNtpTime{100, 0});
  }
  void TearDown() override {
    if (generator != nullptr) {
      stop();
    }
    REDAWorkerFactory_delete(factory);
  }
  QEXEventActiveGenerator *create(const char *name = nullptr, const QEXEventActiveGeneratorProperty *property = nullptr) {
    return QEXEventActiveGenerator_new(name, factory, clock.clock(), timer.timer(), &events.listener, property,
                                       nullptr, nullptr);
  }
  void start() {
    generator = create();
    ASSERT_NE(nullptr, generator);
  }
  void stop() {
    EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, nullptr));
    EXPECT_TRUE(eventually([&] { return events.stopped.load() == 1; }));
    QEXEventActiveGenerator_delete(generator, nullptr);
    generator = nullptr;
  }
  int32_t post(const QEXNtpTime &time, RecordingListener *l, uint32_t id, int32_t length,
               const QEXNtpTime &snooze = kZero) {
    QEXEventGeneratorListenerStorage s = storageWithId(id);
    return generator->postEvent(generator, &time, &snooze, l->listener(), &s, length);
  }
  // The thread's latest sleep was one of exactly this many seconds.
  bool sleptFor(int32_t seconds) {
    const QEXNtpTime last = timer.lastSleep();
    return last.sec == seconds && last.frac == 0;
  }

  REDAWorkerFactory *factory = nullptr;
  FakeClock clock;
  RecordingTimer timer;
  ThreadEvents events;
  QEXEventActiveGenerator *generator = nullptr;
  RecordingListener listener;
};

// Creation returns once the thread runs; its worker carries the thread's name; the thread reports
// its start and, after shutdown, its stop.
TEST_F(ActiveGeneratorTest, ThreadStartsBeforeCreationReturnsAndReportsItsStop) {
  EventLogCapture log;
  QEXEventActiveGeneratorProperty property = QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
  property.domainId = 3;
  property.participantId = 2;
  property.participantIdIsIndex = 1;
  generator = create(nullptr, &property);
  ASSERT_NE(nullptr, generator);
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_RUNNING, generator->state.load());
  EXPECT_STREQ("rEvt003p2", QEXEventActiveGenerator_getName(generator));
  EXPECT_TRUE(eventually([&] { return events.started.load() == 1; }));
  EXPECT_EQ(generator->thread->worker, events.startedWorker.load());
  EXPECT_TRUE(log.contains("event thread starting up: name=rEvt003p2, priority=0, stack=-1B"));
  EXPECT_TRUE(eventually([&] { return log.contains("created rEvt003p2"); }));
  stop();
  EXPECT_TRUE(log.contains("stopped rEvt003p2"));
}

TEST_F(ActiveGeneratorTest, ThreadNames) {
  EventLogCapture log;
  QEXEventActiveGeneratorProperty property = QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
  property.domainId = 3;
  property.participantId = 0x1a2b;
  struct Case {
    const char *name;
    const QEXEventActiveGeneratorProperty *property;
    const char *expected;
  } cases[] = {
      {nullptr, &property, "rEvt0031a2b"},
      {nullptr, nullptr, "rEvt0000"},
      {"myEventThread", nullptr, "myEventThread"},
  };
  for (const Case &c : cases) {
    events.stopped = 0;
    generator = create(c.name, c.property);
    ASSERT_NE(nullptr, generator);
    EXPECT_STREQ(c.expected, QEXEventActiveGenerator_getName(generator));
    stop();
  }
  const std::string longName(49, 'x');
  EXPECT_EQ(nullptr, create(longName.c_str()));
  EXPECT_TRUE(log.contains("active generator name too long"));
  EXPECT_NE(nullptr, generator = create(std::string(48, 'y').c_str()));
  events.stopped = 0;
  stop();
}

// Two events at T and T + 1 ms with a snooze of 5 ms: the thread sleeps until T + 5 ms and then
// fires both in one cycle, the first posted first.
TEST_F(ActiveGeneratorTest, SnoozeBatchesEventsIntoOneCycleFirstPostedFirst) {
  start();
  const QEXNtpTime t = {101, 0};
  const QEXNtpTime t1 = QEXNtpTime_add(t, ntpFromMilliseconds(1));
  const QEXNtpTime snooze = ntpFromMilliseconds(5);
  ASSERT_EQ(1, post(t, &listener, 1, 4, snooze));
  ASSERT_EQ(1, post(t1, &listener, 2, 4, snooze));
  const QEXNtpTime wake = QEXNtpTime_add(t, snooze);
  const QEXNtpTime expectedSleep = QEXNtpTime_subtract(wake, QEXNtpTime{100, 0});
  ASSERT_TRUE(eventually([&] {
    const QEXNtpTime last = timer.lastSleep();
    return last.sec == expectedSleep.sec && last.frac == expectedSleep.frac;
  }));
  EXPECT_EQ(0u, listener.count());

  clock.set(wake);
  timer.wakeup(&timer);
  ASSERT_TRUE(eventually([&] { return listener.count() == 2; }));
  const auto firings = listener.all();
  EXPECT_EQ(1u, firings[0].id);
  EXPECT_EQ(2u, firings[1].id);
  EXPECT_EQ(0, QEXNtpTime_compare(firings[0].now, firings[1].now));  // one cycle
  EXPECT_EQ(0, QEXNtpTime_compare(wake, firings[0].now));
}

// A thread asleep until a far deadline is woken by a post with an earlier one, and fires it.
TEST_F(ActiveGeneratorTest, EarlierDeadlineWakesTheSleepingThread) {
  start();
  ASSERT_EQ(1, post(QEXNtpTime{100 + 3600, 0}, &listener, 1, 4));
  // The sleep until that deadline, not the endless one from before the post: until the thread
  // has gathered the event it is still firing, and a post then wakes no one.
  ASSERT_TRUE(eventually([&] { return sleptFor(3600); }));
  const int wakeupsBefore = timer.wakeups.load();
  ASSERT_EQ(1, post(QEXNtpTime{100, 0}, &listener, 2, 4));
  EXPECT_GT(timer.wakeups.load(), wakeupsBefore);
  ASSERT_TRUE(eventually([&] { return listener.count() == 1; }));
  EXPECT_EQ(2u, listener.all()[0].id);

  // A later deadline than the one the thread sleeps until does not wake it, nor does an event that
  // is never due.
  const int wakeupsAfter = timer.wakeups.load();
  ASSERT_EQ(1, post(QEXNtpTime{100 + 7200, 0}, &listener, 3, 4));
  ASSERT_EQ(1, post(QEX_EVENT_TIME_INFINITE, &listener, 4, 4));
  EXPECT_EQ(wakeupsAfter, timer.wakeups.load());
}

// Delete joins the event thread: when it returns the thread is gone, also when the thread was
// still running after its stop report as delete began.
TEST_F(ActiveGeneratorTest, DeleteJoinsTheThread) {
  korvane::test::LingeringThreadFactory lingering;
  generator = QEXEventActiveGenerator_new(nullptr, factory, clock.clock(), timer.timer(), &events.listener, nullptr,
                                          lingering.factory, nullptr);
  ASSERT_NE(nullptr, generator);
  EXPECT_EQ(1, lingering.started.load());
  ASSERT_EQ(1, QEXEventActiveGenerator_shutdown(generator, nullptr));
  ASSERT_TRUE(eventually([&] { return events.stopped.load() == 1; }));
  QEXEventActiveGenerator_delete(generator, nullptr);
  generator = nullptr;
  EXPECT_EQ(1, lingering.ended.load());
  EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(factory));
}

// A post for the event being fired leaves a new pending event, and the firing one is dropped when
// its listener returns, though it asks to be kept at once.
TEST_F(ActiveGeneratorTest, RepostWhileFiringDropsTheFiringEvent) {
  start();
  std::promise<void> inListener;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  listener.decide = [&](QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
                        QEXEventGeneratorListenerStorage *) {
    if (first.exchange(false)) {
      inListener.set_value();
      released.wait();
    }
    *newTime = *now;
    *newSnooze = kZero;
    return 1;
  };
  ASSERT_EQ(1, post(kZero, &listener, 9, 4));
  inListener.get_future().wait();
  ASSERT_EQ(1, post(QEXNtpTime{200, 0}, &listener, 9, 4));  // far away on the injected clock
  release.set_value();
  // The firing event would fire again at once if it were kept; instead only the new one remains.
  ASSERT_TRUE(eventually([&] { return sleptFor(100); }));
  EXPECT_EQ(1u, listener.count());
  EXPECT_EQ(1, generator->eventList._size);
  stop();  // the listener refers to this test's locals
}

// Shutdown and delete follow the thread's state: delete is refused while the thread runs or shuts
// down, a second shutdown before the thread stopped is refused, shutdown of a stopped generator
// succeeds.
TEST_F(ActiveGeneratorTest, ShutdownAndDeleteStateRules) {
  EventLogCapture log;
  start();
  std::promise<void> inListener;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  listener.decide = [&](QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *) {
    inListener.set_value();
    released.wait();
    return 0;
  };
  QEXEventActiveGenerator_delete(generator, nullptr);  // running: refused
  EXPECT_EQ(1, log.count("QEXEventActiveGenerator_delete"));
  ASSERT_EQ(1, post(kZero, &listener, 1, 4));
  inListener.get_future().wait();  // the thread is busy in a cycle

  REDAWorker *caller = REDAWorkerFactory_createWorker(factory, "caller");
  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, caller));
  EXPECT_TRUE(log.contains("caller shutting down"));
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, generator->state.load());
  log.clear();
  EXPECT_EQ(0, QEXEventActiveGenerator_shutdown(generator, nullptr));
  QEXEventActiveGenerator_delete(generator, nullptr);  // shutting down: refused
  EXPECT_EQ(2, log.count("!precondition"));
  EXPECT_EQ(0, events.stopped.load());

  release.set_value();
  ASSERT_TRUE(eventually([&] { return events.stopped.load() == 1; }));
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_STOPPED, generator->state.load());
  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, nullptr));
  EXPECT_EQ(1u, listener.count());
  QEXEventActiveGenerator_delete(generator, nullptr);
  generator = nullptr;
  REDAWorkerFactory_destroyWorker(factory, caller);
  EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(factory));  // the thread's worker went with it
}

// A failed clock read ends the thread's loop: it stops and reports it; posts still succeed.
TEST_F(ActiveGeneratorTest, FailedClockReadStopsTheThread) {
  EventLogCapture log;
  start();
  // Until its first sleep the thread is about to gather, and a post does not wake it: it would
  // fire the event on its first reading of the clock and then sleep for ever.
  ASSERT_TRUE(eventually([&] { return timer.sleepCount.load() >= 1; }));
  clock.fail = true;
  ASSERT_EQ(1, post(kZero, &listener, 1, 4));  // wakes the thread, whose next read fails
  ASSERT_TRUE(eventually([&] { return events.stopped.load() == 1; }));
  EXPECT_TRUE(log.contains("!getTime"));
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_STOPPED, generator->state.load());
  EXPECT_EQ(1, post(kZero, &listener, 2, 4));
  EXPECT_EQ(0u, listener.count());
  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, nullptr));
  QEXEventActiveGenerator_delete(generator, nullptr);
  generator = nullptr;
}

TEST_F(ActiveGeneratorTest, CreationArgumentChecks) {
  EventLogCapture log;
  EXPECT_EQ(nullptr, QEXEventActiveGenerator_new(nullptr, nullptr, clock.clock(), timer.timer(), &events.listener,
                                                 nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, QEXEventActiveGenerator_new(nullptr, factory, clock.clock(), nullptr, &events.listener, nullptr,
                                                 nullptr, nullptr));
  EXPECT_EQ(2, log.count("!precondition"));
  EXPECT_EQ(0, QEXEventActiveGenerator_shutdown(nullptr, nullptr));
  QEXEventActiveGenerator_delete(nullptr, nullptr);
  EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(factory));
}

// Many threads post and re-post while the generator fires; every event fires, none twice.
TEST_F(ActiveGeneratorTest, ConcurrentPostersEachEventFiresOnce) {
  start();
  constexpr int kThreads = 4;
  constexpr int kEvents = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEvents; ++i) {
        const uint32_t id = static_cast<uint32_t>(t * kEvents + i);
        EXPECT_EQ(1, post(QEXNtpTime{200, 0}, &listener, id, 4));  // not yet due
        EXPECT_EQ(1, post(kZero, &listener, id, 4));                // moved to now
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  ASSERT_TRUE(eventually([&] { return listener.count() >= static_cast<size_t>(kThreads * kEvents); }));
  std::vector<uint32_t> ids = listener.ids();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(static_cast<size_t>(kThreads * kEvents), ids.size());
  EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
}

}  // namespace

// On the monotonic clock and the smart timer that the facade gives its event thread, an event that
// repeats every period costs one wait per period: the timer never ends a sleep before the clock
// has reached the event's time, so the thread never wakes early to sleep again for what is left.
// Periods in whole clock milliseconds, in exact fractions of a second (the clock counts
// milliseconds in a slightly smaller unit) and with a part of a millisecond.
TEST(ActiveGeneratorOnTheMonotonicClock, ARepeatingEventCostsOneWaitPerPeriod) {
  const struct Case {
    const char *name;
    QEXNtpTime period;
  } cases[] = {
      {"20 clock milliseconds", ntpFromMilliseconds(20)},
      {"50 ms as an exact fraction", QEXNtpTime{0, 0x0CCCCCCDu}},
      {"20.3 ms", QEXNtpTime{0, 0x0532617Cu}},
  };
  constexpr int kFirings = 6;
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  ASSERT_NE(nullptr, factory);
  QEXClock *clock = QEXMonotonicClock_new();
  ASSERT_NE(nullptr, clock);
  for (const Case &c : cases) {
    RecordingTimer timer;
    ThreadEvents events;
    QEXEventActiveGenerator *generator =
        QEXEventActiveGenerator_new(nullptr, factory, clock, timer.timer(), &events.listener, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, generator) << c.name;
    RecordingListener listener;
    std::vector<int> sleepsAtFiring;  // the timer's sleeps so far, at each firing
    listener.decide = [&](QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
                          QEXEventGeneratorListenerStorage *) -> int32_t {
      sleepsAtFiring.push_back(timer.sleepCount.load());
      *newTime = QEXNtpTime_add(*now, c.period);
      *newSnooze = kZero;
      return sleepsAtFiring.size() < kFirings ? 1 : 0;
    };
    QEXNtpTime now{};
    ASSERT_TRUE(clock->getTime(clock, &now));
    const QEXNtpTime first = QEXNtpTime_add(now, c.period);
    QEXEventGeneratorListenerStorage storage = storageWithId(1);
    ASSERT_EQ(1, generator->postEvent(generator, &first, &kZero, listener.listener(), &storage, 4)) << c.name;
    EXPECT_TRUE(eventually([&] { return listener.count() == kFirings; })) << c.name;
    ASSERT_EQ(1, QEXEventActiveGenerator_shutdown(generator, nullptr));
    ASSERT_TRUE(eventually([&] { return events.stopped.load() == 1; }));
    QEXEventActiveGenerator_delete(generator, nullptr);
    ASSERT_EQ(static_cast<size_t>(kFirings), sleepsAtFiring.size()) << c.name;
    for (int i = 1; i < kFirings; ++i) {
      EXPECT_EQ(1, sleepsAtFiring[i] - sleepsAtFiring[i - 1]) << c.name << ": waits before firing " << i + 1;
    }
    for (size_t i = 0; i < listener.all().size(); ++i) {
      EXPECT_GE(QEXNtpTime_compare(listener.all()[i].now, listener.all()[i].time), 0) << c.name << ": never early";
    }
  }
  QEXMonotonicClock_delete(clock);
  REDAWorkerFactory_delete(factory);
}
