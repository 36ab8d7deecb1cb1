// The asynchronous wait set with its pool running: handlers on several threads at once, the
// masking of a condition while its handler runs, requests and tokens across threads, the
// lock-order refusal between sets, thread names, deletion, and the pool's own failures (a
// thread that cannot be created, a thread that ends on a failure, threads freed while running).
#include "api/pubsub/async_waitset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <set>

#include "api/domain/participant_factory.h"
#include "api/pubsub/wait_set.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/async_waitset_fixture.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {

// Runs call on a thread of its own and gives its result, or fails the test and ends the process
// when it has not returned within 5 s (a hung call cannot be cleaned up).
template <typename Call>
DDS_ReturnCode_t within5s(const char *what, Call call) {
  // The task carries the call's result, or an exception it throws, to the future. The future
  // exists before the task moves into the thread, as the task is no longer usable here afterwards.
  std::packaged_task<DDS_ReturnCode_t()> job(call);
  std::future<DDS_ReturnCode_t> done = job.get_future();
  std::thread runner(std::move(job));
  // A joinable std::thread may not be destroyed and a hung one cannot be joined, so returning to
  // the test is no option. _exit also skips the destructors and exit handlers that could block on
  // the same hang, which is why stderr is flushed by hand.
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not return within 5 s";
    std::fprintf(stderr, "%s hangs: ending the test program\n", what);
    std::fflush(stderr);
    _exit(1);
  }
  runner.join();
  return done.get();
}

DDS_AsyncWaitSet *newPool(DDS_Long threads, const char *prefix = nullptr, DDS_Long level = 1,
                          const DDS_ThreadFactory *factory = nullptr, const DDS_AsyncWaitSetListener *listener = nullptr) {
  // poolProperty fills in the defaults the tests share, then the factory decides which constructor
  // runs. A null factory leaves the set with its default threads, and a null listener is passed on
  // as it is. Callers test the result for null.
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, threads, prefix, level);
  return factory != nullptr ? DDS_AsyncWaitSet_new_with_thread_factory(&property, listener, factory)
                            : DDS_AsyncWaitSet_new_with_listener(&property, listener);
}

// ---------------------------------------------------------------------------------------------
// Dispatching

