// The job dispatcher on the calling thread: passive threads run their agents when the test says
// so, passive buckets refill when the test adds tokens, and the token events of active buckets
// fire from a passive event generator on a clock the test sets.
#include "containers/job_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include "containers/passive_generator.h"
#include "platform/tests/heap_failure.h"
#include "containers/tests/job_dispatcher_fixture.h"

namespace korvane::test {
namespace {

// Drives one dispatcher from the calling thread, so that each refill, agent run and notification
// happens at a point the test picks. make() fills d_, the helpers build threads, buckets, agents,
// groups and jobs on it, and a typical test schedules a job, calls addTokens to turn tokens into a
// grant and executeThreadAgents to spend it. Agents made through agent() are kept in agents_,
// because shutdown fails while a bucket still holds one. A test that deletes the dispatcher itself
// must set d_ to null, or TearDown would do it again. ActiveBucketTest replaces the manual refills
// with token events from a passive generator on clock_.
class JobDispatcherTest : public ::testing::Test {
 protected:
  // Runs even after an ASSERT has ended the test body early, and before the members are destroyed,
  // so the dispatcher goes while the worker and factory it was given still exist.
  void TearDown() override {
    if (d_ != nullptr) {
      finish();
    }
  }

  // passive counts only when no property is given; a given property is used as it stands. The call
  // overwrites d_, so a test that makes several dispatchers calls finish() before the next make().
  // A failed creation leaves d_ null, which is why callers check the result.
  QEXEventJobDispatcher *make(bool passive, QEXEventGenerator *generator = nullptr,
                              QEXEventJobDispatcherParamCompare threadCompare = nullptr,
                              const QEXEventJobDispatcherProperty *property = nullptr) {
    QEXEventJobDispatcherProperty p = property != nullptr ? *property : dispatcherProperty(passive);
    d_ = QEXEventJobDispatcher_new(&clock_, generator, env_.factory(), nullptr, nullptr, threadCompare, nullptr,
                                   nullptr, &p, w());
    return d_;
  }
  // Removes the agents the test made, then shuts the dispatcher down and deletes it.
  void finish() {
    // Calls the dispatcher directly instead of this fixture's removeAgent(), which erases from
    // agents_ and would invalidate the loop's iterator.
    for (QEXEventJobDispatcherAgent *a : agents_) {
      EXPECT_EQ(1, QEXEventJobDispatcher_removeAgent(d_, a, w()));
    }
    agents_.clear();
    // Each step needs the state the one before it leaves: running, woken, shut down. Skipping one
    // gets the next refused with "wrong state".
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d_, w()));
    EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d_, w()));
    EXPECT_EQ(1, QEXEventJobDispatcher_delete(d_, w()));
    // Tells TearDown that nothing is left to do and lets a loop make its next dispatcher.
    d_ = nullptr;
  }
  // The word is what a threadCompare given to make() sees; with compareFirstWord two calls with 7
  // give the same thread, while 7 and 8 give two.
  QEXEventJobDispatcherThread *passiveThread(int32_t word = 0) {
    QEXEventJobDispatcherThreadProperty tp = threadProperty(true);
    QEXEventJobDispatcherParam param = paramWord(word);
    return QEXEventJobDispatcher_assertThread(d_, &param, nullptr, &tp, w());
  }
  // Returns null when the dispatcher refuses the property, without a test failure here, since
  // several tests expect just that.
  QEXEventJobDispatcherTokenBucket *bucket(const QEXEventJobDispatcherTokenBucketProperty &p,
                                           QEXEventJobDispatcherPriorityCompare agentPriority = nullptr,
                                           QEXEventJobDispatcherPriorityCompare jobPriority = nullptr) {
    return QEXEventJobDispatcher_assertTokenBucket(d_, nullptr, agentPriority, jobPriority, nullptr, nullptr, &p, w());
  }
  // The agent's parameter holds the probe's address, so the probe must live for as long as the
  // agent can be run.
  QEXEventJobDispatcherAgent *agent(QEXEventJobDispatcherTokenBucket *b, QEXEventJobDispatcherThread *t,
                                    AgentProbe *probe) {
    const int32_t value = 0;
    QEXEventJobDispatcherParam param = probe->param();
    QEXEventJobDispatcherAgent *a =
        QEXEventJobDispatcher_assertAgent(d_, b, t, probeAgentFunction, &param, &value, w());
    // A refused agent stays out of the list; otherwise finish() would ask the dispatcher to remove
    // a null one.
    if (a != nullptr) {
      agents_.push_back(a);
    }
    return a;
  }
  // The agent must be in agents_, since erasing the end iterator is undefined. The list is changed
  // only after the dispatcher has let the agent go, so after a failed removal finish() still tries
  // it again.
  void removeAgent(QEXEventJobDispatcherAgent *a) {
    ASSERT_EQ(1, QEXEventJobDispatcher_removeAgent(d_, a, w()));
    agents_.erase(std::find(agents_.begin(), agents_.end(), a));
  }
  // A maxJobs of -1 sets no limit of the group's own. mask selects the events that reach the
  // listener, and the listener finds its recorder through the address in the group's parameter.
  QEXEventJobDispatcherGroup *group(int32_t maxJobs, int32_t policy, int32_t mask = 0,
                                    GroupRecorder *recorder = nullptr,
                                    QEXEventJobDispatcherParamCompare jobCompare = nullptr) {
    QEXEventJobDispatcherGroupProperty gp = {maxJobs, policy, mask};
    QEXEventJobDispatcherParam param = recorder != nullptr ? recorder->param() : paramWord(0);
    return QEXEventJobDispatcher_assertGroup(d_, jobCompare, recorder != nullptr ? GroupRecorder::listener : nullptr,
                                             &param, &gp, w());
  }
  // size is what each scheduled instance needs unless schedule() passes its own. A null return is
  // a refusal; its code goes to result when the caller gave one.
  QEXEventJobDispatcherDefinedJob *define(QEXEventJobDispatcherGroup *g, int32_t word, int32_t size = 1000,
                                          int32_t *result = nullptr, const QEXNtpTime *timeout = nullptr) {
    int32_t ignored = -1;
    QEXEventJobDispatcherParam param = paramWord(word);
    return QEXEventJobDispatcher_defineJob(d_, result != nullptr ? result : &ignored, g, size, timeout, &param, w());
  }
  // Returns the result code rather than the instance. It starts at -1, so a call that never wrote
  // its result could not pass for success, which is 0.
  int32_t schedule(QEXEventJobDispatcherAgent *a, QEXEventJobDispatcherDefinedJob *job,
                   const QEXEventJobDispatcherPriority *priority = nullptr, int allowDuplicate = 0,
                   const int32_t *size = nullptr) {
    int32_t result = -1;
    QEXEventJobDispatcher_scheduleJob(d_, &result, a, job, priority, allowDuplicate, size, nullptr, w());
    return result;
  }
  // A passive dispatcher with one passive thread, one bucket and one agent of probe_.
  struct Rig {
    // The tests unpack this with structured bindings as [t, b, a, probe], which go by position: a
    // change in the order of these members changes what each name is bound to.
    QEXEventJobDispatcherThread *thread;
    QEXEventJobDispatcherTokenBucket *bucket;
    QEXEventJobDispatcherAgent *agent;
    // A reference to the fixture's probe_, so setting probe.spend in a test changes what the agent
    // does on its next run.
    AgentProbe &probe;
  };
  // Uses EXPECT, because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns one. A failure therefore does not stop the test, and several callers
  // assert on the agent again.
  Rig rig(const QEXEventJobDispatcherTokenBucketProperty &p, Spend spend = Spend::send) {
    EXPECT_NE(nullptr, make(true));
    QEXEventJobDispatcherThread *t = passiveThread();
    QEXEventJobDispatcherTokenBucket *b = bucket(p);
    probe_.spend = spend;
    QEXEventJobDispatcherAgent *a = agent(b, t, &probe_);
    EXPECT_NE(nullptr, a);
    return Rig{t, b, a, probe_};
  }
  REDAWorker *w() { return env_.worker(); }

  WorkerEnvironment env_;
  // A member rather than a local of the test, so it still exists when TearDown removes the agent
  // that points to it.
  AgentProbe probe_;
  FakeClock clock_;
  QEXEventJobDispatcher *d_ = nullptr;
  // The agents finish() must remove. A test that asserts an agent without agent() has to add it
  // here by hand.
  std::vector<QEXEventJobDispatcherAgent *> agents_;
};

