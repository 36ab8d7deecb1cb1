/*
 * Starts real threads and checks what they observe about themselves: stored handle, name,
 * priority, stack size and thread-specific values. Entries mostly write their findings into a
 * probe on the test's stack, so a test must wait for the thread before it reads the probe or
 * leaves its scope. Plain threads need an explicit join for that, whereas deleting a joinable
 * thread, or destroying one through the default factory, waits for the entry. The self-destruction
 * test shares its handles through globals instead.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/tests/log_capture.h"
#include "platform/thread.h"
#include "platform/thread_factory.h"

namespace {

using korvane::test::LogCapture;
using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so a result of 100 means that at least 100 ms have passed.
int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Linux keeps a nice value per thread, and passing the kernel thread id reads that of the caller
// alone.
int niceOfCallingThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Filled in by the new thread. The record pointer has to be set before the start, since the entry
// reads the handle through it.
struct StartProbe {
  QEXOsapiThread *record;
  std::atomic<bool> handleStored{false};
  std::atomic<bool> done{false};
  char name[32];
};

void *checkStart(void *param) {
  auto *probe = static_cast<StartProbe *>(param);
  // If the entry could run before the creator stored the handle, this would compare against a
  // value not yet set.
  probe->handleStored.store(pthread_equal(probe->record->handle, pthread_self()) != 0);
  pthread_getname_np(pthread_self(), probe->name, sizeof probe->name);
  probe->done.store(true);
  return nullptr;
}

TEST(ThreadConcurrency, EntryRunsOnlyAfterTheHandleIsStored) {
  // A wrong start order shows only under some timings, so the start is repeated.
  for (int i = 0; i < 50; ++i) {
    QEXOsapiThread record;
    StartProbe probe;
    probe.record = &record;
    ASSERT_TRUE(QEXOsapiThread_initialize(&record, "a-thread-name-longer-than-15", 0, 0, -1, nullptr, checkStart,
                                          &probe));
    ASSERT_TRUE(QEXOsapiThread_join(&record));
    EXPECT_TRUE(probe.done.load());
    EXPECT_TRUE(probe.handleStored.load()) << i;
    // Linux thread names hold 15 characters and a terminator; the longer name is cut rather than
    // refused.
    EXPECT_STREQ("a-thread-name-l", probe.name);
    EXPECT_FALSE(QEXOsapiThread_join(&record));  // already joined
  }
}

// Lets a test keep a thread alive for as long as it needs, then learn when the record is no longer
// used.
struct HeldEntry {
  std::atomic<bool> release{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> left{false};  // the entry's last touch of this record
};

void *heldEntry(void *param) {
  auto *h = static_cast<HeldEntry *>(param);
  h->entered.store(true);
  while (!h->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  h->left.store(true);
  return nullptr;
}

// The creator does not wait for the thread to take up its priority: the thread's record still
// tells it (the kernel id comes from the start record the two share), and the start record goes
// with the last of the two, whichever order they finish in (a join or a finalize for the record).
TEST(ThreadConcurrency, ACreatorLearnsTheStartedThreadsPriorityThroughItsRecord) {
  LogCapture log;
  for (int i = 0; i < 20; ++i) {
    HeldEntry held;
    QEXOsapiThread record;
    ASSERT_TRUE(QEXOsapiThread_initialize(&record, "held", -1, 0, -1, nullptr, heldEntry, &held));
    // The thread is held in its entry, so it surely exists while its priority is read. The second
    // reading must agree with the first.
    EXPECT_EQ(QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL, QEXOsapiThread_getPriority(&record)) << i;
    EXPECT_EQ(QEX_OSAPI_THREAD_PRIORITY_BELOW_NORMAL, QEXOsapiThread_getPriority(&record)) << i;
    char name[32] = {};
    ASSERT_EQ(0, pthread_getname_np(record.handle, name, sizeof name));
    EXPECT_STREQ("held", name);
    // Must come before the join, which would otherwise wait forever for the held entry.
    held.release.store(true);
    ASSERT_TRUE(QEXOsapiThread_join(&record));
    EXPECT_EQ(nullptr, record.start) << "a joined thread's record holds no start record";
    QEXOsapiThread_finalize(&record);
  }
  // A record finalized while its thread still runs: the thread releases the start record.
  HeldEntry held;
  QEXOsapiThread *record = QEXOsapiThread_new("detached", 0, 0, -1, nullptr, heldEntry, &held);
  ASSERT_NE(nullptr, record);
  // Deleting a plain thread does not wait for it. The held record lives on this stack, so the loop
  // below waits for the entry's last access before the scope ends.
  QEXOsapiThread_delete(record);
  held.release.store(true);
  while (!held.left.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(held.entered.load());
  EXPECT_FALSE(log.contains("!take semaphore"));
}

struct SlowEntry {
  std::atomic<bool> returned{false};
  int sleepMs = 100;
};

void *slowEntry(void *param) {
  auto *s = static_cast<SlowEntry *>(param);
  std::this_thread::sleep_for(std::chrono::milliseconds(s->sleepMs));
  s->returned.store(true);
  return nullptr;
}

TEST(ThreadConcurrency, JoinableFinalizeReturnsAfterTheEntryReturned) {
  SlowEntry s;
  Clock::time_point start = Clock::now();
  QEXOsapiJoinableThread *t = QEXOsapiJoinableThread_new("joinable", 0, 0, -1, nullptr, slowEntry, &s);
  ASSERT_NE(nullptr, t);
  QEXOsapiJoinableThread_delete(t);
  EXPECT_TRUE(s.returned.load());
  // The clock was started before the creation and the entry sleeps 100 ms, so a shorter time would
  // mean that the deletion did not wait.
  EXPECT_GE(msSince(start), 100);

  // On caller storage, and an entry that returns at once.
  SlowEntry quick;
  quick.sleepMs = 0;
  QEXOsapiJoinableThread storage;
  ASSERT_TRUE(QEXOsapiJoinableThread_initialize(&storage, "joinable2", 0, 0, 0, nullptr, slowEntry, &quick));
  QEXOsapiJoinableThread_finalize(&storage);
  EXPECT_TRUE(quick.returned.load());
  // Finalizing releases the contents but not the caller's storage, so the field can still be
  // inspected.
  EXPECT_EQ(nullptr, storage.exitSemaphore);
}

// 1000 lies outside the nice range of -20 to 19, so a probe that was not filled in cannot pass for
// a reading.
struct PriorityProbe {
  int nice = 1000;
  int32_t reported = 1000;
};

void *probePriority(void *param) {
  auto *p = static_cast<PriorityProbe *>(param);
  p->nice = niceOfCallingThread();
  // A null thread means the calling one.
  p->reported = QEXOsapiThread_getPriority(nullptr);
  return nullptr;
}

TEST(ThreadConcurrency, PriorityTable) {
  LogCapture log;
  // A new thread inherits this value, so it is the expected one wherever no priority is applied.
  const int base = niceOfCallingThread();
  // Requested 3, for example, sets nice -20 and reads back as 15. The unknown value 7 is logged,
  // but the thread still runs with the creator's nice value.
  const struct {
    int32_t requested;
    int nice;  // the nice value the table sets; 1000: none (the thread keeps the creator's)
    int32_t reported;
  } cases[] = {{3, -20, 15},  {15, -20, 15}, {2, -10, 2},    {1, -5, 1},    {0, 1000, 0},
               {-1, 5, -1},   {-2, 10, -2},  {-3, 19, -15},  {-15, 19, -15}, {7, 1000, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.requested);
    log.clear();
    PriorityProbe probe;
    QEXOsapiJoinableThread *t = QEXOsapiJoinableThread_new("prio", c.requested, 0, -1, nullptr, probePriority, &probe);
    ASSERT_NE(nullptr, t);
    // Waits for the entry, which is why the probe's plain fields can be read afterwards without
    // atomics.
    QEXOsapiJoinableThread_delete(t);
    if (c.requested == 7) {
      EXPECT_TRUE(log.contains("!precondition"));
    }
    if (c.nice == 1000) {
      EXPECT_EQ(base, probe.nice);
      continue;
    }
    if (probe.nice == c.nice) {
      EXPECT_EQ(c.reported, probe.reported);
    } else {
      // A raise this process may not make: refused, and the thread runs on as it was.
      EXPECT_LT(c.nice, base);
      EXPECT_EQ(base, probe.nice);
    }
  }
}

TEST(ThreadConcurrency, PriorityRefusalIsLoggedOnce) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may raise priorities";
  }
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    PriorityProbe probe;
    QEXOsapiJoinableThread *t = QEXOsapiJoinableThread_new("raise", 3, 0, -1, nullptr, probePriority, &probe);
    ASSERT_NE(nullptr, t);
    QEXOsapiJoinableThread_delete(t);
  }
  // Requested priority 3 is reported as 15. The bound is "at most one" because an earlier test in
  // the same process may already have used up the message, or the raise may be permitted.
  EXPECT_LE(log.count("thread priority 15"), 1);
}

struct StackProbe {
  size_t stackSize = 0;
};

void *probeStack(void *param) {
  pthread_attr_t attr;
  // The attributes must be destroyed after a successful query. On failure the size stays 0 and the
  // test's minimum check fails.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &static_cast<StackProbe *>(param)->stackSize);
    pthread_attr_destroy(&attr);
  }
  return nullptr;
}

TEST(ThreadConcurrency, StackSizes) {
  // -1, 0 and 1 are no usable stack sizes, yet each must still give a thread with at least the
  // system minimum.
  const int32_t sizes[] = {-1, 0, 1, 1 << 20};
  for (int32_t size : sizes) {
    StackProbe probe;
    QEXOsapiThread *t = QEXOsapiThread_new("stack", 0, 0, size, nullptr, probeStack, &probe);
    ASSERT_NE(nullptr, t) << size;
    // Needed before the probe is read, because deleting a plain thread does not wait.
    ASSERT_TRUE(QEXOsapiThread_join(t));
    QEXOsapiThread_delete(t);
    EXPECT_GE(probe.stackSize, static_cast<size_t>(PTHREAD_STACK_MIN)) << size;
    if (size == (1 << 20)) {
      EXPECT_GE(probe.stackSize, static_cast<size_t>(size));
    }
  }
}

TEST(ThreadConcurrency, DefaultFactoryDestroyWaitsForTheThread) {
  QEXOsapiThreadFactory *factory = QEXOsapiThreadFactory_newDefault();
  ASSERT_NE(nullptr, factory);
  SlowEntry s;
  void *thread = QEXOsapiThreadFactory_createThread(factory, "factory", 0, 0, -1, nullptr, slowEntry, &s);
  ASSERT_NE(nullptr, thread);
  QEXOsapiThreadFactory_destroyThread(factory, thread);
  EXPECT_TRUE(s.returned.load());
  QEXOsapiThreadFactory_delete(factory);
}

std::atomic<QEXOsapiThreadFactory *> g_factory{nullptr};
std::atomic<void *> g_selfHandle{nullptr};
std::atomic<bool> g_selfDestroyed{false};

// The handle exists for others only once the creating call has returned, which may be after this
// entry started; hence the loop until it is published.
void *destroySelf(void *) {
  void *self;
  while ((self = g_selfHandle.load()) == nullptr) {
    std::this_thread::yield();
  }
  QEXOsapiThreadFactory_destroyThread(g_factory.load(), self);
  g_selfDestroyed.store(true);
  return nullptr;
}

TEST(ThreadConcurrency, AThreadMayDestroyItself) {
  QEXOsapiThreadFactory *factory = QEXOsapiThreadFactory_newDefault();
  ASSERT_NE(nullptr, factory);
  // Stored before the thread is created, because the entry loads it without checking for null.
  g_factory.store(factory);
  void *thread = QEXOsapiThreadFactory_createThread(factory, "self", 0, 0, -1, nullptr, destroySelf, nullptr);
  ASSERT_NE(nullptr, thread);
  g_selfHandle.store(thread);
  Clock::time_point start = Clock::now();
  // If the thread waited for itself it would never finish; the 20 second limit turns that into a
  // failure instead of a hang.
  while (!g_selfDestroyed.load() && msSince(start) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(g_selfDestroyed.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it end before the factory goes
  QEXOsapiThreadFactory_delete(factory);
}

struct TssProbe {
  QEXOsapiThreadTssKey key;
  // Starts as a non-null value, so a null found later was really read by the thread.
  void *seenBefore = reinterpret_cast<void *>(1);
  void *seenAfter = nullptr;
};

void *useTss(void *param) {
  auto *p = static_cast<TssProbe *>(param);
  p->seenBefore = QEXOsapiThread_getTssValue(p->key);
  QEXOsapiThread_setTssValue(p->key, p);
  p->seenAfter = QEXOsapiThread_getTssValue(p->key);
  return nullptr;
}

TEST(ThreadConcurrency, TssValuesArePerThread) {
  TssProbe probe;
  ASSERT_TRUE(QEXOsapiThread_createKey(&probe.key, QEXOsapiThread_getTssFactory()));
  int mine = 0;
  // Set before the thread starts, so a value shared between threads would show up in seenBefore.
  ASSERT_TRUE(QEXOsapiThread_setTssValue(probe.key, &mine));
  QEXOsapiJoinableThread *t = QEXOsapiJoinableThread_new("tss", 0, 0, -1, nullptr, useTss, &probe);
  ASSERT_NE(nullptr, t);
  QEXOsapiJoinableThread_delete(t);
  EXPECT_EQ(nullptr, probe.seenBefore);
  EXPECT_EQ(&probe, probe.seenAfter);
  // The thread stored its own pointer under the same key, and this thread's value must have
  // survived that.
  EXPECT_EQ(&mine, QEXOsapiThread_getTssValue(probe.key));
  QEXOsapiThread_deleteKey(QEXOsapiThread_getTssFactory(), probe.key);
}

}  // namespace
