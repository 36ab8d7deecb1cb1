/*
 * Checks the thread functions on the calling thread alone: priority mapping, processor bitmaps,
 * sleeping, thread-specific storage and the operations that refuse to work. No new thread is meant
 * to start, and the factory test fails if one does. Outputs are often preset to 99, a value the
 * tables do not expect, so that an unwritten result is noticed.
 */
#include "platform/thread.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/tests/log_capture.h"
#include "platform/thread_factory.h"

namespace {

using korvane::test::LogCapture;
using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Thread, PriorityMappingTable) {
  // 3 and 15 both map to 15, and -3 and -15 both to -15; the values between 3 and 15 are unknown,
  // as 4 and 7 show.
  const struct {
    int32_t requested;
    bool known;
    int32_t os;
  } cases[] = {{15, true, 15}, {3, true, 15},   {2, true, 2},     {1, true, 1},  {0, true, 0},
               {-1, true, -1}, {-2, true, -2}, {-3, true, -15}, {-15, true, -15}, {7, false, 0},
               {4, false, 0},  {-4, false, 0}};
  for (const auto &c : cases) {
    int32_t os = 99;
    EXPECT_EQ(c.known, QEXOsapiThread_mapPriority(c.requested, &os)) << c.requested;
    if (c.known) {
      EXPECT_EQ(c.os, os) << c.requested;
    }
  }
}