TEST(AsyncWaitSetDispatchTest, TwoTriggeredConditionsRunAtOnceOnTwoThreads) {
  // Two threads are held inside the handlers at the same time, and the third leaves the pool one
  // to spare.
  DDS_AsyncWaitSet *aws = newPool(3);
  ASSERT_NE(nullptr, aws);
  HandledCondition a;
  HandledCondition b;
  Latch aRunning;
  Latch bRunning;
  std::atomic<bool> aSawB{false};
  std::atomic<bool> bSawA{false};
  std::thread::id aThread;
  std::thread::id bThread;
  // Each handler waits on a latch only the other opens: they complete only when run together.
  a.onTriggered = [&](DDS_Condition *) {
    // The trigger is cleared first, or the condition would be dispatched again as soon as this
    // handler returned.
    a.reset();
    aThread = std::this_thread::get_id();
    aRunning.open();
    // The thread id is written before this atomic store. Once the test has read true from both
    // flags, it may read the two plain ids without a lock.
    aSawB = bRunning.wait();
  };
  b.onTriggered = [&](DDS_Condition *) {
    b.reset();
    bThread = std::this_thread::get_id();
    bRunning.open();
    bSawA = aRunning.wait();
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, a.condition()));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, b.condition()));
  a.trigger();
  b.trigger();
  ASSERT_TRUE(eventually([&] { return aSawB.load() && bSawA.load(); }));
  EXPECT_NE(aThread, bThread);
  // The deletion comes while the latches and conditions still exist. They are locals that the
  // handlers use by reference, so the pool must be gone before they are.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetDispatchTest, BlockedHandlerHoldsOnlyItsOwnCondition) {
  DDS_AsyncWaitSet *aws = newPool(3);
  ASSERT_NE(nullptr, aws);
  HandledCondition blocked;
  HandledCondition other;
  Latch release;
  std::atomic<int> blockedRuns{0};
  std::atomic<int> otherRuns{0};
  // The blocked handler leaves its trigger set: only the masking keeps it from a second run.
  blocked.onTriggered = [&](DDS_Condition *) {
    // The count rises before the wait, so the test can see that the handler has entered and is
    // blocked.
    ++blockedRuns;
    release.wait();
  };
  other.onTriggered = [&](DDS_Condition *) {
    other.reset();
    ++otherRuns;
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, blocked.condition()));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, other.condition()));
  blocked.trigger();
  ASSERT_TRUE(eventually([&] { return blockedRuns.load() == 1; }));
  // Each trigger waits for its own run before the next one is set. Otherwise two triggers could
  // merge into one run and the count would never reach i.
  for (int i = 1; i <= 5; ++i) {
    other.trigger();
    ASSERT_TRUE(eventually([&] { return otherRuns.load() == i; }));
  }
  EXPECT_EQ(1, blockedRuns.load());
  // The trigger is cleared before the handler is let go. In the other order the condition would be
  // unmasked with its trigger still set and would run again.
  blocked.reset();
  release.open();
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetDispatchTest, UnlockFromTheHandlerLetsTheConditionRunAgain) {
  DDS_AsyncWaitSet *aws = newPool(2);
  ASSERT_NE(nullptr, aws);
  HandledCondition a;
  std::atomic<int> runs{0};
  std::atomic<DDS_ReturnCode_t> unlocked{DDS_RETCODE_ERROR};
  std::atomic<bool> secondRunSeen{false};
  Latch secondRun;
  a.onTriggered = [&](DDS_Condition *condition) {
    // The atomic increment gives each run its own number, so exactly one run takes the first
    // branch even when two overlap. Run 1 unlocks and waits with the trigger set, and run 2, on
    // the other thread, clears it and opens the latch.
    if (++runs == 1) {
      unlocked = DDS_AsyncWaitSet_unlock_condition(aws, condition);
      // The trigger is still set: the other thread dispatches the condition meanwhile.
      secondRunSeen = secondRun.wait();
    } else {
      a.reset();
      secondRun.open();
    }
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, a.condition()));
  ApiLogCapture log;
  // The test's own thread dispatches nothing, so its unlock is refused, whereas the same call from
  // the handler succeeds.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_unlock_condition(aws, a.condition()));
  EXPECT_TRUE(log.contains("a condition can be unlocked only from a dispatching thread"));
  a.trigger();
  ASSERT_TRUE(eventually([&] { return secondRunSeen.load(); }));
  EXPECT_EQ(DDS_RETCODE_OK, unlocked.load());
  // At least two, not exactly two: what matters is that a second run took place while the first
  // was still inside its handler.
  EXPECT_GE(runs.load(), 2);
  // On a pool thread that dispatches nothing (running a task), an unlock does nothing.
  struct Unlock {
    DDS_AsyncWaitSet *aws;
    DDS_Condition *condition;
    std::atomic<int> ok{0};
  } unlock{aws, a.condition()};
  // The task is a plain function pointer with a data pointer, so the lambda can capture nothing
  // and gets the set and the condition through the struct.
  const DDS_AsyncWaitSetTask task{&unlock, [](void *d) {
                                    auto *u = static_cast<Unlock *>(d);
                                    if (DDS_AsyncWaitSet_unlock_condition(u->aws, u->condition) == DDS_RETCODE_OK) ++u->ok;
                                    return 0;
                                  }};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_submit_task(aws, &task, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT));
  // The implicit token makes the submission return only after every pool thread has run the task.
  // Two threads with one successful unlock each give 2.
  EXPECT_EQ(2, unlock.ok.load());
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetDispatchTest, WaitTimeoutCallsTheListenerOnTheLeader) {
  std::atomic<int> timeouts{0};
  DDS_AsyncWaitSetListener listener{};
  listener.listener_data = &timeouts;
  listener.on_wait_timeout = [](void *d, DDS_UnsignedLongLong) { ++*static_cast<std::atomic<int> *>(d); };
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, 2);
  // 20000000 ns are 20 ms. No condition is attached and no request follows the start, so the waits
  // run out one after another, and three timeouts take about 60 ms.
  property.wait_timeout = {0, 20000000};
  DDS_AsyncWaitSet *aws = DDS_AsyncWaitSet_new_with_listener(&property, &listener);
  ASSERT_NE(nullptr, aws);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  EXPECT_TRUE(eventually([&] { return timeouts.load() >= 3; }));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

// ---------------------------------------------------------------------------------------------
// Requests and tokens