// ---- Lifecycle ----------------------------------------------------------------------------------

TEST_F(JobDispatcherTest, LifecycleStepsRefusedOutOfOrderChangeNothing) {
  ASSERT_NE(nullptr, make(true));
  // Starts after the creation, so the counts below hold the refused steps alone.
  EventLogCapture log;
  EXPECT_EQ(0, QEXEventJobDispatcher_shutdown(d_, w()));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING, d_->state);
  EXPECT_EQ(0, QEXEventJobDispatcher_delete(d_, w()));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING, d_->state);
  EXPECT_EQ(2, log.count("wrong state"));

  EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d_, w()));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN, d_->state);
  EXPECT_EQ(0, QEXEventJobDispatcher_preShutdownWakeup(d_, w()));
  EXPECT_EQ(0, QEXEventJobDispatcher_delete(d_, w()));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN, d_->state);
  // The count runs on from the first two refusals: a second wake-up and a deletion before the
  // shutdown add two more.
  EXPECT_EQ(4, log.count("wrong state"));

  EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d_, w()));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_SHUT_DOWN, d_->state);
  EXPECT_EQ(1, QEXEventJobDispatcher_delete(d_, w()));
  d_ = nullptr;
}

// Each allocation of one creation failed in turn: the creation fails and leaves no block behind,
// or the dispatcher it makes hands out only whole records (a thread, a bucket and an agent come
// from its pools), and leaves nothing behind when it goes.
TEST_F(JobDispatcherTest, EachAllocationOfCreationFailedInTurn) {
  // A first, undisturbed creation only counts its allocations, which gives the loop its range.
  const int64_t allocations = countAllocations([&] { make(true); });
  ASSERT_NE(nullptr, d_);
  finish();
  ASSERT_GT(allocations, 10);
  // Taken after finish(), so it holds no block of the first dispatcher and each round can be
  // compared with it.
  const int64_t baseline = QEXOsapiHeap_g_outstandingAllocations.load();
  int survived = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    EventLogCapture log;
    ASSERT_TRUE(failAllocation(n, [&] { make(true); })) << "allocation " << n << " of " << allocations;
    // Some creations succeed in spite of the failed allocation. Those dispatchers must still be
    // able to supply a thread, a bucket and an agent.
    if (d_ != nullptr) {
      ++survived;
      AgentProbe probe;
      QEXEventJobDispatcherThread *t = passiveThread();
      QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 10, 10, 0));
      EXPECT_NE(nullptr, t) << "allocation " << n << "\n" << log.text();
      EXPECT_NE(nullptr, b) << "allocation " << n << "\n" << log.text();
      // An agent is asserted on both, so it is tried only when both exist; a null one has already
      // been reported above.
      if (t != nullptr && b != nullptr) {
        EXPECT_NE(nullptr, agent(b, t, &probe)) << "allocation " << n << "\n" << log.text();
      }
      // Also clears agents_ and d_, which the next round's make() relies on.
      finish();
    } else {
      EXPECT_TRUE(log.contains("QEXEventJobDispatcher_new")) << "allocation " << n << "\n" << log.text();
    }
    // Checked after both outcomes. It is an ASSERT because one leaked block would put the count
    // off in each later round as well.
    ASSERT_EQ(baseline, QEXOsapiHeap_g_outstandingAllocations.load()) << "blocks left after allocation " << n;
  }
  // Keeps the test from passing when the failures have no effect: at least one must make the
  // creation itself fail.
  EXPECT_LT(survived, allocations) << "creation fails when its allocations fail";
}

// The passive bucket accepted at the end has the same numbers as the refused active one, so the
// flag alone decides. The empty lists in between show that a refused record is never linked in.
TEST_F(JobDispatcherTest, PassiveDispatcherAcceptsOnlyPassiveThreadsAndBuckets) {
  ASSERT_NE(nullptr, make(true));
  EventLogCapture log;
  QEXEventJobDispatcherThreadProperty active = threadProperty(false);
  EXPECT_EQ(nullptr, QEXEventJobDispatcher_assertThread(d_, nullptr, nullptr, &active, w()));
  QEXEventJobDispatcherTokenBucketProperty activeBucket = bucketProperty(false, 100, 10, 10, 0);
  EXPECT_EQ(nullptr, bucket(activeBucket));
  EXPECT_EQ(2, log.count("!precondition"));
  EXPECT_EQ(nullptr, d_->threadList._head.next);
  EXPECT_EQ(nullptr, d_->tokenBucketList._head.next);
  EXPECT_NE(nullptr, passiveThread());
  EXPECT_NE(nullptr, bucket(bucketProperty(true, 100, 10, 10, 0)));
}

// The first bucket has valid numbers and fails only for want of a generator to carry its token
// event.
TEST_F(JobDispatcherTest, ActiveBucketNeedsAnEventGeneratorAndValidSettings) {
  ASSERT_NE(nullptr, make(false));
  EventLogCapture log;
  EXPECT_EQ(nullptr, bucket(bucketProperty(false, 100, 10, 10, 0)));  // no generator
  struct BadCase {
    const char *name;
    QEXEventJobDispatcherTokenBucketProperty property;
  };
  // Each case spoils one value of the valid set 100, 10, 10, 0. The buckets are passive, so the
  // missing generator cannot be what refuses them. A leak of -1 is allowed and empties the bucket,
  // which makes -2 the first bad value.
  const BadCase cases[] = {
      {"zero bytes per token", bucketProperty(true, 0, 10, 10, 0)},
      {"zero max tokens", bucketProperty(true, 100, 0, 10, 0)},
      {"zero tokens added", bucketProperty(true, 100, 10, 0, 0)},
      {"leak below -1", bucketProperty(true, 100, 10, 10, -2)},
  };
  for (const BadCase &c : cases) {
    EXPECT_EQ(nullptr, bucket(c.property)) << c.name;
  }
  // One refusal for the missing generator and four from the table.
  EXPECT_EQ(5, log.count("!precondition"));
}

// A generator that refuses every post.
int32_t refusePost(QEXEventGenerator *, const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListener *,
                   const QEXEventGeneratorListenerStorage *, int32_t) {
  return 0;
}

// Creating an active bucket includes posting its first token event, so a failed post has to undo
// the creation.
TEST_F(JobDispatcherTest, AnActiveBucketWhoseTokenEventCannotBePostedIsNotMade) {
  QEXEventGenerator refusing = {&refusePost};
  ASSERT_NE(nullptr, make(false, &refusing));
  EventLogCapture log;
  EXPECT_EQ(nullptr, bucket(bucketProperty(false, 100, 10, 10, 0)));
  EXPECT_TRUE(log.contains("update token event"));
  EXPECT_TRUE(log.contains("post token event"));
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&d_->tokenBucketList));
  // The empty list does not show that the record was given back; the pool's count of buffers in
  // use does.
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(d_->tokenBucketPool, &info);
  EXPECT_EQ(0, info.buffersInUse);
}

