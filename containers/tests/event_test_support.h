// Test helpers of the event machinery: a clock whose time the test sets, a timer that records the
// sleeps asked of it (and sleeps on a real smart timer), a listener that records its firings, a
// log capture with the event module's masks fully enabled, and a thread factory whose threads end
// late.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers/event_generator.h"
#include "containers/smart_timer.h"
#include "containers/tests/log_capture.h"
#include "platform/clock.h"
#include "platform/thread_factory.h"

namespace korvane::test {

// The time of a core time in milliseconds (fractions rounded as the OS layer does).
inline QEXNtpTime ntpFromMilliseconds(int64_t ms) {
  return QEXNtpTime{static_cast<int32_t>(ms / 1000), QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(ms % 1000))};
}

// A thread factory whose threads linger for a while after their entry function has returned, as a
// thread does that has reported its stop but not yet ended. An owner joins its threads (through the
// factory's destroy) before it lets go of what they use, so every thread it started has ended once
// its delete returns; an owner that only waited for the stop report is caught.
struct LingeringThreadFactory {
  QEXOsapiThreadFactory *factory = nullptr;
  std::atomic<int> started{0};
  std::atomic<int> ended{0};  // counted as the last step of the thread, after the lingering

  LingeringThreadFactory() { factory = QEXOsapiThreadFactory_new(&create, &destroy, this); }
  ~LingeringThreadFactory() { QEXOsapiThreadFactory_delete(factory); }
  LingeringThreadFactory(const LingeringThreadFactory &) = delete;
  LingeringThreadFactory &operator=(const LingeringThreadFactory &) = delete;

  struct Start {
    LingeringThreadFactory *owner;
    QEXOsapiThreadOnSpawnedMethod entry;
    void *param;
  };
  static void *run(void *param) {
    const Start start = *static_cast<Start *>(param);
    delete static_cast<Start *>(param);
    void *result = start.entry(start.param);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    start.owner->ended.fetch_add(1);
    return result;
  }
  static void *create(QEXOsapiThreadFactory *f, const char *name, int32_t priority, int32_t options,
                      int32_t stackSize, const QEXOsapiCpuBitmap *cpu, QEXOsapiThreadOnSpawnedMethod entry,
                      void *param) {
    auto *me = static_cast<LingeringThreadFactory *>(QEXOsapiThreadFactory_getUserObject(f));
    auto *start = new Start{me, entry, param};
    void *thread = QEXOsapiThreadFactory_defaultCreateThread(f, name, priority, options, stackSize, cpu, &run, start);
    if (thread == nullptr) {
      delete start;
    } else {
      me->started.fetch_add(1);
    }
    return thread;
  }
  static void destroy(QEXOsapiThreadFactory *f, void *thread) { QEXOsapiThreadFactory_defaultDestroyThread(f, thread); }
};

// A clock that answers the time the test set, or fails when told to.
struct FakeClock : QEXClock {
  std::atomic<uint64_t> time{0};  // seconds in the high word, fraction in the low word
  std::atomic<bool> fail{false};

  FakeClock() : QEXClock{} { getTime = &readTime; }
  void set(const QEXNtpTime &t) {
    time.store((static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32) | t.frac, std::memory_order_release);
  }
  QEXNtpTime now() const {
    const uint64_t v = time.load(std::memory_order_acquire);
    return QEXNtpTime{static_cast<int32_t>(v >> 32), static_cast<uint32_t>(v)};
  }
  QEXClock *clock() { return this; }

  static bool readTime(QEXClock *clock, QEXNtpTime *out) {
    auto *self = static_cast<FakeClock *>(clock);
    if (self->fail.load(std::memory_order_acquire)) {
      return false;
    }
    *out = self->now();
    return true;
  }
};

// A timer that records every sleep asked of it and then sleeps on a real smart timer, so that
// wake-ups behave as they do in production.
struct RecordingTimer : QEXEventTimer {
  QEXEventSmartTimer *real = nullptr;
  std::mutex mutex;
  std::vector<QEXNtpTime> sleeps;
  std::atomic<int> sleepCount{0};
  std::atomic<int> wakeups{0};

  RecordingTimer() : QEXEventTimer{} {
    start = &doStart;
    sleep = &doSleep;
    wakeup = &doWakeup;
    real = QEXEventSmartTimer_new();
  }
  ~RecordingTimer() { QEXEventSmartTimer_delete(real); }
  QEXEventTimer *timer() { return this; }
  QEXNtpTime lastSleep() {
    std::lock_guard<std::mutex> g(mutex);
    return sleeps.empty() ? QEXNtpTime{-1, 0} : sleeps.back();
  }

  static RecordingTimer *self(QEXEventTimer *t) { return static_cast<RecordingTimer *>(t); }
  static int32_t doStart(QEXEventTimer *t) { return self(t)->real->start(self(t)->real); }
  static int32_t doSleep(QEXEventTimer *t, const QEXNtpTime *duration) {
    RecordingTimer *me = self(t);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      me->sleeps.push_back(*duration);
    }
    me->sleepCount.fetch_add(1);
    return me->real->sleep(me->real, duration);
  }
  static int32_t doWakeup(QEXEventTimer *t) {
    self(t)->wakeups.fetch_add(1);
    return self(t)->real->wakeup(self(t)->real);
  }
};

// A listener that records each firing (its first storage word, and the cycle's now) and answers
// what its decide function says (by default: drop the event).
struct RecordingListener : QEXEventGeneratorListener {
  struct Firing {
    uint32_t id;
    QEXNtpTime now;
    QEXNtpTime time;
  };
  std::mutex mutex;
  std::vector<Firing> firings;
  // Returns the listener's result; may write newTime, newSnooze and the storage.
  std::function<int32_t(QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
                        QEXEventGeneratorListenerStorage *storage)>
      decide;

  RecordingListener() : QEXEventGeneratorListener{} { onEvent = &record; }
  QEXEventGeneratorListener *listener() { return this; }
  std::vector<Firing> all() {
    std::lock_guard<std::mutex> g(mutex);
    return firings;
  }
  std::vector<uint32_t> ids() {
    std::vector<uint32_t> r;
    for (const Firing &f : all()) {
      r.push_back(f.id);
    }
    return r;
  }
  size_t count() {
    std::lock_guard<std::mutex> g(mutex);
    return firings.size();
  }

  static int32_t record(QEXEventGeneratorListener *l, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                         const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime * /*snooze*/,
                         QEXEventGeneratorListenerStorage *storage, REDAWorker * /*worker*/) {
    auto *me = static_cast<RecordingListener *>(l);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      me->firings.push_back(Firing{storage->field[0], *now, *time});
    }
    return me->decide ? me->decide(newTime, newSnooze, now, storage) : 0;
  }
};

inline QEXEventGeneratorListenerStorage storageWithId(uint32_t id, uint32_t second = 0) {
  QEXEventGeneratorListenerStorage s;
  std::memset(&s, 0, sizeof s);
  s.field[0] = id;
  s.field[1] = second;
  return s;
}

// The containers' log capture with the event module's masks fully enabled too.
class EventLogCapture : public ContainersLogCapture {
 public:
  EventLogCapture() {
    QEXEventLog_getBitmaps(&sub_, &inst_);
    QEXEventLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  ~EventLogCapture() { QEXEventLog_setBitmaps(sub_, inst_); }

 private:
  uint32_t sub_ = 0, inst_ = 0;
};

}  // namespace korvane::test
