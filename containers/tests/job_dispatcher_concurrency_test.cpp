// The job dispatcher with its own threads: thread names, shared threads that stop on their last
// detach, a thread that does not stop in time, definitions that wait for room freed by another
// thread, and an end-to-end run with an active bucket refilled by a real event thread.
#include "containers/job_dispatcher.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers/active_generator.h"
#include "containers/smart_timer.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "platform/clock.h"
#include "platform/thread_factory.h"

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or the (generous) limit has passed.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A thread factory that records the names it is given and starts the threads as the default one.
struct RecordingThreadFactory {
  QEXOsapiThreadFactory *factory = nullptr;
  std::mutex mutex;
  std::vector<std::string> names;

  RecordingThreadFactory() { factory = QEXOsapiThreadFactory_new(&create, &destroy, this); }
  ~RecordingThreadFactory() { QEXOsapiThreadFactory_delete(factory); }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> g(mutex);
    return names;
  }
  static void *create(QEXOsapiThreadFactory *f, const char *name, int32_t priority, int32_t options,
                      int32_t stackSize, const QEXOsapiCpuBitmap *cpu, QEXOsapiThreadOnSpawnedMethod entry,
                      void *param) {
    auto *me = static_cast<RecordingThreadFactory *>(QEXOsapiThreadFactory_getUserObject(f));
    {
      std::lock_guard<std::mutex> g(me->mutex);
      me->names.emplace_back(name);
    }
    return QEXOsapiThreadFactory_defaultCreateThread(f, name, priority, options, stackSize, cpu, entry, param);
  }
  static void destroy(QEXOsapiThreadFactory *f, void *thread) { QEXOsapiThreadFactory_defaultDestroyThread(f, thread); }
};

// Start and stop callbacks: counts, the OS names of the started threads and an optional gate that
// holds a starting thread back.
struct ThreadEvents {
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  std::atomic<bool> hold{false};
  std::mutex mutex;
  std::vector<std::string> osNames;
  std::vector<std::string> workerNames;
  QEXEventJobDispatcherThreadListener listener{&onStarted, this, &onStopped, this};

  static void onStarted(QEXEventJobDispatcher *, void *param, REDAWorker *worker) {
    auto *me = static_cast<ThreadEvents *>(param);
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      me->osNames.emplace_back(name);
      me->workerNames.emplace_back(worker->_name != nullptr ? worker->_name : "");
    }
    me->started.fetch_add(1);
    while (me->hold.load()) {
      std::this_thread::sleep_for(1ms);
    }
  }
  static void onStopped(QEXEventJobDispatcher *, void *param, REDAWorker *) {
    static_cast<ThreadEvents *>(param)->stopped.fetch_add(1);
  }
};

class JobDispatcherThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QEXEventJobDispatcher *d : dispatchers_) {
      EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d, w()));
      EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d, w()));
      EXPECT_EQ(1, QEXEventJobDispatcher_delete(d, w()));
    }
    QEXMonotonicClock_delete(clock_);
  }
  QEXEventJobDispatcher *make(const QEXEventJobDispatcherProperty &p, QEXOsapiThreadFactory *factory = nullptr,
                              QEXEventJobDispatcherParamCompare threadCompare = nullptr,
                              QEXEventJobDispatcherThreadListener *listener = nullptr,
                              QEXEventGenerator *generator = nullptr) {
    QEXEventJobDispatcher *d = QEXEventJobDispatcher_new(clock_, generator, env_.factory(), factory, nullptr,
                                                         threadCompare, nullptr, listener, &p, w());
    if (d != nullptr) {
      dispatchers_.push_back(d);
    }
    return d;
  }
  QEXEventJobDispatcherThread *thread(QEXEventJobDispatcher *d, int32_t word, bool passive = false) {
    QEXEventJobDispatcherThreadProperty tp = threadProperty(passive);
    QEXEventJobDispatcherParam param = paramWord(word);
    return QEXEventJobDispatcher_assertThread(d, &param, nullptr, &tp, w());
  }
  REDAWorker *w() { return env_.worker(); }

  WorkerEnvironment env_;
  QEXClock *clock_ = QEXMonotonicClock_new();
  std::vector<QEXEventJobDispatcher *> dispatchers_;
};