TEST(AsyncWaitSetRequestTest, ExplicitTokenWhileTheSingleThreadIsBusy) {
  DDS_AsyncWaitSet *aws = newPool(1);
  ASSERT_NE(nullptr, aws);
  HandledCondition busy;
  HandledCondition late;
  Latch running;
  Latch release;
  // The handler keeps the pool's only thread until release opens, so any request submitted
  // meanwhile stays queued. The pending states of the token below depend on this.
  busy.onTriggered = [&](DDS_Condition *) {
    busy.reset();
    running.open();
    release.wait();
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));  // already started: a warning, no change
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, busy.condition()));
  busy.trigger();
  // Without this wait the thread could still be idle and might process the attach below before the
  // token is looked at.
  ASSERT_TRUE(running.wait());
  DDS_AsyncWaitSetCompletionToken *token = DDS_AsyncWaitSet_create_completion_token(aws);
  ASSERT_NE(nullptr, token);
  // With an explicit token the call returns once the request is queued. Its completion is learned
  // only by waiting on the token.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition_with_completion_token(aws, late.condition(), token));
  const DDS_Duration_t hundredMs = {0, 100000000};
  const auto before = std::chrono::steady_clock::now();
  // The only thread is blocked, so the request cannot complete and the wait must use its full 100
  // ms. The steady clock proves the lower bound, which a wait returning early would fail.
  EXPECT_EQ(DDS_RETCODE_TIMEOUT, DDS_AsyncWaitSetCompletionToken_wait(token, &hundredMs));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
  // Pending: it can be neither submitted again nor given back.
  ApiLogCapture log;
  const DDS_AsyncWaitSetTask nothing{nullptr, [](void *) { return 0; }};
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_submit_task(aws, &nothing, nullptr, token));
  EXPECT_TRUE(log.contains("completion token currently in use"));
  EXPECT_TRUE(log.contains("invalid completion token state"));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_delete_completion_token(aws, token));
  EXPECT_TRUE(log.contains("It is associated with a task pending processing."));
  // A second waiter meanwhile is refused.
  std::atomic<DDS_ReturnCode_t> firstWait{DDS_RETCODE_ERROR};
  std::thread waiter([&] { firstWait = DDS_AsyncWaitSetCompletionToken_wait(token, &DDS_DURATION_INFINITE); });
  // The waiter must be registered before the second wait is tried, or that one could be the first
  // and would not be refused. The field is read inside the set's critical area because the waiting
  // thread changes it.
  ASSERT_TRUE(eventually([&] {
    if (!DDS_AsyncWaitSet_enterCriticalAreaI(aws, "test")) return false;
    const bool waiting = token->_waiting != 0;
    DDS_AsyncWaitSet_leaveCriticalAreaI(aws, "test");
    return waiting;
  }));
  const DDS_Duration_t zero = DDS_DURATION_ZERO;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSetCompletionToken_wait(token, &zero));
  EXPECT_TRUE(log.contains("there is already a thread waiting on this completion token"));
  // The attach has only been queued so far. Opening release lets the thread finish its handler and
  // process it, which in turn wakes the waiter.
  EXPECT_FALSE(DDS_AsyncWaitSet_isHandlerAttached(aws, late.condition()));
  release.open();
  waiter.join();
  EXPECT_EQ(DDS_RETCODE_OK, firstWait.load());
  EXPECT_TRUE(DDS_AsyncWaitSet_isHandlerAttached(aws, late.condition()));
  // The token goes back before the set is deleted, because a set with a token on loan refuses its
  // deletion.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws, token));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetRequestTest, TaskRunsOnEveryPoolThread) {
  DDS_AsyncWaitSet *aws = newPool(3);
  ASSERT_NE(nullptr, aws);
  struct Seen {
    // The task runs on three threads at once, so the mutex guards both the set of ids and the
    // plain counter.
    std::mutex m;
    std::set<std::thread::id> threads;
    int runs = 0;
  } seen;
  const DDS_AsyncWaitSetTask task{&seen, [](void *d) {
                                    auto *s = static_cast<Seen *>(d);
                                    std::lock_guard<std::mutex> g(s->m);
                                    s->threads.insert(std::this_thread::get_id());
                                    ++s->runs;
                                    return 0;
                                  }};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  for (int i = 0; i < 20; ++i) {
    // Each submission waits for its completion, so after the loop no run is outstanding and the
    // totals are final.
    ASSERT_EQ(DDS_RETCODE_OK,
              DDS_AsyncWaitSet_submit_task(aws, &task, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT));
  }
  std::lock_guard<std::mutex> g(seen.m);
  // 20 submissions times 3 threads give 60 runs. Three distinct ids show that no thread ran a task
  // twice in another's place, and the caller's id must not be among them.
  EXPECT_EQ(60, seen.runs);
  EXPECT_EQ(3u, seen.threads.size());
  EXPECT_EQ(0u, seen.threads.count(std::this_thread::get_id()));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetRequestTest, EventCountOfFiveStillWakesTheLeaderForARequest) {
  DDS_AsyncWaitSetProperty_t property;
  poolProperty(&property, 1);
  // With a count of five, a wait is meant to gather several events before it returns. A request is
  // a single event and must wake the leader all the same, or the attach below would hang.
  property.waitset_property.max_event_count = 5;
  DDS_AsyncWaitSet *aws = DDS_AsyncWaitSet_new(&property);
  ASSERT_NE(nullptr, aws);
  HandledCondition a;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  EXPECT_EQ(DDS_RETCODE_OK, within5s("attach", [&] { return DDS_AsyncWaitSet_attach_condition(aws, a.condition()); }));
  DDS_WaitSetProperty_t shared;
  // The wait set inside must still report 5, so the wake-up was not bought by lowering the count
  // that was asked for.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_WaitSet_get_property(DDS_AsyncWaitSet_get_waitsetI(aws), &shared));
  EXPECT_EQ(5, shared.max_event_count);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetRequestTest, NothingIsAcceptedOnceAStopIsQueued) {
  DDS_AsyncWaitSet *aws = newPool(1);
  ASSERT_NE(nullptr, aws);
  HandledCondition busy;
  Latch running;
  Latch release;
  // As long as this handler blocks the single thread, the stop submitted below remains queued and
  // the set is in its stopping state.
  busy.onTriggered = [&](DDS_Condition *) {
    busy.reset();
    running.open();
    release.wait();
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, busy.condition()));
  busy.trigger();
  ASSERT_TRUE(running.wait());
  DDS_AsyncWaitSetCompletionToken *token = DDS_AsyncWaitSet_create_completion_token(aws);
  ASSERT_NE(nullptr, token);
  // The explicit token lets the test go on while the stop is pending. A plain stop would wait here
  // for a handler that only this thread can release.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_stop_with_completion_token(aws, token));
  ApiLogCapture log;
  const DDS_AsyncWaitSetTask nothing{nullptr, [](void *) { return 0; }};
  // The refusal does not depend on waiting: this submission asks for no completion, and the attach
  // below, which waits for its own, is turned away as well.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
            DDS_AsyncWaitSet_submit_task(aws, &nothing, nullptr, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL));
  EXPECT_TRUE(log.contains("cannot accept more completion tokens while the thread is stopping"));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_attach_condition(aws, busy.condition()));
  release.open();
  // The stop can complete only after the handler has returned, so release is opened first.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetCompletionToken_wait(token, &DDS_DURATION_INFINITE));
  EXPECT_FALSE(DDS_AsyncWaitSet_is_started(aws));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws, token));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