TEST_F(JobDispatcherTest, ShutdownFailsWhileAnAgentRemainsAndSucceedsOnceItIsRemoved) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(d_, w()));
  {
    EventLogCapture log;
    EXPECT_EQ(0, QEXEventJobDispatcher_shutdown(d_, w()));
    EXPECT_TRUE(log.contains("token bucket must contain no agents when deleting"));
    EXPECT_TRUE(log.contains("destroy token bucket"));
  }
  // The failed shutdown leaves the state as it was, so the same step can be repeated after the
  // agent is gone, without another wake-up.
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN, d_->state);
  removeAgent(a);
  EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(d_, w()));
  EXPECT_EQ(1, QEXEventJobDispatcher_delete(d_, w()));
  d_ = nullptr;
}

// ---- Threads ------------------------------------------------------------------------------------

TEST_F(JobDispatcherTest, ThreadsAreSharedByParameterUntilTheirLastDetachAndFreedAtTheirLastRemove) {
  // Two counts with separate jobs: attachCount falls with each detach and at zero makes the thread
  // inactive, while referenceCount falls with each remove and at zero frees it. Both stand at 2
  // after two asserts with the parameter 7.
  ASSERT_NE(nullptr, make(true, nullptr, compareFirstWord));
  QEXEventJobDispatcherThread *first = passiveThread(7);
  QEXEventJobDispatcherThread *second = passiveThread(7);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(2, first->referenceCount);
  EXPECT_EQ(2, first->attachCount);
  QEXEventJobDispatcherThread *other = passiveThread(8);
  EXPECT_NE(first, other);

  // The first detach leaves one attachment and the thread active; the second ends it, though both
  // references are still held.
  EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d_, first, w()));
  EXPECT_EQ(1, first->active.load());
  EXPECT_EQ(1, QEXEventJobDispatcher_detachThread(d_, first, w()));
  EXPECT_EQ(0, first->active.load());
  // An inactive thread is not handed out again: an equal parameter gets a new thread.
  QEXEventJobDispatcherThread *fresh = passiveThread(7);
  EXPECT_NE(first, fresh);
  EXPECT_EQ(1, fresh->referenceCount);

  // The first remove takes the count from 2 to 1, so the thread stays listed; the second takes it
  // out.
  EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d_, first, w()));
  EXPECT_TRUE(REDAInlineList_isNodeInList(&d_->threadList, &first->node));
  EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(d_, first, w()));
  EXPECT_FALSE(REDAInlineList_isNodeInList(&d_->threadList, &first->node));
  // The threads left are the one with parameter 8 and the fresh one with parameter 7.
  EXPECT_EQ(2, d_->threadList._size);
}

// rig() asserted the thread once, so this one remove would be its last, yet the agent on it keeps
// it in the list.
TEST_F(JobDispatcherTest, AThreadWithAnAgentIsNotDestroyed) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0));
  ASSERT_NE(nullptr, a);
  {
    EventLogCapture log;
    EXPECT_EQ(0, QEXEventJobDispatcher_removeThread(d_, t, w()));
    EXPECT_TRUE(log.contains("thread must have no associated agents when deleting"));
  }
  EXPECT_TRUE(REDAInlineList_isNodeInList(&d_->threadList, &t->node));
  EXPECT_EQ(1, t->agentCount);
  removeAgent(a);
  EXPECT_EQ(0, t->agentCount);
  // The leftover record goes with the shutdown.
}

// Records whether the worker that runs the agent function holds the area.
REDAExclusiveArea *g_expectedArea = nullptr;
// One entry per run, so its size also tells how often the function ran. It is global because the
// agent is asserted with a null parameter and cannot reach a probe.
std::vector<bool> g_heldDuringRun;
int32_t recordArea(const QEXEventJobDispatcherParam *, const QEXEventJobDispatcherParam *,
                   const QEXEventJobDispatcherParam *, int32_t, REDASkiplist *, REDAWorker *worker) {
  // Being held by somebody is not enough: the area's holder must be the very worker that runs the
  // function.
  g_heldDuringRun.push_back(g_expectedArea->_workerInEA.load() == worker);
  return 0;
}

// The area belongs to the thread, not to the agent: it is passed to assertThread, and
// executeThreadAgents enters it before the agent functions and leaves it after them.
TEST_F(JobDispatcherTest, AgentFunctionsRunInsideTheThreadsExclusiveArea) {
  ASSERT_NE(nullptr, make(true));
  REDAExclusiveArea *area = REDAWorkerFactory_createExclusiveArea(env_.factory(), 20);
  g_expectedArea = area;
  g_heldDuringRun.clear();
  QEXEventJobDispatcherThreadProperty tp = threadProperty(true);
  QEXEventJobDispatcherThread *t = QEXEventJobDispatcher_assertThread(d_, nullptr, area, &tp, w());
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 10, 10, 0));
  const int32_t value = 0;
  QEXEventJobDispatcherAgent *a = QEXEventJobDispatcher_assertAgent(d_, b, t, recordArea, nullptr, &value, w());
  ASSERT_NE(nullptr, a);
  // agent() passes probeAgentFunction and so cannot be used here. Without this entry finish()
  // would leave the agent in place and the shutdown would fail.
  agents_.push_back(a);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  // recordArea never lowers the remaining size, so this job stays queued and the agent still has a
  // need at the second refill below.
  EXPECT_EQ(0, schedule(a, define(g, 1, 100)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ(std::vector<bool>{true}, g_heldDuringRun);
  EXPECT_EQ(nullptr, area->_workerInEA.load());  // left again

  // A caller that holds a higher area may not enter it: nothing runs and the agent stays ready.
  REDAExclusiveArea *higher = REDAWorkerFactory_createExclusiveArea(env_.factory(), 30);
  // The levels are 20 for the thread's area and 30 for this one. Areas are entered from lower to
  // higher, so holding 30 bars the way to 20.
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w(), nullptr, higher));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  {
    EventLogCapture log;
    EXPECT_EQ(0, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
    EXPECT_TRUE(log.contains("entering eaBeforeAgentFncs EA"));
  }
  // Still the one entry of the first run, so the refused run never reached the function.
  EXPECT_EQ(1u, g_heldDuringRun.size());
  EXPECT_TRUE(REDAInlineList_isNodeInList(&t->readyAgentList, &a->node));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w(), nullptr, higher));
  // Called here instead of being left to TearDown, because the thread refers to the area until the
  // dispatcher is gone and the areas are destroyed right below.
  finish();
  REDAWorkerFactory_destroyExclusiveArea(env_.factory(), higher);
  REDAWorkerFactory_destroyExclusiveArea(env_.factory(), area);
}

// ---- Token distribution -------------------------------------------------------------------------

struct DistributionCase {
  const char *name;
  // -1 has a meaning in each: unlimited bytes per token, no maximum, fill up to the maximum, and
  // leak whatever is left.
  int32_t bytesPerToken, maxTokens, added, leaked;
  std::vector<int32_t> needs;   // bytes each agent needs, in list order
  // Grants are whole tokens, so one can exceed the need: 50 bytes at 100 per token are granted
  // 100. With unlimited bytes per token a grant equals the need.
  std::vector<int32_t> grants;  // bytes each is granted by one refill
  int32_t tokensAfter;          // the bucket's tokens after the refill
};