TEST_F(JobDispatcherThreadsTest, ThreadNamesCarryDomainParticipantAndThreadNumberWithinTheirBuffer) {
  struct NameCase {
    int32_t domain, participant, isIndex;
    const char *third;  // the name of the third thread
  };
  const NameCase cases[] = {
      {5, 2, 1, "rDsp005p2t2"},
      {5, 0x1a2b, 0, "rDsp0051a2bt2"},
      // Numbers too wide for the 24-character buffer are cut, never written past it.
      {INT32_MIN, -1, 0, "rDsp-2147483648ffffffff"},
      {INT32_MIN, INT32_MIN, 1, "rDsp-2147483648p-214748"},
  };
  for (const NameCase &c : cases) {
    RecordingThreadFactory factory;
    ThreadEvents events;
    QEXEventJobDispatcherProperty p = dispatcherProperty(false);
    p.threadNameDomainId = c.domain;
    p.threadNameParticipantId = c.participant;
    p.threadNameParticipantIdIsIndex = c.isIndex;
    QEXEventJobDispatcher *d = make(p, factory.factory, nullptr, &events.listener);
    ASSERT_NE(nullptr, d);
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_NE(nullptr, thread(d, i));
    }
    ASSERT_EQ(3u, factory.all().size());
    EXPECT_EQ(c.third, factory.all()[2]);
    ASSERT_TRUE(waitFor([&] { return events.started.load() == 3; }));
    {
      std::lock_guard<std::mutex> g(events.mutex);
      for (const std::string &name : events.workerNames) {
        EXPECT_EQ("rDsp", name);
      }
      // The OS keeps the first 15 characters of the thread's name.
      bool seen = false;
      for (const std::string &name : events.osNames) {
        seen = seen || name == std::string(c.third).substr(0, 15);
      }
      EXPECT_TRUE(seen);
    }
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d, w()));
    EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d, w()));
    EXPECT_EQ(3, events.stopped.load());  // every thread stopped and was joined
    EXPECT_EQ(1, QEXEventJobDispatcher_delete(d, w()));
    dispatchers_.clear();
  }
}

TEST_F(JobDispatcherThreadsTest, ASharedThreadStopsOnItsLastDetachOnly) {
  ThreadEvents events;
  QEXEventJobDispatcher *d = make(dispatcherProperty(false), nullptr, compareFirstWord, &events.listener);
  ASSERT_NE(nullptr, d);
  QEXEventJobDispatcherThread *t = thread(d, 3);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(t, thread(d, 3));
  ASSERT_TRUE(waitFor([&] { return events.started.load() == 1; }));

  EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d, t, w()));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(0, t->stopped.load());
  EXPECT_EQ(0, events.stopped.load());

  EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d, t, w()));
  EXPECT_TRUE(waitFor([&] { return t->stopped.load() == 1; }));
  EXPECT_EQ(1, events.stopped.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d, t, w()));
  EXPECT_EQ(1, d->threadList._size);
  EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d, t, w()));
  EXPECT_EQ(0, d->threadList._size);
}

// A dispatcher thread is joined before its record goes: when the remove (or the shutdown) returns
// the thread is gone, also when it was still running after its stop report.
TEST_F(JobDispatcherThreadsTest, RemoveAndShutdownJoinTheThreads) {
  LingeringThreadFactory lingering;
  ThreadEvents events;
  QEXEventJobDispatcher *d = make(dispatcherProperty(false), lingering.factory, nullptr, &events.listener);
  ASSERT_NE(nullptr, d);
  QEXEventJobDispatcherThread *t = thread(d, 1);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, lingering.started.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d, t, w()));
  EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d, t, w()));
  EXPECT_EQ(1, events.stopped.load());
  EXPECT_EQ(1, lingering.ended.load());

  ASSERT_NE(nullptr, thread(d, 2));
  ASSERT_NE(nullptr, thread(d, 3));
  EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d, w()));
  EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d, w()));
  EXPECT_EQ(3, events.stopped.load());
  EXPECT_EQ(3, lingering.ended.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_delete(d, w()));
  dispatchers_.clear();
}