// A handler of one set that submits to another and waits for it.
struct CrossSubmission {
  DDS_AsyncWaitSet *target = nullptr;
  // The handler stores the result before it sets done, so a test that has seen done reads the
  // final result.
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::atomic<bool> done{false};
};

TEST(AsyncWaitSetRequestTest, LockOrderBetweenSets) {
  struct Case {
    DDS_Long submitterLevel;
    DDS_Long targetLevel;
    DDS_ReturnCode_t result;
  };
  // Only a submission from a lower level to a higher one is allowed. Going from 2 to 1 and from 2
  // to 2 is refused, and going from 1 to 2 passes. Two sets therefore cannot wait for each other
  // in a circle.
  const Case cases[] = {{2, 1, DDS_RETCODE_PRECONDITION_NOT_MET}, {2, 2, DDS_RETCODE_PRECONDITION_NOT_MET},
                        {1, 2, DDS_RETCODE_OK}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.submitterLevel << " to level " << c.targetLevel);
    DDS_AsyncWaitSet *submitter = newPool(2, "submitter", c.submitterLevel);
    DDS_AsyncWaitSet *target = newPool(2, "target", c.targetLevel);
    ASSERT_NE(nullptr, submitter);
    ASSERT_NE(nullptr, target);
    HandledCondition trigger;
    CrossSubmission cross;
    cross.target = target;
    trigger.onTriggered = [&](DDS_Condition *) {
      trigger.reset();
      const DDS_AsyncWaitSetTask nothing{nullptr, [](void *) { return 0; }};
      // The implicit token makes the handler wait for the other set while it occupies a thread of
      // its own. That wait is the deadlock risk the levels exist for.
      cross.result = DDS_AsyncWaitSet_submit_task(cross.target, &nothing, nullptr,
                                                  DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
      cross.done = true;
    };
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(submitter));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(target));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(submitter, trigger.condition()));
    // Each case has its own capture, so a refusal logged for the case before cannot satisfy this
    // one.
    ApiLogCapture log;
    trigger.trigger();
    ASSERT_TRUE(eventually([&] { return cross.done.load(); }));
    EXPECT_EQ(c.result, cross.result.load());
    const std::string line = "DDS_AsyncWaitSet_submitTaskI: tid ";
    const std::string levels = "dead lock risk: cannot enter WSCT of level " + std::to_string(c.targetLevel) +
                               " from WSCT of level " + std::to_string(c.submitterLevel);
    // The message must appear exactly when the submission is refused. The first case expects
    // "cannot enter WSCT of level 1 from WSCT of level 2", and the last expects no such line.
    EXPECT_EQ(c.result != DDS_RETCODE_OK, log.contains(line) && log.contains(levels));
    // The submitter goes first, since its handler calls into the target.
    EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(submitter));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(target));
  }
}