TEST(Thread, NormalAndNativePriorities) {
  const struct {
    int32_t normal;
    int32_t native;
  } toNative[] = {{1, -3}, {50, 0}, {99, 3}, {9, -3}, {10, -2}, {25, -2}, {26, -1}, {74, 1}, {90, 2}};
  // The range 1 to 99 is spread over the seven steps -3 to 3, each 98 / 6 = 16.33 wide, and
  // rounded to the nearest. 9 lies 8 / 16.33 = 0.49 steps up and stays at -3; 10 lies 0.55 steps
  // up and becomes -2.
  for (const auto &c : toNative) {
    int32_t out = 99;
    ASSERT_TRUE(QEXOsapiThread_getNativePriorityFromNormal(&out, c.normal, 1, 99)) << c.normal;
    EXPECT_EQ(c.native, out) << c.normal;
  }
  int32_t out = 99;
  // A range without width cannot be scaled: the call fails but still sets the output to 0.
  EXPECT_FALSE(QEXOsapiThread_getNativePriorityFromNormal(&out, 5, 5, 5));
  EXPECT_EQ(0, out);
  EXPECT_FALSE(QEXOsapiThread_getNativePriorityFromNormal(&out, 0, 1, 99));
  EXPECT_FALSE(QEXOsapiThread_getNativePriorityFromNormal(&out, 5, 9, 1));

  const struct {
    int32_t native;
    int32_t normal;
  } toNormal[] = {{0, 50}, {3, 99}, {15, 99}, {-3, 1}, {-15, 1}, {-2, 17}, {-1, 34}, {1, 66}, {2, 83}, {42, 50}};
  for (const auto &c : toNormal) {
    ASSERT_TRUE(QEXOsapiThread_getNormalPriorityFromNative(&out, c.native, 1, 99)) << c.native;
    EXPECT_EQ(c.normal, out) << c.native;
  }
  EXPECT_FALSE(QEXOsapiThread_getNormalPriorityFromNative(&out, 0, 7, 7));
  // On failure the output here is the range's single value, not 0 as in the opposite direction.
  EXPECT_EQ(7, out);

  LogCapture log;
  EXPECT_FALSE(QEXOsapiThread_getNativePriorityFromNormal(nullptr, 1, 1, 99));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST(Thread, CpuBitmapEquality) {
  QEXOsapiCpuBitmap a;
  std::memset(&a, 0, sizeof a);
  a.bits[1] = 0x10;
  a.count = 1;
  QEXOsapiCpuBitmap b = a;
  b.cursor = 7;  // not compared
  EXPECT_TRUE(QEXOsapiCpuBitmap_equals(&a, &b));
  b.rotationKind = 1;
  EXPECT_FALSE(QEXOsapiCpuBitmap_equals(&a, &b));
  // Starting again from a copy makes the pair differ in one compared field at a time.
  b = a;
  b.bits[31] = 1;
  EXPECT_FALSE(QEXOsapiCpuBitmap_equals(&a, &b));
  b = a;
  b.count = 2;
  EXPECT_FALSE(QEXOsapiCpuBitmap_equals(&a, &b));
}

TEST(Thread, SleepFloorAndYield) {
  // The second number is a fraction of a second in units of 1/2^32, so 0x40000000 is a quarter
  // second, or 250 ms, and 4294912 is just about 1 ms.
  const struct {
    QEXNtpTime duration;
    int64_t atLeastMs;
  } cases[] = {
      {{0, 4294912u}, 10},    // 1 ms sleeps the 10 ms floor
      {{0, 0x028F5C28u}, 10}, // 10 ms
      {{0, 11u * 4294912u}, 11},
      {{0, 0x40000000u}, 250},
  };
  for (const auto &c : cases) {
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(QEXOsapiThread_sleep(&c.duration));
    int64_t elapsed = msSince(start);
    EXPECT_GE(elapsed, c.atLeastMs);
    // The generous margin allows for a busy machine while still catching a wrong unit, such as
    // seconds taken for milliseconds.
    EXPECT_LT(elapsed, c.atLeastMs + 5000);
  }
  // A zero duration must return successfully; only an upper limit is checked, since a yield has no
  // minimum time.
  QEXNtpTime zero = {0, 0};
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(QEXOsapiThread_sleep(&zero));
  EXPECT_LT(msSince(start), 5000);
}

TEST(Thread, SleepIsReportedAtStatusAll) {
  LogCapture log;
  QEXNtpTime oneMs = {0, 4294912u};
  QEXOsapiThread_sleep(&oneMs);
  // The message gives the 10 ms actually slept, not the 1 ms requested.
  EXPECT_EQ(1, log.count("QEXOsapiThread_sleep: Sleep(10 ms)\n"));
}

TEST(Thread, ThreadSpecificStorage) {
  QEXOsapiThreadTssFactory *factory = QEXOsapiThread_getTssFactory();
  ASSERT_NE(nullptr, factory);
  QEXOsapiThreadTssKey key;
  ASSERT_TRUE(QEXOsapiThread_createKey(&key, factory));
  EXPECT_EQ(nullptr, QEXOsapiThread_getTssValue(key));
  int value = 0;
  ASSERT_TRUE(QEXOsapiThread_setTssValue(key, &value));
  // Reading a value must leave errno alone, so that a lookup cannot disturb error handling around
  // it.
  errno = EAGAIN;
  EXPECT_EQ(&value, QEXOsapiThread_getTssValue(key));
  EXPECT_EQ(EAGAIN, errno);
  QEXOsapiThread_deleteKey(factory, key);
  QEXOsapiThread_deleteTssFactory(factory);

  LogCapture log;
  EXPECT_FALSE(QEXOsapiThread_createKey(nullptr, factory));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST(Thread, CurrentThreadAndUnsupportedOperations) {
  QEXOsapiThread *self = QEXOsapiThread_getCurrentThread();
  ASSERT_NE(nullptr, self);
  EXPECT_TRUE(pthread_equal(pthread_self(), self->handle));
  EXPECT_EQ(static_cast<uint64_t>(gettid()), QEXOsapiThread_getCurrentThreadId());
  // The record of the current thread and a null pointer name the same thread here.
  EXPECT_EQ(QEXOsapiThread_getPriority(nullptr), QEXOsapiThread_getPriority(self));
  // The calling thread cannot wait for itself, and no thread is ended forcibly.
  EXPECT_FALSE(QEXOsapiThread_join(self));
  EXPECT_FALSE(QEXOsapiThread_terminateThread(self));
  EXPECT_FALSE(QEXOsapiThread_terminateThread(nullptr));
  EXPECT_FALSE(QEXOsapiThread_isStackManagementSupported());
  QEXOsapiThread_delete(self);  // releases the record only

  // This renames the thread that runs the tests, and the name stays after the test ends.
  QEXOsapiThread_setName("a-rather-long-thread-name");
  char name[32];
  ASSERT_EQ(0, pthread_getname_np(pthread_self(), name, sizeof name));
  EXPECT_STREQ("a-rather-long-t", name);
}

// Passed as a valid entry to calls that must fail for another reason; running it fails the test.
void *neverRun(void *) {
  ADD_FAILURE() << "no thread should start";
  return nullptr;
}

TEST(ThreadFactory, PreconditionsCreateNothing) {
  LogCapture log;
  QEXOsapiThreadFactory *factory = QEXOsapiThreadFactory_newDefault();
  ASSERT_NE(nullptr, factory);
  // Each of these calls lacks exactly one required argument: the name, the entry or the factory.
  // The count below expects one message for each.
  EXPECT_EQ(nullptr, QEXOsapiThreadFactory_createThread(factory, nullptr, 0, 0, -1, nullptr, neverRun, nullptr));
  EXPECT_EQ(nullptr, QEXOsapiThreadFactory_createThread(factory, "t", 0, 0, -1, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, QEXOsapiThreadFactory_createThread(nullptr, "t", 0, 0, -1, nullptr, neverRun, nullptr));
  EXPECT_EQ(3, log.count("!precondition"));
  QEXOsapiThreadFactory_destroyThread(factory, nullptr);  // nothing to destroy
  EXPECT_EQ(nullptr, QEXOsapiThreadFactory_getUserObject(factory));
  QEXOsapiThreadFactory_delete(factory);

  // A factory cannot be made without a create function.
  EXPECT_EQ(nullptr, QEXOsapiThreadFactory_new(nullptr, QEXOsapiThreadFactory_defaultDestroyThread, nullptr));
  int user = 0;
  factory = QEXOsapiThreadFactory_new(QEXOsapiThreadFactory_defaultCreateThread,
                                      QEXOsapiThreadFactory_defaultDestroyThread, &user);
  ASSERT_NE(nullptr, factory);
  // The user object comes back as the very pointer that was passed in; the default factory above
  // has none.
  EXPECT_EQ(&user, QEXOsapiThreadFactory_getUserObject(factory));
  QEXOsapiThreadFactory_delete(factory);
  QEXOsapiThreadFactory_delete(nullptr);
}

}  // namespace