TEST_F(JobDispatcherThreadsTest, AThreadThatHasNotStoppedKeepsTheDispatcherFromBeingDeleted) {
  ThreadEvents events;
  events.hold = true;  // the thread stays in its start callback until released
  QEXEventJobDispatcher *d = make(dispatcherProperty(false), nullptr, nullptr, &events.listener);
  ASSERT_NE(nullptr, d);
  const QEXNtpTime shortWait = ntpFromMilliseconds(50);
  QEXEventJobDispatcher_setThreadStopTimeout(d, &shortWait);
  QEXEventJobDispatcherThread *t = thread(d, 1);
  ASSERT_NE(nullptr, t);
  ASSERT_TRUE(waitFor([&] { return events.started.load() == 1; }));
  {
    EventLogCapture log;
    EXPECT_EQ(0, QEXEventJobDispatcher_removeThread(d, t, w()));
    EXPECT_TRUE(log.contains("thread destruction timeout expired!"));
    EXPECT_TRUE(REDAInlineList_isNodeInList(&d->threadList, &t->node));
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d, w()));
    EXPECT_EQ(0, QEXEventJobDispatcher_shutdown(d, w()));
    EXPECT_TRUE(log.contains("destroy thread"));
    EXPECT_EQ(0, QEXEventJobDispatcher_delete(d, w()));
    EXPECT_TRUE(log.contains("wrong state"));
  }
  events.hold = false;
  EXPECT_TRUE(waitFor([&] { return t->stopped.load() == 1; }));
  EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d, w()));
  EXPECT_EQ(1, events.stopped.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_delete(d, w()));
  dispatchers_.clear();
}

TEST_F(JobDispatcherThreadsTest, ADefinitionWaitsForTheRoomAnotherThreadFrees) {
  QEXEventJobDispatcher *d = make(dispatcherProperty(true));
  ASSERT_NE(nullptr, d);
  QEXEventJobDispatcherGroupProperty gp = {2, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, 0};
  QEXEventJobDispatcherGroup *g = QEXEventJobDispatcher_assertGroup(d, nullptr, nullptr, nullptr, &gp, w());
  int32_t result = -1;
  QEXEventJobDispatcherDefinedJob *first = QEXEventJobDispatcher_defineJob(d, &result, g, 10, nullptr, nullptr, w());
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, QEXEventJobDispatcher_defineJob(d, &result, g, 10, nullptr, nullptr, w()));

  const auto start = std::chrono::steady_clock::now();  // before the other thread starts its sleep
  std::thread other([&] {
    REDAWorker *worker = REDAWorkerFactory_createWorker(env_.factory(), "other");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d, first, worker));
    REDAWorkerFactory_destroyWorker(env_.factory(), worker);
  });
  const QEXNtpTime timeout = {30, 0};
  EXPECT_NE(nullptr, QEXEventJobDispatcher_defineJob(d, &result, g, 10, &timeout, nullptr, w()));
  const auto waited = std::chrono::steady_clock::now() - start;
  other.join();
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, result);
  EXPECT_GE(waited, 50ms);
  EXPECT_LT(waited, 20s);
}