TEST(AsyncWaitSetRequestTest, HandlerWaitingOnItsOwnSetIsRefusedAndTheSetStillDeletes) {
  std::atomic<int> attached{0};
  DDS_AsyncWaitSetListener listener{};
  listener.listener_data = &attached;
  listener.on_condition_attached = [](void *d, DDS_Condition *) { ++*static_cast<std::atomic<int> *>(d); };
  DDS_AsyncWaitSet *aws = newPool(2, nullptr, 1, nullptr, &listener);
  ASSERT_NE(nullptr, aws);
  HandledCondition trigger;
  HandledCondition attachedLater;
  // It starts as OK, so the refusal expected below can only come from the handler's call.
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_OK};
  std::atomic<bool> done{false};
  trigger.onTriggered = [&](DDS_Condition *) {
    trigger.reset();
    // This form of attach waits until every pool thread has processed the request, and the calling
    // handler occupies one of those threads. Waiting would block it on itself, so the wait is
    // refused.
    result = DDS_AsyncWaitSet_attach_condition(aws, attachedLater.condition());
    done = true;
  };
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, trigger.condition()));
  ApiLogCapture log;
  trigger.trigger();
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, result.load());
  EXPECT_TRUE(log.contains("waiting for request processed is not allowed within the same thread"));
  // The attach itself is still carried out once every thread has run it.
  EXPECT_TRUE(eventually([&] { return attached.load() == 2; }));
  EXPECT_EQ(DDS_RETCODE_OK, within5s("delete", [&] { return DDS_AsyncWaitSet_delete(aws); }));
}

// A thread factory over the default one that refuses chosen threads and can make one pool
// thread's allocations fail.
struct FailingThreadFactory {
  // The set under test gets factory, whose functions do their own work and then pass the call on
  // to base. The object is their data pointer, so it must outlive every set that uses it.
  DDS_ThreadFactory base{};
  DDS_ThreadFactory factory{};
  int refuseFrom = -1;  // creations from this one on are refused (counted from 0)
  // Refused creations are not counted, so with refuseFrom at 1 the first creation passes and each
  // later one fails until refuseFrom changes.
  int created = 0;
  std::string failingName;  // the pool thread whose allocations fail
  // A negative value leaves the failure off. Zero makes the very next allocation fail, and n lets
  // n of them pass first.
  int64_t countdown = -1;      // of its allocations
  int64_t takeCountdown = -1;  // of its semaphore takes
  std::atomic<bool> injected{false};
  std::atomic<int> running{0};  // threads inside their routine
  // How long a thread goes on after the pool's routine returned, as the end of a thread does.
  std::chrono::milliseconds linger{0};

  // Carries the pool's routine and its argument through the base factory to run. It is allocated
  // in create and belongs to run once the thread exists.
  struct Start {
    FailingThreadFactory *owner;
    DDS_ThreadFactory_OnSpawnedMethod routine;
    void *param;
    bool failing;
  };

