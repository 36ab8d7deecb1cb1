/*
 * Checks the flow controllers of a participant record that the fixture assembles by hand:
 * creation, lookup, iteration, property changes, the order of scheduled jobs and destruction. A
 * test calls make() first, which builds the string table, the controller table and the job
 * dispatcher reached through the facade. A controller spans all three: a record in its table, a
 * counted use of its name among the strings, and a token bucket in the dispatcher, so the tests
 * look at more than the return value after a refusal. TearDown undoes this in reverse, with agents
 * and built-in controllers kept in vectors because they have to be removed one by one.
 */
#include "presentation/participant/participant_flow_controllers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "containers/tests/job_dispatcher_fixture.h"
#include "presentation/participant/participant_core.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/comparators.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

// A participant record holding only what flow controllers use: the string and flow-controller
// tables, the two areas, the property's limits, the user-object finalizer and a facade whose job
// dispatcher is passive (its threads run when the test says so).
class ParticipantFlowControllersTest : public ParticipantTableTest {
 protected:
  // Builds no participant: the limits differ from test to test, so each test calls make() with its
  // own.
  void SetUp() override { ParticipantTableTest::SetUp(); }
  // Must run before any controller is created. The ASSERT macros in here return from make() alone,
  // so after a failed one the test body still goes on.
  void make(int32_t maxCount = -1, int32_t userObjectSize = 0, int32_t userObjectAlignment = 0) {
    participant_ = std::make_unique<PRESParticipant>();
    PRESParticipant *p = participant_.get();
    p->tableEa = tableEA_;
    p->recordEa = recordEA_;
    // The maximum count goes into the participant's property, while the table below is created
    // with a separate growth of {4, -1, -1}. A refusal at the limit therefore comes from the
    // property and not from a full table.
    p->_property.flowControllerTable.growth = {2, maxCount, -1};
    p->_property.flowControllerUserObjectSize = userObjectSize;
    p->_property.flowControllerUserObjectAlignment = userObjectAlignment;
    // Every other entry fails: the record finalizer calls its own kind's entry only.
    static const PRESPsServiceEntityFinalizeFunction wrongEntry = [](void *, void *, REDAWorker *) {
      ADD_FAILURE() << "the finalizer of another kind of record was called";
    };
    p->userObjectFinalizer.reader = {wrongEntry, nullptr};
    p->userObjectFinalizer.writer = {wrongEntry, nullptr};
    p->userObjectFinalizer.readerGroup = {wrongEntry, nullptr};
    p->userObjectFinalizer.writerGroup = {wrongEntry, nullptr};
    p->userObjectFinalizer.readCondition = {wrongEntry, nullptr};
    p->userObjectFinalizer.topicQuery = {wrongEntry, nullptr};
    p->userObjectFinalizer.topic = {wrongEntry, nullptr};
    p->userObjectFinalizer.contentFilteredTopic = {wrongEntry, nullptr};
    // The fixture itself is the callback's data, so onFinalize, which is static, can find its way
    // back to finalized_.
    p->userObjectFinalizer.flowController = {&ParticipantFlowControllersTest::onFinalize, this};
    REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    PRESParticipantStringTable strings{};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings, database_, tableEA_, recordEA_, &growth, 4, worker_));
    // The record keeps the two members of the string table separately;
    // PRESParticipant_getStringTable puts them together again for nameUses and TearDown.
    p->stringTable = strings.table;
    p->stringCursorPerWorker = strings.cursorPerWorker;
    ASSERT_EQ(1, PRESParticipant_createFlowControllerTable(&p->flowControllerTable, &p->flowControllerCursorPerWorker,
                                                           database_, tableEA_, &growth, 1, userObjectSize,
                                                           userObjectAlignment, worker_));
    // A passive dispatcher accepts passive buckets only, which is why the tests create their
    // controllers from passiveProperty().
    QEXEventJobDispatcherProperty dp = dispatcherProperty(true);
    dispatcher_ = QEXEventJobDispatcher_new(&clock_, nullptr, factory_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            &dp, worker_);
    ASSERT_NE(nullptr, dispatcher_);
    // The participant reaches the dispatcher through its facade, so this has to be in place before
    // the first controller asks for a bucket.
    facade_.jobDispatcher = dispatcher_;
    p->facade = &facade_;
  }
  // The order matters: agents go first, because the dispatcher does not delete a bucket that still
  // has one, then the built-in controllers, which the user walk skips, then the user's. With the
  // count at 0 the dispatcher can be woken, shut down and deleted, and the tables go last, since
  // destroying a controller still needs its record and its name.
  void TearDown() override {
    // A null participant means that make() did not get as far as creating one, so there is nothing
    // to take apart.
    if (participant_ != nullptr) {
      PRESParticipant *p = participant_.get();
      for (QEXEventJobDispatcherAgent *a : agents_) QEXEventJobDispatcher_removeAgent(dispatcher_, a, worker_);
      for (PRESFlowController *fc : builtins_) PRESParticipant_destroyFlowController(p, nullptr, fc, worker_);
      EXPECT_EQ(1, PRESParticipant_destroyUserFlowControllers(p, nullptr, worker_));
      EXPECT_EQ(0, PRESParticipant_getFlowControllerCount(p, worker_));
      EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(dispatcher_, worker_));
      EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(dispatcher_, worker_));
      EXPECT_EQ(1, QEXEventJobDispatcher_delete(dispatcher_, worker_));
      PRESParticipantStringTable strings = PRESParticipant_getStringTable(p);
      PRESParticipantStringTable_destroy(&strings, database_, worker_);
      removeParticipantTable(database_, p->flowControllerTable, p->flowControllerCursorPerWorker, worker_);
    }
    ParticipantTableTest::TearDown();
  }
  // Records the pointer without reading through it, so tests can check both how often the
  // finalizer ran and for which object.
  static void onFinalize(void *data, void *userObject, REDAWorker *) {
    static_cast<ParticipantFlowControllersTest *>(data)->finalized_.push_back(userObject);
  }
  // Returns how many uses the string table counts for the name. 0 shows that a failed creation or
  // a destruction left nothing behind, and 1 that one controller holds it.
  int nameUses(const char *name) {
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(participant_.get());
    return stringUseCount(&strings, name, worker_);
  }
  // Starts from a zeroed structure, so members not set here have a known value when a test
  // compares whole properties byte by byte.
  static PRESFlowControllerProperty passiveProperty(int32_t policy) {
    PRESFlowControllerProperty p{};
    p.schedPolicy = policy;
    p.tokenBucket = bucketProperty(true, 100, 10, 10, 0);
    return p;
  }
  // Attaches an agent to the controller's bucket, which is what blocks the bucket's deletion and
  // what jobs are scheduled on. The agent is given the probe's param, so the probe has to stay in
  // place while the agent is in use. A created agent is also listed for TearDown.
  QEXEventJobDispatcherAgent *agentOn(PRESFlowController *fc, AgentProbe *probe) {
    QEXEventJobDispatcherThreadProperty tp = threadProperty(true);
    QEXEventJobDispatcherParam tparam = paramWord(0);
    QEXEventJobDispatcherThread *t = QEXEventJobDispatcher_assertThread(dispatcher_, &tparam, nullptr, &tp, worker_);
    const int32_t value = 0;
    QEXEventJobDispatcherParam aparam = probe->param();
    QEXEventJobDispatcherAgent *a = QEXEventJobDispatcher_assertAgent(dispatcher_, fc->tokenBucket, t,
                                                                      probeAgentFunction, &aparam, &value, worker_);
    if (a != nullptr) agents_.push_back(a);
    return a;
  }

  FakeClock clock_;
  COMMENDFacade facade_{};
  QEXEventJobDispatcher *dispatcher_ = nullptr;
  // Null until make() runs; TearDown uses that as its sign.
  std::unique_ptr<PRESParticipant> participant_;
  // User objects in the order in which the finalizer received them.
  std::vector<void *> finalized_;
  // Agents that TearDown still has to remove. A test that removes one itself must also take it out
  // of here, or it would be removed twice.
  std::vector<QEXEventJobDispatcherAgent *> agents_;
  // Controllers created as built-in, which PRESParticipant_destroyUserFlowControllers leaves
  // alone.
  std::vector<PRESFlowController *> builtins_;
};