// Writers define and schedule jobs on agents of two dispatcher threads; an active bucket refilled
// by an event thread paces them; every job completes and every byte is sent exactly once.
TEST_F(JobDispatcherThreadsTest, EndToEndWithAnActiveBucketAndDispatcherThreads) {
  QEXEventSmartTimer *timer = QEXEventSmartTimer_new();
  ASSERT_NE(nullptr, timer);
  std::atomic<bool> generatorStopped{false};
  QEXEventActiveGeneratorListener generatorListener = {
      [](QEXEventActiveGenerator *, void *param, REDAWorker *) {
        static_cast<std::atomic<bool> *>(param)->store(true);
      },
      &generatorStopped, nullptr, nullptr};
  QEXEventActiveGenerator *generator = QEXEventActiveGenerator_new(nullptr, env_.factory(), clock_, timer,
                                                                   &generatorListener, nullptr, nullptr, w());
  ASSERT_NE(nullptr, generator);

  ThreadEvents events;
  QEXEventJobDispatcherProperty p = dispatcherProperty(false);
  p.definedJobPoolGrowth = {8, 32, 8};
  QEXEventJobDispatcher *d = make(p, nullptr, compareFirstWord, &events.listener, generator);
  ASSERT_NE(nullptr, d);
  QEXEventJobDispatcherTokenBucketProperty bp = bucketProperty(false, 1000, 16, 8, 0, ntpFromMilliseconds(5));
  QEXEventJobDispatcherTokenBucket *bucket =
      QEXEventJobDispatcher_assertTokenBucket(d, nullptr, comparePriority, comparePriority, nullptr, nullptr, &bp, w());
  ASSERT_NE(nullptr, bucket);
  QEXEventJobDispatcherThread *threads[2] = {thread(d, 1), thread(d, 2)};
  ASSERT_NE(nullptr, threads[0]);
  ASSERT_NE(nullptr, threads[1]);
  constexpr int kAgents = 4;
  AgentProbe probes[kAgents];
  QEXEventJobDispatcherAgent *agents[kAgents];
  for (int i = 0; i < kAgents; ++i) {
    const int32_t value = i;
    QEXEventJobDispatcherParam param = probes[i].param();
    agents[i] = QEXEventJobDispatcher_assertAgent(d, bucket, threads[i % 2], probeAgentFunction, &param, &value, w());
    ASSERT_NE(nullptr, agents[i]);
  }

  constexpr int kWriters = 3;
  constexpr int kJobs = 40;
  constexpr int32_t kSize = 2500;
  GroupRecorder recorders[kWriters];
  QEXEventJobDispatcherGroup *groups[kWriters];
  for (int i = 0; i < kWriters; ++i) {
    QEXEventJobDispatcherGroupProperty gp = {8, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT,
                                             QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED | QEX_EVENT_JOB_DISPATCHER_JOB_ABORTED};
    QEXEventJobDispatcherParam param = recorders[i].param();
    groups[i] = QEXEventJobDispatcher_assertGroup(d, nullptr, GroupRecorder::listener, &param, &gp, w());
    ASSERT_NE(nullptr, groups[i]);
  }
  std::atomic<int> defineFailures{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      REDAWorker *worker = REDAWorkerFactory_createWorker(env_.factory(), "writer");
      const QEXNtpTime timeout = {30, 0};
      for (int j = 0; j < kJobs; ++j) {
        int32_t result = -1;
        QEXEventJobDispatcherParam param = paramWord(j);
        QEXEventJobDispatcherDefinedJob *job =
            QEXEventJobDispatcher_defineJob(d, &result, groups[i], kSize, &timeout, &param, worker);
        if (job == nullptr) {
          defineFailures.fetch_add(1);
          continue;
        }
        const QEXEventJobDispatcherPriority priority = priorityOf(j % 3);
        for (int k = 0; k < 2; ++k) {
          QEXEventJobDispatcher_scheduleJob(d, &result, agents[(i + k) % kAgents], job, &priority, 0, nullptr,
                                            nullptr, worker);
          EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, result);
        }
        EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d, job, worker));
      }
      REDAWorkerFactory_destroyWorker(env_.factory(), worker);
    });
  }
  for (std::thread &t : writers) {
    t.join();
  }
  EXPECT_EQ(0, defineFailures.load());
  EXPECT_TRUE(waitFor(
      [&] {
        for (GroupRecorder &r : recorders) {
          if (r.count(QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED) < kJobs) {
            return false;
          }
        }
        return true;
      },
      60s));
  int64_t sent = 0;
  for (AgentProbe &probe : probes) {
    sent += probe.sentBytes.load();
    EXPECT_GT(probe.runs.load(), 0);
  }
  EXPECT_EQ(static_cast<int64_t>(kWriters) * kJobs * kSize * 2, sent);
  for (GroupRecorder &r : recorders) {
    EXPECT_EQ(0, r.count(QEX_EVENT_JOB_DISPATCHER_JOB_ABORTED));
  }

  for (QEXEventJobDispatcherAgent *agent : agents) {
    EXPECT_EQ(1, QEXEventJobDispatcher_removeAgent(d, agent, w()));
  }
  for (QEXEventJobDispatcherGroup *group : groups) {
    EXPECT_EQ(1, QEXEventJobDispatcher_removeGroup(d, group, w()));
  }
  EXPECT_EQ(1, QEXEventJobDispatcher_removeTokenBucket(d, bucket, w()));
  for (QEXEventJobDispatcherThread *t : threads) {
    EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d, t, w()));
    EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d, t, w()));
  }
  EXPECT_EQ(2, events.stopped.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d, w()));
  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, w()));
  EXPECT_TRUE(waitFor([&] { return generatorStopped.load(); }));
  QEXEventActiveGenerator_delete(generator, w());
  EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d, w()));
  EXPECT_EQ(1, QEXEventJobDispatcher_delete(d, w()));
  dispatchers_.clear();
  QEXEventSmartTimer_delete(timer);
}

}  // namespace
}  // namespace korvane::test