  explicit FailingThreadFactory(DDS_DomainParticipantFactory *participantFactory) {
    base = DDS_DomainParticipantFactory_get_default_thread_factoryI(participantFactory);
    factory.factory_data = this;
    factory.create_thread = &create;
    factory.delete_thread = &destroy;
  }
  static void *run(void *param) {
    auto *start = static_cast<Start *>(param);
    ++start->owner->running;
    FailingThreadFactory *self = start->owner;
    if (start->failing) {
      // The countdown is set from inside the new thread, just before the routine, so the
      // allocations made while creating the thread do not use it up.
      if (self->countdown >= 0) QEXOsapiHeap_setFailureCountdown(self->countdown);
      if (self->takeCountdown >= 0) QEXOsapiSemaphore_setTakeFailureCountdown(self->takeCountdown);
    }
    start->routine(start->param);
    if (start->failing) {
      // A countdown that was set and now reads -1 has fired. It is read before the reset below,
      // which writes the same value and would hide the difference.
      if ((self->countdown >= 0 && QEXOsapiHeap_getFailureCountdown() == -1) ||
          (self->takeCountdown >= 0 && QEXOsapiSemaphore_getTakeFailureCountdown() == -1)) {
        self->injected = true;
      }
      QEXOsapiHeap_setFailureCountdown(-1);
      QEXOsapiSemaphore_setTakeFailureCountdown(-1);
    }
    // The owner is copied out because start is freed on the next line, while the linger and the
    // count still need it.
    FailingThreadFactory *owner = start->owner;
    delete start;
    if (owner->linger.count() > 0) std::this_thread::sleep_for(owner->linger);
    // This is the thread's last access to the factory. A count of zero therefore means that no
    // thread will touch the object again.
    --owner->running;
    return nullptr;
  }
  static void *create(void *data, const char *name, const DDS_ThreadSettings_t *settings,
                      DDS_ThreadFactory_OnSpawnedMethod routine, void *param) {
    auto *self = static_cast<FailingThreadFactory *>(data);
    if (self->refuseFrom >= 0 && self->created >= self->refuseFrom) return nullptr;
    ++self->created;
    auto *start = new Start{self, routine, param, self->failingName == name};
    // The base factory starts run instead of the pool's routine. When it returns null, run never
    // executes, so the record must be freed here.
    void *handle = self->base.create_thread(self->base.factory_data, name, settings, &run, start);
    if (handle == nullptr) delete start;
    return handle;
  }
  static void destroy(void *data, void *thread) {
    auto *self = static_cast<FailingThreadFactory *>(data);
    self->base.delete_thread(self->base.factory_data, thread);
  }
};

// ---------------------------------------------------------------------------------------------
// Threads, names, deletion

TEST(AsyncWaitSetThreadTest, ThreadNamesFromThePrefix) {
  struct Case {
    const char *prefix;
    DDS_Long threads;
    std::vector<std::string> names;
  };
  // A name is the prefix, "#" and the thread's index. An empty or null prefix gives "qexaws". In
  // the last case "averyveryverylongprefix#0" is cut after 15 characters to "averyveryverylo", so
  // the index is lost, and a single thread keeps the name unique.
  const Case cases[] = {{"worker", 2, {"worker#0", "worker#1"}},
                        {"", 1, {"qexaws#0"}},
                        {nullptr, 1, {"qexaws#0"}},
                        // The OS keeps 15 characters; the record keeps the whole name.
                        {"averyveryverylongprefix", 1, {"averyveryverylo"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prefix == nullptr ? "null" : c.prefix);
    DDS_AsyncWaitSet *aws = newPool(c.threads, c.prefix);
    ASSERT_NE(nullptr, aws);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
    const std::vector<std::string> names = threadNames();
    for (const std::string &expected : c.names) {
      // Exactly one match is required, so two threads sharing a name fail just as an absent one
      // does.
      EXPECT_EQ(1, std::count(names.begin(), names.end(), expected)) << expected;
    }
    if (c.prefix != nullptr && std::string(c.prefix).size() > 15) {
      EXPECT_STREQ("averyveryverylongprefix#0", aws->_threads[0]._name);
    }
    EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
  }
}

TEST(AsyncWaitSetThreadTest, ListenerSeesEveryThreadStartAndStop) {
  struct Events {
    // The pool threads can call the listener at the same time, so the mutex guards both sets.
    std::mutex m;
    std::set<DDS_UnsignedLongLong> spawned;
    std::set<DDS_UnsignedLongLong> deleted;
  } events;
  DDS_AsyncWaitSetListener listener{};
  listener.listener_data = &events;
  listener.on_thread_spawned = [](void *d, DDS_UnsignedLongLong id) {
    auto *e = static_cast<Events *>(d);
    std::lock_guard<std::mutex> g(e->m);
    e->spawned.insert(id);
  };
  listener.on_thread_deleted = [](void *d, DDS_UnsignedLongLong id) {
    auto *e = static_cast<Events *>(d);
    std::lock_guard<std::mutex> g(e->m);
    e->deleted.insert(id);
  };
  DDS_AsyncWaitSet *aws = newPool(3, nullptr, 1, nullptr, &listener);
  ASSERT_NE(nullptr, aws);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_stop(aws));
  std::lock_guard<std::mutex> g(events.m);
  // Three distinct ids were announced and the same three were reported as ended. The stop must not
  // return before the last report, as the sets are compared without polling.
  EXPECT_EQ(3u, events.spawned.size());
  EXPECT_EQ(events.spawned, events.deleted);
  EXPECT_EQ(0u, events.spawned.count(0));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
}