// A refill adds tokens, shares them among the agents by need, and leaks only from what is left.
// With a maximum of 10 and a need of 300 bytes, three tokens go to the agent and seven remain; a
// leak of 3 leaves 4, a leak of -1 leaves none.
TEST_F(JobDispatcherTest, OneRefillGrantsByTheDistributionTable) {
  // In the first row 7 tokens over 3 agents make 2 each, and the odd one goes to the first: 300,
  // 200, 200. In the second the first agent needs a single token, so the 6 others are shared by
  // the two that still have a need: 300 each. With unlimited bytes one token covers a whole need,
  // so 2 tokens serve 50 and 70 and the third agent gets nothing.
  const DistributionCase cases[] = {
      {"7 tokens over 3 equal agents", 100, 7, 7, 0, {1000, 1000, 1000}, {300, 200, 200}, 0},
      {"the first needs one token: second pass", 100, 7, 7, 0, {100, 1000, 1000}, {100, 300, 300}, 0},
      {"partial tokens rounded up", 100, 10, 10, 0, {50, 150}, {100, 200}, 7},
      {"an agent that needs nothing gets nothing", 100, 6, 6, 0, {0, 1000, 1000}, {0, 300, 300}, 0},
      {"bytes per token unlimited: one token each", -1, 2, 2, 0, {50, 70, 90}, {50, 70, 0}, 0},
      {"unlimited tokens, 100 bytes per token", 100, -1, -1, 0, {250}, {300}, -1},
      {"unlimited tokens and bytes", -1, -1, -1, 0, {250, 7}, {250, 7}, -1},
      {"added -1 fills to the maximum, leak -1 empties", 100, 10, -1, -1, {300}, {300}, 0},
      {"leak 3 after the distribution", 100, 10, -1, 3, {300}, {300}, 4},
  };
  for (const DistributionCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, make(true));
    QEXEventJobDispatcherThread *t = passiveThread();
    QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, c.bytesPerToken, c.maxTokens, c.added, c.leaked));
    ASSERT_NE(nullptr, b);
    // Held by pointer because a probe contains a mutex and atomics and cannot be moved, and
    // because the agents keep its address while the vector grows.
    std::vector<std::unique_ptr<AgentProbe>> probes;
    for (size_t i = 0; i < c.needs.size(); ++i) {
      probes.push_back(std::make_unique<AgentProbe>());
      ASSERT_NE(nullptr, agent(b, t, probes.back().get()));
    }
    QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
    // The table is written in list order, so the agents are read back from the bucket instead of
    // relying on the order they were made in.
    std::vector<QEXEventJobDispatcherAgent *> order = agentsInOrder(b);
    ASSERT_EQ(c.needs.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      // A need of 0 is an agent with no job at all.
      if (c.needs[i] > 0) {
        QEXEventJobDispatcherDefinedJob *job = define(g, static_cast<int32_t>(i), c.needs[i]);
        ASSERT_NE(nullptr, job);
        EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(order[i], job));
        EXPECT_EQ(c.needs[i], order[i]->neededBytes);
      }
    }
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
    for (size_t i = 0; i < order.size(); ++i) {
      // Read before any agent runs, so the numbers show the refill's decision alone.
      EXPECT_EQ(c.grants[i], order[i]->grantedBytes) << "agent " << i;
    }
    EXPECT_EQ(c.tokensAfter, b->tokens);
    // Ends this case's dispatcher before the next make() overwrites d_ and while the probes still
    // exist.
    finish();
  }
}

TEST_F(JobDispatcherTest, MoreUrgentAgentsTakeTheTokensBeforeTheNextRun) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherThread *t = passiveThread();
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 6, 6, 0), comparePriority, comparePriority);
  AgentProbe probes[3];
  QEXEventJobDispatcherAgent *low1 = agent(b, t, &probes[0]);
  QEXEventJobDispatcherAgent *urgent = agent(b, t, &probes[1]);
  QEXEventJobDispatcherAgent *low2 = agent(b, t, &probes[2]);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  const QEXEventJobDispatcherPriority five = priorityOf(5), nine = priorityOf(9);
  EXPECT_EQ(0, schedule(low1, define(g, 1, 1000), &five));
  EXPECT_EQ(0, schedule(low2, define(g, 2, 1000), &five));
  // Scheduled last and made between the other two, so only its priority of 9 can bring this agent
  // to the front.
  EXPECT_EQ(0, schedule(urgent, define(g, 3, 300), &nine));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));

  std::vector<QEXEventJobDispatcherAgent *> order = agentsInOrder(b);
  ASSERT_EQ(3u, order.size());
  EXPECT_EQ(urgent, order[0]);
  // The agent takes its priority from the job queued on it; it was asserted without one.
  ASSERT_NE(nullptr, urgent->priority);
  EXPECT_EQ(9, urgent->priority->word[0]);
  EXPECT_EQ(300, urgent->grantedBytes);
  // The three tokens left are shared by the run of priority 5: the first in list order gets the
  // remainder.
  EXPECT_EQ(200, order[1]->grantedBytes);
  // Which of low1 and low2 comes second is left open: the shares go by list position, 3 tokens
  // over 2 agents making 2 and 1.
  EXPECT_EQ(100, order[2]->grantedBytes);
  EXPECT_EQ(0, b->tokens);
}

// Unused bytes do not go straight back into tokens. They are set aside in returnedTokens, and the
// next refill adds them.
TEST_F(JobDispatcherTest, ReturnedTokensComeBackAtTheNextRefillCappedByMaxTokens) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 5, 4, 0), Spend::completeFree);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  EXPECT_EQ(0, schedule(a, define(g, 1, 1000)));
  // The job needs 10 tokens but the bucket holds only the 4 just added, so the grant is 400 bytes.
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  EXPECT_EQ(400, a->grantedBytes);
  EXPECT_EQ(0, b->tokens);
  // completeFree finishes the job and still returns the whole grant, so the need falls to 0 while
  // 4 tokens come back.
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ(4, b->returnedTokens);  // 400 bytes unused
  EXPECT_EQ(0, a->neededBytes);
  // 0 + 4 added + 4 returned, held to the maximum of 5.
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  EXPECT_EQ(5, b->tokens);
  EXPECT_EQ(0, b->returnedTokens);

  // Bytes worth less than a token return nothing.
  probe.spend = Spend::fixedReturn;
  // Returns round down, unlike grants: 99 bytes at 100 per token make 0 tokens.
  probe.returned = 99;
  EXPECT_EQ(0, schedule(a, define(g, 2, 1000)));
  EXPECT_EQ(500, a->grantedBytes);  // served at once from the 5 tokens held
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ(0, b->returnedTokens);
}