TEST_F(ParticipantFlowControllersTest, CreateLookupIterateAndTheDefaultProperty) {
  make();
  PRESParticipant *p = participant_.get();
  int failReason = 0;
  // The default property is an active bucket, which this passive dispatcher cannot make: the
  // failed creation leaves neither record nor name behind.
  const PRESFlowControllerProperty &d = PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  EXPECT_EQ(PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF, d.schedPolicy);
  EXPECT_EQ(0, d.tokenBucket.isPassive);
  EXPECT_EQ(2, d.tokenBucket.bytesPerToken);
  EXPECT_EQ(-1, d.tokenBucket.maxTokens);
  EXPECT_EQ(5, d.tokenBucket.tokensAddedPerPeriod);
  EXPECT_EQ(0, d.tokenBucket.tokensLeakedPerPeriod);
  EXPECT_EQ(1, d.tokenBucket.period.sec);
  EXPECT_EQ(0u, d.tokenBucket.period.frac);
  // A null property selects the default one checked above.
  EXPECT_EQ(nullptr, PRESParticipant_createFlowController(p, &failReason, "plain", 0, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log().contains("!create tokenBucket"));
  EXPECT_EQ(0, nameUses("plain"));
  EXPECT_EQ(0, PRESParticipant_getFlowControllerCount(p, worker_));

  PRESFlowControllerProperty prop = passiveProperty(PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF);
  PRESFlowController *fc = PRESParticipant_createFlowController(p, &failReason, "plain", 0, &prop, worker_);
  ASSERT_NE(nullptr, fc);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // make() was called with a user object size of 0, so the controller has no user object.
  EXPECT_EQ(nullptr, PRESFlowController_getUserObject(fc));
  PRESFlowControllerProperty got{};
  ASSERT_EQ(1, PRESFlowController_getProperty(fc, &got, worker_));
  // The comparison covers the whole structure, so a member lost or altered on the way through the
  // bucket would show.
  EXPECT_EQ(0, std::memcmp(&got, &prop, sizeof got));
  EXPECT_STREQ("plain", PRESFlowController_getName(fc, worker_));
  EXPECT_EQ(fc, PRESParticipant_lookupFlowController(p, &failReason, "plain", worker_));

  // The failed creation above has logged, and the next check needs an empty log to show that a
  // lookup without a match is silent.
  log().clear();
  EXPECT_EQ(nullptr, PRESParticipant_lookupFlowController(p, &failReason, "never", worker_));
  // An unknown name has a reason of its own, so a caller can tell it from an error although both
  // return null.
  EXPECT_EQ(PRES_RETCODE_OK + 8, failReason);
  EXPECT_EQ("", log().text());

  // A second of the same name: refused, the first and the name's use unchanged.
  EXPECT_EQ(nullptr, PRESParticipant_createFlowController(p, &failReason, "plain", 0, &prop, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);
  EXPECT_TRUE(log().contains("name 'plain' is not unique"));
  // A refused creation that kept a use of the name would give 2 here.
  EXPECT_EQ(1, nameUses("plain"));

  // The fourth argument, 1, marks the controller as built-in. It is listed at once because the
  // user walk at the end of this test and in TearDown passes it over.
  builtins_.push_back(PRESParticipant_createFlowController(p, nullptr, "builtin", 1, &prop, worker_));
  // The iteration runs between lock and unlock, and the iterator is returned before the unlock.
  ASSERT_EQ(1, PRESParticipant_lockFlowController(p, nullptr, worker_));
  EXPECT_EQ(2, PRESParticipant_getFlowControllerCount(p, worker_));
  REDACursor *it = PRESParticipant_getFlowControllerIterator(p, nullptr, worker_);
  ASSERT_NE(nullptr, it);
  int seen = 0;
  while (PRESParticipant_getNextFlowController(p, &failReason, it, worker_) != nullptr) ++seen;
  // A null result ends the loop both at the end of the table and on an error; the reason tells
  // them apart, and OK means that the end was reached.
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  PRESParticipant_returnFlowControllerIterator(p, it);
  ASSERT_EQ(1, PRESParticipant_unlockFlowController(p, nullptr, worker_));
  EXPECT_EQ(2, seen);

  // Teardown's walk takes the user's controller and keeps the built-in one.
  ASSERT_EQ(1, PRESParticipant_destroyUserFlowControllers(p, nullptr, worker_));
  EXPECT_EQ(1, PRESParticipant_getFlowControllerCount(p, worker_));
  EXPECT_EQ(0, nameUses("plain"));
}

TEST_F(ParticipantFlowControllersTest, TheMaximumCountRefusesWithoutInterningTheName) {
  make(1);
  PRESParticipant *p = participant_.get();
  PRESFlowControllerProperty prop = passiveProperty(PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF);
  ASSERT_NE(nullptr, PRESParticipant_createFlowController(p, nullptr, "one", 0, &prop, worker_));
  // One controller exists and the limit is 1, so the second is refused. Its name must not be
  // interned on the way, as no record would ever release it.
  EXPECT_EQ(nullptr, PRESParticipant_createFlowController(p, nullptr, "two", 0, &prop, worker_));
  EXPECT_TRUE(log().contains("flowController exceed maximum count 1"));
  EXPECT_EQ(0, nameUses("two"));
}

TEST_F(ParticipantFlowControllersTest, PolicyIsImmutableOtherBucketValuesChange) {
  make();
  PRESFlowControllerProperty prop = passiveProperty(PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF);
  PRESFlowController *fc = PRESParticipant_createFlowController(participant_.get(), nullptr, "fc", 0, &prop, worker_);
  ASSERT_NE(nullptr, fc);
  PRESFlowControllerProperty changed = prop;
  changed.schedPolicy = PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF;
  // The whole request is refused because of the policy, even though the bucket values in it are
  // unchanged.
  EXPECT_EQ(0, PRESFlowController_setProperty(fc, &changed, worker_));
  EXPECT_TRUE(log().contains("tokenBucket property schedPolicy immutable"));
  // Starts again from the original property, as the changed copy still holds the refused policy.
  changed = prop;
  changed.tokenBucket.maxTokens = 20;
  ASSERT_EQ(1, PRESFlowController_setProperty(fc, &changed, worker_));
  PRESFlowControllerProperty got{};
  ASSERT_EQ(1, PRESFlowController_getProperty(fc, &got, worker_));
  EXPECT_EQ(20, got.tokenBucket.maxTokens);
  EXPECT_EQ(PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF, got.schedPolicy);
  EXPECT_EQ(1, PRESFlowController_trigger(fc, worker_));
}

TEST_F(ParticipantFlowControllersTest, WritersAndAFailedBucketRemovalKeepTheControllerWhole) {
  // Asks for a 24-byte user object aligned to 16, with no limit on the count.
  make(-1, 24, 16);
  PRESParticipant *p = participant_.get();
  int failReason = 0;
  PRESFlowControllerProperty prop = passiveProperty(PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN);
  PRESFlowController *fc = PRESParticipant_createFlowController(p, nullptr, "busy", 0, &prop, worker_);
  ASSERT_NE(nullptr, fc);
  void *userObject = PRESFlowController_getUserObject(fc);
  ASSERT_NE(nullptr, userObject);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(userObject) % 16);
  // The user object lies behind the controller in the same record, so it must start at or after
  // the controller's end.
  EXPECT_GE(static_cast<unsigned char *>(userObject), reinterpret_cast<unsigned char *>(fc + 1));

  ASSERT_EQ(1, PRESFlowController_changeWriterCount(fc, 1, worker_));
  EXPECT_EQ(0, PRESParticipant_destroyFlowController(p, &failReason, fc, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log().contains("has 1 writers on flowcontroller"));
  // Takes the writer away again, so the next refusal can come only from the bucket.
  ASSERT_EQ(1, PRESFlowController_changeWriterCount(fc, -1, worker_));

  // The dispatcher keeps a bucket that still has an agent: nothing of the controller may go.
  AgentProbe probe;
  QEXEventJobDispatcherAgent *agent = agentOn(fc, &probe);
  ASSERT_NE(nullptr, agent);
  // The bucket has to be deleted before anything else is touched: after the failure the record,
  // the name, the user object and the bucket pointer are all as they were, and the destruction can
  // be tried again.
  EXPECT_EQ(0, PRESParticipant_destroyFlowController(p, &failReason, fc, worker_));
  EXPECT_TRUE(log().contains("!delete tokenBucket"));
  EXPECT_EQ(fc, PRESParticipant_lookupFlowController(p, nullptr, "busy", worker_));
  EXPECT_STREQ("busy", PRESFlowController_getName(fc, worker_));
  EXPECT_EQ(1, nameUses("busy"));
  EXPECT_TRUE(finalized_.empty());
  ASSERT_NE(nullptr, PRESFlowController_getTokenBucket(fc));

  ASSERT_EQ(1, QEXEventJobDispatcher_removeAgent(dispatcher_, agent, worker_));
  // The agent was removed by hand just above, so TearDown must not see it.
  agents_.clear();
  ASSERT_EQ(1, PRESParticipant_destroyFlowController(p, &failReason, fc, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, nameUses("busy"));
  // Exactly one call, with the pointer taken earlier. Only the address is compared, since the
  // record is gone by now.
  EXPECT_EQ(std::vector<void *>{userObject}, finalized_);
}

// Jobs scheduled on each policy's bucket, through the job-priority functions the bucket was given,
// come out in that policy's order: by the time value (EDF), by the priority word, then the time
// value (HPF), and in scheduling order (round robin). The job-priority compares of the protocol
// layer put the larger time value and the smaller priority word first; the sample a writer hands
// to the attribute function carries its values in that sense.
TEST_F(ParticipantFlowControllersTest, JobsComeOutInEachPolicysOrder) {
  make();
  PRESParticipant *p = participant_.get();
  struct Case {
    int32_t policy;
    const char *name;
    std::vector<COMMENDJobPriorityEarliestDeadline> samples;  // {priority, deadline seconds, fraction}
    std::vector<int32_t> expected;                            // job words in their order
  };
  // EDF takes the times 30, 20, 10, which are jobs 1, 3, 2. HPF puts the two samples of priority 1
  // before the 9 and orders them by time, 30 before 20, giving 2, 3, 1. The round robin samples
  // would give 1, 3, 2 by priority as well as by time, so 1, 2, 3 shows that neither was used.
  const Case cases[] = {
      {PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF, "edf", {{0, 30, 0}, {0, 10, 0}, {0, 20, 0}}, {1, 3, 2}},
      {PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF, "hpf", {{9, 10, 0}, {1, 30, 0}, {1, 20, 0}}, {2, 3, 1}},
      {PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN, "rr", {{1, 30, 0}, {9, 10, 0}, {5, 20, 0}}, {1, 2, 3}},
  };
  // The probes are allocated singly, so that growing the vector does not move one whose param an
  // agent already has.
  std::vector<std::unique_ptr<AgentProbe>> probes;
  for (const Case &c : cases) {
    PRESFlowControllerProperty prop = passiveProperty(c.policy);
    PRESFlowController *fc = PRESParticipant_createFlowController(p, nullptr, c.name, 0, &prop, worker_);
    ASSERT_NE(nullptr, fc) << c.name;
    probes.push_back(std::make_unique<AgentProbe>());
    QEXEventJobDispatcherAgent *agent = agentOn(fc, probes.back().get());
    ASSERT_NE(nullptr, agent);
    int32_t word = 0;
    for (const COMMENDJobPriorityEarliestDeadline &sample : c.samples) {
      // One group per job, as writers are: a group's queued work takes the priority of its newest.
      QEXEventJobDispatcherGroupProperty gp = {-1, QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT, 0};
      // The group takes word + 1 and the job below takes ++word, so both carry the same number:
      // job 1 is in group 1.
      QEXEventJobDispatcherParam gparam = paramWord(word + 1);
      QEXEventJobDispatcherGroup *group =
          QEXEventJobDispatcher_assertGroup(dispatcher_, compareFirstWord, nullptr, &gparam, &gp, worker_);
      ASSERT_NE(nullptr, group);
      int32_t ignored = -1;
      QEXEventJobDispatcherParam jparam = paramWord(++word);
      QEXEventJobDispatcherDefinedJob *job =
          QEXEventJobDispatcher_defineJob(dispatcher_, &ignored, group, 1000, nullptr, &jparam, worker_);
      ASSERT_NE(nullptr, job);
      QEXEventJobDispatcherPriority priority{};
      auto *slot = reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(priority.octet);
      slot->priority = -1;
      const void *source = &sample;
      // Only the two time words, without the priority in front. The EDF attribute function is
      // given this shorter value, the other policies the whole sample.
      COMMENDJobPriorityRoundRobin deadline = {sample.high, sample.low};
      if (c.policy == PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF) source = &deadline;
      QEXEventJobDispatcher_getJobPriorityAttribute(dispatcher_, agent, &priority, source);
      // Starts at -1, so the 0 expected below must have been stored by the call.
      int32_t result = -1;
      QEXEventJobDispatcher_scheduleJob(dispatcher_, &result, agent, job, &priority, 0, nullptr, nullptr, worker_);
      EXPECT_EQ(0, result);
    }
    EXPECT_EQ(c.expected, scheduledOrder(agent)) << c.name;
  }
}

}  // namespace
}  // namespace korvane::test