TEST(AsyncWaitSetThreadTest, DeletingAStartedSet) {
  // The baseline is taken before the pool exists. While the set runs the process must have three
  // threads more, and after the deletion it must be back at this number.
  const int threadsBefore = threadCount();
  DDS_AsyncWaitSet *aws = newPool(3);
  ASSERT_NE(nullptr, aws);
  HandledCondition a;
  HandledCondition b;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, a.condition()));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, b.condition()));
  DDS_AsyncWaitSetCompletionToken *token = DDS_AsyncWaitSet_create_completion_token(aws);
  ASSERT_NE(nullptr, token);
  // With a token on loan: refused, and nothing changed.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_AsyncWaitSet_delete(aws));
  EXPECT_TRUE(DDS_AsyncWaitSet_is_started(aws));
  EXPECT_TRUE(DDS_AsyncWaitSet_isHandlerAttached(aws, a.condition()));
  EXPECT_TRUE(DDS_AsyncWaitSet_isHandlerAttached(aws, b.condition()));
  EXPECT_EQ(threadsBefore + 3, threadCount());
  // Giving the token back removes the only obstacle, and the same deletion then succeeds with the
  // pool running and both conditions attached.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete_completion_token(aws, token));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

TEST(AsyncWaitSetThreadTest, HundredStartStopDeleteCyclesJoinEveryThread) {
  const int threadsBefore = threadCount();
  HandledCondition a;
  FailingThreadFactory counted(DDS_DomainParticipantFactory_get_instance());
  // Each thread stays alive 2 ms after the pool's routine returns. A deletion that waited only for
  // the routine and not for the thread itself would find running above zero below.
  counted.linger = std::chrono::milliseconds(2);
  for (int i = 0; i < 100; ++i) {
    DDS_AsyncWaitSet *aws = newPool(3, nullptr, 1, &counted.factory);
    ASSERT_NE(nullptr, aws);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
    // The same condition serves all hundred sets, so each deletion must leave it free to be
    // attached again.
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, a.condition()));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_stop(aws));
    // A second start reuses the thread records of the first.
    if (i % 10 == 0) {
      ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_start(aws));
      ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_stop(aws));
    }
    ASSERT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_delete(aws));
    // Every pool thread has left its routine before the deletion returned.
    ASSERT_EQ(0, counted.running.load());
  }
  // 100 cycles with 3 threads make 300 creations. The second start happens for i = 0, 10, up to
  // 90, which is 10 times 3 more: thread records are reused, but their threads are created anew.
  EXPECT_EQ(300 + 30, counted.created);
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

// ---------------------------------------------------------------------------------------------
// Failures of the pool

TEST(AsyncWaitSetFailureTest, ThreadThatCannotBeCreatedFailsTheStart) {
  const int threadsBefore = threadCount();
  FailingThreadFactory failing(DDS_DomainParticipantFactory_get_instance());
  // The first thread is created and the second refused. The start must then end the thread already
  // running, or the count below would stay one too high.
  failing.refuseFrom = 1;
  DDS_AsyncWaitSet *aws = newPool(3, nullptr, 1, &failing.factory);
  ASSERT_NE(nullptr, aws);
  ApiLogCapture log;
  // A start that waited for all three threads to report would hang here, as two of them never come
  // to exist.
  EXPECT_EQ(DDS_RETCODE_ERROR, within5s("start", [&] { return DDS_AsyncWaitSet_start(aws); }));
  EXPECT_TRUE(log.contains("processing thread"));
  EXPECT_FALSE(DDS_AsyncWaitSet_is_started(aws));
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
  // The set is as before the start: requests run on the caller, and it deletes.
  HandledCondition a;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSet_attach_condition(aws, a.condition()));
  // With the factory working again the set starts.
  failing.refuseFrom = -1;
  EXPECT_EQ(DDS_RETCODE_OK, within5s("second start", [&] { return DDS_AsyncWaitSet_start(aws); }));
  EXPECT_EQ(threadsBefore + 3, threadCount());
  EXPECT_EQ(DDS_RETCODE_OK, within5s("delete", [&] { return DDS_AsyncWaitSet_delete(aws); }));
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