// With added at -1 each refill already brings the bucket to its maximum of 5, leaving no room for
// the 3 returned tokens, so they stay set aside instead of being lost.
TEST_F(JobDispatcherTest, ReturnedTokensWaitWhileEachRefillSetsTheMaximum) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 5, -1, -1), Spend::completeFree);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  EXPECT_EQ(0, schedule(a, define(g, 1, 300)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ(3, b->returnedTokens);
  // The leak of -1 emptied the bucket after the last refill, so this job gets nothing until the
  // next one.
  EXPECT_EQ(0, schedule(a, define(g, 2, 1000)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  EXPECT_EQ(500, a->grantedBytes);
  EXPECT_EQ(3, b->returnedTokens);
}

TEST_F(JobDispatcherTest, TokenCountsAndGrantsSaturateInsteadOfWrapping) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherThread *t = passiveThread();
  // No maximum, no leak and nobody to use the tokens: the count stops at the largest value.
  QEXEventJobDispatcherTokenBucket *idle = bucket(bucketProperty(true, 100, -1, 1 << 30, 0));
  // The first refill gives 2^30. The second would reach 2^31, one more than an int32_t holds, so
  // the count stops at INT32_MAX and stays there.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, idle, w()));
    EXPECT_GT(idle->tokens, 0);
  }
  EXPECT_EQ(INT32_MAX, idle->tokens);

  // Tokens worth 2^30 bytes: the grant for a need of INT32_MAX is two tokens, held to INT32_MAX.
  QEXEventJobDispatcherTokenBucket *big = bucket(bucketProperty(true, 1 << 30, 4, 4, 0));
  AgentProbe probe;
  probe.spend = Spend::nothing;
  QEXEventJobDispatcherAgent *a = agent(big, t, &probe);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  // The need of 2^31 - 1 bytes divided by 2^30 and rounded up is 2 tokens. They are worth 2^31
  // bytes, one too many for the grant, and 2 of the 4 tokens remain.
  EXPECT_EQ(0, schedule(a, define(g, 1, INT32_MAX)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, big, w()));
  EXPECT_EQ(INT32_MAX, a->grantedBytes);
  EXPECT_EQ(2, big->tokens);
  // A need that sums past INT32_MAX is held there too.
  EXPECT_EQ(0, schedule(a, define(g, 2, INT32_MAX)));
  EXPECT_EQ(INT32_MAX, a->neededBytes);
}

TEST_F(JobDispatcherTest, BucketPropertyChangesKeepThePassiveFlagAndTheAllowedValues) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 10, 5, 0));
  EventLogCapture log;
  QEXEventJobDispatcherTokenBucketProperty active = bucketProperty(false, 200, 20, 10, 1);
  EXPECT_EQ(0, QEXEventJobDispatcher_setTokenBucketProperty(d_, b, &active, w()));
  EXPECT_TRUE(log.contains("isPassive is immutable"));
  // Only the 0 is invalid; the other values differ from the current ones, so the 10 read back for
  // maxTokens shows that nothing of a refused property is taken over.
  QEXEventJobDispatcherTokenBucketProperty zeroBytes = bucketProperty(true, 0, 20, 10, 1);
  EXPECT_EQ(0, QEXEventJobDispatcher_setTokenBucketProperty(d_, b, &zeroBytes, w()));
  QEXEventJobDispatcherTokenBucketProperty got;
  ASSERT_EQ(1, QEXEventJobDispatcher_getTokenBucketProperty(d_, b, &got, w()));
  EXPECT_EQ(100, got.bytesPerToken);
  EXPECT_EQ(10, got.maxTokens);

  QEXEventJobDispatcherTokenBucketProperty changed = bucketProperty(true, 200, 20, 10, 1);
  EXPECT_EQ(1, QEXEventJobDispatcher_setTokenBucketProperty(d_, b, &changed, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_getTokenBucketProperty(d_, b, &got, w()));
  EXPECT_EQ(200, got.bytesPerToken);
  EXPECT_EQ(1, got.tokensLeakedPerPeriod);
  // The settings from before the change would leave 5 tokens here.
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  EXPECT_EQ(9, b->tokens);  // the new values count from the next refill: 10 added, 1 leaked
}

TEST_F(JobDispatcherTest, ABucketWithAnAgentIsNotDestroyed) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 5, 0));
  {
    EventLogCapture log;
    EXPECT_EQ(0, QEXEventJobDispatcher_removeTokenBucket(d_, b, w()));
    EXPECT_TRUE(log.contains("token bucket must contain no agents when deleting"));
  }
  // The refused removal leaves the bucket in use, so its agent can still be removed in the normal
  // way.
  EXPECT_EQ(1, b->valid);
  removeAgent(a);
}

// The token event of an active bucket, on a passive generator and a clock the test sets.
class ActiveBucketTest : public JobDispatcherTest {
 protected:
  // The generator comes first because make() hands it to the dispatcher, and the dispatcher is not
  // passive because a passive one refuses active buckets.
  void SetUp() override {
    generator_ = QEXEventPassiveGenerator_new(&clock_, nullptr);
    ASSERT_NE(nullptr, generator_);
    ASSERT_NE(nullptr, make(false, generator_));
  }
  // The reverse of SetUp: the dispatcher posts its buckets' events to the generator, so the
  // generator must outlive it.
  void TearDown() override {
    JobDispatcherTest::TearDown();
    QEXEventPassiveGenerator_delete(generator_);
  }
  // Events fire only in this call and on the calling thread. The clock has to be set first, since
  // it decides which events are due.
  void fireAt(int64_t ms) {
    clock_.set(ntpFromMilliseconds(ms));
    ASSERT_EQ(1, QEXEventPassiveGenerator_fire(generator_, w()));
  }
  QEXEventPassiveGenerator *generator_ = nullptr;
};

TEST_F(ActiveBucketTest, TheTokenEventRefillsAtOnceThenOncePerPeriodUntilTheBucketIsRemoved) {
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(false, 100, 1000, 3, 0, QEXNtpTime{1, 0}));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0, b->tokens);  // no tokens before the first event
  ASSERT_EQ(1, generator_->eventList._size);
  auto *event = reinterpret_cast<QEXEventGeneratorEvent *>(REDAInlineList_getFirst(&generator_->eventList));
  // The first event is posted for time 0, so it is due whatever the clock says.
  EXPECT_EQ(0, event->time.sec);
  EXPECT_EQ(0u, event->time.frac);
  EXPECT_EQ(0, event->snooze.sec);  // an eighth of the period
  // The fraction counts in units of 2^-32 s: 0x20000000 is 2^29, which is 1/8 of a second for the
  // period of 1 s.
  EXPECT_EQ(0x20000000u, event->snooze.frac);

  // 100 seconds after the event's time it still refills once, with 3 tokens, and not once for each
  // period gone by.
  fireAt(100000);
  EXPECT_EQ(3, b->tokens);
  fireAt(100500);  // not due
  EXPECT_EQ(3, b->tokens);
  fireAt(101000);  // one period after it ran
  EXPECT_EQ(6, b->tokens);

  // The posted event still refers to the bucket, so the removal can only mark it as not valid and
  // leave the freeing to that event.
  ASSERT_EQ(1, QEXEventJobDispatcher_removeTokenBucket(d_, b, w()));
  // An active bucket stays listed, not valid, until its event frees it.
  EXPECT_TRUE(REDAInlineList_isNodeInList(&d_->tokenBucketList, &b->node));
  EXPECT_EQ(0, b->valid);
  fireAt(102000);
  EXPECT_FALSE(REDAInlineList_isNodeInList(&d_->tokenBucketList, &b->node));
  // The event that frees the bucket is not posted again.
  EXPECT_EQ(0, generator_->eventList._size);
}

// A token event that cannot take its bucket's mutex refills nothing and comes back one period
// later, when it refills as usual.
TEST_F(ActiveBucketTest, ATokenEventWithoutTheBucketMutexRefillsNothingAndComesBack) {
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(false, 100, 1000, 3, 0, QEXNtpTime{1, 0}));
  ASSERT_NE(nullptr, b);
  // Kept so that it can be put back: later refills and the teardown need the real mutex.
  QEXOsapiSemaphore *mutex = b->bucketMutex;
  b->bucketMutex = nullptr;  // every take of it fails
  {
    EventLogCapture log;
    fireAt(100000);
    EXPECT_TRUE(log.contains("QEXEventJobDispatcher_onAddTokens:!entering bucket EA")) << log.text();
  }
  // Restored before the next fireAt(), which has to succeed, and before anything else takes the
  // bucket's mutex.
  b->bucketMutex = mutex;
  EXPECT_EQ(0, b->tokens);
  ASSERT_EQ(1, generator_->eventList._size);
  auto *event = reinterpret_cast<QEXEventGeneratorEvent *>(REDAInlineList_getFirst(&generator_->eventList));
  // The event ran at 100 s, and its period is 1 s.
  EXPECT_EQ(101, event->time.sec);
  EXPECT_EQ(0u, event->time.frac);
  fireAt(100500);  // not due
  EXPECT_EQ(0, b->tokens);
  fireAt(101000);
  EXPECT_EQ(3, b->tokens);
}

TEST_F(ActiveBucketTest, TheTokenEventServesScheduledJobsOnTheThreadItWakes) {
  QEXEventJobDispatcherThread *t = passiveThread();
  // 0x40000000 is 2^30, a quarter of 2^32, so the period is 0.25 s and matches the 250 ms steps of
  // the loop.
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(false, 100, 10, 5, -1, QEXNtpTime{0, 0x40000000}));
  AgentProbe probe;
  QEXEventJobDispatcherAgent *a = agent(b, t, &probe);
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, 1, &recorder);
  QEXEventJobDispatcherDefinedJob *job = define(g, 42, 800);
  EXPECT_EQ(0, schedule(a, job));
  // A job can complete only once it is finalized, so without this the loop below would never see
  // its notification.
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, job, w()));
  // Each step fires one refill and then runs the agent. The bound of 5000 ms ends the loop if the
  // notification never comes. At 1000 ms 500 of the 800 bytes are sent and at 1250 ms the other
  // 300; the leak of -1 keeps no spare tokens in between.
  for (int64_t ms = 0; recorder.count(QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED) == 0 && ms < 5000; ms += 250) {
    fireAt(1000 + ms);
    ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  }
  // 500 bytes per period: the job needs two refills.
  EXPECT_EQ((std::vector<int32_t>{500, 300}), probe.allGrants());
  EXPECT_EQ((std::vector<GroupRecorder::Note>{{QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED, 42}}), recorder.all());
}

// ---- Groups and jobs ----------------------------------------------------------------------------

TEST_F(JobDispatcherTest, AFullTimeOutGroupRefusesUntilAJobIsDestroyed) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherGroup *g = group(2, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  QEXEventJobDispatcherDefinedJob *first = define(g, 1);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, define(g, 2));
  EventLogCapture log;
  int32_t result = -1;
  EXPECT_EQ(nullptr, define(g, 3, 1000, &result));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED, result);
  EXPECT_TRUE(log.contains("defined job pruning"));
  const QEXNtpTime zero = {0, 0};
  EXPECT_EQ(nullptr, define(g, 3, 1000, &result, &zero));
  // A time-out waits for room, then fails.
  const QEXNtpTime wait = ntpFromMilliseconds(30);
  clock_.set(ntpFromMilliseconds(10000));
  // Measured in real time, because clock_ stands still at 10 s during the wait.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nullptr, define(g, 3, 1000, &result, &wait));
  // One millisecond less than the time-out, which leaves room for rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));

  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, first, w()));  // no instance: destroyed at once
  // A time-out of zero is enough now, since the place is free before the call.
  EXPECT_NE(nullptr, define(g, 3, 1000, &result, &zero));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, result);
}

TEST_F(JobDispatcherTest, TheDispatcherWideLimitBoundsEveryGroup) {
  QEXEventJobDispatcherProperty p = dispatcherProperty(true);
  // The second number, 3, is the limit on defined jobs for the whole dispatcher. A group that asks
  // for 4 could never be filled and is refused outright.
  p.definedJobPoolGrowth = {2, 3, 1};
  ASSERT_NE(nullptr, make(true, nullptr, nullptr, &p));
  {
    EventLogCapture log;
    EXPECT_EQ(nullptr, group(4, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT));
    EXPECT_TRUE(log.contains("!precondition"));
  }
  QEXEventJobDispatcherGroup *a = group(2, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  QEXEventJobDispatcherGroup *b = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(nullptr, define(a, 1));
  QEXEventJobDispatcherDefinedJob *last = define(b, 2);
  EXPECT_NE(nullptr, last);
  EXPECT_NE(nullptr, define(b, 3));
  EventLogCapture log;
  EXPECT_EQ(nullptr, define(b, 4));  // three in the dispatcher
  // This group holds only 1 of its 2 jobs; the dispatcher's limit of 3 refuses it.
  EXPECT_EQ(nullptr, define(a, 5));
  EXPECT_EQ(2, log.count("defined job pruning"));
  // The job belongs to the other group, yet its place goes to this one: the limit is shared and
  // not divided between groups.
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, last, w()));
  EXPECT_NE(nullptr, define(a, 5));
}

TEST_F(JobDispatcherTest, OldestUnstartedPruningNotifiesAndReusesTheRecord) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 2, 2, 0));
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(2, QEX_EVENT_JOB_DISPATCHER_PRUNE_OLDEST_UNSTARTED,
                                        QEX_EVENT_JOB_DISPATCHER_JOB_PRUNED, &recorder);
  QEXEventJobDispatcherDefinedJob *j1 = define(g, 1, 300);
  QEXEventJobDispatcherDefinedJob *j2 = define(g, 2, 500);
  // Both jobs are scheduled and finalized but have not run, so both could be pruned and age
  // decides: the first one goes.
  EXPECT_EQ(0, schedule(a, j1));
  EXPECT_EQ(0, schedule(a, j2));
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, j1, w()));
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, j2, w()));
  EXPECT_EQ(800, a->neededBytes);

  int32_t result = -1;
  QEXEventJobDispatcherDefinedJob *j3 = define(g, 3, 700, &result);
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, result);
  EXPECT_EQ(j1, j3);  // the victim's record
  EXPECT_EQ((std::vector<GroupRecorder::Note>{{QEX_EVENT_JOB_DISPATCHER_JOB_PRUNED, 1}}), recorder.all());
  EXPECT_EQ((std::vector<int32_t>{2}), scheduledOrder(a));
  // Pruning drops the victim's queued instance and takes its 300 bytes off the 800 the agent
  // needed.
  EXPECT_EQ(500, a->neededBytes);
  int32_t found = 0, size = 0;
  QEXEventJobDispatcherParam param;
  // Jobs are indexed from the oldest definition. The new job comes second although it sits in the
  // record of the first.
  ASSERT_EQ(1, QEXEventJobDispatcher_getDefinedJob(d_, &found, &size, &param, g, 0, 0, w()));
  EXPECT_EQ(1, found);
  EXPECT_EQ(2, param.word[0]);
  ASSERT_EQ(1, QEXEventJobDispatcher_getDefinedJob(d_, &found, &size, &param, g, 1, 0, w()));
  EXPECT_EQ(3, param.word[0]);
  EXPECT_EQ(700, size);

  // Two tokens start j2 (200 of its 500 bytes); j3 is not finalized: nothing can be pruned.
  EXPECT_EQ(0, schedule(a, j3));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  // The 200 bytes go to the front of the list, so the third job is not started, but it is still
  // open and therefore no victim either.
  EXPECT_EQ(1, j2->started);
  EXPECT_EQ(0, j3->started);
  EventLogCapture log;
  EXPECT_EQ(nullptr, define(g, 4, 100, &result));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED, result);
  EXPECT_EQ(1u, recorder.all().size());
}