// Thread 1 of 3 meets a failure at its n-th allocation, swept over every allocation it makes.
TEST(AsyncWaitSetFailureTest, PoolThreadEndingOnAFailedAllocationHangsNoRequest) {
  const int threadsBefore = threadCount();
  HandledCondition a;
  int injections = 0;
  // The bound of 200 only caps the sweep, and normally the break below ends it. If thread 1 made 7
  // allocations, n = 0 to 6 would each inject a failure and n = 7 would leave the loop with 7
  // injections.
  for (int64_t n = 0; n < 200; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " of thread 1 fails");
    FailingThreadFactory failing(DDS_DomainParticipantFactory_get_instance());
    // The pool has no prefix, so this is the default name of its second thread. It must match
    // exactly, or no failure is injected.
    failing.failingName = "qexaws#1";
    failing.countdown = n;
    DDS_AsyncWaitSet *aws = newPool(3, nullptr, 1, &failing.factory);
    ASSERT_NE(nullptr, aws);
    // The results of these three calls are ignored because they depend on where the failure
    // strikes. What counts is that each returns in time, and that the set can be deleted
    // afterwards whatever happened.
    within5s("start", [&] { return DDS_AsyncWaitSet_start(aws); });
    within5s("attach", [&] { return DDS_AsyncWaitSet_attach_condition(aws, a.condition()); });
    within5s("stop", [&] { return DDS_AsyncWaitSet_stop(aws); });
    EXPECT_FALSE(DDS_AsyncWaitSet_is_started(aws));
    ASSERT_EQ(DDS_RETCODE_OK, within5s("delete", [&] { return DDS_AsyncWaitSet_delete(aws); }));
    // Thread 1 records the injection as it ends, so the flag is final only after the deletion
    // above.
    if (!failing.injected) break;  // thread 1 made fewer allocations: every one was swept
    ++injections;
  }
  // Without this, a sweep that injected nothing at all would pass after its first round.
  EXPECT_GT(injections, 0);
  RecordProperty("swept", injections);
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

// Thread 1 of 3 has its next semaphore take fail once its handler returns: that take is its next
// wait on the shared wait set, so the thread ends. The requests that follow complete on the two
// threads left, and their handlers still run.
TEST(AsyncWaitSetFailureTest, PoolThreadWhoseWaitFailsHangsNoRequest) {
  const int threadsBefore = threadCount();
  DDS_AsyncWaitSet *aws = newPool(3);
  ASSERT_NE(nullptr, aws);
  HandledCondition a;
  HandledCondition b;
  std::atomic<int> runs{0};
  std::atomic<bool> injected{false};
  a.onTriggered = [&](DDS_Condition *) {
    // The reset comes before the countdown is set, so nothing it does can use up the failure meant
    // for the thread's next wait.
    a.reset();
    DDS_AsyncWaitSetThread *thread = DDS_AsyncWaitSet_currentThreadI(aws);
    // Only thread 1 arms the failure, and the exchange lets it do so once. A handler run on
    // another thread leaves the flag untouched.
    if (thread != nullptr && thread->_index == 1 && !injected.exchange(true)) {
      QEXOsapiSemaphore_setTakeFailureCountdown(0);
    }
    // The count rises last, so when the test sees a run finished, any failure that run armed is
    // already in place.
    ++runs;
  };
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, within5s("start", [&] { return DDS_AsyncWaitSet_start(aws); }));
  ASSERT_EQ(DDS_RETCODE_OK, within5s("attach", [&] { return DDS_AsyncWaitSet_attach_condition(aws, a.condition()); }));
  // Triggers move the lead from thread to thread until thread 1 has dispatched one and then led
  // again.
  const char *const ended = "wait for event. Thread will terminate.";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Which thread takes a trigger is not under the test's control, so it triggers until the log
  // shows that thread 1 has ended. The 10 s limit keeps the test from looping for ever.
  while (!log.contains(ended) && std::chrono::steady_clock::now() < deadline) {
    // The count is read before the trigger is set. Read afterwards, it could already include the
    // run, and the wait would be for one that never comes.
    const int before = runs.load();
    a.trigger();
    ASSERT_TRUE(eventually([&] { return runs.load() > before; }));
  }
  // This tells a run in which thread 1 never dispatched a trigger from one in which its wait
  // failed but the thread did not end.
  ASSERT_TRUE(injected.load());
  ASSERT_TRUE(log.contains(ended));
  EXPECT_TRUE(log.contains("exited ungracefully"));
  // An attach completes once the pool's threads have processed it. It must no longer count the
  // ended thread, or it would wait for it for ever.
  EXPECT_EQ(DDS_RETCODE_OK, within5s("attach", [&] { return DDS_AsyncWaitSet_attach_condition(aws, b.condition()); }));
  // Several triggers in a row make the two threads left take over the lead from each other, not
  // just finish one dispatch.
  for (int i = 0; i < 5; ++i) {
    const int before = runs.load();
    a.trigger();
    EXPECT_TRUE(eventually([&] { return runs.load() > before; }));
  }
  // The stop and the deletion must also cope with a thread that has already ended by itself, and
  // still leave no thread behind.
  EXPECT_EQ(DDS_RETCODE_OK, within5s("stop", [&] { return DDS_AsyncWaitSet_stop(aws); }));
  EXPECT_EQ(DDS_RETCODE_OK, within5s("delete", [&] { return DDS_AsyncWaitSet_delete(aws); }));
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

}  // namespace
}  // namespace korvane::test