TEST_F(JobDispatcherTest, AnUnknownPrunePolicyRefusesEveryDefinition) {
  ASSERT_NE(nullptr, make(true));
  // The group itself is accepted with a policy of 7. The refusal comes with the definition, even
  // though -1 leaves room for any number of jobs.
  QEXEventJobDispatcherGroup *g = group(-1, 7);
  ASSERT_NE(nullptr, g);
  EventLogCapture log;
  EXPECT_EQ(nullptr, define(g, 1));
  EXPECT_TRUE(log.contains("defined job pruning"));
}

TEST_F(JobDispatcherTest, DefiningAnEqualParameterAgainReturnsTheExistingJob) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0));
  QEXEventJobDispatcherGroup *g = group(2, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, 0, nullptr, compareFirstWord);
  QEXEventJobDispatcherDefinedJob *job = define(g, 7);
  // The instance keeps the job alive: finalizing a job without one would destroy it, and the
  // second definition would find nothing equal.
  EXPECT_EQ(0, schedule(a, job));
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, job, w()));
  EXPECT_EQ(1, job->finalized);
  int32_t result = -1;
  EXPECT_EQ(job, define(g, 7, 1000, &result));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS, result);
  // Defining the job again reopens it, so it can be scheduled once more.
  EXPECT_EQ(0, job->finalized);
  // The places the duplicate took were given back: the group still has room for one more.
  EXPECT_NE(nullptr, define(g, 8, 1000, &result));
  EventLogCapture log;
  // The parameters 7 and 8 fill the group's two places.
  EXPECT_EQ(nullptr, define(g, 9, 1000, &result));
}

TEST_F(JobDispatcherTest, SchedulingTwiceOnOneAgentNeedsTheDuplicateFlag) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0));
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  QEXEventJobDispatcherDefinedJob *job = define(g, 1, 100);
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(a, job));
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS, schedule(a, job));
  EXPECT_EQ(1, job->scheduledCount);
  // The flag adds a second instance of the same job, so the agent's need doubles from 100 to 200
  // bytes.
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(a, job, nullptr, 1));
  EXPECT_EQ(2, job->scheduledCount);
  EXPECT_EQ(200, a->neededBytes);

  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, job, w()));
  EventLogCapture log;
  // A finalized job takes no new instances, and the duplicate flag does not change that.
  EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED, schedule(a, job, nullptr, 1));
  EXPECT_TRUE(log.contains("!precondition"));
  EXPECT_EQ(2, job->scheduledCount);
}

TEST_F(JobDispatcherTest, InstancesRunInPriorityThenSchedulingOrderAndOlderWorkOfTheGroupMovesUp) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherThread *t = passiveThread();
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 10, 10, 0), nullptr, comparePriority);
  AgentProbe probe;
  QEXEventJobDispatcherAgent *a = agent(b, t, &probe);
  QEXEventJobDispatcherGroup *mine = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  QEXEventJobDispatcherGroup *other = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  const QEXEventJobDispatcherPriority p1 = priorityOf(1), p3 = priorityOf(3), p5 = priorityOf(5);
  EXPECT_EQ(0, schedule(a, define(mine, 1), &p1));
  EXPECT_EQ(0, schedule(a, define(mine, 2), &p1));
  EXPECT_EQ(0, schedule(a, define(other, 10), &p3));
  EXPECT_EQ((std::vector<int32_t>{10, 1, 2}), scheduledOrder(a));
  // A more urgent job of "mine": its queued jobs take priority 5 and come before it by serial.
  EXPECT_EQ(0, schedule(a, define(mine, 3), &p5));
  // By their own priorities the order would be 3, 10, 1, 2. Raised to 5, the earlier jobs of the
  // group tie with the new one and keep their scheduling order, while the job of the other group
  // stays at 3 and falls to the end.
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 10}), scheduledOrder(a));
  EXPECT_EQ(1, a->resortNeeded);
}

// The two orderings a highest-priority-first flow controller gives its bucket: agents by priority
// (a larger first word first), then by time (the 8-byte value after it, earlier first); jobs by
// priority alone.
QEXEventJobDispatcherPriority priorityAt(int32_t priority, int32_t seconds) {
  QEXEventJobDispatcherPriority p = priorityOf(priority);
  // The whole seconds go into the upper half of the time and the fraction below stays 0, so two
  // priorities tie only when their seconds are equal.
  p.word[1] = seconds;
  p.word[2] = 0;  // fraction
  return p;
}
int comparePriorityThenTime(const QEXEventJobDispatcherPriority *a, const QEXEventJobDispatcherPriority *b) {
  // The null checks also stop the case where both are null, which compares as 0 and would
  // otherwise be read through below.
  if (const int c = comparePriority(a, b); c != 0 || a == nullptr || b == nullptr) {
    return c;
  }
  const auto timeOf = [](const QEXEventJobDispatcherPriority *p) {
    // The fraction goes through uint32_t, because a negative word would otherwise be sign-extended
    // and overwrite the seconds in the upper half.
    return (static_cast<int64_t>(p->word[1]) << 32) | static_cast<uint32_t>(p->word[2]);
  };
  // The sign is turned round for time: with equal priorities 10 s against 20 s gives 1, which
  // ranks the earlier one as more urgent.
  return timeOf(a) == timeOf(b) ? 0 : (timeOf(a) < timeOf(b) ? 1 : -1);
}

// Two jobs of one group with equal priorities and different times. On one agent they keep their
// scheduling order, since jobs are ordered by priority alone (a more urgent job of another group
// still goes before them); on two agents the one whose job has the earlier time is ordered first
// and takes the tokens it needs before the other gets any, instead of the two sharing them as
// equals.
TEST_F(JobDispatcherTest, HighestPriorityFirstOrdersEqualPrioritiesByTimeAcrossAgentsOnly) {
  struct Case {
    const char *name;
    int32_t firstSeconds, secondSeconds;  // times of the jobs scheduled first and second
    bool twoAgents;
  };
  const Case cases[] = {
      {"one agent, the later job earlier", 20, 10, false},
      {"one agent, the later job later", 10, 20, false},
      {"two agents, the second agent's job earlier", 20, 10, true},
      {"two agents, the first agent's job earlier", 10, 20, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, make(true));
    QEXEventJobDispatcherThread *t = passiveThread();
    QEXEventJobDispatcherTokenBucket *b =
        bucket(bucketProperty(true, 100, 6, 6, 0), comparePriorityThenTime, comparePriority);
    ASSERT_NE(nullptr, b);
    AgentProbe probes[2];
    QEXEventJobDispatcherAgent *first = agent(b, t, &probes[0]);
    // With one agent both names stand for it, so the two jobs below land in the same list.
    QEXEventJobDispatcherAgent *second = c.twoAgents ? agent(b, t, &probes[1]) : first;
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
    const QEXEventJobDispatcherPriority p1 = priorityAt(5, c.firstSeconds), p2 = priorityAt(5, c.secondSeconds);
    EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(first, define(g, 1, 500), &p1));
    EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(second, define(g, 2, 500), &p2));
    if (!c.twoAgents) {
      // Has the latest time of the three, so only its priority of 7 can put it first. It belongs
      // to another group because a more urgent job raises the earlier jobs of its own group.
      const QEXEventJobDispatcherPriority urgent = priorityAt(7, 30);
      QEXEventJobDispatcherGroup *other = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
      EXPECT_EQ(QEX_EVENT_JOB_DISPATCHER_RESULT_OK, schedule(first, define(other, 3, 500), &urgent));
    }
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
    if (!c.twoAgents) {
      EXPECT_EQ((std::vector<int32_t>{3, 1, 2}), scheduledOrder(first));
      // Neither job was ordered after the other by its time, so each kept its own.
      std::vector<int32_t> times;
      REDASkiplistNode *node = nullptr;
      REDASkiplist_gotoTopNode(first->scheduledJobs, &node);
      while (REDASkiplist_gotoNextNode(first->scheduledJobs, &node)) {
        const auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
        times.push_back(job->priority != nullptr ? job->priority->word[1] : -1);
      }
      EXPECT_EQ((std::vector<int32_t>{30, c.firstSeconds, c.secondSeconds}), times);
      // The three jobs need 1500 bytes, and the 6 tokens cover 600.
      EXPECT_EQ(600, first->grantedBytes);
    } else {
      QEXEventJobDispatcherAgent *earlier = c.firstSeconds < c.secondSeconds ? first : second;
      QEXEventJobDispatcherAgent *later = earlier == first ? second : first;
      EXPECT_EQ((std::vector<QEXEventJobDispatcherAgent *>{earlier, later}), agentsInOrder(b));
      ASSERT_NE(nullptr, earlier->priority);
      EXPECT_EQ(std::min(c.firstSeconds, c.secondSeconds), earlier->priority->word[1]);
      // The earlier agent takes 5 of the 6 tokens and the other gets the last one. Equals would
      // have had 300 bytes each.
      EXPECT_EQ(500, earlier->grantedBytes);
      EXPECT_EQ(100, later->grantedBytes);
    }
    EXPECT_EQ(0, b->tokens);
    finish();
  }
}

// An instance leaves the list when a run lowers its remaining size to 0. One that starts at 0 and
// is not touched does not count as finished, so both jobs are still queued after the run.
TEST_F(JobDispatcherTest, AnInstanceWhoseSizeTheAgentNeverChangesStaysQueued) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0), Spend::nothing);
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  const int32_t zero = 0;
  EXPECT_EQ(0, schedule(a, define(g, 1), nullptr, 0, &zero));
  // Gives the agent a need of 100 bytes; the first job adds none, and without a need the refill
  // would grant nothing.
  EXPECT_EQ(0, schedule(a, define(g, 2, 100)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ(1, probe.runs.load());
  EXPECT_EQ((std::vector<int32_t>{1, 2}), scheduledOrder(a));
  EXPECT_EQ(100, a->neededBytes);
}

// ---- Notifications ------------------------------------------------------------------------------

constexpr int32_t ALL_EVENTS = QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED | QEX_EVENT_JOB_DISPATCHER_JOB_ABORTED |
                               QEX_EVENT_JOB_DISPATCHER_JOB_PRUNED | QEX_EVENT_JOB_DISPATCHER_GROUP_EMPTY;
using Note = GroupRecorder::Note;

TEST_F(JobDispatcherTest, FinalizingAJobWithoutInstancesCompletesItAtOnce) {
  ASSERT_NE(nullptr, make(true));
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, ALL_EVENTS, &recorder);
  QEXEventJobDispatcherDefinedJob *first = define(g, 1);
  QEXEventJobDispatcherDefinedJob *second = define(g, 2);
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, first, w()));
  EXPECT_EQ((std::vector<Note>{{1, 1}}), recorder.all());
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, second, w()));
  // The events are 1 for a completed job and 8 for the empty group. The latter comes once, after
  // the last job, and has no job parameter, which the recorder notes as -1.
  EXPECT_EQ((std::vector<Note>{{1, 1}, {1, 2}, {8, -1}}), recorder.all());
}

TEST_F(JobDispatcherTest, AJobCompletesWhenItsLastInstanceFinishes) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherThread *t = passiveThread();
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 3, 3, 0));
  AgentProbe p1, p2;
  QEXEventJobDispatcherAgent *a1 = agent(b, t, &p1);
  QEXEventJobDispatcherAgent *a2 = agent(b, t, &p2);
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, ALL_EVENTS, &recorder);
  QEXEventJobDispatcherDefinedJob *job = define(g, 5, 100);
  EXPECT_EQ(0, schedule(a1, job));
  const int32_t bigger = 300;
  // This instance has a size of its own, so the one job needs 100 bytes on the first agent and 300
  // on the second.
  EXPECT_EQ(0, schedule(a2, job, nullptr, 0, &bigger));
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, job, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));  // 3 tokens: 100 and 200 bytes
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_TRUE(recorder.all().empty());  // one instance still has 100 bytes to go
  EXPECT_EQ(1, job->started);
  // Supplies the 100 bytes still missing on the second agent, whose instance is the job's last.
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  EXPECT_EQ((std::vector<Note>{{1, 5}, {8, -1}}), recorder.all());
  EXPECT_EQ(0, a1->neededBytes);
  EXPECT_EQ(0, a2->neededBytes);
}

TEST_F(JobDispatcherTest, RemovingAnAgentAbortsTheJobsItHeld) {
  ASSERT_NE(nullptr, make(true));
  QEXEventJobDispatcherThread *t = passiveThread();
  QEXEventJobDispatcherTokenBucket *b = bucket(bucketProperty(true, 100, 10, 10, 0));
  AgentProbe p1, p2;
  QEXEventJobDispatcherAgent *a1 = agent(b, t, &p1);
  QEXEventJobDispatcherAgent *a2 = agent(b, t, &p2);
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, ALL_EVENTS, &recorder);
  QEXEventJobDispatcherDefinedJob *job = define(g, 5, 100);
  EXPECT_EQ(0, schedule(a1, job));
  EXPECT_EQ(0, schedule(a2, job));
  EXPECT_EQ(1, QEXEventJobDispatcher_finalizeJob(d_, job, w()));
  removeAgent(a2);
  EXPECT_TRUE(recorder.all().empty());
  // The abort is only recorded for now; the notification waits for the instance on the other
  // agent.
  EXPECT_EQ(1, job->aborted);
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  ASSERT_EQ(1, QEXEventJobDispatcher_executeThreadAgents(d_, t, w()));
  // The remaining instance is sent in full, but the job is reported as aborted (2) and not as
  // completed, because one of its instances was dropped.
  EXPECT_EQ((std::vector<Note>{{2, 5}, {8, -1}}), recorder.all());
  (void)a1;
}

TEST_F(JobDispatcherTest, RemovingAGroupDropsItsInstancesAndEndsItsJobs) {
  auto [t, b, a, probe] = rig(bucketProperty(true, 100, 10, 10, 0));
  GroupRecorder recorder;
  QEXEventJobDispatcherGroup *g = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, ALL_EVENTS, &recorder);
  QEXEventJobDispatcherGroup *keep = group(-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT);
  EXPECT_EQ(0, schedule(a, define(g, 1, 100)));
  // Without an instance there is nothing to abort, so removing the group ends this job as
  // completed.
  define(g, 2, 100);  // never scheduled
  EXPECT_EQ(0, schedule(a, define(keep, 3, 50)));
  ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(d_, b, w()));
  // The agent has been granted bytes and waits to run, so the group is removed while one of its
  // instances is about to be served.
  EXPECT_TRUE(REDAInlineList_isNodeInList(&t->readyAgentList, &a->node));
  ASSERT_EQ(1, QEXEventJobDispatcher_removeGroup(d_, g, w()));
  EXPECT_EQ((std::vector<Note>{{2, 1}, {1, 2}, {8, -1}}), recorder.all());
  EXPECT_EQ((std::vector<int32_t>{3}), scheduledOrder(a));
  // The need drops from 150 to the 50 bytes of the other group's job, which the removal leaves in
  // place.
  EXPECT_EQ(50, a->neededBytes);
}

}  // namespace
}  // namespace korvane::test
